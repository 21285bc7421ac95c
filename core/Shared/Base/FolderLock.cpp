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
    // ... and settles what a stopped writer left: a thread that holds anything does not wait for
    // it (the settling may need what it holds).
    bool settling = false;
    uint64_t generation = 0;
    std::map<std::thread::id, int> sharing;   // threads with a Shared counted
    std::map<std::thread::id, int> excluding; // threads with the exclusive lock (FolderLock)
    int pending = 0; // FolderLocks of this process that hold the pending mark (wait or write)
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

// Whether this process reads the folder of the lock file (a Shared counted), or writes it or
// waits to (a FolderLock with the pending mark or the exclusive lock); under the registry's lock.
bool readingHere(const Holding& h)
{
    return h.fd >= 0 || h.shared > 0;
}

bool writingHere(const Holding& h)
{
    return h.pending > 0 || !h.excluding.empty();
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

void countPending(const Key& key, int by)
{
    std::lock_guard<std::mutex> lock(holdings().mutex);
    holdings().byFile[key].pending += by;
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

// The words of a wait, once it has lasted a second: a writer kept out by readers says that the
// folder is being read; else the writer is named, by the words its layer leaves (s_holderOf).
void sayWaiting(const std::string& folder, bool writing, bool forReaders)
{
    std::string text = std::string(writing ? "Waiting to write " : "Waiting to read ") + folder + ": ";
    if (writing && forReaders) {
        text += "it is " + FolderLock::heldBy(folder, true);
    } else {
        const std::string holder = FolderLock::s_holderOf ? FolderLock::s_holderOf(folder) : std::string();
        text += holder.empty() ? std::string("another run is writing it") : holder + " is writing it";
    }
    Errors::printLine(text);
    std::function<void(const std::string&)> sink;
    {
        std::lock_guard<std::mutex> lock(noticeMutex());
        sink = noticeSink();
    }
    if (sink)
        sink(text);
}

// The lock of `type` on the range of fd's description: at once when it is free; else (wait) the
// wait goes on in a thread of its own, while this one says after a second what it waits for,
// unless *said tells that this lock's wait said so already (one word per lock, however many
// ranges it waits for). 0, or -1 with errno (EWOULDBLOCK: held by another, and wait false).
int lockRange(int fd, short type, Range range, const std::string& folder, bool writing, bool wait, bool& said)
{
    const struct flock asked = request(type, range);
    int result = 0;
    do {
        result = ::fcntl(fd, F_OFD_SETLK, &asked);
    } while (result != 0 && errno == EINTR);
    if (result == 0 || (errno != EAGAIN && errno != EACCES))
        return result;
    if (!wait) {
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
            if (!said) {
                said = true;
                lock.unlock();
                sayWaiting(folder, writing, writing && heldForReading(fd, type, range));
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

// The lock of fd's description for a writer (exclusive) or a reader, through the pending byte
// (see PendingByte), waiting as lockRange does. The test seam stands for the whole lock, once.
// 0, or -1 with errno; *metReader (when given) tells, for a lock that gave up, whether a
// reading kept it out.
int lockWaiting(int fd, bool exclusive, const std::string& folder, bool wait, bool* metReader = nullptr,
                const Key* pendingKey = nullptr, bool* pendingCounted = nullptr)
{
    if (FolderLock::s_lockCall) {
        int result = 0;
        do {
            result = FolderLock::s_lockCall(folder, exclusive);
        } while (result == -1 && errno == EINTR);
        if (result >= -1)
            return result;
    }
    const short type = exclusive ? F_WRLCK : F_RDLCK;
    const auto failed = [&](Range range, bool pendingHeld) {
        const int error = errno;
        if (metReader)
            *metReader = heldForReading(fd, type, range);
        if (pendingHeld) {
            unlockRange(fd, PendingRange);
            if (pendingCounted && *pendingCounted) {
                countPending(*pendingKey, -1);
                *pendingCounted = false;
            }
        }
        errno = error;
        return -1;
    };
    // Behind the writer that waits (or writes) before this one, a reader and a writer alike.
    bool said = false;
    if (lockRange(fd, type, PendingRange, folder, exclusive, wait, said) != 0)
        return failed(PendingRange, false);
    // A writer of this process is known as one from here on (its own program is not "another run").
    if (exclusive && pendingKey && pendingCounted) {
        countPending(*pendingKey, 1);
        *pendingCounted = true;
    }
    if (lockRange(fd, type, MainRange, folder, exclusive, wait, said) != 0)
        return failed(MainRange, true);
    // A reader lets the mark go at once: it was only the way in.
    if (!exclusive)
        unlockRange(fd, PendingRange);
    return 0;
}

thread_local FolderLock::NoWait* t_noWait = nullptr;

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
    if (exclusive) {
        // A reading of this thread holds the shared lock: waiting here would be for itself.
        std::lock_guard<std::mutex> lock(holdings().mutex);
        const auto found = holdings().byFile.find(key);
        if (found != holdings().byFile.end()
            && (holdsHere(found->second.sharing) || holdsHere(found->second.excluding))) {
            ::close(fd);
            fail(EDEADLK);
            return;
        }
    }
    m_fd = fd;
    if (!take(exclusive)) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        if (m_wouldWait) {
            m_metThisProgram = m_metReader ? readingHere(key) : writingHere(key);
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
        countThread(holdings().byFile[key].excluding, std::this_thread::get_id(), 1);
        holdings().changed.notify_all();
    }
}

bool FolderLock::take(bool exclusive)
{
    // A thread whose writes may not wait gives up at once where the lock is held.
    const bool wait = !(t_noWait && t_noWait->m_writes);
    bool metReader = false;
    const int result = lockWaiting(m_fd, exclusive, m_folder, wait, &metReader, &m_key, &m_pendingCounted);
    m_exclusive = exclusive;
    m_wouldWait = result != 0 && !wait && errno == EWOULDBLOCK;
    m_metReader = m_wouldWait && metReader;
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
        std::lock_guard<std::mutex> lock(holdings().mutex);
        countThread(holdings().byFile[m_key].excluding, std::this_thread::get_id(), -1);
    }
    // Released for the description itself, also where a forked child still holds a copy of it.
    unlockDescription(m_fd);
    ::close(m_fd);
    if (m_pendingCounted)
        countPending(m_key, -1);
}

// ---- a reader's shared hold ----------------------------------------------------------------------

FolderLock::NoWait::NoWait(Writes writes) : m_outer(t_noWait), m_writes(writes == WritesToo || (m_outer && m_outer->m_writes))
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
    while (h.taking && !holdsHere(h.excluding)) {
        if (!wait) {
            // Another thread of this process waits for the folder: so would this one.
            const bool ours = writingHere(h);
            lock.unlock();
            ::close(fd);
            m_wouldWait = true;
            if (t_noWait)
                t_noWait->take(folder, false, ours);
            return;
        }
        if (h.settling && holdsOther) {
            lock.unlock();
            ::close(fd);
            m_settleFirst = true;
            return;
        }
        all.changed.wait(lock);
    }
    // Held by this process already, or this thread writes the folder: counted, nothing taken.
    // (A thread that joins the process's hold does not queue behind another process's writer
    // that waits for it: the hold may be its own caller's, waiting for this thread to end.)
    if (h.fd >= 0 || holdsHere(h.excluding)) {
        ++h.shared;
        countThread(h.sharing, self, 1);
        m_generation = h.generation;
        m_counted = true;
        lock.unlock();
        ::close(fd);
        return;
    }
    h.taking = true;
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
        locked = lockWaiting(fd, false, folder, wait) == 0;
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
        if (m_wouldWait && t_noWait)
            t_noWait->take(folder, false, writingHere(m_key));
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
}

} // namespace Velmora
