// The file layer's streamed save: the bytes a Buffer would hold, written in blocks to a file
// beside the target and renamed over it; a failure leaves the old file and nothing else, and a
// reader in another process sees the old file or the new one.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordStream.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

QuandorFileSystem& qfs() { return QuandorFileSystem::singleton(); }

constexpr uint64_t kBlock = RecordStream::BlockBytes;

std::vector<unsigned char> pattern(uint64_t n, unsigned seed)
{
    std::vector<unsigned char> v(n);
    for (uint64_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 131 + seed) >> 3);
    return v;
}

// The same record put into a stream or a buffer: values, texts, spans shorter and longer than a
// block, and zeros across a block's end.
template <class Out> void putRecord(Out& out, const std::vector<unsigned char>& large)
{
    out.putInt32(-7);
    out.putStdString("name");
    out.putStdString("");
    out.putInt16(-3);
    out.putInt64(1234567890123LL);
    out.putDouble(0.1);
    out.putFloatIEEE(-2.5f);
    out.putUnsignedChar(200);
    const auto small = pattern(1000, 1);
    for (int k = 0; k < 1500; ++k)
        out.putBytes(small.data(), small.size()); // crosses the block's end
    out.putBytes(large.data(), large.size());
    out.putInt32(99);
}

std::vector<unsigned char> bufferRecord(const std::vector<unsigned char>& large, uint64_t zeros)
{
    auto buffer = Buffer::instance(16);
    putRecord(*buffer, large);
    buffer->setMinimumLength(buffer->m_position + zeros);
    buffer->m_position += zeros;
    return std::vector<unsigned char>(buffer->m_array, buffer->m_array + buffer->m_position);
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct CheckReset {
    ~CheckReset() { qfs().m_streamedWriteCheck = nullptr; }
};

} // namespace

TEST(StreamedSave, BytesAsABufferHoldsThemAndTheOldModeKept)
{
    TempDir dir;
    const std::string path = (dir / "r.bin").string();
    writeBytes(path, pattern(10, 9));
    chmod(path.c_str(), 0640);
    const auto large = pattern(3 * kBlock + 17, 4);
    const uint64_t zeros = kBlock + 5;
    uint64_t blocks = 0;
    CheckReset reset;
    qfs().m_streamedWriteCheck = [&](uint64_t) {
        ++blocks;
        return true;
    };
    EXPECT_TRUE(qfs().record_save_streamed(path, [&](RecordStream& out) {
        putRecord(out, large);
        out.putZeros(zeros);
    }));
    const auto expected = bufferRecord(large, zeros);
    EXPECT_EQ(readBytes(path), expected);
    // Large blocks: the record went out in a handful of writes, not one per value.
    EXPECT_LE(blocks, expected.size() / kBlock + 4);
    EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"r.bin"});
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A record of nothing is no record: refused, the file kept.
    const auto empty = capture([&] { EXPECT_FALSE(qfs().record_save_streamed(path, [](RecordStream&) {})); });
    EXPECT_TRUE(empty.has("no data"));
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"r.bin"});
}

TEST(StreamedSave, WriteFailingHalfWayLeavesTheOldFileAndNoTemporary)
{
    TempDir dir;
    const std::string path = (dir / "r.bin").string();
    const auto before = pattern(5000, 2);
    writeBytes(path, before);
    const auto large = pattern(4 * kBlock, 6);
    CheckReset reset;
    for (const uint64_t failAt : {uint64_t(1), 2 * kBlock}) {
        bool failed = false;
        qfs().m_streamedWriteCheck = [&](uint64_t written) {
            failed = failed || written >= failAt;
            return !failed;
        };
        bool saved = true;
        const auto c = capture([&] { saved = qfs().record_save_streamed(path, [&](RecordStream& out) {
                                         putRecord(out, large);
                                     }); });
        EXPECT_FALSE(saved);
        EXPECT_TRUE(failed);
        EXPECT_TRUE(c.has("num != numBytes")) << c.out;
        EXPECT_EQ(readBytes(path), before);
        EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"r.bin"});
    }
    // A folder that does not exist: refused, nothing made.
    qfs().m_streamedWriteCheck = nullptr;
    const auto missing = capture([&] {
        EXPECT_FALSE(qfs().record_save_streamed((dir / "no" / "r.bin").string(),
                                                [](RecordStream& out) { out.putInt32(1); }));
    });
    EXPECT_TRUE(missing.printed("           file name: " + (dir / "no" / "r.bin").string())) << missing.out;
}

// A save flushed at its end starts the disk writes of its new file as it goes, and sends spans
// longer than that step in pieces: the bytes are the same, and a save that fails after those
// writes began still leaves the old file and nothing else.
TEST(StreamedSave, DiskWritesStartedEarlyKeepTheBytesAndTheOldFileOnFailure)
{
    TempDir dir;
    const std::string path = (dir / "r.bin").string();
    const auto before = pattern(7000, 5);
    writeBytes(path, before);
    constexpr uint64_t step = RecordStream::WriteBehindBytes;
    // A span of more than two steps, after small values and spans that fill blocks.
    const auto large = pattern(2 * step + kBlock / 3, 7);
    ASSERT_FALSE(qfs().m_replaceFlush) << "the flush seam keeps the disk writes for the end";
    EXPECT_TRUE(qfs().record_save_streamed(path, [&](RecordStream& out) {
        putRecord(out, large);
        out.putZeros(step + 3);
        putRecord(out, large);
    }));
    auto buffer = Buffer::instance(16);
    putRecord(*buffer, large);
    buffer->setMinimumLength(buffer->m_position + step + 3);
    buffer->m_position += step + 3;
    putRecord(*buffer, large);
    const std::vector<unsigned char> expected(buffer->m_array, buffer->m_array + buffer->m_position);
    ASSERT_GT(expected.size(), 5 * step);
    EXPECT_EQ(readBytes(path), expected);
    EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"r.bin"});

    // Failing once more than two steps are written: the disk writes of the new file have begun.
    writeBytes(path, before);
    CheckReset reset;
    bool failed = false;
    qfs().m_streamedWriteCheck = [&](uint64_t written) {
        failed = failed || written >= 2 * step + 1;
        return !failed;
    };
    bool saved = true;
    const auto c = capture([&] {
        saved = qfs().record_save_streamed(path, [&](RecordStream& out) {
            putRecord(out, large);
            putRecord(out, large);
        });
    });
    EXPECT_FALSE(saved);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(c.has("num != numBytes")) << c.out;
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"r.bin"});
}

TEST(StreamedSave, AReaderInAnotherProcessSeesTheOldFileOrTheNew)
{
    TempDir dir;
    const std::string path = (dir / "r.bin").string();
    const auto before = pattern(3 * kBlock + 11, 3);
    writeBytes(path, before);
    const auto large = pattern(4 * kBlock, 8);
    const auto after = bufferRecord(large, 0);

    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // The saver stops after half its blocks until the reader has looked.
        bool told = false;
        qfs().m_streamedWriteCheck = [&](uint64_t written) {
            if (!told && written >= after.size() / 2) {
                told = true;
                char c = 'H';
                if (write(toParent[1], &c, 1) != 1 || read(toChild[0], &c, 1) != 1)
                    _exit(3);
            }
            return true;
        };
        const bool saved = qfs().record_save_streamed(path, [&](RecordStream& out) { putRecord(out, large); });
        _exit(saved ? 0 : 2);
    }
    char c = 0;
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    EXPECT_EQ(c, 'H');
    // Half the new record is on the disk, beside the target.
    const auto names = namesIn(dir.str());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".r.bin.tmp", 0), 0u) << names[0];
    EXPECT_GE(std::filesystem::file_size(dir / names[0]), after.size() / 2);
    EXPECT_EQ(readBytes(path), before);
    c = 'G';
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(readBytes(path), after);
    EXPECT_EQ(namesIn(dir.str()), std::vector<std::string>{"r.bin"});
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
}

// Objects that save when they are destroyed do so while the process ends too, after the
// per-thread and static objects made before them are gone.
TEST(StreamedSave, ASaveWhileTheProcessEnds)
{
    TempDir dir;
    const std::string path = (dir / "r.bin").string();
    const auto large = pattern(kBlock + 3, 5);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // A stream closed before, as a session's earlier saves leave one.
        qfs().record_save_streamed(path, [&](RecordStream& out) { out.putInt32(1); });
        struct SavesAtExit {
            const std::string* path;
            const std::vector<unsigned char>* bytes;
            ~SavesAtExit()
            {
                const bool saved = qfs().record_save_streamed(*path, [&](RecordStream& out) {
                    out.putBytes(bytes->data(), bytes->size());
                    out.putInt32(2);
                });
                if (!saved)
                    _exit(2);
            }
        };
        static SavesAtExit last{&path, &large};
        std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto expected = large;
    const int32_t two = 2;
    expected.insert(expected.end(), reinterpret_cast<const unsigned char*>(&two),
                    reinterpret_cast<const unsigned char*>(&two) + 4);
    EXPECT_EQ(readBytes(path), expected);
}
