// What an in-place update of a file says: true only when its read, its write, the stream's flush
// and its close all succeeded, false with errno giving the system's reason otherwise. The
// failures are the kernel's own: a file size limit of the process (in a child, SIGXFSZ ignored)
// refuses a write that reaches past it, a large one at once and a small one only when the stream
// is flushed. An update that changes no byte writes nothing, so it succeeds where a write could not.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h"
#include "FileContents.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(BufferUpdate, ItsResultIsThatOfItsReadWriteFlushAndClose)
{
    constexpr uint64_t kFile = 64 * 1024, kLimit = 32 * 1024;
    struct Case {
        const char* name;
        uint64_t position, count;
        bool changes;    // the update changes its bytes
        bool ok;
        int error;       // errno when it fails
        bool written;    // the file holds the new bytes afterwards
    };
    const Case cases[] = {
        {"a write below the limit", 0, 8192, true, true, 0, true},
        {"a large write past the limit, refused at the write", 16 * 1024, 24 * 1024, true, false, EFBIG, false},
        {"a small write past the limit, refused at the flush", 40 * 1024, 100, true, false, EFBIG, false},
        {"past the limit, changing nothing", 40 * 1024, 8192, false, true, 0, false},
        {"a range past the file's end", kFile - 100, 200, true, false, ERANGE, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "data").string();
        std::ofstream(path, std::ios::binary) << std::string(kFile, 'a');
        SteppedChild child([&](const SteppedChild::Side& side) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{kLimit, kLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
            auto buffer = Buffer::instance(c.count);
            errno = 0;
            bool ok = false;
            capture([&] {
                ok = QuandorFileSystem::singleton().buffer_update(path, c.position, c.count, buffer, [&](Buffer& b) {
                    if (c.changes)
                        std::memset(b.m_array, 'b', c.count);
                });
            });
            side.sayLine(std::to_string(ok ? 1 : 0) + " " + std::to_string(ok ? 0 : errno));
            return 0;
        });
        const std::string said = child.nextLine();
        EXPECT_EQ(child.wait(), 0);
        EXPECT_EQ(said, std::to_string(c.ok ? 1 : 0) + " " + std::to_string(c.error));
        const std::string bytes = readFile(path);
        ASSERT_EQ(bytes.size(), kFile);
        const size_t at = std::min<uint64_t>(c.position, kFile), n = std::min<uint64_t>(c.count, kFile - at);
        if (c.written) {
            EXPECT_EQ(bytes.substr(at, n), std::string(n, 'b'));
        }
        // Past the limit no byte changes, whatever the update meant.
        EXPECT_EQ(bytes.substr(kLimit), std::string(kFile - kLimit, 'a'));
    }
    // A file that is not there.
    TempDir dir;
    auto buffer = Buffer::instance(16);
    bool ok = true;
    errno = 0;
    capture([&] { ok = QuandorFileSystem::singleton().buffer_update((dir / "none").string(), 0, 16, buffer, [](Buffer&) {}); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(errno, ENOENT);
}
