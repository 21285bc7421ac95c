// The file layer's copy of a folder tree: whole, or false with the first failure's reason and
// nothing cut left under the destination's names. A whole copy is checked against Python's own
// walk of both trees; a file or folder the copying user may not read is met by a copy run as
// another user; a full disk is a small file system of its own.

#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include "Capture.h"
#include "FileContents.h"
#include "OtherUser.h"
#include "SmallDisk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

QuandorFileSystem& qfs() { return QuandorFileSystem::singleton(); }

// n bytes that differ from one file to the next and repeat only after 251.
Bytes pattern(size_t n, unsigned seed)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>((i * 7 + seed * 13) % 251);
    return b;
}

bool hidden(const std::string& name) { return !name.empty() && name[0] == '.'; }

// The hidden names directly in a folder: what a copy left of its own there.
std::set<std::string> hiddenIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const std::string& name : folderEntries(folder.string()))
        if (hidden(name))
            names.insert(name);
    return names;
}

// Python's walk of both trees (filecmp.dircmp, every common file compared byte for byte): the
// differences it finds, one line each, beyond the names the destination may lack (left out by
// the copy) or may hold besides (there before it). "" when the trees agree.
std::string pythonDifferences(const fs::path& source, const fs::path& destination, const std::string& leftOut,
                              const std::string& besides)
{
    const char* script =
        "import filecmp, os, sys\n"
        "src, dst = sys.argv[1], sys.argv[2]\n"
        "left_out, besides = set(sys.argv[3].split(',')) - {''}, set(sys.argv[4].split(',')) - {''}\n"
        "problems = []\n"
        "def walk(d, at):\n"
        "    for n in d.left_only:\n"
        "        if os.path.join(at, n) not in left_out: problems.append('not copied: ' + os.path.join(at, n))\n"
        "    for n in d.right_only:\n"
        "        if os.path.join(at, n) not in besides: problems.append('not in the source: ' + os.path.join(at, n))\n"
        "    for n in d.funny_files + d.common_funny: problems.append('not comparable: ' + os.path.join(at, n))\n"
        "    same, differ, errors = filecmp.cmpfiles(d.left, d.right, d.common_files, shallow=False)\n"
        "    for n in differ + errors: problems.append('bytes differ: ' + os.path.join(at, n))\n"
        "    for n in d.common_files:\n"
        "        if os.path.islink(os.path.join(d.right, n)): problems.append('a link: ' + os.path.join(at, n))\n"
        "    for n, sub in d.subdirs.items(): walk(sub, os.path.join(at, n))\n"
        "walk(filecmp.dircmp(src, dst, ignore=[]), '')\n"
        "print('\\n'.join(problems))\n";
    int status = -1;
    const std::string out = runProgram(
        {"/usr/bin/python3", "-c", script, source.string(), destination.string(), leftOut, besides}, &status);
    return status == 0 ? out.substr(0, out.find_last_not_of('\n') + 1) : "python failed: " + out;
}

// A tree with what a copy must take and what it must leave: files of one, several and no 4 MB
// blocks, a hidden file, a link to a file; a hidden folder, a link to a folder and a link that
// leads nowhere.
struct SourceTree {
    fs::path root;
    std::map<std::string, Bytes> files; // what a copy holds, by path under the root

    explicit SourceTree(const fs::path& at) : root(at)
    {
        fs::create_directories(root / "sub" / "deeper");
        fs::create_directories(root / ".runs");
        files = {{"large", pattern((size_t(9) << 20) + 123, 1)},
                 {"empty", {}},
                 {".hidden", pattern(5000, 2)},
                 {"sub/inner", pattern(70000, 3)},
                 {"sub/deeper/leaf", pattern(1, 4)}};
        for (const auto& [name, bytes] : files)
            writeBytes((root / name).string(), bytes);
        writeBytes((root / ".runs" / "kept").string(), pattern(10, 5));
        fs::create_symlink("sub/inner", root / "link");
        files["link"] = files["sub/inner"];
        fs::create_directory_symlink("sub", root / "folderlink");
        fs::create_symlink("nowhere", root / "dangling");
    }
    static std::string leftOut() { return ".runs,folderlink,dangling"; }
};

} // namespace

// A copy into a new folder and into one that holds older files (and one the source lacks): true,
// every file of the tree byte for byte as Python reads both trees, a link copied as the file it
// leads to, and nothing of the copy's own left beside or inside the destination.
TEST(QfsCopy, AWholeCopyHoldsEveryByteAsAnotherWalkReadsIt)
{
    for (const bool standing : {false, true}) {
        SCOPED_TRACE(standing ? "into a folder that stands" : "into a new folder");
        TempDir dir;
        const SourceTree tree(dir / "src");
        const fs::path to = dir / "dst";
        if (standing) {
            fs::create_directories(to / "sub");
            writeBytes((to / "large").string(), pattern(10, 9));
            writeBytes((to / "sub" / "inner").string(), pattern(20, 9));
            writeBytes((to / "other").string(), pattern(30, 9));
            ::chmod((to / "large").c_str(), 0640);
        }
        std::string why = "not said";
        std::vector<std::pair<int64_t, int64_t>> told;
        bool copied = false;
        const auto out = capture([&] {
            copied = qfs().copy(tree.root.string(), to.string(), true, why,
                                [&](int64_t done, int64_t count) { told.emplace_back(done, count); });
        });
        EXPECT_TRUE(copied) << why;
        EXPECT_EQ(why, "");
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(pythonDifferences(tree.root, to, SourceTree::leftOut(), standing ? "other" : ""), "");
        EXPECT_FALSE(fs::is_symlink(to / "link"));
        EXPECT_EQ(folderEntries(dir.str()), (std::set<std::string>{"dst/", "src/"}));
        const int64_t count = static_cast<int64_t>(tree.files.size());
        ASSERT_EQ(told.size(), tree.files.size());
        for (int64_t i = 0; i < count; ++i)
            EXPECT_EQ(told[size_t(i)], std::make_pair(i + 1, count));
        if (standing) {
            // A replaced file keeps its mode; a file the source lacks stays.
            EXPECT_EQ(fs::status(to / "large").permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            EXPECT_EQ(readBytes((to / "other").string()), pattern(30, 9));
        }
    }
}

// A file or a folder of the source that the copying user may not read (a copy run as another
// user): false, with the file or folder and the system's reason; a new destination is not there
// at all, and in one that stood every file is its old bytes or the source's whole, nothing cut
// and nothing of the copy's own beside them.
TEST(QfsCopy, WhatCannotBeReadFailsTheCopyAndIsNamed)
{
    const std::string unavailable = otherUserUnavailable();
    if (!unavailable.empty())
        GTEST_SKIP() << unavailable;
    const struct {
        const char* what;
        const char* unreadable; // under src, made 0600 for a file or 0700 for a folder
        bool folder;
        bool standing;
    } cases[] = {
        {"a file, into a new folder", "sub/secret", false, false},
        {"a file, into a folder that stands", "sub/secret", false, true},
        {"a folder, into a new folder", "sub/locked", true, false},
        {"a folder, into a folder that stands", "sub/locked", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        ::chmod(dir.path().c_str(), 0777);
        const fs::path src = dir / "src";
        const std::map<std::string, Bytes> readable = {
            {"a", pattern(3000, 1)}, {"sub/b", pattern(4000, 2)}, {"sub/c", pattern(5000, 3)}, {"z", pattern(6000, 4)}};
        fs::create_directories(src / "sub");
        for (const auto& [name, bytes] : readable)
            writeBytes((src / name).string(), bytes);
        if (c.folder) {
            fs::create_directories(src / c.unreadable);
            writeBytes((src / c.unreadable / "inside").string(), pattern(10, 5));
            ::chmod((src / c.unreadable).c_str(), 0700);
        } else {
            writeBytes((src / c.unreadable).string(), pattern(2000, 5));
            ::chmod((src / c.unreadable).c_str(), 0600);
        }
        const fs::path dst = dir / "dst";
        if (c.standing) {
            fs::create_directories(dst / "sub");
            ::chmod(dst.c_str(), 0777);
            ::chmod((dst / "sub").c_str(), 0777);
            for (const auto& [name, bytes] : readable)
                writeBytes((dst / name).string(), pattern(7, 9));
        }
        const auto before = folderFiles(dst.string());

        int said[2];
        ASSERT_EQ(::pipe(said), 0);
        const int status = asOtherUser(dir.path(), [&] {
            std::string why;
            const bool copied = qfs().copy("src", "dst", true, why);
            (void)!::write(said[1], why.data(), why.size());
            return copied ? 1 : 0;
        });
        ::close(said[1]);
        std::string why;
        char chunk[512];
        for (ssize_t n; (n = ::read(said[0], chunk, sizeof chunk)) > 0;)
            why.append(chunk, size_t(n));
        ::close(said[0]);

        EXPECT_EQ(status, 0) << "the copy said it was whole";
        EXPECT_EQ(why, std::string("cannot read src/") + c.unreadable + ": Permission denied");
        const std::set<std::string> left =
            c.standing ? std::set<std::string>{"dst/", "src/"} : std::set<std::string>{"src/"};
        EXPECT_EQ(folderEntries(dir.str()), left);
        if (c.standing) {
            for (const auto& [name, bytes] : folderFiles(dst.string())) {
                ASSERT_TRUE(readable.count(name)) << name;
                EXPECT_TRUE(bytes == before.at(name) || Bytes(bytes.begin(), bytes.end()) == readable.at(name)) << name;
            }
            EXPECT_EQ(hiddenIn(dst), std::set<std::string>{});
            EXPECT_EQ(hiddenIn(dst / "sub"), std::set<std::string>{});
        }
    }
}

// A disk that fills part way through the copy: false with the file it could not write and the
// system's reason, noted as the thread's first failed write; a new destination is not there at
// all, and in one that stood every file is its old bytes or the source's whole, with nothing of
// the copy's own beside them.
TEST(QfsCopy, ADiskThatFillsPartWayFailsTheCopyWithNothingCutLeft)
{
    for (const bool standing : {false, true}) {
        SCOPED_TRACE(standing ? "into a folder that stands" : "into a new folder");
        SmallDisk disk(1 << 20);
        if (!disk.ok())
            GTEST_SKIP() << disk.why();
        TempDir dir;
        std::map<std::string, Bytes> files;
        for (unsigned i = 0; i < 6; ++i)
            files["f" + std::to_string(i)] = pattern(256 * 1024, i);
        for (const auto& [name, bytes] : files)
            writeBytes((dir / name).string(), bytes);
        const fs::path dst = disk.path() / "dst";
        if (standing) {
            fs::create_directories(dst);
            for (const auto& [name, bytes] : files)
                writeBytes((dst / name).string(), pattern(7, 9));
        }
        QuandorFileSystem::writeFailure_clear();
        std::string why;
        bool copied = true;
        const auto out = capture([&] { copied = qfs().copy(dir.str(), dst.string(), true, why); });
        const auto noted = QuandorFileSystem::writeFailure_first();
        QuandorFileSystem::writeFailure_clear();

        EXPECT_FALSE(copied);
        const std::string head = "cannot write " + dst.string() + "/f", tail = ": No space left on device";
        EXPECT_EQ(why.rfind(head, 0), 0u) << why;
        EXPECT_TRUE(Tools_Strings::endsWith(why, tail)) << why;
        EXPECT_EQ(noted.error, ENOSPC);
        EXPECT_EQ(out.reports, 0) << out.out;
        if (!standing) {
            EXPECT_EQ(folderEntries(disk.str()), std::set<std::string>{});
            continue;
        }
        EXPECT_EQ(folderEntries(disk.str()), std::set<std::string>{"dst/"});
        int whole = 0;
        for (const auto& [name, bytes] : folderFiles(dst.string())) {
            ASSERT_TRUE(files.count(name)) << name;
            const Bytes now(bytes.begin(), bytes.end());
            EXPECT_TRUE(now == pattern(7, 9) || now == files.at(name)) << name << ": " << now.size() << " bytes";
            whole += now == files.at(name) ? 1 : 0;
        }
        EXPECT_LT(whole, 6);
        EXPECT_EQ(hiddenIn(dst), std::set<std::string>{});
    }
}

// While a copy runs, between its files, another thread's call that takes the layer's lock (a
// folder made) goes through: the copy does not hold the lock across the tree. The other thread
// is joined once the copy has returned, whatever it held.
TEST(QfsCopy, OtherFileCallsGoOnBetweenTheFilesOfACopy)
{
    TempDir dir;
    fs::create_directories(dir / "src");
    for (const char* name : {"a", "b", "c"})
        writeBytes((dir / "src" / name).string(), pattern(1000, 1));
    std::promise<void> made;
    std::thread other;
    bool answered = false;
    std::string why;
    const bool copied = qfs().copy((dir / "src").string(), (dir / "dst").string(), true, why,
                                   [&](int64_t done, int64_t) {
                                       if (done != 1)
                                           return;
                                       other = std::thread([&] {
                                           qfs().path_create((dir / "made").string());
                                           made.set_value();
                                       });
                                       answered = made.get_future().wait_for(std::chrono::seconds(20)) ==
                                                  std::future_status::ready;
                                   });
    if (other.joinable())
        other.join();
    EXPECT_TRUE(copied) << why;
    EXPECT_TRUE(answered);
    EXPECT_TRUE(fs::is_directory(dir / "made"));
}
