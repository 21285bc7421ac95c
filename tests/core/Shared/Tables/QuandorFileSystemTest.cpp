/*
 * Runs the process-wide QuandorFileSystem object against real files in temporary folders and
 * compares what lands on disk, what is returned and what is printed. Calls whose messages matter
 * go through capture, which gives the printed text and the number of reports, and files are then
 * read back with separate helpers. Lock and atomicity tests fork a child and talk to it over
 * pipes, because the effect under test is between processes. Statistics and the lock failure count
 * live as long as the process, so tests compare differences, use labels of their own, or run a
 * DISABLED_ test in a fresh copy of this program. The last tests use threads and need every thread
 * joined before results are read.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "OtherDisk.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <linux/capability.h>
#include <poll.h>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

using namespace QuandorTest;

// The object is shared by the tests of one run, so its m_statistics and m_lock_fails carry over
// from one test to the next. An expectation of an absolute count needs a fresh process.
QuandorFileSystem& qfs() { return QuandorFileSystem::singleton(); }

// Values count up from start and wrap after 255: pattern(4, 254) is 254, 255, 0, 1. Neighbouring
// bytes differ, so a shifted or missing byte shows up in a comparison.
Bytes pattern(size_t n, unsigned char start)
{
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<unsigned char>(start + i);
    return b;
}

// Copies the bytes into a new buffer of exactly that length and leaves its cursor alone. Tests of
// a cursor-bound save set m_position themselves.
std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    auto b = Buffer::instance(bytes.size());
    std::memcpy(b->m_array, bytes.data(), bytes.size());
    return b;
}

// The pid is for the caller to wait on. A state of 0 means that no answer came from the child,
// which callers treat like 'E'.
struct LockHolder {
    pid_t pid = -1;
    char state = 0; // 'L' once the child holds the lock, 'E' when it could not take it
};

// Forks a process that takes the file's lock, runs whileLocked with the locked descriptor, then
// releases the lock and ends; returns once the child has said whether it holds the lock.
LockHolder holdLockInChild(const fs::path& path, const std::function<void(int fd)>& whileLocked)
{
    LockHolder holder;
    int ready[2];
    if (pipe(ready) != 0)
        return holder;
    // Text still waiting in the stdio buffer would be copied into the child by fork and could be
    // printed twice.
    std::fflush(stdout);
    holder.pid = fork();
    if (holder.pid == 0) {
        // The child opens and locks the file itself, since a POSIX lock belongs to one process and
        // is not inherited through fork. There is no O_CREAT, so a missing file ends in 'E'.
        const int fd = open(path.c_str(), O_RDWR);
        const bool locked = fd >= 0 && lockf(fd, F_LOCK, 0) == 0;
        const char c = locked ? 'L' : 'E';
        (void)!write(ready[1], &c, 1);
        // This runs in the 'E' case too, so whatever whileLocked waits for must be sent by the
        // parent even when the lock was not taken.
        whileLocked(fd);
        lockf(fd, F_ULOCK, 0);
        _exit(0);
    }
    // Blocks until the child has written its one byte, so the parent goes on after the lock is
    // settled and not while the child is still trying.
    if (read(ready[0], &holder.state, 1) != 1)
        holder.state = 0;
    close(ready[0]);
    close(ready[1]);
    return holder;
}

// Both ends of a pipe, closed on destruction.
struct Pipe {
    // A value of -1 marks an end that is not open. A test that closes an end early sets it back to
    // -1, so the destructor does not close a number that may since belong to another file.
    int r = -1;
    int w = -1;
    Pipe()
    {
        int ends[2];
        if (pipe(ends) == 0) {
            r = ends[0];
            w = ends[1];
        }
    }
    ~Pipe()
    {
        for (int fd : {r, w})
            if (fd >= 0)
                close(fd);
    }
    // A copy would close the same two descriptors a second time.
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
};

// Loops because a read from a pipe may return fewer bytes than asked for. End of file or an error
// gives false, with the bytes that did arrive already stored; n of 0 gives true without reading.
bool readAll(int fd, void* to, size_t n)
{
    auto* at = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = read(fd, at, n);
        if (got <= 0)
            return false;
        at += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

// True when the kernel lists process waiter as blocked on a POSIX lock of the file with this inode.
bool lockWaiterOn(ino_t inode, pid_t waiter)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    // The leading colon keeps a shorter inode from matching the tail of a longer one: for inode
    // 23, ":23" is not the end of "08:01:123".
    const std::string fileId = ":" + std::to_string(inode);
    while (std::getline(locks, line)) {
        // "1: -> POSIX  ADVISORY  WRITE <pid> <major>:<minor>:<inode> <start> <end>"
        std::istringstream fields(line);
        std::string number, arrow, kind, advisory, access, device;
        pid_t pid = 0;
        if (!(fields >> number >> arrow >> kind >> advisory >> access >> pid >> device))
            continue;
        // The line of a lock that is held, not waited for, has no arrow, so its fields sit one
        // place further left. The arrow and kind tests turn it away even if its fields happened to
        // parse.
        if (arrow == "->" && kind == "POSIX" && pid == waiter && device.size() > fileId.size()
            && device.compare(device.size() - fileId.size(), fileId.size(), fileId) == 0)
            return true;
    }
    return false;
}

// What a lock holder saw of its file once the test process was waiting for the lock.
struct HeldView {
    char waiter = 0; // 'W' when the test process was seen waiting, 'N' when it never waited
    // Stays empty when the holder could not read the whole file, or when the size it sent was not
    // below 1 << 20.
    Bytes bytes;
};

// Run by the lock holder: waits for the test process's word that it is about to lock the file,
// then until the kernel shows it waiting (or its word that it is already through), and sends
// what the file holds at that moment.
void reportOnceWaitedFor(int fd, const Pipe& go, const Pipe& seen)
{
    // This first read takes the 'G'. Any byte that is readable on the same pipe afterwards is
    // therefore the 'D' that says the save has returned.
    char word = 0;
    (void)!read(go.r, &word, 1);
    struct stat st;
    fstat(fd, &st);
    // The holder is a direct child of the test process, so its parent is the process that will
    // wait for the lock.
    const pid_t tester = getppid();
    bool through = false;
    const bool waited = QuandorTest::waitUntil([&] {
        pollfd p{go.r, POLLIN, 0};
        // Once set, through stays set. It is tested before /proc/locks, so a save that did not
        // wait ends the loop at once instead of running it to its time limit.
        through = through || (poll(&p, 1, 0) == 1);
        return through || lockWaiterOn(st.st_ino, tester);
    }) && !through;
    // The size is taken again after the wait: a save that cut or extended the file without the
    // lock must show in the view.
    fstat(fd, &st);
    Bytes bytes(static_cast<size_t>(st.st_size));
    // pread reads from offset 0 whatever the descriptor's position is. A short read is sent on as
    // an empty view, so it cannot pass for the file's content.
    if (pread(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()))
        bytes.clear();
    const char state = waited ? 'W' : 'N';
    // The size travels before the bytes so that the receiver knows how many to expect. The tester
    // reads this pipe after its save returns, and the save waits for the lock still held here, so
    // the file has to fit in the pipe's buffer. The tests use 20 and 100 bytes.
    const uint64_t size = bytes.size();
    (void)!write(seen.w, &state, 1);
    (void)!write(seen.w, &size, sizeof size);
    (void)!write(seen.w, bytes.data(), bytes.size());
}

// Saves through save while a child holds the file's lock; gives what the child saw of the file
// once the save was waiting for the lock.
HeldView saveWhileAnotherProcessHoldsTheLock(const fs::path& path, const std::function<void()>& save)
{
    HeldView view;
    Pipe go;
    Pipe seen;
    // Both pipes must exist before this call, because the child gets its ends through fork. The
    // lambda's references stay good there, as the child works on its own copy of this stack.
    const LockHolder holder = holdLockInChild(path, [&](int fd) { reportOnceWaitedFor(fd, go, seen); });
    if (holder.state != 'L') {
        // The child runs reportOnceWaitedFor in this case as well. 'G' lets its first read return
        // and 'D' ends its wait, so the waitpid below does not hang.
        ADD_FAILURE() << "the child could not lock " << path;
        (void)!write(go.w, "GD", 2);
        waitpid(holder.pid, nullptr, 0);
        return view;
    }
    (void)!write(go.w, "G", 1);
    // 'G' has to go out before this call, since the save blocks for as long as the child holds the
    // lock and the child starts looking for a waiter after 'G'.
    save();
    (void)!write(go.w, "D", 1); // through: a holder still looking for a waiter stops
    uint64_t size = 0;
    // Read in the order in which the holder wrote: state, size, bytes. The limit on size keeps a
    // wrong number from turning into a huge resize.
    if (readAll(seen.r, &view.waiter, 1) && readAll(seen.r, &size, sizeof size) && size < (1u << 20)) {
        view.bytes.resize(size);
        if (!readAll(seen.r, view.bytes.data(), size))
            view.bytes.clear();
    }
    // Collects the child, so no zombie is left and its descriptors on the file are closed before
    // the test looks at the file again.
    waitpid(holder.pid, nullptr, 0);
    return view;
}

// Sorted because a directory iterator has no fixed order. Hidden names are included, so a leftover
// temporary file makes the comparison fail.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses find and not operator[], which would insert the label and change the size that some tests
// compare. It takes no lock, so call it when no other thread is using the layer. The name hides
// the system call inside this file, which is why tests write ::stat for that one.
std::shared_ptr<QFS_StatEntry> stat(const std::string& label)
{
    auto it = qfs().m_statistics.find(label);
    return it == qfs().m_statistics.end() ? nullptr : it->second;
}

// An unknown label counts as 0, so a difference before and after a call also works when that call
// is the first of its kind.
int64_t callsOf(const std::string& label)
{
    auto e = stat(label);
    return e ? e->m_calls : 0;
}

// Runs one disabled test of this program in a fresh process, so that it sees process-wide
// counters from zero; true when it passed.
bool runFresh(const std::string& test, std::string* output = nullptr)
{
    int status = -1;
    // /proc/self/exe is this very program. The filter names one test, and the extra flag is needed
    // because a test whose name starts with DISABLED_ is otherwise skipped.
    const std::string out = QuandorTest::runProgram(
        {"/proc/self/exe", "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, &status);
    if (output)
        *output = out;
    // The exit status alone is not enough: a filter that matches nothing also ends with status 0,
    // but then the summary says 0 tests.
    return status == 0 && out.find("[  PASSED  ] 1 test") != std::string::npos;
}

// Lets root be refused by file permissions, as every other user is.
bool dropFileOverride()
{
    // Permissions already bind any other user, so there is nothing to drop.
    if (geteuid() != 0)
        return true;
    // A pid of 0 means the calling thread. Version 3 of the interface carries 64 capability bits
    // in two 32-bit words, hence an array of two.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (syscall(SYS_capget, &header, data) != 0)
        return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
        // cap / 32 picks the word and cap % 32 the bit in it: CAP_DAC_OVERRIDE is 1, so bit 1 of
        // word 0 is cleared. Just the effective set changes. Call this in a child, or the rest of
        // the test run loses these rights too.
        data[cap / 32].effective &= ~(1u << (cap % 32));
    }
    return syscall(SYS_capset, &header, data) == 0;
}

// Runs step in a forked child and gives its exit status.
int inChild(const std::function<int()>& step)
{
    std::fflush(stdout);
    const pid_t pid = fork();
    // _exit ends the child without running destructors or exit handlers, so its copies of the
    // test's objects do not clean up what the parent still uses. The status keeps just the low
    // eight bits of what step returns.
    if (pid == 0)
        _exit(step());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal gives -1, which no step here returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// ---- Paths and folders ----

TEST(QfsPaths, ExistenceTests)
{
    // path_exists answers for folders and file_exists for files that hold at least one byte, so
    // the empty file is neither. A link to a folder counts as the folder. The root and the
    // relative name "x" are expected to give false from both.
    QuandorTest::TempDir dir;
    fs::create_directory(dir / "folder");
    writeBytes(dir / "empty", {});
    writeBytes(dir / "one", {7});
    fs::create_symlink(dir / "folder", dir / "folderLink");

    struct Case {
        std::string path;
        bool pathExists;
        bool fileExists;
    };
    const Case cases[] = {
        {(dir / "folder").string(), true, false},
        {(dir / "folderLink").string(), true, false},
        {(dir / "one").string(), false, true},
        {(dir / "empty").string(), false, false},
        {(dir / "missing").string(), false, false},
        {"", false, false},
        {"/", false, false},
        {"x", false, false},
    };
    for (const auto& c : cases) {
        const Captured out = capture([&] {
            EXPECT_EQ(qfs().path_exists(c.path), c.pathExists) << c.path;
            EXPECT_EQ(qfs().file_exists(c.path), c.fileExists) << c.path;
        });
        EXPECT_EQ(out.reports, 0) << c.path; // existence tests never report
    }

    EXPECT_EQ(qfs().file_length((dir / "one").string()), 1u);
    EXPECT_EQ(qfs().file_length((dir / "empty").string()), 0u);
}

TEST(QfsPaths, FolderIsNoFile)
{
    QuandorTest::TempDir dir;
    const std::string folder = (dir / "folder").string();
    fs::create_directory(folder);

    const Captured length = capture([&] { EXPECT_EQ(qfs().file_length(folder), 0u); });
    EXPECT_TRUE(length.printed("QuandorFileSystem::file_length no file " + folder));

    std::shared_ptr<Buffer> buffer;
    const Captured read = capture([&] { buffer = qfs().buffer_read_file(folder); });
    ASSERT_TRUE(buffer);
    // A failed read still returns a buffer, four bytes long, so a caller cannot recognise the
    // failure by a null pointer.
    EXPECT_EQ(buffer->m_arrayLength, 4u);
    // The failure is told in printed lines, not as a report; capture counts the two apart.
    EXPECT_EQ(read.reports, 0);
    EXPECT_TRUE(read.printed("QuandorFileSystem::buffer_read ERROR OPENING FILE:"));
    EXPECT_TRUE(read.printed("           errno: " + std::to_string(EISDIR)));

    const Captured missing = capture([&] { EXPECT_EQ(qfs().file_length((dir / "nothing").string()), 0u); });
    EXPECT_TRUE(missing.has("f == 0"));
    EXPECT_TRUE(missing.printed("QuandorFileSystem::file_length no file " + (dir / "nothing").string()));
}

// path_create makes just the last part of the path. With "x" missing, "x/y" is refused and "x" is
// not made on the way; a folder that is already there counts as success.
TEST(QfsPaths, CreateOneLevel)
{
    QuandorTest::TempDir dir;
    EXPECT_FALSE(qfs().path_create((dir / "x" / "y").string()));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_TRUE(qfs().path_create((dir / "x").string()));
    EXPECT_TRUE(qfs().path_create((dir / "x").string())); // already there
    EXPECT_TRUE(qfs().path_create((dir / "x" / "y").string()));
    EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));
}

TEST(QfsPaths, RemoveAllTakesTheNameAsOneArgument)
{
    QuandorTest::TempDir dir;
    const fs::path outside = dir / "outside.txt";
    writeText(outside, "keep");
    // The name holds a dash, a space, a semicolon, both quotes and a command substitution. Put
    // unquoted into a shell command, it would fall apart into several words and run touch.
    const fs::path tree = dir / "-rf x;'\"$(touch PWNED)";
    fs::create_directories(tree / "sub");
    writeText(tree / "a.txt", "a");
    writeText(tree / "sub" / "b.txt", "b");
    // The removal has to take the link itself away and leave the file it points to, which the
    // check on outside.txt shows.
    fs::create_symlink(outside, tree / "link");
    // This folder is there to be missed: a name split at its space would yield the relative name
    // "x", which exists here once the current folder is changed below.
    fs::create_directory(dir / "x");

    const fs::path before = fs::current_path();
    // Relative names made by a wrong split now resolve inside the temporary folder, where the
    // checks look for their traces.
    fs::current_path(dir.path());
    const bool removed = qfs().path_removeAll(tree.string());
    // Put back before the checks, so a failed one cannot leave the test run in a folder that is
    // about to go away.
    fs::current_path(before);

    EXPECT_TRUE(removed);
    EXPECT_FALSE(fs::exists(tree));
    EXPECT_EQ(readFile(outside), "keep");
    EXPECT_TRUE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(dir / "PWNED"));
    EXPECT_FALSE(fs::exists(before / "PWNED"));

    // Nothing to remove counts as success, so callers need no existence test first.
    EXPECT_TRUE(qfs().path_removeAll((dir / "missing").string()));

    // Paths that name no folder of their own, or lead to the root, are refused with one report
    // each.
    for (const std::string refused : {"", "/", "//", "/..", "."}) {
        const Captured out = capture([&] { EXPECT_FALSE(qfs().path_removeAll(refused)) << refused; });
        EXPECT_EQ(out.reports, 1) << refused;
    }
    EXPECT_TRUE(fs::exists("/tmp"));
}

TEST(QfsPaths, ListingsOfOneFolder)
{
    QuandorTest::TempDir dir;
    const fs::path f = dir / "f";
    // One folder with an entry of every kind the listings treat differently: plain and hidden
    // files, a plain and a hidden folder, a link to a file and a link that leads nowhere.
    fs::create_directories(f / "sub");
    fs::create_directories(f / ".hiddenDir");
    writeText(f / "b.txt", "b");
    writeText(f / "a.ds", "a");
    writeText(f / ".hidden", "h");
    fs::create_symlink(f / "a.ds", f / "lnk");
    fs::create_symlink(f / "gone", f / "broken");

    Captured out = capture([&] {
        // files_standard keeps hidden names while files_qt drops them. Both keep the good link and
        // leave out folders and the broken link, and an empty suffix means no filter.
        EXPECT_EQ(qfs().files_standard(f.string(), ""), (std::vector<std::string>{".hidden", "a.ds", "b.txt", "lnk"}));
        EXPECT_EQ(qfs().files_qt(f.string(), "ds"), (std::vector<std::string>{"a.ds"}));
        EXPECT_EQ(qfs().files_qt(f.string(), ""), (std::vector<std::string>{"a.ds", "b.txt", "lnk"}));
        // The suffix is compared with its case, so "DS" does not find a.ds.
        EXPECT_EQ(qfs().files_qt(f.string(), "DS"), (std::vector<std::string>{}));
        EXPECT_EQ(qfs().subdirs(f.string()), (std::vector<std::string>{"sub"}));
    });
    EXPECT_EQ(out.reports, 0);
    EXPECT_TRUE(out.printed("QuandorFileSystem::files_standard ERROR stat broken"));

    // The three listings differ when the folder is missing: files_standard prints a line and
    // reports, files_qt prints a line, subdirs says nothing. All three give an empty result.
    const std::string missing = (dir / "missing").string();
    out = capture([&] { EXPECT_TRUE(qfs().files_standard(missing, "csv").empty()); });
    EXPECT_TRUE(out.printed("QuandorFileSystem::files bad path " + missing + " suffix csv"));
    EXPECT_TRUE(out.has("Bad path"));
    out = capture([&] { EXPECT_TRUE(qfs().files_qt(missing, "csv").empty()); });
    EXPECT_EQ(out.out, "QuandorFileSystem::files ERROR no dir " + missing + "\n");
    out = capture([&] { EXPECT_TRUE(qfs().subdirs(missing).empty()); });
    EXPECT_EQ(out.out, "");
}

TEST(QfsPaths, PermissionLineAndDiskUsage)
{
    QuandorTest::TempDir dir;
    const fs::path file = dir / "p.txt";
    writeText(file, "x");
    const fs::path folder = dir / "d";
    fs::create_directory(folder);

    struct Case {
        fs::path path;
        mode_t mode;
        std::string text;
    };
    // Each octal digit becomes three letters: 0751 is rwx for 7, r-x for 5 and --x for 1. The
    // first character is 'd' for a folder and '-' for a file.
    const Case cases[] = {
        {file, 0644, "-rw-r--r--"},
        {file, 0751, "-rwxr-x--x"},
        {file, 0000, "----------"},
        {folder, 0755, "drwxr-xr-x"},
    };
    for (const auto& c : cases) {
        // chmod sets the exact mode, whereas a mode given when a file is created would be cut by
        // the umask.
        chmod(c.path.c_str(), c.mode);
        const Captured out = capture([&] { qfs().analysis_path(c.path.string()); });
        EXPECT_EQ(out.out, "QuandorFileSystem::analysis_path Permissions " + c.path.string() + " " + c.text + "\n");
    }
    const Captured missing = capture([&] { qfs().analysis_path((dir / "none").string()); });
    EXPECT_EQ(missing.out, "QuandorFileSystem::analysis_path error  result_stat -1\n");

    chmod(file.c_str(), 0644);
    // Starting at -1 shows that the call sets both numbers. After the failing call they are 0, so
    // the values of the earlier success do not linger.
    int64_t total = -1;
    int64_t free = -1;
    EXPECT_TRUE(qfs().diskUsage(dir.str(), total, free));
    EXPECT_GT(free, 0);
    EXPECT_GE(total, free);
    EXPECT_FALSE(qfs().diskUsage((dir / "none").string(), total, free));
    EXPECT_EQ(total, 0);
    EXPECT_EQ(free, 0);
}

// ---- Locks ----

TEST(QfsLocks, OneAttemptMakesOneCallAndNoSleep)
{
    // A failed attempt counts in m_lock_fails only on the way to a pause before the next one.
    const int64_t failsBefore = qfs().m_lock_fails;
    const int64_t givenUpBefore = callsOf("try_to_lock (fail)");
    // Descriptor -1 makes the lock call fail at once with EBADF, so no file is needed. One attempt
    // has no pause after it: m_lock_fails stays as it was, while the "(fail)" label gains one
    // call.
    EXPECT_FALSE(qfs().try_to_lock("bad", -1, F_LOCK, 2000, 1));
    EXPECT_EQ(qfs().m_lock_fails, failsBefore);
    EXPECT_EQ(callsOf("try_to_lock (fail)"), givenUpBefore + 1);
}

// Of 25 attempts, 24 are followed by a pause and counted, so m_lock_fails ends at 24. Lines are
// printed for counts 7 to 19, which makes 13. The numbers hold just when the count starts from
// zero, so the test runs through runFresh.
TEST(QfsFresh, DISABLED_LockFailLines)
{
    const Captured out = capture([] { EXPECT_FALSE(qfs().try_to_lock("lbl", -1, F_LOCK, 1, 25)); });
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.out.size()) {
        const size_t stop = out.out.find('\n', start);
        lines.push_back(out.out.substr(start, stop - start));
        start = stop + 1;
    }
    ASSERT_EQ(lines.size(), 13u) << out.out;
    // The index n - 7 maps the printed count to its line: the first line carries 7 and the
    // thirteenth 19.
    for (int n = 7; n <= 19; ++n)
        EXPECT_EQ(lines[n - 7], "LOCK FAIL lbl --- cmd " + std::to_string(F_LOCK) + " --- fd -1 --- errno "
                                    + std::to_string(EBADF) + " --- " + std::strerror(EBADF)
                                    + " --- m_lock_fails: " + std::to_string(n));
    EXPECT_EQ(qfs().m_lock_fails, 24);
}

TEST(QfsLocks, FailureLinesInAFreshProcess)
{
    std::string out;
    EXPECT_TRUE(runFresh("QfsFresh.DISABLED_LockFailLines", &out)) << out;
}

TEST(QfsLocks, UnopenablePathPrintsTheBlock)
{
    QuandorTest::TempDir dir;
    writeText(dir / "file", "x");
    // The path goes through a regular file as if it were a folder, so opening it fails with
    // ENOTDIR for every user, root included.
    const std::string path = (dir / "file" / "x").string();
    // A pointer that is not null beforehand shows that the failure path sets it to null itself.
    FILE* file = reinterpret_cast<FILE*>(1);
    int32_t fd = 5;
    const Captured out = capture([&] { EXPECT_FALSE(qfs().init_file_and_lock(path, "w+b", "tag", 42, file, fd)); });
    const std::string expected = "QuandorFileSystem::init_file_and_lock ERROR OPENING FILE:\n"
                                 "           file name: " + path + "\n"
                                 "           connection_string: w+b\n"
                                 "           errno: " + std::to_string(ENOTDIR) + "\n"
                                 "           strerror: " + std::strerror(ENOTDIR) + "\n"
                                 "           calling message: tag\n"
                                 "           calling __LINE__: 42\n";
    EXPECT_EQ(out.out, expected);
    EXPECT_EQ(file, nullptr);
}

TEST(QfsLocks, PositionedSaveWaitsForAnotherProcessLock)
{
    QuandorTest::TempDir dir;
    const fs::path path = dir / "shared.bin";
    writeBytes(path, Bytes(20, 0x11));

    // The save asks for four bytes at offset 5 while the child holds the lock; the view is what
    // the child read at the moment the save was seen waiting.
    const HeldView view = saveWhileAnotherProcessHoldsTheLock(
        path, [&] { qfs().buffer_save(path.string(), 5, 4, bufferOf({1, 2, 3, 4}), false); });

    EXPECT_EQ(view.waiter, 'W');
    EXPECT_EQ(view.bytes, Bytes(20, 0x11)); // nothing written while the other process held the lock
    Bytes expected(20, 0x11);
    // The temporary list lives until the end of this statement, long enough for the copy. Offsets
    // 5 to 8 change and the other sixteen bytes stay 0x11.
    std::copy_n(Bytes{1, 2, 3, 4}.begin(), 4, expected.begin() + 5);
    EXPECT_EQ(readBytes(path), expected);
}

TEST(QfsLocks, WholeSaveCutsTheFileOnlyUnderTheLock)
{
    QuandorTest::TempDir dir;
    const fs::path path = dir / "shared.bin";
    writeBytes(path, Bytes(100, 0x22));

    // The new content is shorter than the old, 10 bytes against 100. Opening with a mode that
    // truncates would empty the file before the lock is asked for, and the child's view would then
    // not hold 100 bytes.
    const HeldView view = saveWhileAnotherProcessHoldsTheLock(
        path, [&] { qfs().buffer_save(path.string(), bufferOf(pattern(10, 1)), false); });

    EXPECT_EQ(view.waiter, 'W');
    EXPECT_EQ(view.bytes, Bytes(100, 0x22)); // neither cut nor written while waiting
    EXPECT_EQ(readBytes(path), pattern(10, 1));
}

TEST(QfsLocks, FileLockWaitsForTheHolder)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "lock").string();

    // Held by pointer so that the lock can be let go at a chosen point with reset instead of at
    // the end of the test.
    auto first = std::make_unique<FileLock>(path);
    ASSERT_TRUE(first->m_locked);
    EXPECT_EQ(readBytes(path), Bytes(10, 0)); // created with ten zero bytes

    Pipe marker; // written by this process just before it releases
    Pipe lines;  // the child's standard output: its refused attempts
    Pipe report;
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // Sends what the child prints to the parent, which learns from the refused attempts that
        // the child is really waiting.
        dup2(lines.w, STDOUT_FILENO);
        FileLock second(path);
        pollfd p{marker.r, POLLIN, 0};
        // poll looks at the marker pipe without taking the byte. 'M' means that the parent had
        // already written it when the lock was obtained, '-' that the lock came too early.
        const char message[2] = {second.m_locked ? 'L' : 'E', poll(&p, 1, 0) == 1 ? 'M' : '-'};
        (void)!write(report.w, message, sizeof message);
        // Ends without running destructors, so the child's copy of first does not act on the lock
        // file.
        _exit(0);
    }
    // With the parent's copy of the writing end closed, a read from lines gives end of file once
    // the child is gone. Setting -1 keeps the destructor from closing the number again.
    close(lines.w);
    lines.w = -1;

    // The child has tried and been refused once it prints a failed attempt.
    std::string printed;
    // The loop also stops when the child is through or its output has ended, so the text is tested
    // once more after it: just a refused attempt counts as success.
    const bool refused = QuandorTest::waitUntil([&] {
        pollfd p[2] = {{lines.r, POLLIN, 0}, {report.r, POLLIN, 0}};
        // Nothing has arrived yet; waitUntil calls the lambda again.
        if (poll(p, 2, 0) <= 0)
            return false;
        if (p[1].revents) // it is through without waiting
            return true;
        char chunk[256];
        const ssize_t got = read(lines.r, chunk, sizeof chunk);
        if (got <= 0)
            return true;
        printed.append(chunk, static_cast<size_t>(got));
        // The search runs over the text gathered so far, since one printed line may arrive in
        // several pieces.
        return printed.find("LOCK FAIL " + path) != std::string::npos;
    }) && printed.find("LOCK FAIL " + path) != std::string::npos;
    EXPECT_TRUE(refused) << printed;

    (void)!write(marker.w, "M", 1);
    // The marker must be written before this release. The other way round, the child could get the
    // lock first, find no marker and answer '-'.
    first.reset();
    char message[2] = {0, 0};
    EXPECT_TRUE(readAll(report.r, message, sizeof message));
    waitpid(pid, nullptr, 0);
    EXPECT_EQ(message[0], 'L');
    EXPECT_EQ(message[1], 'M'); // it held the lock only after this process let go
}

// ---- Statistics ----

TEST(QfsStatistics, MapAddSums)
{
    qfs().map_add("unit label", 7, 1500);
    // A call with no time and no bytes still counts as a call, so it raises m_calls to 2 and
    // leaves the maximum at 7 and the sum at 1500.
    qfs().map_add("unit label", 0, 0);
    auto e = stat("unit label");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->m_name, "unit label");
    EXPECT_EQ(e->m_calls, 2);
    EXPECT_EQ(e->m_bytes, 1500);
    EXPECT_EQ(e->m_maxTime, 7);
    EXPECT_EQ(e->m_totalTime, 7);

    std::shared_ptr<Table> table;
    const Captured out = capture([&] { table = qfs().map_table(); });
    ASSERT_TRUE(table);
    EXPECT_EQ(table->name(), "Stat");
    const std::vector<std::string> columns{"Function", "Number calls", "Total bytes", "Max time (micro)",
                                           "Average time (micro)"};
    ASSERT_EQ(table->column_count(), columns.size());
    for (size_t c = 0; c < columns.size(); ++c) {
        EXPECT_EQ(table->column_name(c), columns[c]);
        EXPECT_EQ(table->column_datatype(c), DataType::Text);
    }
    // The number printed is that of the labels, which depends on the tests that ran before, so it
    // is taken from the map.
    EXPECT_EQ(out.out, "QuandorFileSystem::map_table() " + std::to_string(qfs().m_statistics.size()) + "\n");
    ASSERT_EQ(table->row_count(), qfs().m_statistics.size());
    bool found = false;
    // The row is looked up by its label because earlier tests may have left other entries in the
    // same map.
    for (size_t r = 0; r < table->row_count(); ++r) {
        if (table->getString(r, 0) != "unit label")
            continue;
        found = true;
        EXPECT_EQ(table->getString(r, 1), "2");
        // Byte counts are grouped by thousands, and the average is a whole number: 7 microseconds
        // over 2 calls is 3.5 and appears as 3.
        EXPECT_EQ(table->getString(r, 2), "1,500");
        EXPECT_EQ(table->getString(r, 3), "7");
        EXPECT_EQ(table->getString(r, 4), "3");
    }
    EXPECT_TRUE(found);
}

// Expects exactly four labels after one save, so it needs a process in which nothing else has used
// the layer. OneSaveInAFreshProcess starts it.
TEST(QfsFresh, DISABLED_OneSaveStatistics)
{
    QuandorTest::TempDir dir;
    // The whole allocation is written though nothing was put into the buffer, because the last
    // argument does not limit the save to the cursor.
    qfs().buffer_save((dir / "s.bin").string(), Buffer::instance(1500), false);
    EXPECT_EQ(readBytes(dir / "s.bin").size(), 1500u);
    for (const std::string label : {"buffer_save_overwrite", "buffer_save_overwrite (fwrite)", "init_file_and_lock",
                                    "try_to_lock"})
        EXPECT_EQ(callsOf(label), 1) << label;
    EXPECT_EQ(stat("buffer_save_overwrite")->m_bytes, 1500);
    EXPECT_EQ(stat("buffer_save_overwrite (fwrite)")->m_bytes, 1500);
    EXPECT_EQ(stat("init_file_and_lock")->m_bytes, 0);
    // A new statistics label anywhere on the path of a plain save changes this count and the rows
    // expected below.
    EXPECT_EQ(qfs().m_statistics.size(), 4u);

    std::shared_ptr<Table> table;
    capture([&] { table = qfs().map_table(); });
    ASSERT_EQ(table->row_count(), 4u);
    // Rows in byte order of the labels: calls and bytes as grouped text.
    const std::vector<std::vector<std::string>> expected{
        {"buffer_save_overwrite", "1", "1,500"},
        {"buffer_save_overwrite (fwrite)", "1", "1,500"},
        {"init_file_and_lock", "1", "0"},
        {"try_to_lock", "1", "0"},
    };
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ((std::vector<std::string>{table->getString(r, 0), table->getString(r, 1), table->getString(r, 2)}),
                  expected[r]);
}

TEST(QfsStatistics, OneSaveInAFreshProcess)
{
    std::string out;
    EXPECT_TRUE(runFresh("QfsFresh.DISABLED_OneSaveStatistics", &out)) << out;
}

// ---- Record files ----

TEST(QfsRecords, StoreFileIsTheRecordPaddedTo1000Bytes)
{
    QuandorTest::TempDir dir;
    auto store = DataStore::instance();
    store->value_put("Name", "survey");
    store->list_put("List", {"a", "bb"});
    const Bytes record = recordOf(*store);
    // The padding can be seen just while the record is shorter than 1000 bytes; a longer one is
    // the case tested further down.
    ASSERT_LT(record.size(), 1000u);

    const std::string path = (dir / "s.ds").string();
    qfs().dataStore_save(path, store);
    const Bytes file = readBytes(path);
    ASSERT_EQ(file.size(), 1000u);
    EXPECT_TRUE(std::equal(record.begin(), record.end(), file.begin()));
    // The bytes after the record are zero, so a file does not carry stray memory.
    EXPECT_TRUE(std::all_of(file.begin() + static_cast<long>(record.size()), file.end(), [](unsigned char b) { return b == 0; }));
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"s.ds"})); // no temporary file left

    auto back = qfs().dataStore_read(path);
    ASSERT_TRUE(back);
    EXPECT_EQ(recordOf(*back), record);

    // A record beyond 1000 bytes: the whole grown allocation, zero after the record.
    auto big = DataStore::instance();
    // 1500 characters do not fit in the 1000 bytes a save starts with, so the buffer has to grow
    // while the store is written into it.
    big->value_put("Long", std::string(1500, 'q'));
    auto grown = Buffer::instance(1000);
    // Serializing into a buffer of the same starting size repeats the growth of the save, so the
    // expected file length is measured here and not written down as a number.
    big->serialize(grown);
    qfs().dataStore_save(path, big);
    const Bytes bigFile = readBytes(path);
    EXPECT_EQ(bigFile.size(), grown->m_arrayLength);
    EXPECT_GT(bigFile.size(), grown->m_position);
    EXPECT_EQ(Bytes(bigFile.begin(), bigFile.begin() + static_cast<long>(grown->m_position)), recordOf(*big));
    EXPECT_TRUE(std::all_of(bigFile.begin() + static_cast<long>(grown->m_position), bigFile.end(),
                            [](unsigned char b) { return b == 0; }));

    // A null store is refused with one printed line, and no empty file is left under the name.
    const Captured null = capture([&] { qfs().dataStore_save((dir / "n.ds").string(), nullptr); });
    EXPECT_EQ(null.out, "QuandorFileSystem::dataStore_save DataStore is null\n");
    EXPECT_FALSE(fs::exists(dir / "n.ds"));
}

// The checked read of a store, over every kind of file it may meet: a store comes back whole; an
// absent, empty or non-regular path (a folder, a FIFO, which must not block) gives nothing, says
// nothing and is not damaged; bytes that are not a store are damaged.
TEST(QfsRecords, CheckedStoreReadOverEveryKindOfFile)
{
    QuandorTest::TempDir dir;
    auto store = DataStore::instance();
    store->value_put("DatasetMethod", "DatasetMethod_Seismic");
    store->value_put("ShotCount", "12");
    qfs().dataStore_save((dir / "store.file").string(), store);
    writeBytes((dir / "empty.file").string(), Bytes{});
    writeBytes((dir / "junk.file").string(), Bytes(1000, 0x5a));
    writeBytes((dir / "one.file").string(), Bytes{7});
    fs::create_directories(dir / "folder.file");
    // Opening a FIFO for reading normally waits for a writer, and there is none. A read that did
    // not look at the kind of file first would hang here.
    ASSERT_EQ(::mkfifo((dir / "fifo.file").c_str(), 0666), 0);

    struct Case {
        const char* name;
        bool present;
        bool damaged;
    };
    const Case cases[] = {{"store.file", true, false}, {"absent.file", false, false}, {"empty.file", false, false},
                          {"folder.file", false, false}, {"fifo.file", false, false}, {"junk.file", false, true},
                          {"one.file", false, true}};
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the case passes just when the call sets
        // the flag itself.
        bool damaged = !c.damaged;
        std::shared_ptr<DataStore> back;
        const Captured said = capture([&] { back = qfs().dataStore_readChecked((dir / c.name).string(), damaged); });
        EXPECT_EQ(back != nullptr, c.present) << c.name;
        EXPECT_EQ(damaged, c.damaged) << c.name;
        // Silence is demanded where there is nothing to read and nothing damaged. What is said
        // about the damaged files is left open.
        if (!c.present && !c.damaged) {
            EXPECT_EQ(said.out, "") << c.name;
        }
        if (back) {
            EXPECT_EQ(recordOf(*back), recordOf(*store));
        }
    }
}

TEST(QfsRecords, TablePolygonAndLineFiles)
{
    QuandorTest::TempDir dir;
    const auto zerosFrom = [](const Bytes& file, size_t from) {
        return std::all_of(file.begin() + static_cast<long>(from), file.end(), [](unsigned char b) { return b == 0; });
    };

    // An empty polygon and the unit line stand in for null ones.
    const fs::path polygonPath = dir / "polygon.temp";
    qfs().polygon_save(polygonPath.string(), nullptr);
    Bytes file = readBytes(polygonPath);
    ASSERT_EQ(file.size(), 1000u);
    // The record of an empty polygon ends after 12 bytes; the rest of the 1000 is padding, as for
    // a store.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 12), (Bytes{0x0f, 0xb2, 0x34, 0x00, 0xe8, 0x03, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(zerosFrom(file, 12));

    const fs::path linePath = dir / "line.temp";
    qfs().line_save(linePath.string(), nullptr);
    file = readBytes(linePath);
    ASSERT_EQ(file.size(), 1000u);
    Bytes expected{0xe3, 0xa6, 0x08, 0x00, 0x01, 0x00, 0x00, 0x00};
    // The expected record is built from the doubles themselves: 8 leading bytes and four values of
    // 8 bytes make the 40 compared below.
    for (double v : {0.0, 0.0, 1.0, 1.0}) {
        unsigned char bytes[8];
        std::memcpy(bytes, &v, 8);
        expected.insert(expected.end(), bytes, bytes + 8);
    }
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 40), expected);
    EXPECT_TRUE(zerosFrom(file, 40));

    auto polygon = std::make_shared<Polygon>();
    polygon->add(1, 2);
    polygon->add(3, 4);
    polygon->add(5, -6);
    qfs().polygon_save(polygonPath.string(), polygon);
    auto polygonBack = qfs().polygon_read(polygonPath.string());
    // Checked with ASSERT because the next two lines use index 2, which does not exist in a
    // shorter polygon.
    ASSERT_EQ(polygonBack->size(), 3);
    EXPECT_EQ(polygonBack->x(2), 5);
    EXPECT_EQ(polygonBack->y(2), -6);

    qfs().line_save(linePath.string(), std::make_shared<Line>(1, 2, 3, 5));
    auto lineBack = qfs().line_read(linePath.string());
    EXPECT_EQ((std::vector<double>{lineBack->m_x1, lineBack->m_y1, lineBack->m_x2, lineBack->m_y2}),
              (std::vector<double>{1, 2, 3, 5}));
    // A file holding another record reads as the empty line.
    lineBack = qfs().line_read(polygonPath.string());
    EXPECT_EQ((std::vector<double>{lineBack->m_x1, lineBack->m_y1, lineBack->m_x2, lineBack->m_y2, lineBack->m_length}),
              (std::vector<double>(5, 0.0)));

    // A table record beyond 1000 bytes: the grown allocation, zero after the record.
    auto table = Table::instance("T");
    // Asks a new table for the column by name and type and uses the index for the writes. The
    // read-back uses index 0, so the column has to come first in the file.
    const size_t col = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    for (int r = 0; r < 300; ++r)
        table->putDouble(static_cast<size_t>(table->row_add()), col, r * 0.5);
    auto grown = Buffer::instance(1000);
    table->serialize(grown);
    // Without this the table would fit in the starting 1000 bytes and the test would not touch
    // growth. The values alone take 300 * 8 = 2400 bytes.
    ASSERT_GT(grown->m_position, 1000u);
    const fs::path tablePath = dir / "t.bin";
    qfs().table_save(tablePath.string(), table);
    file = readBytes(tablePath);
    EXPECT_EQ(file.size(), grown->m_arrayLength);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<long>(grown->m_position)),
              Bytes(grown->m_array, grown->m_array + grown->m_position));
    EXPECT_TRUE(zerosFrom(file, grown->m_position));
    auto tableBack = qfs().table_read(tablePath.string());
    ASSERT_EQ(tableBack->row_count(), 300u);
    // Row r holds r * 0.5, so the last row, 299, holds 149.5.
    EXPECT_EQ(tableBack->getDouble(299, 0), 149.5);

    qfs().table_save((dir / "none.bin").string(), nullptr);
    EXPECT_FALSE(fs::exists(dir / "none.bin"));
}

TEST(QfsRecords, ReaderNeverSeesAHalfWrittenStore)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "execution.data").string();
    auto a = DataStore::instance();
    a->value_put("Which", "A");
    // The two stores differ in length, 2 MiB against 5 MiB, and in their bytes. A cut file or a
    // mix of both therefore equals neither record.
    a->buffer_put("Data", bufferOf(pattern(2 * 1024 * 1024, 3)));
    auto b = DataStore::instance();
    b->value_put("Which", "B");
    b->buffer_put("Data", bufferOf(pattern(5 * 1024 * 1024, 9)));
    const Bytes recordA = recordOf(*a);
    const Bytes recordB = recordOf(*b);
    // Saved once before the fork, so the reader finds a store even if it runs before the child's
    // first save.
    qfs().dataStore_save(path, a);

    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // Even rounds save b and odd rounds a, so the content changes with every save.
        for (int i = 0; i < 200; ++i)
            qfs().dataStore_save(path, (i % 2) ? a : b);
        _exit(0);
    }
    int good = 0;
    for (int i = 0; i < 200; ++i) {
        // Each result has to be one of the two records in full. The child keeps replacing the file
        // meanwhile, and the reader takes no lock of its own around the call.
        auto store = qfs().dataStore_read(path);
        const Bytes record = recordOf(*store);
        if (record == recordA || record == recordB)
            ++good;
    }
    int status = 0;
    // The child has to be finished before the folder is listed, as a save under way may have its
    // temporary file there.
    waitpid(pid, &status, 0);
    EXPECT_EQ(good, 200);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"execution.data"}));
}

TEST(QfsRecords, FailedSaveLeavesTheOldFile)
{
    QuandorTest::TempDir dir;
    const fs::path folder = dir / "ro";
    fs::create_directory(folder);
    const std::string path = (folder / "s.ds").string();
    auto oldStore = DataStore::instance();
    oldStore->value_put("Old", "1");
    qfs().dataStore_save(path, oldStore);
    const Bytes before = readBytes(path);
    auto newStore = DataStore::instance();
    // 3000 characters make the new record longer than the 1500-byte limit set further down, so
    // that save is sure to be cut.
    newStore->value_put("New", std::string(3000, 'n'));

    // A folder that refuses new files.
    chmod(folder.c_str(), 0555);
    // Runs in a child because the rights given up are not wanted back. The exit status tells the
    // outcomes apart: 2 when the folder still took a file, 3 when the rights could not be dropped,
    // 4 when the message was wrong.
    const int refused = inChild([&] {
        if (!dropFileOverride())
            return 3;
        // Proves first that the folder really refuses new files. If it did not, an unchanged store
        // would say nothing about failed saves.
        if (FILE* probe = std::fopen((folder / "probe").c_str(), "wb")) {
            std::fclose(probe);
            return 2;
        }
        const Captured out = capture([&] { qfs().dataStore_save(path, newStore); });
        // The failure names the file the caller asked for, in the mode the record files use.
        if (!out.printed("           file name: " + path) || !out.printed("           connection_string: w+b"))
            return 4;
        return 0;
    });
    // Write permission comes back before the ASSERT below can leave the test, because the next
    // part saves into this folder and its cleanup must be able to empty it.
    chmod(folder.c_str(), 0755);
    ASSERT_EQ(refused, 0);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"s.ds"}));

    // A write that stops half way (file size limit).
    const int cut = inChild([&] {
        // The default action of SIGXFSZ ends the process. With the signal ignored, the write fails
        // with an error and the layer has to deal with it.
        signal(SIGXFSZ, SIG_IGN);
        // No file this child writes may pass 1500 bytes, so the save fails after part of its data
        // is on disk. The limit ends with the child.
        const rlimit limit{1500, 1500};
        setrlimit(RLIMIT_FSIZE, &limit);
        const Captured out = capture([&] { qfs().dataStore_save(path, newStore); });
        return out.has("num != numBytes") ? 0 : 4;
    });
    EXPECT_EQ(cut, 0);
    // The old store is still whole, so the partial data went to another file, and the listing
    // below shows that this file was removed.
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"s.ds"}));
}

TEST(QfsRecords, SaveThroughALinkReplacesItsTarget)
{
    QuandorTest::TempDir dir;
    const fs::path real = dir / "real.ds";
    const fs::path link = dir / "link.ds";
    qfs().dataStore_save(real.string(), DataStore::instance());
    // 0600 is narrower than the mode a new file usually gets, so a replacement that did not carry
    // the mode over would be seen.
    chmod(real.c_str(), 0600);
    fs::create_symlink(real, link);
    auto store = DataStore::instance();
    store->value_put("k", "v");
    qfs().dataStore_save(link.string(), store);
    // The link is still a link: the new file has taken the place of the target and not of the
    // link.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(recordOf(*qfs().dataStore_read(real.string())), recordOf(*store));
    struct stat st;
    // Follows no link here, as real is the file itself; the mask keeps the nine permission bits.
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A file chosen through a link to another disk (a user's listing on another disk, linked into the
// project): the replacement's new file is made beside the file the link leads to, whether the
// caller writes it before the replacement (as a long listing is written) or the replacement's own
// write makes it; the file there is replaced, or made where a link names one not there yet, its
// mode kept, the link kept, and no hidden file left on either disk.
TEST(QfsRecords, AReplacementThroughALinkToAnotherDiskIsMadeWhereTheLinkLeads)
{
    QuandorTest::TempDir dir;
    // rename does not work across file systems, which is why this test needs a second one. Without
    // it the test is skipped, not failed.
    QuandorTest::OtherDisk other(dir.path(), 4 << 20);
    if (!other.ok())
        GTEST_SKIP() << "no other file system: " << other.why();
    struct Case {
        const char* name;
        std::string link;     // what the link at the chosen path holds
        std::string target;   // the file it leads to
        std::string before;   // what that file holds, "" when it is not there
        std::string beside;   // a second link in the chain, beside the target, and what it holds
        std::string besideTo;
    };
    const std::string far = other.path().string();
    // In the second case the chain has two links, listing.txt to b.lnk to b.txt, and b.lnk holds a
    // relative name that resolves in its own folder. The last case is a relative link on the first
    // disk.
    const std::vector<Case> cases = {
        {"a file on the other disk", far + "/a.txt", far + "/a.txt", "old a\n", "", ""},
        {"a link there to a file beside it", far + "/b.lnk", far + "/b.txt", "old b\n", far + "/b.lnk", "b.txt"},
        {"a file not made yet there", far + "/c.txt", far + "/c.txt", "", "", ""},
        {"a file beside the link", "d.txt", (dir / "d.txt").string(), "old d\n", "", ""},
    };
    // Each case runs twice: once with the content written by the caller beforehand, once with the
    // content written inside the replacement.
    for (const bool callerWrites : {true, false})
        for (const Case& c : cases) {
            const std::string how = std::string(c.name) + (callerWrites ? ", written before" : ", written by the replacement");
            std::error_code ec;
            // Clears what the round before left. The error code takes the case of a file that is
            // not there, which would be no reason to throw.
            fs::remove(c.target, ec);
            if (!c.beside.empty()) {
                fs::remove(c.beside, ec);
                fs::create_symlink(c.besideTo, c.beside);
            }
            if (!c.before.empty()) {
                // The temporary stream is closed at the end of this statement, so the text is in
                // the file before the mode is set and the replacement starts.
                std::ofstream(c.target) << c.before;
                ASSERT_EQ(::chmod(c.target.c_str(), 0640), 0);
            }
            const fs::path chosen = dir / "listing.txt";
            fs::remove(chosen, ec);
            fs::create_symlink(c.link, chosen);
            // weakly_canonical also accepts a path whose last part does not exist, as in the case
            // of the file not made yet. Plain canonical would throw.
            EXPECT_EQ(fs::weakly_canonical(QuandorFileSystem::file_replaceTarget(chosen.string())),
                      fs::weakly_canonical(c.target))
                << how;

            const std::string text = "the listing, " + how + "\n";
            bool replaced = false;
            const Captured out = capture([&] {
                if (callerWrites) {
                    // The name is derived from the file at the end of the links, not from the
                    // chosen path. That puts the hidden file on the target's disk, so the rename
                    // below stays within one file system.
                    const std::string hidden =
                        QuandorFileSystem::file_temporaryName(QuandorFileSystem::file_replaceTarget(chosen.string()));
                    std::ofstream(hidden) << text;
                    // file_replace hands over the name it wants filled and relies on the result:
                    // the function has to leave the finished file there and return true.
                    replaced = qfs().file_replace(chosen.string(), [&](const std::string& temporary) {
                        return std::rename(hidden.c_str(), temporary.c_str()) == 0;
                    });
                    // Clears the hidden file if the rename did not take place; after a rename
                    // there is nothing left under this name.
                    std::remove(hidden.c_str());
                } else {
                    // As the layer's text listings are put in place.
                    replaced = qfs().file_replace(chosen.string(), [&](const std::string& temporary) {
                        // ascii_save ends every line with a newline of its own, so the last one is
                        // taken off the text here and the file ends up equal to text.
                        return qfs().ascii_save(temporary, {text.substr(0, text.size() - 1)});
                    });
                }
            });
            EXPECT_TRUE(replaced) << how << "\n" << out.out;
            EXPECT_TRUE(fs::is_symlink(chosen)) << how;
            EXPECT_EQ(fs::read_symlink(chosen, ec).string(), c.link) << how;
            EXPECT_EQ(readFile(c.target), text) << how;
            EXPECT_EQ(readFile(chosen.string()), text) << how;
            struct stat st {};
            // lstat does not follow links, so this checks that a regular file stands at the target
            // and not a link put in its place.
            ASSERT_EQ(::lstat(c.target.c_str(), &st), 0) << how;
            EXPECT_TRUE(S_ISREG(st.st_mode)) << how;
            if (!c.before.empty()) {
                EXPECT_EQ(st.st_mode & 0777, 0640u) << how;
            }
            // Both folders are searched, because a hidden file could have been left beside the
            // link as well as beside the target.
            for (const fs::path& folder : {dir.path(), other.path()})
                for (const std::string& name : namesIn(folder))
                    EXPECT_NE(name.front(), '.') << how << ": " << name << " left in " << folder;
        }
}

// ---- Buffer saves ----

TEST(QfsBufferFiles, Saves)
{
    QuandorTest::TempDir dir;
    const Bytes data = pattern(64, 1);

    // Nothing before the cursor: an empty file and a "no data" report.
    const std::string empty = (dir / "empty.bin").string();
    // The cursor of a new buffer is at 0, so a save up to the cursor has nothing to write. The
    // file is still created, and the lack of data is reported.
    const Captured out = capture([&] { qfs().buffer_save(empty, Buffer::instance(64), true); });
    EXPECT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);
    EXPECT_TRUE(out.printed("QuandorFileSystem::buffer_save  ERROR WRITING TO FILE - NO DATA0 file " + empty));
    EXPECT_TRUE(out.has("no data"));

    // The cursor bounds a cursor-only save; a whole save writes the allocation.
    auto cursor = bufferOf(data);
    cursor->m_position = 10;
    qfs().buffer_save((dir / "cursor.bin").string(), cursor, true);
    EXPECT_EQ(readBytes(dir / "cursor.bin"), Bytes(data.begin(), data.begin() + 10));
    qfs().buffer_save((dir / "cursor.bin").string(), cursor, false);
    EXPECT_EQ(readBytes(dir / "cursor.bin"), data);

    struct Case {
        const char* name;
        Bytes existing; // empty: no file
        uint64_t position;
        uint64_t count;
        Bytes expected;
    };
    // A save at position 10 of a file that does not exist yet fills the 10 bytes before it with
    // zeros, 74 bytes in all.
    Bytes gap(10, 0);
    gap.insert(gap.end(), data.begin(), data.end());
    // Bytes 50 to 53 are replaced and the other 96 of the 100 stay, so a positioned save must not
    // cut the file.
    Bytes kept(100, 0xAA);
    std::copy_n(data.begin(), 4, kept.begin() + 50);
    // Writing 64 bytes at 30 into a file of 40 overwrites the last 10 and extends the file to 94.
    Bytes longer(30, 0xAA);
    longer.insert(longer.end(), data.begin(), data.end());
    // In the first case 100 bytes are asked for but the buffer holds 64: the count is cut to the
    // allocation and no memory beyond it is written.
    const Case cases[] = {
        {"count above allocation", {}, 0, 100, data},
        {"gap before position", {}, 10, 64, gap},
        {"other bytes kept", Bytes(100, 0xAA), 50, 4, kept},
        {"grows past the end", Bytes(40, 0xAA), 30, 64, longer},
    };
    for (const auto& c : cases) {
        const fs::path path = dir / (std::string(c.name) + ".bin");
        // An empty list means that no file is made, so the case starts from a missing path and not
        // from an empty file.
        if (!c.existing.empty())
            writeBytes(path, c.existing);
        qfs().buffer_save(path.string(), c.position, c.count, bufferOf(data), false);
        EXPECT_EQ(readBytes(path), c.expected) << c.name;
    }
}

TEST(QfsBufferFiles, Appends)
{
    QuandorTest::TempDir dir;
    const Bytes data = pattern(64, 100);

    // A missing file receives the bytes before the cursor, whatever the count.
    auto withCursor = bufferOf(data);
    // With no file there yet, the cursor decides: 40 bytes are written, although the count is 1000
    // and the buffer holds 64.
    withCursor->m_position = 40;
    qfs().buffer_append((dir / "new.bin").string(), withCursor, 1000);
    EXPECT_EQ(readBytes(dir / "new.bin"), Bytes(data.begin(), data.begin() + 40));

    // With a file already there the count decides, held to the allocation: 1000 adds 64 bytes and
    // 5 adds 5. The cursor is not consulted, and the old ten bytes stay in front.
    struct Case {
        uint64_t count;
        size_t added;
    };
    for (const Case c : {Case{1000, 64}, Case{5, 5}}) {
        const fs::path path = dir / ("old" + std::to_string(c.count));
        writeBytes(path, Bytes(10, 0xEE));
        qfs().buffer_append(path.string(), bufferOf(data), c.count);
        Bytes expected(10, 0xEE);
        expected.insert(expected.end(), data.begin(), data.begin() + static_cast<long>(c.added));
        EXPECT_EQ(readBytes(path), expected) << c.count;
    }
}

// ---- Reads ----

TEST(QfsBufferFiles, WholeFileReads)
{
    QuandorTest::TempDir dir;
    // An odd length, one byte over a round number, shows an error in reading the last piece.
    const Bytes data = pattern(100001, 5);
    writeBytes(dir / "data.bin", data);
    auto b = qfs().buffer_read_file((dir / "data.bin").string());
    EXPECT_EQ(Bytes(b->m_array, b->m_array + b->m_arrayLength), data);
    EXPECT_EQ(b->m_position, 0u);
    // Files of a few huge pages and not a whole number of them, read into memory backed by
    // huge pages where it can be: the same bytes.
    for (const size_t size : {size_t(4) << 20, (size_t(9) << 20) + 4093}) {
        Bytes big(size);
        for (size_t i = 0; i < size; ++i)
            big[i] = static_cast<unsigned char>((i * 2654435761u) >> 13); // no short period
        writeBytes(dir / "big.bin", big);
        const auto whole = qfs().buffer_read_file((dir / "big.bin").string());
        ASSERT_EQ(whole->m_arrayLength, size);
        EXPECT_TRUE(std::equal(big.begin(), big.end(), whole->m_array)) << size;
    }

    const std::string missing = (dir / "missing.bin").string();
    Captured out = capture([&] { b = qfs().buffer_read_file(missing); });
    EXPECT_EQ(Bytes(b->m_array, b->m_array + b->m_arrayLength), Bytes(4, 0));
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(out.out, "QuandorFileSystem::buffer_read ERROR OPENING FILE:\n"
                       "           file name: " + missing + "\n"
                       "           connection_string: rb\n"
                       "           errno: " + std::to_string(ENOENT) + "\n"
                       "           strerror: " + std::strerror(ENOENT) + "\n");

    const std::string empty = (dir / "empty.bin").string();
    writeBytes(empty, {});
    // Sets the mode outright, since the printed permission line below would otherwise depend on
    // the umask of the test run.
    chmod(empty.c_str(), 0644);
    out = capture([&] { b = qfs().buffer_read_file(empty); });
    EXPECT_EQ(b->m_arrayLength, 4u);
    // An empty file gives the same four-byte buffer as a missing one, but it is reported once and
    // its permissions are printed.
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.has(""));
    EXPECT_TRUE(out.printed("QuandorFileSystem::buffer_read ZERO COUNT " + empty));
    EXPECT_TRUE(out.printed("QuandorFileSystem::analysis_path Permissions " + empty + " -rw-r--r--"));
}

TEST(QfsBufferFiles, RangeReads)
{
    QuandorTest::TempDir dir;
    const Bytes data = pattern(100, 0);
    const std::string path = (dir / "r.bin").string();
    writeBytes(path, data);

    auto b = qfs().buffer_read_return_buffer(path, 90, 10);
    EXPECT_EQ(Bytes(b->m_array, b->m_array + 10), Bytes(data.begin() + 90, data.end()));

    // Filled with 0x55 and with the cursor at 3, so bytes that should stay untouched and a cursor
    // that should not move can both be checked.
    const auto prefilled = [] {
        auto p = Buffer::instance(16);
        std::memset(p->m_array, 0x55, 16);
        p->m_position = 3;
        return p;
    };

    b = prefilled();
    // The file has 100 bytes, so position 100 is the first one past its end and is refused even
    // though nothing else is wrong.
    Captured out = capture([&] { EXPECT_FALSE(qfs().buffer_read_fill_buffer(path, 100, 4, b, false)); });
    EXPECT_TRUE(out.has("Position too large"));
    EXPECT_TRUE(out.printed("QuandorFileSystem::buffer_read_fill_buffer ERROR:  fileLength 100 position 100 count 4"));

    b = prefilled();
    // From position 96 just 4 of the 10 bytes exist. The call gives false but has read those 4
    // into the buffer, so a caller cannot take false to mean an unchanged buffer.
    out = capture([&] { EXPECT_FALSE(qfs().buffer_read_fill_buffer(path, 96, 10, b, false)); });
    EXPECT_EQ(out.count("bad count"), 2);
    EXPECT_EQ(out.count("len != num"), 1);
    EXPECT_EQ(out.reports, 3);
    EXPECT_NE(out.out.find("QuandorFileSystem::buffer_read ERROR:  line "), std::string::npos);
    EXPECT_NE(out.out.find(" fileLength 100 position 96 count 10 count_read 4 maxBytes 4 buffer 16\n"), std::string::npos);
    // Bytes 0 to 3 hold the end of the file and bytes 4 to 15 still hold 0x55; the cursor stays at
    // 3.
    Bytes expected(16, 0x55);
    std::copy(data.begin() + 96, data.end(), expected.begin());
    EXPECT_EQ(Bytes(b->m_array, b->m_array + 16), expected);
    EXPECT_EQ(b->m_position, 3u);

    // A buffer shorter than the count: refused before any file is opened.
    out = capture([&] {
        // The file is missing as well, and 17 is one more than the buffer's 16 bytes. The absence
        // of an opening error shows which check comes first.
        EXPECT_FALSE(qfs().buffer_read_fill_buffer((dir / "none").string(), 0, 17, prefilled(), false));
    });
    EXPECT_TRUE(out.has("bad count"));
    EXPECT_EQ(out.out.find("ERROR OPENING FILE"), std::string::npos);

    out = capture([&] { EXPECT_FALSE(qfs().buffer_read_fill_buffer(path, 0, 1, nullptr, false)); });
    EXPECT_TRUE(out.has("buffer null"));
}

// ---- Text and pair files ----

TEST(QfsText, LinesAsTheyStand)
{
    QuandorTest::TempDir dir;
    const fs::path path = dir / "t.txt";
    // Holds a carriage return, an empty line and a last line without a newline. Just '\n'
    // separates lines, so the '\r' stays, and the unfinished last line counts.
    writeText(path, "a\r\n\nb");

    struct Case {
        bool keepEmpty;
        std::vector<std::string> expected;
    };
    for (const auto& c : {Case{false, {"old", "a\r", "b"}}, Case{true, {"old", "a\r", "", "b"}}}) {
        // The vector is not empty at the start, which shows that ascii_read appends to what is
        // there and does not clear it.
        std::vector<std::string> lines{"old"};
        EXPECT_TRUE(qfs().ascii_read(path.string(), lines, c.keepEmpty));
        EXPECT_EQ(lines, c.expected);
    }
    // A missing file leaves the vector as it was, unlike ascii_read_text below, which empties its
    // string on failure.
    std::vector<std::string> none{"kept"};
    EXPECT_FALSE(qfs().ascii_read((dir / "missing").string(), none, true));
    EXPECT_EQ(none, std::vector<std::string>{"kept"});

    // The bytes whole, a folder or a missing file giving false and no stale text.
    std::string text = "old";
    EXPECT_TRUE(qfs().ascii_read_text(path.string(), text));
    EXPECT_EQ(text, "a\r\n\nb");
    EXPECT_FALSE(qfs().ascii_read_text((dir / "missing").string(), text));
    EXPECT_EQ(text, "");
    text = "old";
    // An empty last part makes the path end in a separator, so it names the folder itself.
    EXPECT_FALSE(qfs().ascii_read_text((dir / "").string(), text));
    EXPECT_EQ(text, "");

    // Every line gets a newline, the last one too, and an empty string becomes an empty line.
    EXPECT_TRUE(qfs().ascii_save((dir / "s.txt").string(), {"x", "", "y z"}));
    EXPECT_EQ(readFile(dir / "s.txt"), "x\n\ny z\n");

    const Captured print = capture([&] { qfs().ascii_print((dir / "s.txt").string(), "T"); });
    EXPECT_EQ(print.out, "QuandorFileSystem::ascii_print ENTER   (T)  \n"
                         "QuandorFileSystem::ascii_print    (T)  x\n"
                         "QuandorFileSystem::ascii_print    (T)  \n"
                         "QuandorFileSystem::ascii_print    (T)  y z\n");

    // A path below a regular file cannot be opened by any user, so the failure does not depend on
    // permissions.
    const std::string bad = (dir / "t.txt" / "x").string();
    const Captured out = capture([&] { EXPECT_FALSE(qfs().ascii_save(bad, {"x"})); });
    EXPECT_TRUE(out.printed("QuandorFileSystem::ascii_save ERROR " + bad));
    EXPECT_TRUE(out.has("could not open " + bad));
}

TEST(QfsText, PairFiles)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "p.csv").string();
    EXPECT_TRUE(qfs().double_pair_save_csv(path, {{1.5, -2.0}}));
    EXPECT_EQ(readFile(path), "1.500000,-2.000000\n");
    const std::string bad = (dir / "p.csv" / "x").string();
    const Captured out = capture([&] { EXPECT_FALSE(qfs().double_pair_save_csv(bad, {{1, 2}})); });
    EXPECT_TRUE(out.has("could not open " + bad));
    // Six decimals are written: 0.1234567 is rounded to 0.123457, and -0.0000004 becomes zero but
    // keeps its sign. Smaller differences are lost in a round trip.
    qfs().double_pair_save_csv(path, {{0.1234567, 1e6}, {-0.0000004, 3}});
    EXPECT_EQ(readFile(path), "0.123457,1000000.000000\n-0.000000,3.000000\n");

    // Lines with one or three numbers are dropped. Empty fields do not count, so "7,,8" is a pair;
    // text that is no number reads as 0, and "6abc" reads as its leading 6. Spaces around a number
    // do no harm.
    writeText(path, "1\n1,2,3\nx,2\n 3.5 , 4e1 \n\n7,,8\n5,6abc");
    const std::vector<std::pair<double, double>> expected{{0, 2}, {3.5, 40}, {7, 8}, {5, 6}};
    EXPECT_EQ(qfs().double_pair_read_csv(path), expected);
    EXPECT_TRUE(qfs().double_pair_read_csv((dir / "missing").string()).empty());
}

// ---- Copy and speed test ----

TEST(QfsCopy, FoldersAndExactLengths)
{
    QuandorTest::TempDir dir;
    const fs::path src = dir / "src";
    fs::create_directories(src / "sub" / "deeper");
    fs::create_directories(src / ".git");
    // Lengths 0, 1 and 3 and a hidden file of 5000 bytes: a copy that rounds lengths up or skips
    // empty files fails here.
    writeBytes(src / "zero", {});
    writeBytes(src / "one", {1});
    writeBytes(src / "three", {1, 2, 3});
    writeBytes(src / ".hidden", pattern(5000, 7));
    writeBytes(src / "sub" / "inner", {9, 9});
    writeBytes(src / "sub" / "deeper" / "leaf", {4});
    writeBytes(src / ".git" / "config", {8});

    const fs::path flat = dir / "flat";
    // Without the last argument just the files directly in the folder are copied, hidden ones
    // included.
    qfs().copy(src.string(), flat.string(), false);
    EXPECT_EQ(namesIn(flat), (std::vector<std::string>{".hidden", "one", "three", "zero"}));
    for (const std::string name : {".hidden", "one", "three", "zero"})
        EXPECT_EQ(readBytes(flat / name), readBytes(src / name)) << name;

    const fs::path deep = dir / "deep";
    qfs().copy(src.string(), deep.string(), true);
    // The folders come along now, at any depth, but .git is left out although .hidden, a file, is
    // copied.
    EXPECT_EQ(namesIn(deep), (std::vector<std::string>{".hidden", "one", "sub", "three", "zero"}));
    EXPECT_EQ(readBytes(deep / "sub" / "inner"), (Bytes{9, 9}));
    EXPECT_EQ(readBytes(deep / "sub" / "deeper" / "leaf"), (Bytes{4}));

    // An existing file in the destination is overwritten at the source's length.
    writeBytes(deep / "three", Bytes(50, 0xFF));
    // The file there has 50 bytes and the source 3. Writing without cutting would leave 47 old
    // bytes at the end.
    qfs().copy(src.string(), deep.string(), false);
    EXPECT_EQ(readBytes(deep / "three"), (Bytes{1, 2, 3}));

    // A missing source makes no destination folder either.
    qfs().copy((dir / "missing").string(), (dir / "made").string(), true);
    EXPECT_FALSE(fs::exists(dir / "made"));
}

TEST(QfsCopy, IntoItsOwnSubFolderLeavesTheCopyOut)
{
    QuandorTest::TempDir dir;
    const fs::path src = dir / "src";
    fs::create_directories(src / "sub");
    writeBytes(src / "one", {1});
    writeBytes(src / "sub" / "inner", {2});

    // The destination lies inside a folder that is itself copied. If the copy were taken as part
    // of the source, it would go into itself again and again.
    const fs::path inside = src / "sub" / "backup";
    qfs().copy(src.string(), inside.string(), true);
    EXPECT_EQ(namesIn(inside), (std::vector<std::string>{"one", "sub"}));
    // The copied "sub" holds just "inner": the backup folder, which already exists by then, was
    // left out.
    EXPECT_EQ(namesIn(inside / "sub"), (std::vector<std::string>{"inner"}));
    EXPECT_EQ(readBytes(inside / "sub" / "inner"), (Bytes{2}));
    EXPECT_EQ(namesIn(src / "sub"), (std::vector<std::string>{"backup", "inner"}));
}

TEST(QfsCopy, SpeedTestOfAMissingFolder)
{
    QuandorTest::TempDir dir;
    // Starting at -1 shows that all three numbers are set to 0 when the folder is missing, and the
    // empty listing shows that no test file was made.
    int64_t writeMilli = -1;
    int64_t readMicro = -1;
    int64_t writeMicro = -1;
    qfs().speed_test((dir / "missing").string(), 1, writeMilli, readMicro, writeMicro);
    EXPECT_EQ(writeMilli, 0);
    EXPECT_EQ(readMicro, 0);
    EXPECT_EQ(writeMicro, 0);
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(QfsRecords, ReplacingSaveOfTheBytesToTheCursor)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "c.bin").string();
    // The old content is longer than both new ones, so bytes left over from it would show in the
    // length.
    std::ofstream(path) << std::string(5000, 'x');

    auto buffer = Buffer::instance(1000);
    buffer->putInt32(7);
    buffer->putInt32(8);
    // Two 32-bit numbers put the cursor at 8, so 8 bytes are written. The same buffer saved whole
    // gives its full 1000.
    EXPECT_TRUE(qfs().buffer_save_replace(path, buffer, true));
    EXPECT_EQ(readBytes(path), (Bytes{7, 0, 0, 0, 8, 0, 0, 0}));
    EXPECT_TRUE(qfs().buffer_save_replace(path, buffer, false));
    EXPECT_EQ(readBytes(path).size(), 1000u);
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"c.bin"}));

    // A missing folder: refused, nothing left behind.
    capture([&] { EXPECT_FALSE(qfs().buffer_save_replace((dir / "missing" / "c.bin").string(), buffer, true)); });
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"c.bin"}));

    // Temporary names never repeat and stay hidden in the target's folder.
    const std::string a = QuandorFileSystem::file_temporaryName(path);
    const std::string b = QuandorFileSystem::file_temporaryName(path);
    EXPECT_NE(a, b);
    // rfind with start 0 can match just at the beginning, so this tests that the name starts with
    // the target's folder followed by a dot.
    EXPECT_EQ(a.rfind(dir.str() + "/.c.bin.tmp", 0), 0u) << a;
}

TEST(QfsPaths, NameCheck)
{
    // The length is given for the name with a zero byte, because a plain literal would end there
    // and test just "a". Separators, control characters and the two dot names are refused.
    const std::vector<std::string> bad = {"", ".", "..", "../x", "a/b", "a\\b", std::string("a\0b", 3), "tab\there",
                                          "del\x7f"};
    for (const auto& name : bad)
        EXPECT_FALSE(QuandorFileSystem::name_valid(name)) << name;
    // Three dots, a leading dot and two dots inside a name are ordinary names. Bytes outside ASCII
    // are accepted as well.
    for (const std::string good : {"Survey 1 (2024), ä", "...", ".hidden", "x..y"})
        EXPECT_TRUE(QuandorFileSystem::name_valid(good)) << good;
}

// ---- Threads of one process ----

TEST(QfsThreads, ReadersNeverSeeAHalfDoneInPlaceWrite)
{
    // Each writer puts version 1..4 of the file in place, over and over, while six threads read
    // it by range, whole and by length: every read gives one whole version, never a mix, a cut
    // or an empty file, and nothing is reported.
    QuandorTest::TempDir dir;
    const std::string path = (dir / "shared.bin").string();
    static constexpr size_t kFixed = 256 * 1024;
    // Every byte of a version is its number, so a single byte of another version is enough to give
    // a mix away.
    const auto uniform = [](size_t n, int v) { return Bytes(n, static_cast<unsigned char>(v)); };
    // Version v has 40 + 10 * v lines of 1000 bytes with their newline, so the file length runs
    // from 50,000 to 80,000 and changes with each save.
    const auto textLines = [](int v) {
        return std::vector<std::string>(static_cast<size_t>(40 + 10 * v), std::string(999, static_cast<char>('a' + v)));
    };
    const auto textBytes = [&](int v) {
        Bytes b;
        for (const auto& line : textLines(v)) {
            b.insert(b.end(), line.begin(), line.end());
            b.push_back('\n');
        }
        return b;
    };
    struct Case {
        const char* name;
        std::function<Bytes(int)> content;
        std::function<void(int)> write;
    };
    const std::vector<Case> cases{
        {"whole save", [&](int v) { return uniform(192 * 1024 + 8192 * static_cast<size_t>(v), v); },
         [&](int v) { qfs().buffer_save(path, bufferOf(uniform(192 * 1024 + 8192 * static_cast<size_t>(v), v)), false); }},
        {"positioned save", [&](int v) { return uniform(kFixed, v); },
         [&](int v) { qfs().buffer_save(path, 0, kFixed, bufferOf(uniform(kFixed, v)), false); }},
        {"update", [&](int v) { return uniform(kFixed, v); },
         [&](int v) {
             auto b = Buffer::instance(kFixed);
             // The function changes the bytes in place between the layer's read and its write, so
             // readers must not see the file between the two.
             qfs().buffer_update(path, 0, kFixed, b, [v](Buffer& in) { std::memset(in.m_array, v, kFixed); });
         }},
        {"text save", textBytes, [&](int v) { qfs().ascii_save(path, textLines(v)); }},
    };
    for (const Case& c : cases) {
        std::vector<Bytes> versions;
        for (int v = 1; v <= 4; ++v)
            versions.push_back(c.content(v));
        // Range reads use the shortest version's length, so that they fit whichever version is in
        // place: 50,000 bytes for the text save.
        size_t shortest = versions[0].size();
        for (const auto& v : versions)
            shortest = std::min(shortest, v.size());
        // A range read is compared with the start of each version, a whole read with all of it.
        // The prefix comparison needs got to be no longer than any version, which shortest
        // ensures.
        const auto isVersion = [&](const Bytes& got, bool prefix) {
            for (const auto& v : versions)
                if (prefix ? std::equal(got.begin(), got.end(), v.begin()) : got == v)
                    return true;
            return false;
        };
        // The file holds a full version before the first reader starts, so no read can meet a
        // missing file.
        writeBytes(path, versions[3]);

        std::atomic<bool> done{false};
        // Each thread writes just its own element, so the counters need no lock. They are read
        // after the join.
        std::vector<int> reads(6, 0), bad(6, 0);
        const Captured out = capture([&] {
            std::vector<std::thread> readers;
            for (size_t t = 0; t < reads.size(); ++t)
                readers.emplace_back([&, t] {
                    auto range = Buffer::instance(shortest);
                    // Runs for as long as the writer does, and for at least 30 rounds even if the
                    // writer finishes first.
                    while (!done || reads[t] < 30) {
                        const bool filled = qfs().buffer_read_fill_buffer(path, 0, shortest, range, false);
                        // A refused read counts as bad in the same way as wrong content; the
                        // buffer is reused from round to round.
                        bad[t] += !filled || !isVersion(Bytes(range->m_array, range->m_array + shortest), true);
                        auto whole = qfs().buffer_read_file(path);
                        bad[t] += !isVersion(Bytes(whole->m_array, whole->m_array + whole->m_arrayLength), false);
                        const uint64_t length = qfs().file_length(path);
                        bool known = false;
                        for (const auto& v : versions)
                            known = known || v.size() == length;
                        bad[t] += !known;
                        ++reads[t];
                    }
                });
            // The versions go round 1, 2, 3, 4. The last round has i = 199, and 199 % 4 + 1 is 4,
            // which is the version expected in the file at the end.
            for (int i = 0; i < 200; ++i)
                c.write(i % 4 + 1);
            // Has to be set before the joins, since the readers run until they see it.
            done = true;
            for (auto& r : readers)
                r.join();
        });
        EXPECT_EQ(bad, std::vector<int>(6, 0)) << c.name;
        EXPECT_EQ(out.reports, 0) << c.name << "\n" << out.out.substr(0, 2000);
        EXPECT_EQ(readBytes(path), versions[3]) << c.name;
    }
}

TEST(QfsThreads, ReadsDoNotWaitForTheLayersLock)
{
    // A thread holding the layer's lock, as a long save does, keeps no reader of another or the
    // same file waiting.
    QuandorTest::TempDir dir;
    const std::string path = (dir / "r.bin").string();
    const Bytes data = pattern(4096, 7);
    writeBytes(path, data);
    // held says that the lock is taken, release that it may be let go. Without the first, the
    // reads could be done before the holder had the lock.
    std::promise<void> held, release;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> lock(qfs().m_mutex);
        held.set_value();
        release.get_future().wait();
    });
    held.get_future().wait();
    // The launch policy forces a thread of its own; a deferred call would not run until get, and
    // wait_for would not see it ready.
    auto reads = std::async(std::launch::async, [&] {
        auto range = qfs().buffer_read_return_buffer(path, 100, 200);
        auto whole = qfs().buffer_read_file(path);
        const bool there = qfs().file_exists(path);
        return there && Bytes(range->m_array, range->m_array + 200) == Bytes(data.begin() + 100, data.begin() + 300)
            && Bytes(whole->m_array, whole->m_array + whole->m_arrayLength) == data;
    });
    // A reader that needs the lock would wait forever, so the limit of 20 seconds turns a hang
    // into a failed check.
    const bool answered = reads.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Comes before the ASSERT: leaving the test with holder still joinable would end the program,
    // and a blocked read could not finish.
    release.set_value();
    holder.join();
    ASSERT_TRUE(answered);
    EXPECT_TRUE(reads.get());
}

TEST(QfsThreads, PositionedReadsCountEveryCallAndByteOnce)
{
    // The three entries of a positioned read, whatever other labels sort beside them and however
    // many threads read at once: one call and the bytes each, per read.
    QuandorTest::TempDir dir;
    const std::string path = (dir / "counted.bin").string();
    writeBytes(path, pattern(4096, 3));
    const std::vector<std::string> labels = {"buffer_read_fill_buffer", "buffer_read_fill_buffer (fread)",
                                             "buffer_read_fill_buffer (fseek)"};
    // The second set sorts in between and around the three labels: "(a)" before "(fread)", "(g)"
    // after "(fseek)". A lookup that relies on neighbouring map entries would mix them up.
    const std::vector<std::vector<std::string>> neighbours = {
        {}, {"buffer_read_fill_buffer (g)", "buffer_read_fill_buffer (a)", "buffer_read_fill_buffer ("}, {"zzz", "a"}};
    for (const auto& others : neighbours) {
        {
            // The map is emptied under its own mutex, and the braces end the lock before map_add
            // is called.
            std::lock_guard<std::mutex> lock(qfs().m_statisticsMutex);
            qfs().m_statistics.clear();
        }
        for (const auto& label : others)
            qfs().map_add(label, 5, 1);
        constexpr int kThreads = 8, kReads = 50;
        std::vector<std::thread> readers;
        for (int t = 0; t < kThreads; ++t)
            readers.emplace_back([&, t] {
                auto b = Buffer::instance(100);
                // The starts run from 0 to 119, so with 100 bytes each read ends by byte 219 of
                // the 4096 and none is cut short.
                for (int i = 0; i < kReads; ++i)
                    qfs().buffer_read_fill_buffer(path, static_cast<uint64_t>(t * 10 + i), 100, b, false);
            });
        for (auto& r : readers)
            r.join();
        for (const auto& label : labels) {
            auto e = stat(label);
            ASSERT_TRUE(e) << label;
            EXPECT_EQ(e->m_name, label);
            // 8 threads with 50 reads make 400 calls and 40,000 bytes; a lost update between
            // threads would give less.
            EXPECT_EQ(e->m_calls, kThreads * kReads) << label;
            // The entry for the seek moves no data, so its byte count stays 0.
            EXPECT_EQ(e->m_bytes, label == labels[2] ? 0 : 100 * kThreads * kReads) << label;
            EXPECT_LE(e->m_maxTime, e->m_totalTime) << label;
        }
        for (const auto& label : others)
            EXPECT_EQ(stat(label)->m_calls, 1) << label;
        // Three labels and the neighbours, so 3, 6 and 5 entries in the three rounds; a misspelt
        // or extra label would raise the number.
        EXPECT_EQ(qfs().m_statistics.size(), labels.size() + others.size());
    }
}
