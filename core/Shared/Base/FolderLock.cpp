#include "Shared/Base/FolderLock.h"

#include "Shared/Base/Errors.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

int (*FolderLock::s_lockCall)(const std::string& folder, bool exclusive) = nullptr;
std::string (*FolderLock::s_holderOf)(const std::string& folder) = nullptr;

namespace {

// Errors that say this process cannot write in the folder, rather than that something is wrong
// with it: a read-only disk, no permission, no room for the lock file.
bool notWritable(int error)
{
    return error == EROFS || error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
}

// Errors of the lock call that say the disk keeps no locks at all (a network disk without its
// lock service, a FUSE disk that leaves the call unimplemented), rather than that this lock
// failed: no one here can take turns on the folder.
bool noLocksOffered(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// ---- what this process holds of each lock file (see FolderLock::Shared) -------------------------

using Key = std::pair<dev_t, ino_t>;

struct Holding {
    int fd = -1;        // the shared lock's description while this process holds it
    int shared = 0;     // Shared objects counted
    bool taking = false; // a thread takes the shared lock (or settles) now
    std::thread::id taker; // ... that thread
    // ... and settles what a stopped writer left: a thread that holds anything does not wait for
    // it (the settling may need what it holds).
    bool settling = false;
    uint64_t generation = 0;
    std::map<std::thread::id, int> sharing;   // threads with a Shared counted
    std::map<std::thread::id, int> excluding; // threads with the exclusive lock (FolderLock)
    int pending = 0; // FolderLocks of this process that hold the pending mark (wait or write)
    // Of those, and of the exclusive holds, the ones that only read the folder (an opening).
    int pendingReads = 0;
    int excludingReads = 0;
    // Threads of this process inside a lock call on the lock file (a FolderLock taking its lock,
    // a Shared joining through the pending mark): they may hold a range that nothing counts yet.
    int asking = 0;
    // Writers of this process that wait for its own holds of the folder to end
    // (NoWait::WritesBehindThisProgram): every later hold of the process waits behind them.
    int queued = 0;
};

struct Holdings {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<Key, Holding> byFile;
};

Holdings& holdings();

// A forked child holds none of its parent's holds (the parent lets them go by itself): it
// starts with none, rather than count on locks it does not own.
void beforeFork()
{
    holdings().mutex.lock();
}

void afterForkInParent()
{
    holdings().mutex.unlock();
}

void afterForkInChild()
{
    holdings().byFile.clear();
    holdings().mutex.unlock();
}

Holdings& holdings()
{
    static Holdings* h = [] {
        auto* made = new Holdings; // never destroyed: holds may end after static destruction
        ::pthread_atfork(beforeFork, afterForkInParent, afterForkInChild);
        return made;
    }();
    return *h;
}

bool holdsHere(const std::map<std::thread::id, int>& threads)
{
    return threads.count(std::this_thread::get_id()) != 0;
}

void countThread(std::map<std::thread::id, int>& threads, std::thread::id thread, int by)
{
    if ((threads[thread] += by) <= 0)
        threads.erase(thread);
}

// Whether the thread holds a folder other than the one of `except` (a reading's hold or the
// exclusive lock); under the registry's lock.
bool holdsElsewhere(const Holdings& all, const Key* except, std::thread::id thread)
{
    for (const auto& [key, h] : all.byFile)
        if ((!except || key != *except) && (h.sharing.count(thread) != 0 || h.excluding.count(thread) != 0))
            return true;
    return false;
}

int countOf(const std::map<std::thread::id, int>& threads)
{
    int n = 0;
    for (const auto& [thread, count] : threads)
        n += count;
    return n;
}

// Whether this process reads the folder of the lock file (a Shared counted, or an opening that
// holds it alone to read it), or writes it or waits to (a FolderLock with the pending mark or the
// exclusive lock that is not such a reading, or one that waits behind the process's own holds);
// under the registry's lock.
bool readingHere(const Holding& h)
{
    return h.fd >= 0 || h.shared > 0 || h.pendingReads > 0 || h.excludingReads > 0;
}

bool writesHere(const Holding& h)
{
    return h.pending > h.pendingReads || countOf(h.excluding) > h.excludingReads;
}

bool writingHere(const Holding& h)
{
    return writesHere(h) || h.queued > 0;
}

// Whether what this process holds of the folder alone is only readings that hold it exclusively:
// a writer that meets them is kept out by a reading, whatever the lock call says.
bool readingAloneHere(const Holding& h)
{
    return (h.pendingReads > 0 || h.excludingReads > 0) && !writesHere(h);
}

// Whether any thread of this process holds the folder, waits for it or is taking it: what a
// writer behind this program waits to end.
bool anythingHere(const Holding& h)
{
    return h.fd >= 0 || h.shared > 0 || h.pending > 0 || !h.excluding.empty() || h.taking || h.asking > 0;
}

// Whether the thread is to wait behind a writer of this process that waits for the process's own
// holds: every thread but the one that settles the folder now (its own locks are part of that
// hold).
bool behindTheQueue(const Holding& h, std::thread::id thread)
{
    return h.queued > 0 && !(h.taking && h.taker == thread);
}

// The same, for a lock file that the registry may not know, with its lock taken here.
bool readingHere(const Key& key)
{
    std::lock_guard<std::mutex> lock(holdings().mutex);
    const auto found = holdings().byFile.find(key);
    return found != holdings().byFile.end() && readingHere(found->second);
}

bool writingHere(const Key& key)
{
    std::lock_guard<std::mutex> lock(holdings().mutex);
    const auto found = holdings().byFile.find(key);
    return found != holdings().byFile.end() && writingHere(found->second);
}

void countPending(const Key& key, int by, bool reading)
{
    std::lock_guard<std::mutex> lock(holdings().mutex);
    Holding& h = holdings().byFile[key];
    h.pending += by;
    if (reading)
        h.pendingReads += by;
    holdings().changed.notify_all();
}

// What a lock that gave up met, in this program's own words: a reading or a writer (as the lock
// call saw it, unless this program's only holds are readings that hold the folder alone), and
// whether that holder was this program.
struct Met {
    bool reader = false;
    bool thisProgram = false;
};

Met metHere(const Key& key, bool readerSeen)
{
    std::lock_guard<std::mutex> lock(holdings().mutex);
    const auto found = holdings().byFile.find(key);
    if (found == holdings().byFile.end())
        return {readerSeen, false};
    const Holding& h = found->second;
    if (!readerSeen && readingAloneHere(h))
        return {true, true};
    return {readerSeen, readerSeen ? readingHere(h) : writingHere(h)};
}

// The lock file's count of exclusive holds, in its first 8 bytes; 0 for a file without them.
uint64_t generationOf(int fd)
{
    uint64_t n = 0;
    return ::pread(fd, &n, sizeof n, 0) == ssize_t(sizeof n) ? n : 0;
}

std::mutex& noticeMutex()
{
    static std::mutex m;
    return m;
}

std::function<void(const std::string&)>& noticeSink()
{
    static std::function<void(const std::string&)> sink;
    return sink;
}

// The lock file's ranges. Readers hold the main range shared and writers hold it exclusive; a
// writer first takes the pending byte exclusive and keeps it while it waits for the readers
// there and while it writes, and a reader's first hold passes through that byte (shared, let go
// once it holds the main range), so that readers who come while a writer waits queue behind it
// and the writer's wait is bounded by the readers already there. The byte lies far past the
// generation count (a record lock may lie past the end of its file), as a database pager keeps
// its own; a whole-file lock of an earlier build meets both ranges.
constexpr off_t PendingByte = off_t(1) << 30;

struct Range {
    off_t start;
    off_t length;
};
constexpr Range MainRange{0, PendingByte};
constexpr Range PendingRange{PendingByte, 1};

// A lock request of the given type over a range, as an open-file-description lock asks (l_pid 0);
// length 0 reaches to any end of the file.
struct flock request(short type, Range range = {0, 0})
{
    struct flock r {};
    r.l_type = type;
    r.l_whence = SEEK_SET;
    r.l_start = range.start;
    r.l_len = range.length;
    r.l_pid = 0;
    return r;
}

// Whether what keeps fd's description from a lock of `type` on the range is a reading (a shared
// lock) rather than a writer; false too where the holder has let go meanwhile.
bool heldForReading(int fd, short type, Range range)
{
    struct flock probe = request(type, range);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 && probe.l_type == F_RDLCK;
}

void unlockRange(int fd, Range range)
{
    const struct flock release = request(F_UNLCK, range);
    ::fcntl(fd, F_OFD_SETLK, &release);
}

void unlockDescription(int fd)
{
    unlockRange(fd, {0, 0});
}

thread_local const std::string* t_naming = nullptr;

// The words a writer leaves in the lock file (FolderLock::Naming) from its pending mark to its end,
// after the generation count: their length and a check, then the text, so that a reader who
// reads them while they are written, or finds an earlier writer's, takes them for none.
constexpr off_t WordsAt = 8;
constexpr size_t WordsLimit = 400;

uint32_t wordsCheck(const std::string& text)
{
    uint32_t h = 2166136261u ^ uint32_t(text.size());
    for (const unsigned char c : text)
        h = (h ^ c) * 16777619u;
    return h;
}

// By the holder of the pending mark only, so that no two writers write them at once.
void leaveWords(int fd, const std::string& words)
{
    const std::string text = words.substr(0, WordsLimit);
    uint32_t head[2] = {uint32_t(text.size()), text.empty() ? 0u : wordsCheck(text)};
    if (text.empty()) {
        uint32_t now[2] = {0, 0};
        if (::pread(fd, now, sizeof now, WordsAt) != ssize_t(sizeof now) || now[0] == 0)
            return; // none there: the lock file stays as it is
    }
    std::string record(sizeof head + text.size(), '\0');
    std::memcpy(record.data(), head, sizeof head);
    std::memcpy(record.data() + sizeof head, text.data(), text.size());
    (void)!::pwrite(fd, record.data(), record.size(), WordsAt);
}

std::string wordsIn(int fd)
{
    char bytes[8 + WordsLimit];
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, WordsAt);
    if (n < 8)
        return {};
    uint32_t head[2];
    std::memcpy(head, bytes, sizeof head);
    if (head[0] == 0 || head[0] > WordsLimit || ssize_t(8 + head[0]) > n)
        return {};
    std::string text(bytes + 8, head[0]);
    return wordsCheck(text) == head[1] ? text : std::string();
}

// One lock being asked for on fd's description: a writer's (exclusive) or a reader's, of the
// folder whose lock file is key; what it said and met along the way.
struct Asking {
    int fd = -1;
    Key key{0, 0};
    std::string folder;
    bool exclusive = false;
    bool reading = false;        // an exclusive lock taken to read the folder (an opening)
    bool wait = true;
    bool said = false;           // its wait said what it waits for (once per lock)
    bool metReader = false;      // a lock that gave up: a reading kept it out
    bool pendingCounted = false; // a writer holds the pending mark, counted in the registry
    bool leftWords = false;      // ... and left its words in the lock file
};

// What keeps fd's description from a lock of the other side on the range: F_WRLCK for a writer
// there, F_RDLCK for a reading, F_UNLCK for nobody (let go meanwhile).
short heldAs(int fd, Range range)
{
    struct flock probe = request(F_WRLCK, range);
    return ::fcntl(fd, F_OFD_GETLK, &probe) == 0 ? probe.l_type : short(F_UNLCK);
}

// The writer that holds the pending mark, in words: those it left in the lock file; once it writes,
// those its layer leaves beside the folder (s_holderOf: a journal, written only under the lock);
// else this program or another run.
std::string writerNamed(const Asking& a, bool writes)
{
    std::string words = wordsIn(a.fd);
    if (words.empty() && writes && FolderLock::s_holderOf)
        words = FolderLock::s_holderOf(a.folder);
    if (words.empty())
        words = writingHere(a.key) ? "this program" : "another run";
    return words;
}

// The words of a wait for the range, once it has lasted a second: what holds the folder, and
// whether a writer there writes it or waits to (and for whose reading).
std::string waitingText(const Asking& a, Range range)
{
    std::string text = std::string(a.exclusive ? "Waiting to write " : "Waiting to read ") + a.folder + ": ";
    const bool main = range.start == MainRange.start;
    // A writer past the mark waits for the readings there; so does one behind readers that pass it.
    if ((main && a.exclusive) || (!main && heldAs(a.fd, PendingRange) == F_RDLCK))
        return text + "it is " + FolderLock::heldBy(a.folder, true, readingHere(a.key));
    // An opening of this program holds the folder alone while it reads it: a reading, not a write.
    if (metHere(a.key, false).reader)
        return text + "it is " + FolderLock::heldBy(a.folder, true, true);
    const short onMain = heldAs(a.fd, MainRange);
    const std::string writer = writerNamed(a, onMain == F_WRLCK);
    if (onMain == F_WRLCK)
        return text + writer + " is writing it";
    if (onMain == F_RDLCK)
        return text + writer + " waits to write it behind "
            + (readingHere(a.key) ? "a reading of this program" : "another run's reading");
    return text + writer + " waits to write it";
}

void sayWaiting(const std::string& text)
{
    Errors::printLine(text);
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(noticeMutex());
        sink = noticeSink();
    }
    if (sink)
        sink(text);
}

// The lock of `type` on the range of a.fd's description: at once when it is free; else (a.wait)
// the wait goes on in a thread of its own, while this one says after a second what it waits for,
// unless a.said tells that this lock's wait said so already (one word per lock, however many
// ranges it waits for). 0, or -1 with errno (EWOULDBLOCK: held by another, and a.wait false).
int lockRange(Asking& a, short type, Range range)
{
    const int fd = a.fd;
    const struct flock asked = request(type, range);
    int result = 0;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &asked);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || (errno != EAGAIN && errno != EACCES))
        return result;
    if (!a.wait) {
        errno = EWOULDBLOCK;
        return -1;
    }
    struct Waiting {
        std::mutex mutex;
        std::condition_variable done;
        bool ended = false;
        int result = 0, error = 0;
    };
    const auto w = std::make_shared<Waiting>();
    const auto block = [fd, asked, w]() {
        struct flock blocking = asked;
        int r = 0;
        do {
            r = ::fcntl(fd, F_OFD_SETLKW, &blocking);
        } while (r != 0 && errno == EINTR);
        const int error = errno;
        std::lock_guard<std::mutex> lock(w->mutex);
        w->ended = true;
        w->result = r;
        w->error = error;
        w->done.notify_all();
    };
    std::thread waiter;
    try {
        waiter = std::thread(block);
    } catch (const std::system_error&) {
        block(); // no thread to be had: the wait goes on here, without a word
    }
    {
        std::unique_lock<std::mutex> lock(w->mutex);
        if (!w->done.wait_for(lock, std::chrono::milliseconds(FolderLock::WaitNoticeAfterMs), [&] { return w->ended; })) {
            if (!a.said) {
                a.said = true;
                lock.unlock();
                sayWaiting(waitingText(a, range));
                lock.lock();
            }
            w->done.wait(lock, [&] { return w->ended; });
        }
    }
    if (waiter.joinable())
        waiter.join();
    errno = w->error;
    return w->result;
}

// A writer's end of its pending mark: its words go from the lock file and it is no longer counted.
void letPendingGo(Asking& a)
{
    if (a.leftWords) {
        leaveWords(a.fd, "");
        a.leftWords = false;
    }
    unlockRange(a.fd, PendingRange);
    if (a.pendingCounted) {
        countPending(a.key, -1, a.reading);
        a.pendingCounted = false;
    }
}

// The lock of a.fd's description for a writer (exclusive) or a reader, through the pending byte
// (see PendingByte), waiting as lockRange does. The test seam stands for the whole lock, once.
// 0, or -1 with errno; a.metReader tells, for a lock that gave up, whether a reading kept it out.
int lockWaiting(Asking& a)
{
    if (FolderLock::s_lockCall) {
        int result = 0;
        do {
            result = FolderLock::s_lockCall(a.folder, a.exclusive);
        } while (result == -1 && errno == EINTR);
        if (result >= -1)
            return result;
    }
    const short type = a.exclusive ? F_WRLCK : F_RDLCK;
    const auto failed = [&](Range range, bool pendingHeld) {
        const int error = errno;
        a.metReader = heldForReading(a.fd, type, range);
        if (pendingHeld)
            letPendingGo(a);
        errno = error;
        return -1;
    };
    // Behind the writer that waits (or writes) before this one, a reader and a writer alike.
    if (lockRange(a, type, PendingRange) != 0)
        return failed(PendingRange, false);
    // A writer of this process is known as one from here on (its own program is not "another
    // run"), and says who it is to those who come to wait behind it.
    if (a.exclusive) {
        countPending(a.key, 1, a.reading);
        a.pendingCounted = true;
        leaveWords(a.fd, t_naming ? *t_naming : std::string());
        a.leftWords = t_naming && !t_naming->empty();
    }
    if (lockRange(a, type, MainRange) != 0)
        return failed(MainRange, true);
    // A reader lets the mark go at once: it was only the way in.
    if (!a.exclusive)
        unlockRange(a.fd, PendingRange);
    return 0;
}

// lockWaiting, counted as a lock call of this process on the folder while it lasts.
int lockCounted(Asking& a)
{
    Holdings& all = holdings();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        ++all.byFile[a.key].asking;
    }
    const int result = lockWaiting(a);
    const int error = errno;
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        --all.byFile[a.key].asking;
        all.changed.notify_all();
    }
    errno = error;
    return result;
}

// Until no thread of this process is behind a writer of its own that waits for the process's
// holds of the folder (said once past a second: `doing` is "read" or "write"); false, at once,
// for a thread that may not wait. Under the registry's lock.
bool waitBehindTheQueue(std::unique_lock<std::mutex>& lock, const Holding& h, const std::string& folder,
                        const char* doing, bool mayWait)
{
    const std::thread::id self = std::this_thread::get_id();
    const auto clear = [&] { return !behindTheQueue(h, self); };
    if (clear())
        return true;
    if (!mayWait)
        return false;
    Holdings& all = holdings();
    if (!all.changed.wait_for(lock, std::chrono::milliseconds(FolderLock::WaitNoticeAfterMs), clear)) {
        lock.unlock();
        sayWaiting(std::string("Waiting to ") + doing + " " + folder + ": this program waits to write it");
        lock.lock();
        all.changed.wait(lock, clear);
    }
    return true;
}

// The exclusive lock for a write under NoWait::WritesBehindThisProgram: at once where the folder
// is free; where a thread of this process holds it (or waits for it, or is taking it), once those
// have let it go, this writer queued ahead of the process's later holds so that they end; -1
// with EWOULDBLOCK where, with nothing of this process's left, the lock is still held: by
// another run. Once a second has gone it says what it waits for.
int lockBehindThisProgram(Asking& a)
{
    int result = lockCounted(a);
    if (result == 0 || errno != EWOULDBLOCK)
        return result;
    Holdings& all = holdings();
    {
        std::lock_guard<std::mutex> lock(all.mutex);
        ++all.byFile[a.key].queued;
    }
    struct Unqueue {
        Holdings& all;
        Key key;
        ~Unqueue()
        {
            std::lock_guard<std::mutex> lock(all.mutex);
            --all.byFile[key].queued;
            all.changed.notify_all();
        }
    } unqueue{all, a.key};
    const auto noticeAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(FolderLock::WaitNoticeAfterMs);
    bool said = false;
    bool nothingHere = false;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(all.mutex);
            const Holding& h = all.byFile[a.key];
            if (!anythingHere(h)) {
                // A hold of this process let go between the try and the look: once more, which
                // no later hold of the process can come before. Still held then, it is another run's.
                if (nothingHere) {
                    errno = EWOULDBLOCK;
                    return -1;
                }
                nothingHere = true;
            } else {
                nothingHere = false;
                const auto ended = [&] { return !anythingHere(h); };
                if (!said && !all.changed.wait_until(lock, noticeAt, ended)) {
                    said = true;
                    const std::string text =
                        "Waiting to write " + a.folder + ": it is " + FolderLock::heldBy(a.folder, !writesHere(h), true);
                    lock.unlock();
                    sayWaiting(text);
                    lock.lock();
                }
                all.changed.wait(lock, ended);
            }
        }
        result = lockCounted(a);
        if (result == 0 || errno != EWOULDBLOCK)
            return result;
    }
}

thread_local FolderLock::NoWait* t_noWait = nullptr;
thread_local const FolderLock::Handover* t_right = nullptr;

// The folder's lock file opened for writing, made where it is missing; -1 with errno. Made by the
// first holder and never removed: removing a lock file would let two holders lock two different
// files of one name. A link there is refused, so that no lock reaches outside.
int openLockFile(const std::string& folder)
{
    const std::string path = folder + "/" + FolderLock::FileName;
    int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0 && errno == ENOENT) {
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        // Whoever may write in the folder may lock it too, whatever this user's file mask.
        struct stat dir {};
        if (fd >= 0 && ::stat(folder.c_str(), &dir) == 0)
            ::fchmod(fd, 0444 | (dir.st_mode & 0222));
        if (fd < 0 && errno == EEXIST) // made by another holder just now
            fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    }
    return fd;
}

// The folder's lock file for a shared lock; -1 when it can be neither opened nor made.
int openForSharing(const std::string& folder)
{
    int fd = openLockFile(folder);
    // A folder this process may not write: a shared lock needs only reading.
    if (fd < 0)
        fd = ::open((folder + "/" + FolderLock::FileName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    return fd;
}

} // namespace

void FolderLock::makeFile(const std::string& folder)
{
    const int fd = folder.empty() ? -1 : openForSharing(folder);
    if (fd >= 0)
        ::close(fd);
}

std::function<void(const std::string&)> FolderLock::setWaitNotice(std::function<void(const std::string&)> notice)
{
    std::lock_guard<std::mutex> lock(noticeMutex());
    std::swap(noticeSink(), notice);
    return notice;
}

FolderLock::FolderLock(const std::string& folder, Use use) : m_folder(folder)
{
    // errno stays the reason too, for callers that read it.
    const auto fail = [this](int error) {
        m_failure = "could not lock the folder " + m_folder + ": " + std::strerror(error);
        errno = error;
    };
    if (folder.empty()) {
        fail(ENOENT);
        return;
    }
    const std::string path = folder + "/" + FileName;
    int fd = openLockFile(folder);
    bool exclusive = true;
    if (fd < 0) {
        const int error = errno;
        m_readOnly = notWritable(error);
        if (use != Use::Read || !m_readOnly) {
            fail(error);
            return;
        }
        // A reader of a folder it may not write still waits for a writer that may (another user,
        // another machine) through the lock file such a writer made.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            fail(errno == ENOENT ? error : errno);
            return;
        }
        exclusive = false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        fail(error);
        return;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        m_failure = "could not lock the folder " + m_folder + ": its " + FileName + " is not a file";
        errno = EINVAL;
        return;
    }
    const Key key{st.st_dev, st.st_ino};
    m_key = key;
    m_reading = exclusive && use == Use::Read;
    if (exclusive) {
        // A reading of this thread holds the shared lock: waiting here would be for itself.
        std::unique_lock<std::mutex> lock(holdings().mutex);
        Holding& h = holdings().byFile[key];
        if (holdsHere(h.sharing) || holdsHere(h.excluding)) {
            ::close(fd);
            fail(EDEADLK);
            return;
        }
        // Behind a writer of this program that waits for the program's own holds, so that they
        // end; a thread whose writes may not wait gives up at once, as behind any writer.
        if (!waitBehindTheQueue(lock, h, folder, m_reading ? "read" : "write",
                                !t_noWait || t_noWait->m_writes != NoWait::WritesToo)) {
            lock.unlock();
            ::close(fd);
            m_wouldWait = true;
            m_metThisProgram = true;
            m_failure = "could not lock the folder " + m_folder + ": it is " + heldBy(m_folder, false, true);
            t_noWait->take(m_folder, false, true);
            errno = EWOULDBLOCK;
            return;
        }
    }
    m_fd = fd;
    if (!take(exclusive)) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (m_wouldWait) {
            const Met met = metHere(key, m_metReader);
            m_metReader = met.reader;
            m_metThisProgram = met.thisProgram;
            m_failure =
                "could not lock the folder " + m_folder + ": it is " + heldBy(m_folder, m_metReader, m_metThisProgram);
            t_noWait->take(m_folder, m_metReader, m_metThisProgram);
            errno = error;
            return;
        }
        if (!noLocksOffered(error)) {
            fail(error);
            return;
        }
        // Nobody can change the folder here then (every writer is refused), so a reader reads it
        // as it stands, as from a folder it may not write.
        m_noLocks = true;
        m_readOnly = true;
        m_failure = "could not lock the folder " + m_folder + ": its disk offers no locks (" + std::strerror(error)
            + ")";
        errno = error;
        return;
    }
    if (m_exclusive) {
        std::lock_guard<std::mutex> lock(holdings().mutex);
        Holding& h = holdings().byFile[key];
        countThread(h.excluding, std::this_thread::get_id(), 1);
        if (m_reading)
            ++h.excludingReads;
        holdings().changed.notify_all();
    }
}

bool FolderLock::take(bool exclusive)
{
    // A thread whose writes may not wait gives up at once where the lock is held.
    Asking a;
    a.fd = m_fd;
    a.key = m_key;
    a.folder = m_folder;
    a.exclusive = exclusive;
    a.reading = m_reading;
    const NoWait::Writes writes = t_noWait ? t_noWait->m_writes : NoWait::ReadsOnly;
    a.wait = writes == NoWait::ReadsOnly;
    const int result =
        exclusive && writes == NoWait::WritesBehindThisProgram ? lockBehindThisProgram(a) : lockCounted(a);
    const int error = errno;
    m_exclusive = exclusive;
    m_wouldWait = result != 0 && !a.wait && error == EWOULDBLOCK;
    m_metReader = m_wouldWait && a.metReader;
    m_pendingCounted = a.pendingCounted;
    m_leftWords = a.leftWords;
    errno = error;
    return result == 0;
}

FolderLock::~FolderLock()
{
    if (m_fd < 0)
        return;
    if (m_exclusive) {
        // One more write in the lock file's count, before the lock goes: a reader whose count
        // differs from its last reading knows that a writer was here.
        if (m_wrote) {
            const uint64_t next = generationOf(m_fd) + 1;
            (void)!::pwrite(m_fd, &next, sizeof next, 0);
        }
        if (m_leftWords)
            leaveWords(m_fd, "");
        std::lock_guard<std::mutex> lock(holdings().mutex);
        Holding& h = holdings().byFile[m_key];
        countThread(h.excluding, std::this_thread::get_id(), -1);
        if (m_reading)
            --h.excludingReads;
    }
    // Released for the description itself, also where a forked child still holds a copy of it.
    unlockDescription(m_fd);
    ::close(m_fd);
    // Told to the writers behind this program's holds once the lock is gone.
    if (m_pendingCounted)
        countPending(m_key, -1, m_reading);
    else
        holdings().changed.notify_all();
}

FolderLock::Naming::Naming(std::string words) : m_outer(t_naming), m_words(std::move(words))
{
    t_naming = &m_words;
}

FolderLock::Naming::~Naming()
{
    t_naming = m_outer;
}

// ---- a reader's shared hold ----------------------------------------------------------------------

FolderLock::NoWait::NoWait(Writes writes)
    : m_outer(t_noWait), m_writes(m_outer ? std::max(writes, m_outer->m_writes) : writes)
{
    t_noWait = this;
}

FolderLock::NoWait::~NoWait()
{
    t_noWait = m_outer;
    if (m_outer)
        m_outer->take(m_folder, m_metReader, m_metThisProgram);
}

std::string FolderLock::heldBy(const std::string& folder, bool reading, bool thisProgram)
{
    const std::string run = thisProgram ? "this program" : "another run";
    if (reading)
        return "being read by " + run;
    const std::string writer = s_holderOf ? s_holderOf(folder) : std::string();
    return "being written by " + (writer.empty() ? run : writer);
}

bool FolderLock::heldInThisProgram(const std::string& folder)
{
    struct stat st {};
    if (folder.empty() || ::stat((folder + "/" + FileName).c_str(), &st) != 0)
        return false;
    std::lock_guard<std::mutex> lock(holdings().mutex);
    const auto found = holdings().byFile.find(Key{st.st_dev, st.st_ino});
    return found != holdings().byFile.end() && (found->second.shared > 0 || !found->second.excluding.empty());
}

bool FolderLock::threadHolds()
{
    std::lock_guard<std::mutex> lock(holdings().mutex);
    return holdsElsewhere(holdings(), nullptr, std::this_thread::get_id());
}

std::string FolderLock::lockOrderKey(const std::string& folder)
{
    std::error_code error;
    std::filesystem::path p = std::filesystem::weakly_canonical(folder, error);
    if (error)
        p = std::filesystem::absolute(folder, error).lexically_normal();
    return p.string();
}

bool FolderLock::lockedBefore(const std::string& a, const std::string& b)
{
    const std::string ra = lockOrderKey(a), rb = lockOrderKey(b);
    return ra != rb ? ra < rb : a < b;
}

FolderLock::NoWait* FolderLock::NoWait::ofThisThread()
{
    return t_noWait;
}

FolderLock::Handover FolderLock::Handover::ofThisThread()
{
    Handover right;
    right.m_holders.push_back(std::this_thread::get_id());
    if (t_right)
        right.m_holders.insert(right.m_holders.end(), t_right->m_holders.begin(), t_right->m_holders.end());
    return right;
}

FolderLock::WorkFor::WorkFor(const Handover& right) : m_outer(t_right), m_right(right)
{
    // A thread that works for one holder already works for both.
    if (m_outer)
        m_right.m_holders.insert(m_right.m_holders.end(), m_outer->m_holders.begin(), m_outer->m_holders.end());
    t_right = &m_right;
}

FolderLock::WorkFor::~WorkFor()
{
    t_right = m_outer;
}

void FolderLock::NoWait::take(const std::string& folder, bool metReader, bool metThisProgram)
{
    if (!m_folder.empty() || folder.empty())
        return;
    m_folder = folder;
    m_metReader = metReader;
    m_metThisProgram = metThisProgram;
}

FolderLock::Shared::Shared(const std::string& folder, bool wait, const Settling* settling)
    : m_thread(std::this_thread::get_id())
{
    if (folder.empty())
        return;
    wait = wait && !t_noWait;
    const int fd = openForSharing(folder);
    if (fd < 0)
        return; // nothing to lock: read as it stands
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    m_key = {st.st_dev, st.st_ino};
    const std::thread::id self = m_thread;
    Holdings& all = holdings();
    std::unique_lock<std::mutex> lock(all.mutex);
    Holding& h = all.byFile[m_key]; // a map's entries stay where they are
    // A thread that holds another folder (or, as its caller says, a mutex) neither settles here
    // nor waits for another thread's settling: that settling may need what it holds, so it lets
    // everything go and comes back (settleFirst).
    const bool holdsOther = (settling && settling->mutexHeld) || holdsElsewhere(all, &m_key, self);
    // Gives up without waiting, told to the caller's NoWait: this thread holds nothing of the
    // folder. An opening of this program that holds it alone is named the reading it is.
    const auto giveUp = [&] {
        const bool reading = readingAloneHere(h);
        const bool ours = reading || writingHere(h);
        lock.unlock();
        ::close(fd);
        m_wouldWait = true;
        if (t_noWait)
            t_noWait->take(folder, reading, ours);
    };
    // Held by this process already, or this thread writes the folder: counted, nothing taken.
    const auto join = [&] {
        ++h.shared;
        countThread(h.sharing, self, 1);
        m_generation = h.generation;
        m_counted = true;
    };
    // At once for a thread that holds the folder itself, and for one that works for a holder of it
    // that waits for it: behind a waiting writer they would wait for themselves.
    const auto joinsAtOnce = [&] {
        if (holdsHere(h.sharing) || holdsHere(h.excluding))
            return true;
        if (t_right)
            for (const std::thread::id holder : t_right->m_holders)
                if (h.sharing.count(holder) != 0 || h.excluding.count(holder) != 0)
                    return true;
        return false;
    };
    // Waits while another thread of the process takes the process's first hold, and behind a
    // writer of the process that waits for the process's own holds; false where this one may
    // not wait (it holds nothing then).
    const auto waitForTheTaker = [&] {
        for (;;) {
            if (h.taking && !holdsHere(h.excluding)) {
                if (!wait) {
                    // Another thread of this process waits for the folder: so would this one.
                    giveUp();
                    return false;
                }
                if (h.settling && holdsOther) {
                    lock.unlock();
                    ::close(fd);
                    m_settleFirst = true;
                    return false;
                }
                all.changed.wait(lock);
                continue;
            }
            if (joinsAtOnce() || !behindTheQueue(h, self))
                return true;
            if (!waitBehindTheQueue(lock, h, folder, "read", wait)) {
                giveUp();
                return false;
            }
        }
    };
    if (!waitForTheTaker())
        return;
    Asking a;
    a.fd = fd;
    a.key = m_key;
    a.folder = folder;
    a.wait = wait;
    while (h.fd >= 0 || holdsHere(h.excluding)) {
        if (joinsAtOnce()) {
            join();
            lock.unlock();
            ::close(fd);
            return;
        }
        // Any other thread joins through the pending mark, behind a writer that waits for the
        // process's holds (or writes): so the writer waits only for the holds there when it asked.
        ++h.asking;
        lock.unlock();
        const int passed = lockRange(a, F_RDLCK, PendingRange);
        const int error = errno;
        lock.lock();
        --h.asking;
        all.changed.notify_all();
        if (passed != 0 && !wait && error == EWOULDBLOCK) {
            giveUp();
            return;
        }
        // (A lock call that fails otherwise: the process's lock stands for this hold, as before.)
        const bool joined = h.fd >= 0 || holdsHere(h.excluding);
        if (joined)
            join();
        if (passed == 0)
            unlockRange(fd, PendingRange);
        if (joined) {
            lock.unlock();
            ::close(fd);
            return;
        }
        // The process's holds ended meanwhile: this one is the first again, or waits for the next.
        if (!waitForTheTaker())
            return;
    }
    h.taking = true;
    h.taker = self;
    lock.unlock();
    // The other threads of the process wait on this turn: it ends on every way out, and the
    // description goes with it unless the process keeps it for its hold.
    struct Turn {
        Holdings& all;
        Holding& h;
        int fd;
        ~Turn()
        {
            if (fd >= 0)
                ::close(fd);
            std::lock_guard<std::mutex> guard(all.mutex);
            h.taking = false;
            h.settling = false;
            all.changed.notify_all();
        }
    };
    Turn turn{all, h, fd};
    bool locked = false;
    for (int round = 0;; ++round) {
        locked = lockWaiting(a) == 0;
        // After a few settlings what still lies there stays (a journal left on a disk that
        // cannot be written here, or of a user who could not write the folder): read as it lies.
        if (!locked || !settling || round == 3 || !settling->left())
            break;
        // What a stopped writer left is settled under its own exclusive locks, by a thread that
        // holds nothing else: this process lets its shared one go meanwhile, and its other
        // readers that hold nothing wait for the end.
        unlockDescription(fd);
        locked = false;
        if (holdsOther) {
            m_settleFirst = true;
            break;
        }
        {
            std::lock_guard<std::mutex> guard(all.mutex);
            h.settling = true;
            all.changed.notify_all();
        }
        m_refusal = settling->settle();
        {
            std::lock_guard<std::mutex> guard(all.mutex);
            h.settling = false;
        }
        // Refused: nothing of the folder is read, as its opening reads nothing of it.
        if (!m_refusal.empty())
            break;
    }
    const int error = errno;
    if (!locked) {
        m_wouldWait = !m_settleFirst && m_refusal.empty() && !wait && error == EWOULDBLOCK;
        if (m_wouldWait && t_noWait) {
            const Met met = metHere(m_key, false);
            t_noWait->take(folder, met.reader, met.thisProgram);
        }
        return;
    }
    const uint64_t generation = generationOf(fd);
    std::lock_guard<std::mutex> guard(all.mutex);
    h.fd = fd;
    turn.fd = -1;
    h.generation = generation;
    ++h.shared;
    countThread(h.sharing, self, 1);
    m_generation = generation;
    m_counted = true;
}

FolderLock::Shared::~Shared()
{
    if (!m_counted)
        return;
    // Let go under the registry's lock, so that a new first hold never meets this one's lock.
    std::lock_guard<std::mutex> lock(holdings().mutex);
    Holding& h = holdings().byFile[m_key];
    countThread(h.sharing, m_thread, -1);
    if (--h.shared == 0 && h.fd >= 0) {
        unlockDescription(h.fd);
        ::close(h.fd);
        h.fd = -1;
    }
    holdings().changed.notify_all();
}

} // namespace Velmora
