// The folder lock: holders in other threads and other processes wait for it (the kernel lists them
// as waiting), it is a record lock of a file opened for writing (the kind a network disk carries),
// a lock that cannot be taken says why and holds nothing, a reader of a folder it may not write
// still reads and still waits for a writer that may, and the lock file is neither data nor a
// temporary file of a run to any listing or clean-up.

#include "Shared/Base/FolderLock.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"

#include "Capture.h"
#include "LockWaiters.h"
#include "PickWriteHolder.h"
#include "SmallDisk.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::string lockFile(const std::string& folder)
{
    return folder + "/" + FolderLock::FileName;
}

// A second holder, in a thread of this process or in a child process: it takes the lock and says
// so (a flag, or a byte on a pipe), then lets it go.
struct SecondHolder {
    virtual ~SecondHolder() = default;
    virtual bool holds() = 0; // whether it has said that it holds the lock
    virtual bool finish() = 0; // waits for it to end: whether it held the lock
};

struct ThreadHolder : SecondHolder {
    std::atomic<bool> held{false};
    std::thread thread;
    explicit ThreadHolder(const std::string& folder)
        : thread([this, folder] {
              FolderLock lock(folder);
              held = lock.locked();
          })
    {
    }
    ~ThreadHolder() override
    {
        if (thread.joinable())
            thread.join();
    }
    bool holds() override { return held; }
    bool finish() override
    {
        thread.join();
        return held;
    }
};

struct ProcessHolder : SecondHolder {
    pid_t pid = -1;
    int said = -1;
    explicit ProcessHolder(const std::string& folder)
    {
        int report[2];
        if (::pipe(report) != 0)
            return;
        std::fflush(nullptr);
        pid = ::fork();
        if (pid == 0) {
            ::close(report[0]);
            FolderLock lock(folder);
            const char c = lock.locked() ? 'L' : 'F';
            (void)!::write(report[1], &c, 1);
            ::_exit(0);
        }
        ::close(report[1]);
        said = report[0];
    }
    ~ProcessHolder() override
    {
        if (said >= 0)
            ::close(said);
        if (pid > 0)
            ::waitpid(pid, nullptr, 0);
    }
    bool holds() override
    {
        const int flags = ::fcntl(said, F_GETFL);
        ::fcntl(said, F_SETFL, flags | O_NONBLOCK);
        char c = 0;
        const bool read = ::read(said, &c, 1) == 1;
        ::fcntl(said, F_SETFL, flags);
        return read;
    }
    bool finish() override
    {
        char c = 0;
        const bool read = ::read(said, &c, 1) == 1;
        int status = 0;
        ::waitpid(pid, &status, 0);
        pid = -1;
        return read && c == 'L' && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
};

// The lock call fails with g_lockError, and says what it was asked for.
int g_lockError = EIO;
std::vector<bool> g_askedExclusive;

int failLockCall(const std::string&, bool exclusive)
{
    g_askedExclusive.push_back(exclusive);
    errno = g_lockError;
    return -1;
}

} // namespace

// While one holder has the folder, a second one (another thread, another process) waits in the
// kernel for the lock and holds nothing; it gets the lock once the first lets it go.
TEST(FolderLock, SecondHoldersWaitUntilTheFirstLetsGo)
{
    TempDir dir;
    const std::string folder = dir.str();
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<SecondHolder>()>>> seconds = {
        {"thread of this process", [&] { return std::make_unique<ThreadHolder>(folder); }},
        {"other process", [&] { return std::make_unique<ProcessHolder>(folder); }},
    };
    for (const auto& [what, make] : seconds) {
        SCOPED_TRACE(what);
        auto first = std::make_unique<FolderLock>(folder);
        ASSERT_TRUE(first->locked()) << first->failure();
        EXPECT_TRUE(first->exclusive());
        EXPECT_EQ(first->failure(), "");
        auto second = make();
        ASSERT_TRUE(waitForLockWaiter(lockFile(folder))) << "the second holder never waited for the lock";
        EXPECT_FALSE(second->holds());
        first.reset();
        EXPECT_TRUE(second->finish());
    }
}

// The lock is an open-file-description record lock for writing on the lock file, the kind of lock
// that a network disk carries between machines (a flock on a folder is not): the kernel lists it
// so, and another process asking for the file's write lock is told that it is taken.
TEST(FolderLock, IsAWriteRecordLockOfTheFolderLockFile)
{
    TempDir dir;
    FolderLock lock(dir.str());
    ASSERT_TRUE(lock.locked()) << lock.failure();
    const auto lines = locksOn(lockFile(dir.str()));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].kind, "OFDLCK");
    EXPECT_EQ(lines[0].access, "WRITE");
    EXPECT_FALSE(lines[0].waiting);

    int answer[2];
    ASSERT_EQ(::pipe(answer), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(answer[0]);
        const int fd = ::open(lockFile(dir.str()).c_str(), O_RDWR | O_CLOEXEC);
        struct flock ask {};
        ask.l_type = F_WRLCK;
        ask.l_whence = SEEK_SET;
        const char c = fd >= 0 && ::fcntl(fd, F_GETLK, &ask) == 0 ? (ask.l_type == F_WRLCK ? 'W' : 'U') : 'E';
        (void)!::write(answer[1], &c, 1);
        ::_exit(0);
    }
    ::close(answer[1]);
    char c = 0;
    EXPECT_EQ(::read(answer[0], &c, 1), 1);
    ::close(answer[0]);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(c, 'W') << "another process did not see the write lock (U: unlocked, E: no answer)";
}

// A lock that cannot be taken holds nothing and says which folder and why, in the system's words;
// nothing is made where the lock file's name leads elsewhere.
TEST(FolderLock, ALockThatCannotBeTakenSaysWhy)
{
    struct Case {
        const char* what;
        std::function<std::string(const fs::path&)> make; // the folder to lock
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a missing folder", [](const fs::path& d) { return (d / "missing").string(); }, std::strerror(ENOENT)},
        {"a folder in place of the lock file",
         [](const fs::path& d) {
             fs::create_directories(d / "f" / FolderLock::FileName);
             return (d / "f").string();
         },
         std::strerror(EISDIR)},
        {"a link in place of the lock file",
         [](const fs::path& d) {
             fs::create_directories(d / "f");
             fs::create_symlink(d / "elsewhere", d / "f" / FolderLock::FileName);
             return (d / "f").string();
         },
         std::strerror(ELOOP)},
        {"a pipe in place of the lock file",
         [](const fs::path& d) {
             fs::create_directories(d / "f");
             ::mkfifo((d / "f" / FolderLock::FileName).c_str(), 0600);
             return (d / "f").string();
         },
         std::string("its ") + FolderLock::FileName + " is not a file"},
        {"a lock call that fails",
         [](const fs::path& d) {
             g_lockError = EIO;
             FolderLock::s_lockCall = failLockCall;
             return d.string();
         },
         std::strerror(EIO)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = c.make(dir.path());
        for (const auto use : {FolderLock::Use::Change, FolderLock::Use::Read}) {
            FolderLock lock(folder, use);
            EXPECT_FALSE(lock.locked());
            EXPECT_FALSE(lock.exclusive());
            EXPECT_FALSE(lock.readOnly());
            EXPECT_EQ(lock.failure(), "could not lock the folder " + folder + ": " + c.reason);
        }
        FolderLock::s_lockCall = nullptr;
        EXPECT_FALSE(fs::exists(dir.path() / "elsewhere"));
        EXPECT_FALSE(fs::exists(dir.path() / "missing"));
    }
    // Once the call works again, so does the lock.
    TempDir dir;
    EXPECT_TRUE(FolderLock(dir.str()).locked());
}

// A disk that offers no locks (the lock call fails with ENOLCK or EOPNOTSUPP, as on a network
// disk without its lock service, or with ENOSYS, as on a FUSE disk that leaves it unimplemented):
// a reading holds nothing and may read, as from a folder it may not write; a change is refused
// with a reason that says the disk offers no locks. A lock call that fails for another reason
// still refuses both (above).
TEST(FolderLock, OnADiskWithoutLocksAReaderReadsAndAChangeIsRefused)
{
    struct Reset {
        ~Reset() { FolderLock::s_lockCall = nullptr; }
    } reset;
    for (const int error : {ENOLCK, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(std::strerror(error));
        TempDir dir;
        const std::string folder = dir.str();
        const std::string reason = "could not lock the folder " + folder + ": its disk offers no locks ("
            + std::strerror(error) + ")";
        g_lockError = error;
        FolderLock::s_lockCall = failLockCall;
        for (const auto use : {FolderLock::Use::Read, FolderLock::Use::Change}) {
            SCOPED_TRACE(use == FolderLock::Use::Read ? "read" : "change");
            g_askedExclusive.clear();
            errno = 0;
            FolderLock lock(folder, use);
            EXPECT_EQ(g_askedExclusive, std::vector<bool>{true});
            EXPECT_FALSE(lock.locked());
            EXPECT_FALSE(lock.exclusive());
            EXPECT_TRUE(lock.noLocks());
            // A reader asks readOnly() whether it may still read; a writer asks locked().
            EXPECT_TRUE(lock.readOnly());
            EXPECT_EQ(lock.failure(), reason);
            EXPECT_EQ(errno, error);
        }
        FolderLock::s_lockCall = nullptr;
        FolderLock again(folder, FolderLock::Use::Read);
        EXPECT_TRUE(again.exclusive()) << again.failure();
        EXPECT_FALSE(again.noLocks());
        EXPECT_FALSE(again.readOnly());
    }
}

// A folder on a disk this process may not write: a change is refused with the system's reason,
// a reading takes the lock shared where the folder has a lock file (and still waits for a writer
// that reaches the same folder through a writable mount), and reads unlocked where it has none.
TEST(FolderLock, AReaderOfAFolderItMayNotWriteStillReads)
{
    SmallDisk disk(4 << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const fs::path locked = disk.path() / "locked";
    const fs::path bare = disk.path() / "bare";
    fs::create_directories(locked);
    fs::create_directories(bare);
    ASSERT_TRUE(FolderLock(locked.string()).locked());
    // The same disk seen read-only at a second place, as another user or machine may see it.
    TempDir view;
    const fs::path ro = view.path() / "ro";
    fs::create_directories(ro);
    if (::mount(disk.str().c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "could not mount the disk a second time: " << std::strerror(errno);
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{ro.string()};
    if (::mount(nullptr, ro.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
        GTEST_SKIP() << "could not make the second mount read-only: " << std::strerror(errno);

    const std::string roLocked = (ro / "locked").string();
    const std::string roBare = (ro / "bare").string();
    {
        FolderLock change(roLocked);
        EXPECT_FALSE(change.locked());
        EXPECT_TRUE(change.readOnly());
        EXPECT_EQ(change.failure(), "could not lock the folder " + roLocked + ": " + std::strerror(EROFS));
    }
    {
        FolderLock read(roLocked, FolderLock::Use::Read);
        EXPECT_TRUE(read.locked()) << read.failure();
        EXPECT_FALSE(read.exclusive());
        EXPECT_TRUE(read.readOnly());
        const auto lines = locksOn(lockFile(roLocked));
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].access, "READ");
    }
    {
        FolderLock read(roBare, FolderLock::Use::Read);
        EXPECT_FALSE(read.locked());
        EXPECT_TRUE(read.readOnly());
        EXPECT_FALSE(fs::exists(bare / FolderLock::FileName));
    }
    {
        // Read-only and without locks too: the shared lock asked for fails, and it still reads.
        g_lockError = ENOLCK;
        g_askedExclusive.clear();
        FolderLock::s_lockCall = failLockCall;
        FolderLock read(roLocked, FolderLock::Use::Read);
        FolderLock::s_lockCall = nullptr;
        EXPECT_EQ(g_askedExclusive, std::vector<bool>{false});
        EXPECT_FALSE(read.locked());
        EXPECT_TRUE(read.readOnly());
        EXPECT_TRUE(read.noLocks());
    }

    // A writer through the writable mount holds the folder: the read-only reader waits for it.
    auto writer = std::make_unique<FolderLock>(locked.string());
    ASSERT_TRUE(writer->locked());
    std::atomic<bool> read{false};
    std::thread reader([&] {
        FolderLock lock(roLocked, FolderLock::Use::Read);
        read = lock.locked();
    });
    ASSERT_TRUE(waitForLockWaiter(lockFile(locked.string())));
    EXPECT_FALSE(read);
    writer.reset();
    reader.join();
    EXPECT_TRUE(read);
}

// The lock file is hidden, lists as no file of data, has no temporary file's form, and the clean-up
// of what dead runs left keeps it.
TEST(FolderLock, TheLockFileIsNoDataAndNoTemporary)
{
    TempDir dir;
    const fs::path folder = dir.path() / "Model";
    fs::create_directories(folder);
    ASSERT_TRUE(FolderLock(folder.string()).locked());
    ASSERT_TRUE(fs::exists(folder / FolderLock::FileName));
    auto& qfs = QuandorFileSystem::singleton();
    EXPECT_TRUE(qfs.files_qt(folder.string(), "").empty());
    EXPECT_TRUE(qfs.files_qt(folder.string(), "lock").empty());
    EXPECT_TRUE(qfs.subdirs(folder.string()).empty());
    EXPECT_EQ(QuandorFileSystem::temporary_token(FolderLock::FileName), "");
    capture([&] { RunLeftovers::removeDead(dir.str()); });
    EXPECT_TRUE(fs::exists(folder / FolderLock::FileName));
    // Taken again, the same file serves: it is never removed or replaced.
    const auto inode = [&] {
        struct stat st {};
        ::stat((folder / FolderLock::FileName).c_str(), &st);
        return st.st_ino;
    };
    const auto first = inode();
    EXPECT_TRUE(FolderLock(folder.string()).locked());
    EXPECT_EQ(inode(), first);
}

// Whoever may write in a folder may lock it, whatever the file mask of the user who made its lock
// file: the lock file takes the folder's write permissions (a group's shared project disk).
TEST(FolderLock, TheLockFileTakesTheFoldersWritePermissions)
{
    const mode_t mask = ::umask(077);
    for (const auto& [folderMode, lockMode] : std::vector<std::pair<mode_t, mode_t>>{
             {0755, 0644}, {0775, 0664}, {0777, 0666}, {0700, 0644}, {0555, 0444}}) {
        SCOPED_TRACE(folderMode);
        TempDir dir;
        const fs::path folder = dir.path() / "shared";
        fs::create_directories(folder);
        ::chmod(folder.c_str(), folderMode);
        FolderLock lock(folder.string());
        ASSERT_TRUE(lock.locked()) << lock.failure();
        struct stat st {};
        ASSERT_EQ(::stat((folder / FolderLock::FileName).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, lockMode);
        ::chmod(folder.c_str(), 0755);
    }
    ::umask(mask);
}

// A reader's shared holds, nested in one process (an outer and an inner one, another thread's):
// one shared lock of the lock file stands for all of them, a writer of another process waits for
// it, and gets the folder only once the last of them has ended.
TEST(FolderLock, SharedHoldsNestInAProcessAndKeepAnotherProcessesWriterOutUntilTheLastEnds)
{
    TempDir dir;
    const std::string folder = dir.str();
    auto outer = std::make_unique<FolderLock::Shared>(folder);
    ASSERT_TRUE(outer->held());
    std::unique_ptr<FolderLock::Shared> inner;
    std::thread([&] { inner = std::make_unique<FolderLock::Shared>(folder); }).join();
    ASSERT_TRUE(inner->held());
    const auto held = locksOn(lockFile(folder));
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].kind, "OFDLCK");
    EXPECT_EQ(held[0].access, "READ");
    ProcessHolder writer(folder);
    ASSERT_TRUE(waitForLockWaiter(lockFile(folder))) << "the writer never waited for the readers";
    outer.reset();
    EXPECT_FALSE(writer.holds()) << "the writer got the folder while a reading still held it";
    ASSERT_TRUE(waitForLockWaiter(lockFile(folder)));
    inner.reset();
    EXPECT_TRUE(writer.finish());
}

// A thread that holds the folder's exclusive lock reads it at once (a writer reads its own
// tables); another thread of the process that may not wait gives up at once; and a thread that
// reads is refused the exclusive lock at once rather than wait for itself.
TEST(FolderLock, AWriterReadsItsOwnFolderAndAReaderIsNeverLeftWaitingForItself)
{
    TempDir dir;
    const std::string folder = dir.str();
    {
        FolderLock writing(folder);
        ASSERT_TRUE(writing.exclusive());
        const FolderLock::Shared own(folder);
        EXPECT_TRUE(own.held());
        bool gaveUp = false, held = true;
        std::thread([&] {
            const FolderLock::Shared other(folder, false);
            gaveUp = other.wouldWait();
            held = other.held();
        }).join();
        EXPECT_TRUE(gaveUp);
        EXPECT_FALSE(held);
        std::string metWriter;
        std::thread([&] {
            const FolderLock::NoWait noWait;
            const FolderLock::Shared other(folder);
            metWriter = noWait.folder();
        }).join();
        EXPECT_EQ(metWriter, folder);
    }
    const FolderLock::Shared reading(folder);
    ASSERT_TRUE(reading.held());
    const FolderLock writing(folder);
    EXPECT_FALSE(writing.locked());
    EXPECT_EQ(writing.failure(), "could not lock the folder " + folder + ": " + std::strerror(EDEADLK));
}

// A reading that meets a writer of another process says, once, after a second, what it waits
// for, and then reads once the writer has gone; a writer's end that wrote counts in the lock
// file, so that the next reading knows its rows may have changed.
TEST(FolderLock, AReaderThatMustWaitSaysWhatFor)
{
    TempDir dir;
    const std::string folder = dir.str();
    int go[2], said[2];
    ASSERT_EQ(::pipe(go), 0);
    ASSERT_EQ(::pipe(said), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        {
            FolderLock lock(folder);
            lock.wrote();
            const char c = lock.locked() ? 'L' : 'F';
            (void)!::write(said[1], &c, 1);
            char word = 0;
            (void)!::read(go[0], &word, 1);
        }
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(said[0], &c, 1), 1);
    ASSERT_EQ(c, 'L');
    uint64_t before = 0;
    {
        std::mutex m;
        std::condition_variable heard;
        std::vector<std::string> notices;
        auto previous = FolderLock::setWaitNotice([&](const std::string& text) {
            std::lock_guard<std::mutex> lock(m);
            notices.push_back(text);
            heard.notify_all();
        });
        std::atomic<bool> read{false};
        std::thread reader([&] {
            capture([&] {
                const FolderLock::Shared hold(folder);
                read = hold.held();
                before = hold.generation();
            });
        });
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(heard.wait_for(lock, std::chrono::minutes(2), [&] { return !notices.empty(); }));
        }
        EXPECT_FALSE(read) << "the reader read while the writer held the folder";
        (void)!::write(go[1], "g", 1);
        reader.join();
        FolderLock::setWaitNotice(previous);
        EXPECT_TRUE(read);
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0], "Waiting to read " + folder + ": another run is writing it");
    }
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(before, 1u);
    {
        FolderLock unwritten(folder);
    }
    EXPECT_EQ(FolderLock::Shared(folder).generation(), 1u) << "a holder that wrote nothing counted";
    for (int fd : {go[0], go[1], said[0], said[1]})
        ::close(fd);
}

namespace {

// A hold of the folder in a child process (a reading, or the exclusive lock) until the object goes:
// the child is killed then, which lets its lock go.
std::shared_ptr<void> holdInAChild(const std::string& folder, bool reading)
{
    auto child = std::make_shared<SteppedChild>([folder, reading](const SteppedChild::Side& side) {
        std::unique_ptr<FolderLock::Shared> shared;
        std::unique_ptr<FolderLock> exclusive;
        if (reading)
            shared = std::make_unique<FolderLock::Shared>(folder);
        else
            exclusive = std::make_unique<FolderLock>(folder);
        side.say(reading ? (shared->held() ? 'L' : 'n') : (exclusive->exclusive() ? 'L' : 'n'));
        side.hear();
        return 0;
    });
    EXPECT_EQ(child->next(), 'L');
    return child;
}

// A hold of the folder on a thread of this process (a reading, or the exclusive lock: a writer's,
// or with Use::Read an opening's), taken before the constructor returns and let go when the
// object goes or once told (release). Told, it first reads the folder once more within its hold,
// as a holder's own code does.
struct ThreadHold {
    std::mutex m;
    std::condition_variable changed;
    bool held = false, letGo = false, readAgain = false;
    std::thread thread;
    ThreadHold(const std::string& folder, bool reading, FolderLock::Use use = FolderLock::Use::Change)
        : thread([this, folder, reading, use] {
              std::unique_ptr<FolderLock::Shared> shared;
              std::unique_ptr<FolderLock> exclusive;
              if (reading)
                  shared = std::make_unique<FolderLock::Shared>(folder);
              else
                  exclusive = std::make_unique<FolderLock>(folder, use);
              std::unique_lock<std::mutex> lock(m);
              held = true;
              changed.notify_all();
              changed.wait(lock, [this] { return letGo; });
              lock.unlock();
              const FolderLock::Shared nested(folder);
              std::lock_guard<std::mutex> again(m);
              readAgain = nested.held();
          })
    {
        std::unique_lock<std::mutex> lock(m);
        changed.wait(lock, [this] { return held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        letGo = true;
        changed.notify_all();
    }
    bool readTwice()
    {
        std::lock_guard<std::mutex> lock(m);
        return readAgain;
    }
    ~ThreadHold()
    {
        release();
        thread.join();
    }
};

} // namespace

// A thread whose writes may not wait (a window saving its user's picks) gives up at once on a
// folder that another holder has, a writer or a reading, of this program or of another run: it
// holds nothing, says whether the folder is being written or read and by whom (never "another
// run" for a hold of this program), and its scope names the folder, whether a reading held it
// and whether that was this program, also through a scope for reads inside it. A scope for
// reads only still waits to write, as a settling of a stopped import did before, and gets the
// lock once the holder lets it go.
TEST(FolderLock, AWriteThatMayNotWaitGivesUpAtOnceAndAReadingScopeStillWaitsToWrite)
{
    TempDir dir;
    const std::string folder = dir.str();
    struct Holder {
        const char* what;
        std::function<std::shared_ptr<void>()> hold;
        bool reads;
        bool thisProgram;
        std::string says;
    };
    const std::vector<Holder> holders = {
        {"a writer of another thread", [&] { return std::make_shared<FolderLock>(folder); }, false, true,
         "it is being written by this program"},
        {"a reading of this process", [&] { return std::make_shared<FolderLock::Shared>(folder); }, true, true,
         "it is being read by this program"},
        // An opening holds the folder alone while it reads it (it may have to finish a stopped save).
        {"an opening of another thread",
         [&] { return std::make_shared<FolderLock>(folder, FolderLock::Use::Read); }, true, true,
         "it is being read by this program"},
        {"a writer of another process", [&] { return holdInAChild(folder, false); }, false, false,
         "it is being written by another run"},
        {"a reading of another process", [&] { return holdInAChild(folder, true); }, true, false,
         "it is being read by another run"},
    };
    for (const auto& [what, hold, reads, thisProgram, says] : holders) {
        SCOPED_TRACE(what);
        auto held = hold();
        bool locked = true, gaveUp = false, lockMetReader = !reads, innerMetReader = !reads, metReader = !reads;
        bool lockMetOwn = !thisProgram, innerMetOwn = !thisProgram, metOwn = !thisProgram;
        std::string failure, named, innerNamed;
        std::atomic<bool> ended{false};
        std::thread saver([&] {
            FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
            {
                const FolderLock::NoWait reading;
                const FolderLock lock(folder);
                locked = lock.locked();
                gaveUp = lock.wouldWait();
                failure = lock.failure();
                lockMetReader = lock.metReader();
                lockMetOwn = lock.metThisProgram();
                innerNamed = reading.folder();
                innerMetReader = reading.metReader();
                innerMetOwn = reading.metThisProgram();
            }
            named = noWait.folder();
            metReader = noWait.metReader();
            metOwn = noWait.metThisProgram();
            ended = true;
        });
        // A lock that waits shows in the kernel's list; it is let go then, so that the test ends.
        bool waited = false;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             !ended && !waited && std::chrono::steady_clock::now() < end;) {
            for (const LockLine& l : locksOn(lockFile(folder)))
                waited = waited || l.waiting;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (waited)
            held.reset();
        saver.join();
        EXPECT_FALSE(waited) << "the write that may not wait waited";
        if (!held)
            held = hold();
        EXPECT_FALSE(locked);
        EXPECT_TRUE(gaveUp);
        EXPECT_EQ(failure, "could not lock the folder " + folder + ": " + says);
        EXPECT_EQ(innerNamed, folder);
        EXPECT_EQ(named, folder);
        EXPECT_EQ(lockMetReader, reads);
        EXPECT_EQ(innerMetReader, reads);
        EXPECT_EQ(metReader, reads);
        EXPECT_EQ(lockMetOwn, thisProgram);
        EXPECT_EQ(innerMetOwn, thisProgram);
        EXPECT_EQ(metOwn, thisProgram);

        std::atomic<bool> writing{false};
        std::string readScopeNamed = "unset";
        std::thread waiter([&] {
            const FolderLock::NoWait reading;
            const FolderLock lock(folder);
            writing = lock.exclusive();
            readScopeNamed = reading.folder();
        });
        ASSERT_TRUE(waitForLockWaiter(lockFile(folder))) << "the write under a scope for reads did not wait";
        EXPECT_FALSE(writing);
        held.reset();
        waiter.join();
        EXPECT_TRUE(writing);
        EXPECT_EQ(readScopeNamed, "");
    }
}

// Whether this program holds a folder: a reading or the exclusive lock of any of its threads says
// yes while it lasts, another process's says no; and a reading that may not wait, kept out by a
// writer, tells its scope whether that writer was this program's.
TEST(FolderLock, ThisProgramsHoldsAreToldFromAnotherRuns)
{
    struct Case {
        const char* what;
        bool reading;
        bool thisProgram;
    };
    const Case cases[] = {
        {"a reading of another thread", true, true},
        {"the exclusive lock of another thread", false, true},
        {"a reading of another process", true, false},
        {"the exclusive lock of another process", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.str();
        EXPECT_FALSE(FolderLock::heldInThisProgram(folder)) << "a folder without a lock file";
        FolderLock::makeFile(folder);
        EXPECT_FALSE(FolderLock::heldInThisProgram(folder)) << "a folder nobody holds";
        {
            std::unique_ptr<ThreadHold> here;
            std::shared_ptr<void> there;
            if (c.thisProgram)
                here = std::make_unique<ThreadHold>(folder, c.reading);
            else
                there = holdInAChild(folder, c.reading);
            EXPECT_EQ(FolderLock::heldInThisProgram(folder), c.thisProgram);
            if (!c.reading) {
                bool gaveUp = false, own = !c.thisProgram;
                std::string named;
                std::thread([&] {
                    const FolderLock::NoWait noWait;
                    const FolderLock::Shared reading(folder);
                    gaveUp = reading.wouldWait();
                    named = noWait.folder();
                    own = noWait.metThisProgram();
                }).join();
                EXPECT_TRUE(gaveUp);
                EXPECT_EQ(named, folder);
                EXPECT_EQ(own, c.thisProgram);
            }
        }
        EXPECT_FALSE(FolderLock::heldInThisProgram(folder)) << "after the hold ended";
    }
    // This thread's own reading, and a reading through two spellings of the folder.
    TempDir dir;
    const std::string folder = dir.str();
    fs::create_directories(dir.path() / "sub");
    {
        const FolderLock::Shared reading(folder);
        EXPECT_TRUE(FolderLock::heldInThisProgram(folder));
        EXPECT_TRUE(FolderLock::heldInThisProgram(folder + "/sub/.."));
    }
    EXPECT_FALSE(FolderLock::heldInThisProgram(folder));
}

// A worker's save that another run's hold refuses (NoWait::WritesBehindThisProgram) waits for a
// hold of this program, whatever it is (a reading, an opening, a writer of another thread), and
// says so past a second, naming it; meanwhile a later reading of another thread of this program
// waits behind the save (it says so too), while the holder's own reading within its hold joins
// it at once. Once the holder lets go, the save holds the folder, and the later reading comes
// after it. Another run's hold, alone or left once this program's has gone, refuses the save
// at once with that run named, reading or writer.
TEST(FolderLock, AWriteBehindThisProgramWaitsForItsHoldsAndGivesUpOnlyForAnotherRuns)
{
    enum class Own { None, Reading, Opening, Writer };
    struct Case {
        const char* what;
        Own own;
        int otherRun; // 0 none, 1 a reading, 2 a writer of another process
        bool locked;
        std::string waited; // what the save's wait says ("" for none)
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"a reading of another thread", Own::Reading, 0, true, "Waiting to write <folder>: it is being read by this program", ""},
        {"an opening of another thread", Own::Opening, 0, true, "Waiting to write <folder>: it is being read by this program", ""},
        {"a writer of another thread", Own::Writer, 0, true, "Waiting to write <folder>: it is being written by this program", ""},
        {"a reading of another process", Own::None, 1, false, "", "could not lock the folder <folder>: it is being read by another run"},
        {"a writer of another process", Own::None, 2, false, "", "could not lock the folder <folder>: it is being written by another run"},
        {"a reading of this program beside another run's", Own::Reading, 1, false,
         "Waiting to write <folder>: it is being read by this program",
         "could not lock the folder <folder>: it is being read by another run"},
    };
    const auto named = [](std::string text, const std::string& folder) {
        if (const size_t at = text.find("<folder>"); at != std::string::npos)
            text.replace(at, 8, folder);
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.str();
        FolderLock::makeFile(folder);
        std::shared_ptr<void> theirs;
        if (c.otherRun)
            theirs = holdInAChild(folder, c.otherRun == 1);
        std::unique_ptr<ThreadHold> holder;
        if (c.own != Own::None)
            holder = std::make_unique<ThreadHold>(folder, c.own == Own::Reading,
                                                  c.own == Own::Opening ? FolderLock::Use::Read : FolderLock::Use::Change);

        std::mutex m;
        std::condition_variable changed;
        std::string saveSaid, laterSaid;
        bool laterHeld = false, laterStarted = false;
        int step = 0, wroteAt = 0, laterAt = 0;
        std::thread later;
        const auto previous = FolderLock::setWaitNotice([&](const std::string& text) {
            std::unique_lock<std::mutex> lock(m);
            changed.notify_all();
            if (text.rfind("Waiting to write " + folder, 0) == 0 && saveSaid.empty()) {
                saveSaid = text;
                if (c.otherRun || laterStarted)
                    return;
                // A reading of another thread of this program, asked while the save waits.
                laterStarted = true;
                later = std::thread([&] {
                    const FolderLock::Shared reading(folder);
                    std::lock_guard<std::mutex> got(m);
                    laterHeld = reading.held();
                    laterAt = ++step;
                    changed.notify_all();
                });
                return;
            }
            if (text.rfind("Waiting to read " + folder, 0) == 0 && laterSaid.empty())
                laterSaid = text;
        });
        bool exclusive = false, gaveUp = false, metReader = false, metOwn = true;
        std::string failure;
        std::thread save([&] {
            const FolderLock::NoWait scope(FolderLock::NoWait::WritesBehindThisProgram);
            const FolderLock lock(folder);
            std::lock_guard<std::mutex> got(m);
            exclusive = lock.exclusive();
            gaveUp = lock.wouldWait();
            failure = lock.failure();
            metReader = lock.metReader();
            metOwn = lock.metThisProgram();
            if (exclusive)
                wroteAt = ++step;
        });
        {
            // The holder lets go once the save waits (and, where this program's holds only are
            // met, once the later reading has said that it waits behind the save), or at once
            // where nothing of this program's is waited for; bounded, so that a fault fails.
            std::unique_lock<std::mutex> lock(m);
            changed.wait_for(lock, std::chrono::seconds(60), [&] {
                return !holder || (c.otherRun ? !saveSaid.empty() : !laterSaid.empty() || laterHeld);
            });
        }
        if (holder)
            holder->release();
        save.join();
        if (later.joinable())
            later.join();
        FolderLock::setWaitNotice(previous);
        EXPECT_EQ(saveSaid, named(c.waited, folder));
        EXPECT_EQ(exclusive, c.locked);
        EXPECT_EQ(gaveUp, !c.locked);
        EXPECT_EQ(failure, named(c.failure, folder));
        if (!c.locked) {
            EXPECT_EQ(metReader, c.otherRun == 1);
            EXPECT_FALSE(metOwn) << "another run's hold is told as this program's";
        }
        if (holder) {
            EXPECT_TRUE(holder->readTwice()) << "the holder's own reading did not join its hold";
            holder.reset();
        }
        if (c.locked) {
            EXPECT_EQ(laterSaid, "Waiting to read " + folder + ": this program waits to write it");
            EXPECT_TRUE(laterHeld);
            EXPECT_LT(wroteAt, laterAt) << "the later reading came before the save that waited";
        }
    }
}

namespace {

// The requests that wait for a lock on the file, as the kernel lists them.
size_t waitingOn(const std::string& path)
{
    size_t n = 0;
    for (const LockLine& l : locksOn(path))
        n += l.waiting ? 1 : 0;
    return n;
}

// A reading of another process: says 'L' once it holds the folder, and holds it until told.
std::function<int(const SteppedChild::Side&)> readingUntilTold(const std::string& folder)
{
    return [folder](const SteppedChild::Side& side) {
        const FolderLock::Shared hold(folder);
        side.say(hold.held() ? 'L' : 'n');
        side.hear();
        return 0;
    };
}

} // namespace

// A writer of another process (an import) that waits for a reading is served before the
// readings that came after it began to wait: they wait behind it, a reading that may not wait
// gives up at once, and the writer says that it waits for a reading. Once it is done, they read.
TEST(FolderLock, AWaitingWriterGoesBeforeTheReadersThatCameAfterIt)
{
    TempDir dir;
    const std::string folder = dir.str();
    const std::string file = lockFile(folder);
    SteppedChild first(readingUntilTold(folder));
    ASSERT_EQ(first.next(), 'L');
    SteppedChild writer([&](const SteppedChild::Side& side) {
        FolderLock::setWaitNotice([&](const std::string& text) { side.sayLine(text); });
        const FolderLock lock(folder);
        side.say(lock.exclusive() ? 'h' : 'n');
        side.hear();
        return 0;
    });
    ASSERT_TRUE(waitForLockWaiter(file)) << "the writer did not wait for the reading";

    std::vector<std::unique_ptr<SteppedChild>> later;
    for (size_t k = 1; k <= 3; ++k) {
        later.push_back(std::make_unique<SteppedChild>(readingUntilTold(folder)));
        // Each waits in the kernel too, or has got the folder.
        bool waits = false;
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
             !waits && !later.back()->hasSaid() && std::chrono::steady_clock::now() < end;) {
            waits = waitingOn(file) >= 1 + k;
            if (!waits)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(waits) << "reading " << k << " came after the writer and got the folder before it";
    }
    {
        const FolderLock::NoWait noWait;
        const FolderLock::Shared interfaceReading(folder);
        EXPECT_TRUE(interfaceReading.wouldWait());
        EXPECT_FALSE(interfaceReading.held());
        EXPECT_EQ(noWait.folder(), folder);
    }
    EXPECT_EQ(writer.nextLine(), "Waiting to write " + folder + ": it is being read by another run");

    first.tell();
    EXPECT_EQ(first.wait(), 0);
    // Readings that got in (the fault) let go, so that the writer ends.
    for (const auto& r : later)
        if (r->hasSaid())
            r->tell();
    EXPECT_EQ(writer.next(), 'h');
    // While the writer holds the folder the later readings still wait.
    for (const auto& r : later)
        EXPECT_FALSE(r->hasSaid()) << "a later reading got the folder before the writer";
    writer.tell();
    EXPECT_EQ(writer.wait(), 0);
    for (const auto& r : later) {
        EXPECT_EQ(r->next(), 'L');
        r->tell();
        EXPECT_EQ(r->wait(), 0);
    }
}

// The whole-file lock of an earlier build (a writer's exclusive, a reader's shared) and this
// build's locks keep each other out as before: an earlier writer keeps readers and writers out,
// an earlier reader keeps writers out and lets readers in, and the earlier build sees this
// build's holders as the whole-file locks it knows.
TEST(FolderLock, AnEarlierBuildsWholeFileLocksStillKeepReadersAndWritersOut)
{
    const auto wholeFile = [](short type) {
        struct flock r {};
        r.l_type = type;
        r.l_whence = SEEK_SET;
        return r;
    };
    for (const short earlier : {short(F_WRLCK), short(F_RDLCK)}) {
        const bool reading = earlier == F_RDLCK;
        SCOPED_TRACE(reading ? "an earlier reader" : "an earlier writer");
        TempDir dir;
        const std::string folder = dir.str();
        FolderLock::makeFile(folder);
        SteppedChild holder([&](const SteppedChild::Side& side) {
            const int fd = ::open(lockFile(folder).c_str(), O_RDWR | O_CLOEXEC);
            const struct flock asked = wholeFile(earlier);
            side.say(fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &asked) == 0 ? 'L' : 'n');
            side.hear();
            return 0;
        });
        ASSERT_EQ(holder.next(), 'L');
        {
            const FolderLock::Shared read(folder, false);
            EXPECT_EQ(read.held(), reading);
            EXPECT_EQ(read.wouldWait(), !reading);
        }
        {
            const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
            const FolderLock write(folder);
            EXPECT_FALSE(write.locked());
            EXPECT_TRUE(write.wouldWait());
            EXPECT_EQ(write.metReader(), reading);
        }
        holder.tell();
        EXPECT_EQ(holder.wait(), 0);
    }
    // This build's holders, as an earlier build asks for the whole file.
    TempDir dir;
    const std::string folder = dir.str();
    for (const bool reading : {false, true}) {
        SCOPED_TRACE(reading ? "this build's reading" : "this build's writer");
        std::unique_ptr<FolderLock> writer;
        std::unique_ptr<FolderLock::Shared> reader;
        if (reading)
            reader = std::make_unique<FolderLock::Shared>(folder);
        else
            writer = std::make_unique<FolderLock>(folder);
        SteppedChild asker([&](const SteppedChild::Side& side) {
            const int fd = ::open(lockFile(folder).c_str(), O_RDWR | O_CLOEXEC);
            struct flock write = wholeFile(F_WRLCK), read = wholeFile(F_RDLCK);
            const bool asked = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &write) == 0 && ::fcntl(fd, F_OFD_GETLK, &read) == 0;
            // What keeps an earlier writer out, and whether an earlier reader is kept out.
            side.say(!asked ? 'e' : write.l_type == F_RDLCK ? 'r' : write.l_type == F_WRLCK ? 'w' : 'u');
            side.say(!asked ? 'e' : read.l_type == F_UNLCK ? 'y' : 'n');
            return 0;
        });
        EXPECT_EQ(asker.next(), reading ? 'r' : 'w');
        EXPECT_EQ(asker.next(), reading ? 'y' : 'n');
        EXPECT_EQ(asker.wait(), 0);
    }
}

// A thread that holds a folder's exclusive lock and asks for it again is refused at once rather
// than wait for itself forever (a child, so that a wait ends with it); a lock of another folder
// is given.
TEST(FolderLock, AWriterAskingForItsOwnFolderAgainIsRefusedAtOnce)
{
    TempDir dir;
    const std::string folder = dir.str(), other = dir.str() + "/other";
    fs::create_directories(other);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        FolderLock first(folder);
        const FolderLock again(folder);
        const int error = errno;
        const FolderLock elsewhere(other);
        const bool refused = first.exclusive() && !again.locked() && error == EDEADLK &&
                             again.failure() == "could not lock the folder " + folder + ": " + std::strerror(EDEADLK);
        ::_exit(refused && elsewhere.exclusive() ? 0 : 1);
    }
    int status = 0;
    pid_t ended = 0;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         (ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < end;)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        FAIL() << "the second lock of the folder waited for the first";
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

namespace {

// A reading of a thread of this process, asked for as the object is made and held until release():
// the test learns when it holds the folder, and lets it go when it pleases.
struct AskingReader {
    std::mutex m;
    std::condition_variable changed;
    bool held = false, letGo = false;
    std::thread thread;
    explicit AskingReader(const std::string& folder)
        : thread([this, folder] {
              const FolderLock::Shared hold(folder);
              std::unique_lock<std::mutex> lock(m);
              held = hold.held();
              changed.notify_all();
              changed.wait(lock, [this] { return letGo; });
          })
    {
    }
    ~AskingReader()
    {
        release();
        thread.join();
    }
    bool holds()
    {
        std::lock_guard<std::mutex> lock(m);
        return held;
    }
    // Whether it holds the folder within the bound (there only so that a broken build ends).
    bool waitUntilHeld(std::chrono::seconds bound = std::chrono::seconds(60))
    {
        std::unique_lock<std::mutex> lock(m);
        return changed.wait_for(lock, bound, [this] { return held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m);
        letGo = true;
        changed.notify_all();
    }
};

// Waits until `waiters` lock requests wait on the file, or `got()` says the asker got in past them.
bool waitsOrGot(const std::string& file, size_t waiters, const std::function<bool()>& got)
{
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         std::chrono::steady_clock::now() < end;) {
        if (waitingOn(file) >= waiters)
            return true;
        if (got())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace

// One program whose threads read a folder in turn, each asking while another still holds it (two
// and three threads, as a flow job's workers read gathers), beside a writer of another process
// that comes while they read and a reading of a third that comes after it: the reading thread that
// asks after the writer waits behind it like any other reading, so the writer gets the folder once
// the holds there when it asked have ended, and both later readings read after its write.
TEST(FolderLock, OneProgramsReadingsInTurnKeepAWaitingWriterOutOnlyForTheHoldsThereWhenItAsked)
{
    for (const size_t threads : {size_t(2), size_t(3)}) {
        SCOPED_TRACE(std::to_string(threads) + " reading threads");
        TempDir dir;
        const std::string folder = dir.str();
        const std::string file = lockFile(folder);
        FolderLock::makeFile(folder);
        // Declared before the children: a fault that leaves a thread waiting ends with the children.
        std::vector<std::unique_ptr<AskingReader>> before;
        std::unique_ptr<AskingReader> after;
        for (size_t k = 0; k + 1 < threads; ++k) {
            before.push_back(std::make_unique<AskingReader>(folder));
            ASSERT_TRUE(before.back()->waitUntilHeld());
        }
        SteppedChild writer(writerComing(folder));
        ASSERT_TRUE(waitsOrGot(file, 1, [&] { return writer.hasSaid(); })) << "the writer got in past a reading";
        after = std::make_unique<AskingReader>(folder);
        EXPECT_TRUE(waitsOrGot(file, 2, [&] { return after->holds(); }))
            << "a thread of the reading program joined its hold past the waiting writer";
        SteppedChild later(readingUntilTold(folder));
        EXPECT_TRUE(waitsOrGot(file, after->holds() ? 2 : 3, [&] { return later.hasSaid(); }))
            << "a reading of another run got in past the waiting writer";
        // The holds there when the writer asked end one after the other; it waits for the last.
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_FALSE(writer.hasSaid()) << "the writer got in while a reading held the folder";
            before[k]->release();
        }
        // A short bound: the writer that waits for a thread that joined past it would wait for ever.
        ASSERT_EQ(writer.next(30000), 'h') << "the writer did not get in once the holds there when it asked ended";
        EXPECT_FALSE(after->holds()) << "the reading thread read while the writer wrote";
        EXPECT_FALSE(later.hasSaid()) << "the later reading read while the writer wrote";
        writer.tell();
        EXPECT_EQ(writer.wait(), 0);
        EXPECT_TRUE(after->waitUntilHeld());
        EXPECT_EQ(later.next(), 'L');
        later.tell();
        EXPECT_EQ(later.wait(), 0);
    }
}

// A holder that reads a folder and waits for the workers it starts to read it too (a whole-merge
// reading's extraction and gather workers): a writer of another process comes in between, and the
// workers ask their holds while it waits. They read at once, through BoundedRunner, through a
// worker's own BoundedRunner, and on a thread of the holder's own that works for it (WorkFor);
// the holder ends, and the writer writes after it. Queued behind the writer, they would wait for
// it, it for the holder and the holder for them.
TEST(FolderLock, WorkersOfAHolderReadBesideAWaitingWriterAndTheWriterWritesAfterTheHolder)
{
    TempDir dir;
    const std::string folder = dir.str();
    FolderLock::makeFile(folder);
    std::mutex m;
    std::condition_variable changed;
    bool holding = false, go = false, workersDone = false, letGo = false, ended = false;
    std::vector<int> held(6, 0);
    std::thread holder([&] {
        {
            const FolderLock::Shared hold(folder);
            std::unique_lock<std::mutex> lock(m);
            holding = hold.held();
            changed.notify_all();
            changed.wait(lock, [&] { return go; });
            lock.unlock();
            BoundedRunner::run(3, 3, [&](int32_t k) {
                const FolderLock::Shared mine(folder);
                held[size_t(k)] = mine.held() ? 1 : 0;
                if (k == 0)
                    BoundedRunner::run(2, 2, [&](int32_t j) { held[size_t(3 + j)] = FolderLock::Shared(folder).held(); });
            });
            const FolderLock::Handover right = FolderLock::Handover::ofThisThread();
            std::thread([&] {
                const FolderLock::WorkFor working(right);
                held[5] = FolderLock::Shared(folder).held() ? 1 : 0;
            }).join();
            lock.lock();
            workersDone = true;
            changed.notify_all();
            changed.wait(lock, [&] { return letGo; });
        }
        std::lock_guard<std::mutex> lock(m);
        ended = true;
        changed.notify_all();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return holding; }));
    }
    SteppedChild writer(writerComing(folder));
    ASSERT_TRUE(waitsOrGot(lockFile(folder), 1, [&] { return writer.hasSaid(); }));
    bool done = false;
    {
        std::unique_lock<std::mutex> lock(m);
        go = true;
        changed.notify_all();
        // Only a watchdog: the workers read at once.
        done = changed.wait_for(lock, std::chrono::seconds(60), [&] { return workersDone; });
    }
    if (!done) {
        ADD_FAILURE() << "the holder's workers waited behind the writer that waits for the holder";
        writer.kill(); // its pending mark goes with it, and the workers get in
    }
    EXPECT_EQ(held, std::vector<int>(6, 1));
    if (done) {
        EXPECT_FALSE(writer.hasSaid()) << "the writer got in while the holder read";
    }
    {
        std::lock_guard<std::mutex> lock(m);
        letGo = true;
        changed.notify_all();
    }
    holder.join();
    EXPECT_TRUE(ended);
    if (done) {
        EXPECT_EQ(writer.next(), 'h');
        writer.tell();
        EXPECT_EQ(writer.wait(), 0);
    }
}

// A reading or a write that waits behind a writer says, after a second, who that writer is (the
// words it named itself by, else this program or another run) and what it does: that it waits to
// write behind another run's reading or a reading of this program, or that it writes; a writer
// past the mark says whose reading it waits for.
TEST(FolderLock, AWaitSaysWhoItWaitsBehindAndWhetherThatWriterWritesOrWaits)
{
    enum class Holder { None, ReadingOfAnotherRun, ReadingOfThisProgram };
    enum class Writer { NamedChild, UnnamedChild, ThreadOfThisProgram, None };
    struct Case {
        const char* what;
        Holder holder;
        Writer writer;
        bool askerWrites;
        std::string says; // after "Waiting to read/write <folder>: "
    };
    const std::string named = "the import of the test";
    const std::vector<Case> cases = {
        {"a reading behind a named writer that waits for another run's reading", Holder::ReadingOfAnotherRun,
         Writer::NamedChild, false, named + " waits to write it behind another run's reading"},
        {"a reading behind a writer that waits for a reading of this program", Holder::ReadingOfThisProgram,
         Writer::UnnamedChild, false, "another run waits to write it behind a reading of this program"},
        {"a write behind a named writer that waits", Holder::ReadingOfAnotherRun, Writer::NamedChild, true,
         named + " waits to write it behind another run's reading"},
        {"a reading behind a named writer that writes", Holder::None, Writer::NamedChild, false,
         named + " is writing it"},
        {"a reading behind a writer of this program that waits", Holder::ReadingOfAnotherRun,
         Writer::ThreadOfThisProgram, false, "this program waits to write it behind another run's reading"},
        {"a write past the mark, behind a reading of this program", Holder::ReadingOfThisProgram, Writer::None, true,
         "it is being read by this program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string folder = dir.str();
        const std::string file = lockFile(folder);
        FolderLock::makeFile(folder);
        std::mutex m;
        std::condition_variable heard;
        std::vector<std::string> notices;
        struct Restore {
            std::function<void(const std::string&)> previous;
            ~Restore() { FolderLock::setWaitNotice(previous); }
        } restore{FolderLock::setWaitNotice([&](const std::string& text) {
            std::lock_guard<std::mutex> lock(m);
            notices.push_back(text);
            heard.notify_all();
        })};

        std::unique_ptr<FolderLock::Shared> ownReading;
        std::unique_ptr<SteppedChild> otherReading, writerChild;
        std::thread writerThread, asker;
        if (c.holder == Holder::ReadingOfThisProgram) {
            ownReading = std::make_unique<FolderLock::Shared>(folder);
            ASSERT_TRUE(ownReading->held());
        } else if (c.holder == Holder::ReadingOfAnotherRun) {
            otherReading = std::make_unique<SteppedChild>(readingUntilTold(folder));
            ASSERT_EQ(otherReading->next(), 'L');
        }
        if (c.writer == Writer::NamedChild || c.writer == Writer::UnnamedChild) {
            const bool withName = c.writer == Writer::NamedChild;
            writerChild = std::make_unique<SteppedChild>([&, withName](const SteppedChild::Side& side) {
                std::optional<FolderLock::Naming> naming;
                if (withName)
                    naming.emplace(named);
                const FolderLock lock(folder);
                side.say(lock.exclusive() ? 'h' : 'n');
                side.hear();
                return 0;
            });
        } else if (c.writer == Writer::ThreadOfThisProgram) {
            writerThread = std::thread([&] { const FolderLock lock(folder); });
        }
        if (c.writer != Writer::None) {
            if (c.holder == Holder::None)
                ASSERT_EQ(writerChild->next(), 'h');
            else
                ASSERT_TRUE(waitForLockWaiter(file)) << "the writer did not wait for the reading";
        }
        asker = std::thread([&] {
            if (c.askerWrites) {
                const FolderLock lock(folder);
            } else {
                const FolderLock::Shared hold(folder);
            }
        });
        // The asker's word (a writer of this program says its own).
        const std::string start = std::string(c.askerWrites ? "Waiting to write " : "Waiting to read ") + folder + ": ";
        std::string said;
        {
            std::unique_lock<std::mutex> lock(m);
            EXPECT_TRUE(heard.wait_for(lock, std::chrono::minutes(2), [&] {
                for (const std::string& n : notices)
                    if (n.rfind(start, 0) == 0)
                        said = n;
                return !said.empty();
            }));
        }
        // Everything let go: the writer gets in, then the asker.
        if (writerChild)
            writerChild->tell();
        if (otherReading)
            otherReading->tell();
        ownReading.reset();
        if (writerThread.joinable())
            writerThread.join();
        asker.join();
        if (writerChild) {
            EXPECT_EQ(writerChild->wait(), 0);
        }
        EXPECT_EQ(said, start + c.says);
        if (c.writer == Writer::ThreadOfThisProgram) {
            std::lock_guard<std::mutex> lock(m);
            EXPECT_NE(std::find(notices.begin(), notices.end(),
                                "Waiting to write " + folder + ": it is being read by another run"),
                      notices.end());
        }
    }
}
