/*
 * Exercises FileWrapper on small real files: opening, range-checked reads and writes at byte
 * positions, and the lock it holds while it lives. A wrapper takes the file's length and lock at
 * construction, and the later calls are checked against that length. Refusals are seen as reports
 * caught by capture(), along with a target buffer or file that has not changed. The tests share a
 * 100-byte file whose byte values equal their offsets, so a wrong position shows up as a wrong
 * value.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FileWrapper.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

using namespace QuandorTest;

// A 100-byte file holding 0, 1, 2, ... 99.
fs::path hundredBytes(const QuandorTest::TempDir& dir)
{
    const fs::path path = dir / "data.bin";
    Bytes bytes(100);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i);
    // The temporary stream is flushed and closed at the end of this statement, so a wrapper opened
    // afterwards finds all 100 bytes.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 100);
    return path;
}

} // namespace

TEST(FileWrapper, MissingFile)
{
    QuandorTest::TempDir dir;
    FileWrapper wrapper((dir / "missing").string());
    EXPECT_EQ(wrapper.m_fd, -9999);
    EXPECT_EQ(wrapper.m_length, 0);
    EXPECT_FALSE(wrapper.m_locked);
    EXPECT_FALSE(fs::exists(dir / "missing")); // never created

    auto buffer = Buffer::instance(8);
    // Both forms of the read report the missing file: this one fills the caller's buffer, the
    // other makes its own and returns null on failure.
    Captured out = capture([&] { wrapper.buffer_read(0, 8, buffer); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.has("null file"));
    out = capture([&] { EXPECT_EQ(wrapper.buffer_read(0, 8), nullptr); });
    EXPECT_TRUE(out.has("null file"));
}

TEST(FileWrapper, RangesOfAHundredByteFile)
{
    QuandorTest::TempDir dir;
    const fs::path path = hundredBytes(dir);
    FileWrapper wrapper(path.string());
    ASSERT_NE(wrapper.m_fd, -9999);
    EXPECT_EQ(wrapper.m_length, 100);
    EXPECT_TRUE(wrapper.m_locked);

    struct Case {
        int64_t position;
        uint64_t count;
        const char* report; // nullptr: the read succeeds
    };
    // The extreme rows guard the range check against overflow: 1 + UINT64_MAX wraps to 0, which a
    // plain comparison of the sum with 100 would let through.
    const Case cases[] = {
        {99, 1, nullptr},
        {0, 100, nullptr},
        {100, 1, "too many bytes"},
        {0, 101, "too many bytes"},
        {0, 0, "Invalid byte count"},
        {1, UINT64_MAX, "too many bytes"},
        {INT64_MAX, 2, "too many bytes"},
        {-1, 1, "too many bytes"}, // refused before any seek
    };
    for (const auto& c : cases) {
        // Three spare bytes give room to detect an overrun. UINT64_MAX + 3 would wrap to 2, so
        // that row takes a fixed 8 bytes.
        auto buffer = Buffer::instance(c.count == UINT64_MAX ? 8 : c.count + 3);
        std::memset(buffer->m_array, 0xEE, buffer->m_arrayLength);
        const Captured out = capture([&] { wrapper.buffer_read(c.position, c.count, buffer); });
        if (!c.report) {
            EXPECT_EQ(out.reports, 0) << c.position;
            for (uint64_t i = 0; i < c.count; ++i)
                EXPECT_EQ(buffer->m_array[i], c.position + i);
            EXPECT_EQ(buffer->m_array[c.count], 0xEE); // nothing past the count
            EXPECT_EQ(buffer->m_position, 0u);
        } else {
            EXPECT_EQ(out.reports, 1) << c.position << " " << c.count;
            EXPECT_TRUE(out.has(c.report)) << c.report;
            EXPECT_EQ(buffer->m_array[0], 0xEE);
        }
    }

    // The returned buffer may be longer than the count: 2 bytes asked for give a length of 4, the
    // rest zero.
    auto two = wrapper.buffer_read(0, 2);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->m_arrayLength, 4u);
    EXPECT_EQ(Bytes(two->m_array, two->m_array + 4), (Bytes{0, 1, 0, 0}));

    // A buffer shorter than the count is refused and left as it was.
    auto shortBuffer = Buffer::instance(4);
    // Bytes 0 to 7 lie inside the file, so only the buffer's length can cause this refusal.
    std::memset(shortBuffer->m_array, 0xEE, 4);
    const Captured out = capture([&] { wrapper.buffer_read(0, 8, shortBuffer); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_EQ(Bytes(shortBuffer->m_array, shortBuffer->m_array + 4), Bytes(4, 0xEE));
}

TEST(FileWrapper, WritesStayInsideTheFile)
{
    QuandorTest::TempDir dir;
    const fs::path path = hundredBytes(dir);
    const Bytes original = readBytes(path);
    const unsigned char ten[10] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    {
        FileWrapper wrapper(path.string());
        // 95 + 10 passes the end at 100. The write is refused whole, not cut to the 5 bytes that
        // would fit.
        const Captured out = capture([&] { wrapper.buffer_write(95, 10, ten); });
        EXPECT_TRUE(out.has("too many bytes"));
        EXPECT_EQ(readBytes(path), original);

        // 90 + 10 ends exactly at the length, the last position where ten bytes fit.
        wrapper.buffer_write(90, 10, ten);
        Bytes expected = original;
        std::fill(expected.begin() + 90, expected.end(), 9);
        EXPECT_EQ(readBytes(path), expected); // on disk before the wrapper closes

        auto back = wrapper.buffer_read(88, 4);
        EXPECT_EQ(Bytes(back->m_array, back->m_array + 4), (Bytes{88, 89, 9, 9}));
    }
    EXPECT_EQ(readBytes(path).size(), 100u);
}

TEST(FileWrapper, HoldsItsLockAgainstOtherProcesses)
{
    QuandorTest::TempDir dir;
    const fs::path path = hundredBytes(dir);

    // Another process tries a whole-file lock without waiting.
    const auto otherCanLock = [&] {
        std::fflush(stdout);
        // lockf locks belong to a process and are not inherited through fork, so a second open in
        // this process would not conflict, while the child competes as a stranger.
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(path.c_str(), O_RDWR);
            // F_TLOCK fails at once where F_LOCK would hang the test. A failed open also counts as
            // not lockable.
            _exit(fd >= 0 && lockf(fd, F_TLOCK, 0) == 0 ? 0 : 1);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    {
        FileWrapper wrapper(path.string());
        ASSERT_TRUE(wrapper.m_locked);
        EXPECT_FALSE(otherCanLock());
    }
    // The wrapper's destruction at the end of the block has released the lock.
    EXPECT_TRUE(otherCanLock());
}
