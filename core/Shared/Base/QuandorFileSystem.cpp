#include "Shared/Base/QuandorFileSystem.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderBuild.h"
#include "Shared/Base/HugePages.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Base/RunRecord.h"
#include "Shared/Base/CpuRelax.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <cctype>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace Velmora {

// ---- Per-file gates ----

namespace {

// A file as the system knows it, whatever path reached it.
struct FileKey {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator<(const FileKey& other) const { return dev != other.dev ? dev < other.dev : ino < other.ino; }
};

bool fileKeyOf(int fd, FileKey& key)
{
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    key.dev = st.st_dev;
    key.ino = st.st_ino;
    return true;
}

// One file's readers-writer state; it lives while anyone holds or waits for it.
struct Gate {
    std::condition_variable changed;
    int32_t readers = 0;
    int32_t writersWaiting = 0;
    int32_t users = 0; // holders and waiters
    int32_t depth = 0; // the writer's nested holds
    std::thread::id writer; // no thread: no writer
};

// The gates, spread over shards so that readers of different files seldom meet on one mutex.
// A reader first tries the shard's fast path: while no writer holds or waits for a gate of the
// shard (writers == 0), it only counts itself in fastReaders, without the mutex or a gate entry.
// A writer counts itself in writers before it looks at anything, and once it has its file's gate
// it waits for fastReaders to drain; a reader that finds writers above 0 takes its count back and
// goes the gate's way. Both counts are sequentially consistent, so a reader and a writer that
// meet always see one another: either the reader goes the slow way or the writer waits for it.
// Readers that came the fast way never wait while counted, so the drain always ends.
struct alignas(64) GateShard {
    std::mutex mutex;
    std::map<FileKey, Gate> gates;
    std::atomic<int32_t> fastReaders{0};
    std::atomic<int32_t> writers{0};
    std::condition_variable drained; // fastReaders reached 0 while a writer was counted
};

constexpr size_t kGateShards = 64;

GateShard& shardOf(const FileKey& key)
{
    // Never destroyed: a save from a static destructor at exit still finds its gates.
    static GateShard* const shards = new GateShard[kGateShards];
    const uint64_t mixed = (static_cast<uint64_t>(key.ino) ^ (static_cast<uint64_t>(key.dev) << 40)) * 0x9E3779B97F4A7C15ULL;
    return shards[(mixed >> 58) % kGateShards];
}

} // namespace

// One thread's hold on one file's gate, released at the latest when it goes out of scope.
class QFS_Gate {
public:
    QFS_Gate() = default;
    ~QFS_Gate() { release(); }
    QFS_Gate(const QFS_Gate&) = delete;
    QFS_Gate& operator=(const QFS_Gate&) = delete;

    // Waits until the file's gate is free for a reader (shared) or for this writer (alone). The
    // writer's own further holds of its file pass at once.
    void acquire(const FileKey& key, bool alone)
    {
        release();
        GateShard& shard = shardOf(key);
        if (!alone) {
            shard.fastReaders.fetch_add(1);
            if (shard.writers.load() == 0) {
                m_shard = &shard;
                m_fast = true;
                return;
            }
            leaveFast(shard);
        } else {
            shard.writers.fetch_add(1);
        }
        std::unique_lock<std::mutex> lock(shard.mutex);
        Gate& gate = shard.gates[key];
        ++gate.users;
        m_shard = &shard;
        m_key = key;
        m_gate = &gate;
        m_alone = alone;
        m_passed = false;
        const std::thread::id self = std::this_thread::get_id();
        if (gate.writer == self) {
            // The outer hold drained the fast readers; none came since.
            if (alone)
                ++gate.depth;
            else
                m_passed = true;
            return;
        }
        if (alone) {
            ++gate.writersWaiting;
            gate.changed.wait(lock, [&gate] { return gate.readers == 0 && gate.writer == std::thread::id(); });
            --gate.writersWaiting;
            gate.writer = self;
            gate.depth = 1;
            shard.drained.wait(lock, [&shard] { return shard.fastReaders.load() == 0; });
        } else {
            gate.changed.wait(lock, [&gate] { return gate.writer == std::thread::id() && gate.writersWaiting == 0; });
            ++gate.readers;
        }
    }

    // Holds the gate of the file open on fd; false (and nothing held) when fd cannot be asked.
    bool acquire(int fd, bool alone)
    {
        FileKey key;
        if (!fileKeyOf(fd, key))
            return false;
        acquire(key, alone);
        return true;
    }

    void release()
    {
        if (m_fast) {
            leaveFast(*m_shard);
            m_fast = false;
            m_shard = nullptr;
            return;
        }
        if (!m_gate)
            return;
        std::lock_guard<std::mutex> lock(m_shard->mutex);
        Gate& gate = *m_gate;
        if (m_alone) {
            if (--gate.depth == 0) {
                gate.writer = std::thread::id();
                gate.changed.notify_all();
            }
            m_shard->writers.fetch_sub(1);
        } else if (!m_passed) {
            if (--gate.readers == 0 && gate.writersWaiting > 0)
                gate.changed.notify_all();
        }
        if (--gate.users == 0)
            m_shard->gates.erase(m_key);
        m_gate = nullptr;
        m_shard = nullptr;
    }

private:
    // Takes back a fast reader's count; the last one out wakes a writer waiting for the drain.
    static void leaveFast(GateShard& shard)
    {
        if (shard.fastReaders.fetch_sub(1) == 1 && shard.writers.load() > 0) {
            std::lock_guard<std::mutex> lock(shard.mutex);
            shard.drained.notify_all();
        }
    }

    GateShard* m_shard = nullptr;
    Gate* m_gate = nullptr;
    FileKey m_key;
    bool m_alone = false;
    bool m_passed = false;
    bool m_fast = false; // counted in the shard's fastReaders, no gate entry
};

namespace {

const char* const kSource = "Shared/quandorfilesystem";

// The calling thread's first failed write since it was cleared (QuandorFileSystem::WriteFailure).
thread_local QuandorFileSystem::WriteFailure t_writeFailure;

// path may be empty where only a closed descriptor knew the file.
void noteWriteFailure(const std::string& path, int error)
{
    if (t_writeFailure.error == 0)
        t_writeFailure = {path, error != 0 ? error : EIO};
}

// The file an open descriptor names, for a failure found where only the descriptor is known.
std::string pathOf(int fd)
{
    char path[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), path, sizeof path - 1);
    return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("descriptor ") + std::to_string(fd);
}

constexpr uint64_t kRecordStart = 1000; // record files start from a buffer of this size
constexpr uint64_t kSpeedBlock = 10000000;

// The layer's standard report of a failed open.
void printOpenFailure(const std::string& heading, const std::string& path, const std::string& mode, int error)
{
    Errors::printLine(heading);
    Errors::printLine("           file name: " + path);
    Errors::printLine("           connection_string: " + mode);
    Errors::printLine("           errno: " + std::to_string(error));
    Errors::printLine("           strerror: " + std::string(std::strerror(error)));
}

// Pair files are shared between processes whatever the user's locale: '.' as decimal point.
double parseNumber(const std::string& text)
{
    return Tools_Strings::strtod_C(text.c_str(), nullptr);
}

// Writes text as the whole file. A file that does not open (first printed as "<heading> ERROR
// <path>" when a heading is given) or a failed write is reported and gives false. The file is cut
// only once its gate is held, so a reader of this process sees the old text or the new.
bool saveText(const std::string& path, const std::string& text, const char* heading)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!file) {
        noteWriteFailure(path, errno);
        if (fd >= 0)
            ::close(fd);
        if (heading)
            Errors::printLine(std::string(heading) + " ERROR " + path);
        Errors::handle("could not open " + path, __LINE__, kSource);
        return false;
    }
    QFS_Gate gate;
    gate.acquire(fd, true);
    const bool cut = ftruncate(fd, 0) == 0;
    const bool written = cut && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool flushed = std::fflush(file) == 0;
    if (!written || !flushed)
        noteWriteFailure(path, errno);
    gate.release();
    const bool closed = std::fclose(file) == 0;
    if (!closed)
        noteWriteFailure(path, errno);
    if (!written || !flushed || !closed) {
        Errors::handle("could not write " + path, __LINE__, kSource);
        return false;
    }
    return true;
}

// Opens a regular file (links followed) for reading and gives its descriptor, or -1 with errno
// set. A folder or a device fails as an open would, so its "length" is never taken from a seek,
// and a FIFO never blocks the caller.
// The file's gate key, when asked for, comes from the same check.
int openRegularDescriptor(const std::string& path, FileKey* key = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    const bool known = fstat(fd, &st) == 0;
    if (!known || !S_ISREG(st.st_mode)) {
        const int error = !known ? errno : (S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        ::close(fd);
        errno = error;
        return -1;
    }
    if (key) {
        key->dev = st.st_dev;
        key->ino = st.st_ino;
    }
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The same as a stream.
FILE* openRegularForRead(const std::string& path)
{
    const int fd = openRegularDescriptor(path);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, "rb");
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return file;
}

// Reads count bytes at position into the array; the bytes that came.
uint64_t preadFully(int fd, unsigned char* into, uint64_t count, uint64_t position)
{
    uint64_t num = 0;
    while (num < count) {
        const ssize_t got = ::pread(fd, into + num, std::min<uint64_t>(count - num, uint64_t(1) << 30),
                                    static_cast<off_t>(position + num));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        num += static_cast<uint64_t>(got);
    }
    return num;
}

// What one read of a file found; no report made.
struct FileRead {
    bool opened = false;
    int error = 0;            // errno of a failed open
    uint64_t fileLength = 0;  // under the gate
    uint64_t num = 0;         // bytes read
    int64_t lengthMicro = 0;
    int64_t readMicro = 0;
    std::shared_ptr<Buffer> whole; // a whole-file read's buffer
};

// Opens the file and runs body(fd, step) under the file's gate, shared, once its length is in r;
// step times from the length on.
template <class Body>
void gatedRead(const std::string& path, FileRead& r, Body body)
{
    r = FileRead();
    FileKey key;
    const int fd = openRegularDescriptor(path, &key);
    if (fd < 0) {
        r.error = errno;
        return;
    }
    r.opened = true;
    QFS_Gate gate;
    ElapsedTimer step;
    gate.acquire(key, false);
    struct stat st;
    const off_t end = fstat(fd, &st) == 0 ? st.st_size : 0;
    r.lengthMicro = step.time_micro(true);
    r.fileLength = end > 0 ? static_cast<uint64_t>(end) : 0;
    body(fd, step);
    gate.release();
    ::close(fd);
}

// One positioned read: the length and the bytes under the file's gate, shared. Nothing is read
// when the file does not reach position.
void readRange(const std::string& path, uint64_t position, uint64_t count, unsigned char* into, FileRead& r)
{
    gatedRead(path, r, [&](int fd, ElapsedTimer& step) {
        if (r.fileLength > position) {
            // position lies inside the file, so it is a valid offset.
            r.num = preadFully(fd, into, count, position);
            r.readMicro = step.time_micro(true);
        }
    });
}

// One whole-file read under the file's gate, shared: the buffer holds the length found.
void readAll(const std::string& path, FileRead& r)
{
    gatedRead(path, r, [&](int fd, ElapsedTimer& step) {
        if (r.fileLength > 0) {
            r.whole = Buffer::instance(r.fileLength);
            // Fresh zero pages about to be filled whole: a big file takes a fault every 2 MB.
            adviseHugePages(r.whole->m_array, r.fileLength);
            step.time_micro(true); // the read alone
            r.num = preadFully(fd, r.whole->m_array, r.fileLength, 0);
            r.readMicro = step.time_micro(true);
        }
    });
}

// Opens with a stdio mode, except that a "w" mode does not truncate here: the caller cuts the
// file once it holds the lock, so a writer never truncates a file that another process is
// still writing. An 'x' in the mode asks for exclusive creation.
FILE* openForWriting(const std::string& path, const std::string& mode, bool& truncateLater)
{
    truncateLater = false;
    if (mode.empty() || mode[0] != 'w')
        return std::fopen(path.c_str(), mode.c_str());
    const bool update = mode.find('+') != std::string::npos;
    const bool exclusive = mode.find('x') != std::string::npos;
    const int flags = O_CREAT | O_CLOEXEC | (update ? O_RDWR : O_WRONLY) | (exclusive ? O_EXCL : 0);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, update ? "r+b" : "wb"); // fdopen never truncates
    if (!file) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return nullptr;
    }
    truncateLater = !exclusive; // a file just created is empty already
    return file;
}

bool isRegularFile(const std::string& path, struct stat& st)
{
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The last resort of a tree removal: removes what it can and passes over the rest.
void removeTreeLeniently(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec)
        return;
    if (status.type() == std::filesystem::file_type::directory) {
        std::filesystem::directory_iterator it(path, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
            removeTreeLeniently(it->path());
    }
    std::filesystem::remove(path, ec);
}

// Name part for temporary files: unique per process even across a reused process id.
uint64_t processNonce()
{
    static const uint64_t nonce = [] {
        std::random_device device;
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }();
    return nonce;
}

std::string hexText(uint64_t value)
{
    char text[20];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// ---- FileLock ----

FileLock::FileLock(const std::string& path) : m_path(path)
{
    if (!QuandorFileSystem::singleton().file_exists(path)) {
        FILE* created = std::fopen(path.c_str(), "w+b");
        if (!created) {
            printOpenFailure("FileLock::FileLock ERROR OPENING FILE:", path, "w+b", errno);
        } else {
            const unsigned char zeros[10] = {};
            std::fwrite(zeros, 1, sizeof zeros, created);
            std::fclose(created);
        }
    }

    m_file = std::fopen(path.c_str(), "r+b");
    if (!m_file) {
        printOpenFailure("FileLock::FileLock ERROR OPENING FILE:", path, "r+b", errno);
        return;
    }
    m_fd = fileno(m_file);

    constexpr int attempts = 1001;
    for (int n = 1; n <= attempts; ++n) {
        if (flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            m_locked = true;
            return;
        }
        const int error = errno;
        if ((n >= 7 && n <= 19) || n % 100 == 0)
            Errors::printLine("LOCK FAIL " + path + " --- cmd r+b --- fd " + std::to_string(m_fd) + " --- errno "
                              + std::to_string(error) + " --- " + std::strerror(error)
                              + " --- m_lock_fails: " + std::to_string(n));
        if (n < attempts)
            usleep(20000);
    }
    Errors::printLine("FileLock::FileLock ERROR LOCKING FILE:");
    std::fclose(m_file);
    m_file = nullptr;
    m_fd = -1;
}

FileLock::~FileLock()
{
    if (m_locked)
        flock(m_fd, LOCK_UN);
    if (m_file)
        std::fclose(m_file);
}

// ---- The layer ----

QuandorFileSystem& QuandorFileSystem::singleton()
{
    static QuandorFileSystem instance;
    return instance;
}

bool QuandorFileSystem::path_exists(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (path.size() < 2)
        return false;
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool QuandorFileSystem::path_create(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (path_exists(path))
        return true;
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        noteWriteFailure(path, errno);
    return path_exists(path);
}

bool QuandorFileSystem::path_removeAll(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // An empty or root path would take everything with it.
    if (path.size() < 2 || std::filesystem::path(path).lexically_normal() == "/") {
        Errors::handle("refusing to remove the path \"" + path + "\"", __LINE__, kSource);
        return false;
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec)
        removeTreeLeniently(path);
    return true;
}

void QuandorFileSystem::file_delete(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::remove(path.c_str());
}

bool QuandorFileSystem::file_exists(const std::string& path)
{
    // No m_mutex: file_length waits for a writer of this process where it must.
    struct stat st;
    if (!isRegularFile(path, st))
        return false;
    return file_length(path) != 0;
}

uint64_t QuandorFileSystem::file_length(const std::string& path)
{
    // The length from the open descriptor, under the file's gate: seeking a read stream to its
    // end makes the C library read the file's last block, and every presence check asks for the
    // length. An empty file may be one that a writer of this process has just created: asked
    // again under m_mutex.
    const auto lengthOf = [&path](uint64_t& length) {
        length = 0;
        FileKey key;
        const int fd = openRegularDescriptor(path, &key);
        if (fd < 0)
            return false;
        QFS_Gate gate;
        gate.acquire(key, false);
        struct stat st;
        if (fstat(fd, &st) == 0 && st.st_size > 0)
            length = static_cast<uint64_t>(st.st_size);
        gate.release();
        ::close(fd);
        return true;
    };
    uint64_t length = 0;
    bool opened = lengthOf(length);
    if (opened && length == 0) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        opened = lengthOf(length);
    }
    if (!opened) {
        Errors::handle("f == 0", __LINE__, kSource);
        Errors::printLine("QuandorFileSystem::file_length no file " + path);
        return 0;
    }
    return length;
}

bool QuandorFileSystem::diskUsage(const std::string& path, int64_t& total, int64_t& free)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    total = 0;
    free = 0;
    struct statvfs info;
    if (statvfs(path.c_str(), &info) != 0)
        return false;
    total = static_cast<int64_t>(info.f_frsize) * static_cast<int64_t>(info.f_blocks);
    free = static_cast<int64_t>(info.f_bsize) * static_cast<int64_t>(info.f_bavail);
    return true;
}

void QuandorFileSystem::analysis_path(const std::string& path)
{
    struct stat st;
    const int rc = ::stat(path.c_str(), &st);
    if (rc != 0) {
        Errors::printLine("QuandorFileSystem::analysis_path error  result_stat " + std::to_string(rc));
        return;
    }
    std::string mode = S_ISDIR(st.st_mode) ? "d" : "-";
    const mode_t bits[9] = {S_IRUSR, S_IWUSR, S_IXUSR, S_IRGRP, S_IWGRP, S_IXGRP, S_IROTH, S_IWOTH, S_IXOTH};
    const char letters[3] = {'r', 'w', 'x'};
    for (int i = 0; i < 9; ++i)
        mode += (st.st_mode & bits[i]) ? letters[i % 3] : '-';
    Errors::printLine("QuandorFileSystem::analysis_path Permissions " + path + " " + mode);
}

void QuandorFileSystem::analysis_path_recursive(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (file_exists(path))
        analysis_path(path);
}

namespace {

// The sorted names of a folder's entries that keep accepts; "." and ".." are never offered.
// An unopenable folder gives no names, with the open error printed when asked.
std::vector<std::string> folderEntries(const std::string& folder, bool printOpenError,
                                       const std::function<bool(const dirent&)>& keep)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        if (printOpenError)
            Errors::printLine("Error(" + std::to_string(errno) + ") opening " + folder);
        return names;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && keep(*entry))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

std::vector<std::string> QuandorFileSystem::files_standard(const std::string& folder, const std::string& suffix)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!path_exists(folder)) {
        Errors::printLine("QuandorFileSystem::files bad path " + folder + " suffix " + suffix);
        Errors::handle("Bad path", __LINE__, kSource);
        return {};
    }
    return folderEntries(folder, true, [&folder](const dirent& entry) {
        struct stat st;
        if (::stat((folder + "/" + entry.d_name).c_str(), &st) != 0) {
            Errors::printLine("QuandorFileSystem::files_standard ERROR stat " + std::string(entry.d_name));
            return false;
        }
        return S_ISREG(st.st_mode);
    });
}

std::vector<std::string> QuandorFileSystem::files_qt(const std::string& folder, const std::string& suffix)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        Errors::printLine("QuandorFileSystem::files ERROR no dir " + folder);
        return {};
    }
    // Files only, hidden ones left out; a link counts as the file it points at.
    return folderEntries(folder, false, [&folder, &suffix](const dirent& entry) {
        const std::string name = entry.d_name;
        struct stat file;
        return name[0] != '.' && isRegularFile(folder + "/" + name, file) && Tools_Strings::endsWith(name, suffix);
    });
}

std::vector<std::string> QuandorFileSystem::subdirs(const std::string& folder)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!path_exists(folder))
        return {};
    // Hidden folders are left out; where the file system does not give the entry's type, it
    // is asked for.
    return folderEntries(folder, true, [&folder](const dirent& entry) {
        if (entry.d_name[0] == '.')
            return false;
        if (entry.d_type == DT_UNKNOWN) {
            struct stat st;
            return ::lstat((folder + "/" + entry.d_name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        return entry.d_type == DT_DIR;
    });
}

bool QuandorFileSystem::try_to_lock(const std::string& label, int32_t fd, int32_t command,
                                    int32_t waitMilli, int32_t attempts)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer timer;
    int32_t failures = 0;
    for (;;) {
        if (lockf(fd, command, 0) == 0) {
            map_add("try_to_lock", timer.time_micro(), 0);
            return true;
        }
        const int error = errno;
        if (++failures >= attempts) {
            map_add("try_to_lock (fail)", timer.time_micro(), 0);
            return false;
        }
        ++m_lock_fails;
        if ((m_lock_fails >= 7 && m_lock_fails <= 19) || m_lock_fails % 100 == 0)
            Errors::printLine("LOCK FAIL " + label + " --- cmd " + std::to_string(command) + " --- fd "
                              + std::to_string(fd) + " --- errno " + std::to_string(error) + " --- " + std::strerror(error)
                              + " --- m_lock_fails: " + std::to_string(m_lock_fails));
        if (waitMilli > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(waitMilli));
    }
}

bool QuandorFileSystem::init_file_and_lock(const std::string& path, const std::string& mode,
                                           const std::string& callerTag, int32_t callerLine,
                                           FILE*& file, int32_t& fd, const std::string& shownPath,
                                           const std::string& shownMode)
{
    return openAndLock(path, mode, callerTag, callerLine, file, fd, nullptr, shownPath, shownMode);
}

bool QuandorFileSystem::openAndLock(const std::string& path, const std::string& mode, const std::string& callerTag,
                                    int32_t callerLine, FILE*& file, int32_t& fd, QFS_Gate* gate,
                                    const std::string& shownPath, const std::string& shownMode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer timer;
    file = nullptr;
    fd = -1;

    const auto failure = [&](int error) {
        printOpenFailure("QuandorFileSystem::init_file_and_lock ERROR OPENING FILE:",
                         shownPath.empty() ? path : shownPath, shownMode.empty() ? mode : shownMode, error);
        Errors::printLine("           calling message: " + callerTag);
        Errors::printLine("           calling __LINE__: " + std::to_string(callerLine));
    };

    bool truncateLater = false;
    FILE* opened = openForWriting(path, mode, truncateLater);
    if (!opened) {
        const int error = errno;
        if (mode.find_first_of("wa+") != std::string::npos)
            noteWriteFailure(shownPath.empty() ? path : shownPath, error);
        failure(error);
        return false;
    }
    const int32_t descriptor = fileno(opened);
    if (!try_to_lock("init_file_and_lock " + path, descriptor, F_LOCK, 100, 500)) {
        std::fclose(opened);
        return false;
    }
    // Readers of this process wait from here: the file is cut and written only under the gate.
    if (gate)
        gate->acquire(descriptor, true);
    if (truncateLater && ftruncate(descriptor, 0) != 0) {
        const int error = errno;
        noteWriteFailure(shownPath.empty() ? path : shownPath, error);
        unlockAndClose(opened, descriptor, gate);
        failure(error);
        return false;
    }
    file = opened;
    fd = descriptor;
    map_add("init_file_and_lock", timer.time_micro(), 0);
    return true;
}

bool QuandorFileSystem::unlockAndClose(FILE* file, int32_t fd, QFS_Gate* gate, const std::string& path)
{
    // Data still in the stream must reach the file while the lock is held: a writer that
    // gets the lock next would otherwise be overwritten by this close; and a reader that gets
    // the gate next would read the file without it.
    bool ok = std::fflush(file) == 0;
    int error = ok ? 0 : errno;
    if (!ok)
        noteWriteFailure(path.empty() ? pathOf(fd) : path, error);
    if (gate)
        gate->release();
    ::lseek(fd, 0, SEEK_SET);
    lockf(fd, F_ULOCK, 0);
    // A network disk may say only at the close that the bytes did not reach it.
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = errno;
        noteWriteFailure(path, error);
    }
    // A failure keeps its own errno for the caller's message.
    if (!ok)
        errno = error;
    return ok;
}

namespace {

using StatisticsMap = std::map<std::string, std::shared_ptr<QFS_StatEntry>>;

void addTo(std::shared_ptr<QFS_StatEntry>& entry, const std::string& label, int64_t micro, int64_t bytes)
{
    if (!entry)
        entry = std::make_shared<QFS_StatEntry>(label);
    entry->m_totalTime += micro;
    entry->m_bytes += bytes;
    entry->m_calls += 1;
    entry->m_maxTime = std::max(entry->m_maxTime, micro);
}

void addStatistic(StatisticsMap& statistics, const std::string& label, int64_t micro, int64_t bytes)
{
    addTo(statistics[label], label, micro, bytes);
}

// As addStatistic for a label that sorts just before the entry at next (or at the end, for
// next == end()): looked for beside it first, so that labels added in falling order cost a
// comparison or two each. The entry's place.
StatisticsMap::iterator addStatisticBefore(StatisticsMap& statistics, StatisticsMap::iterator next,
                                           const std::string& label, int64_t micro, int64_t bytes)
{
    auto it = next;
    if (it != statistics.begin() && std::prev(it)->first == label)
        --it;
    else if (!(it == statistics.begin() || std::prev(it)->first < label) ||
             !(it == statistics.end() || label < it->first))
        it = statistics.lower_bound(label); // not beside next after all
    if (it == statistics.end() || it->first != label)
        it = statistics.emplace_hint(it, label, nullptr);
    addTo(it->second, label, micro, bytes);
    return it;
}


} // namespace

void QuandorFileSystem::map_add(const std::string& label, int64_t micro, int64_t bytes)
{
    std::lock_guard<std::mutex> lock(m_statisticsMutex);
    addStatistic(m_statistics, label, micro, bytes);
}

// ---- Buffer files ----

void QuandorFileSystem::buffer_save(const std::string& path, const std::shared_ptr<Buffer>& buffer, bool cursorOnly)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    saveWhole(path, buffer, cursorOnly, "w+b");
}

int QuandorFileSystem::saveWhole(const std::string& path, const std::shared_ptr<Buffer>& buffer,
                                 bool cursorOnly, const std::string& mode, const std::string& shownPath,
                                 const std::string& shownMode)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer whole;
    if (!buffer)
        return -1;
    FILE* file = nullptr;
    int32_t fd = -1;
    QFS_Gate gate;
    if (!openAndLock(path, mode, "buffer_save", __LINE__, file, fd, &gate, shownPath, shownMode))
        return -1;

    const uint64_t length = cursorOnly ? std::min(buffer->m_position, buffer->m_arrayLength) : buffer->m_arrayLength;
    if (length == 0) {
        unlockAndClose(file, fd, &gate);
        Errors::printLine("QuandorFileSystem::buffer_save  ERROR WRITING TO FILE - NO DATA0 file " + path);
        Errors::handle("no data", __LINE__, kSource);
        return 0;
    }

    ElapsedTimer step;
    const size_t num = std::fwrite(buffer->m_array, 1, length, file);
    const bool flushed = std::fflush(file) == 0;
    if (num != length || !flushed)
        noteWriteFailure(shownPath.empty() ? path : shownPath, errno);
    map_add("buffer_save_overwrite (fwrite)", step.time_micro(), static_cast<int64_t>(length));
    if (std::ferror(file))
        Errors::printLine("QuandorFileSystem::buffer_save  file " + path + " ERROR WRITING TO FILE "
                          + std::to_string(std::ferror(file)) + " num " + std::to_string(num));
    bool ok = num == length && flushed;
    Errors::ok(ok, "num != numBytes", __LINE__, kSource);

    ok = unlockAndClose(file, fd, &gate, shownPath.empty() ? path : shownPath) && ok;
    map_add("buffer_save_overwrite", whole.time_micro(), static_cast<int64_t>(length));
    return ok ? 1 : 0;
}

bool QuandorFileSystem::buffer_save(const std::string& path, uint64_t position, uint64_t count,
                                    const std::shared_ptr<Buffer>& buffer, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer whole;
    if (!buffer)
        return false;
    FILE* file = nullptr;
    int32_t fd = -1;
    const char* mode = file_exists(path) ? "r+b" : "w+b";
    QFS_Gate gate;
    if (!openAndLock(path, mode, "buffer_save", __LINE__, file, fd, &gate))
        return false;

    bool placed = true;
    if (position != 0) {
        ElapsedTimer step;
        const bool sought = position <= static_cast<uint64_t>(std::numeric_limits<off_t>::max())
            && fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
        map_add("buffer_save (fseek)", step.time_micro(), 0);
        placed = sought && static_cast<uint64_t>(ftello(file)) == position;
        Errors::ok(placed, "position error", __LINE__, kSource);
    }

    const uint64_t length = std::min(count, buffer->m_arrayLength);
    // Bytes meant for another place must not land at the start of the file.
    const bool written =
        placed && writeOut(file, *buffer, length, "buffer_save (fwrite)", "QuandorFileSystem::buffer_save", "count", path);
    const int error = errno;
    const bool closed = unlockAndClose(file, fd, &gate, path);
    map_add("buffer_save", whole.time_micro(), static_cast<int64_t>(length));
    // A failed write leaves errno saying why, as the close found it or the write did.
    if (!written && closed)
        errno = error;
    return written && closed;
}

bool QuandorFileSystem::writeOut(FILE* file, const Buffer& buffer, uint64_t length, const char* timing,
                                 const std::string& heading, const char* lengthLabel, const std::string& path)
{
    ElapsedTimer step;
    const size_t num = std::fwrite(buffer.m_array, 1, length, file);
    const bool flushed = std::fflush(file) == 0;
    if (num != length || !flushed)
        noteWriteFailure(path, errno);
    if (timing)
        map_add(timing, step.time_micro(), static_cast<int64_t>(length));
    if (num != length || !flushed) {
        const int error = errno;
        Errors::printLine(heading + " ERROR " + path + " num " + std::to_string(num) + " " + lengthLabel + " "
                          + std::to_string(length) + " " + std::strerror(error));
        Errors::handle("num != numBytes", __LINE__, kSource);
        errno = error;
        return false;
    }
    return true;
}

bool QuandorFileSystem::buffer_append(const std::string& path, const std::shared_ptr<Buffer>& buffer, uint64_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer whole;
    if (!buffer)
        return false;
    if (!file_exists(path))
        return saveWhole(path, buffer, true, "w+b") == 1;
    FILE* file = nullptr;
    int32_t fd = -1;
    QFS_Gate gate;
    if (!openAndLock(path, "r+b", "buffer_append", __LINE__, file, fd, &gate))
        return false;
    // The end is taken under the lock, so appends of two processes never overlap.
    fseeko(file, 0, SEEK_END);

    const uint64_t length = std::min(count, buffer->m_arrayLength);
    bool ok = writeOut(file, *buffer, length, nullptr, "QuandorFileSystem::buffer_append", "numBytes", path);
    ok = unlockAndClose(file, fd, &gate, path) && ok;
    map_add("Append", whole.time_micro(), static_cast<int64_t>(length));
    return ok;
}

std::shared_ptr<Buffer> QuandorFileSystem::buffer_read_file(const std::string& path)
{
    uint64_t length = 0;
    bool ok = false;
    return readWhole(path, length, ok);
}

bool QuandorFileSystem::file_read_with(const std::string& path,
                                      const std::function<bool(int32_t fd, uint64_t length)>& read)
{
    // Without m_mutex, under the file's gate, as readWhole's first read.
    ElapsedTimer whole;
    FileRead r;
    bool done = false;
    gatedRead(path, r, [&](int fd, ElapsedTimer&) { done = read(fd, r.fileLength); });
    if (done)
        map_add("file_read_with", whole.time_micro(), static_cast<int64_t>(r.fileLength));
    return done;
}

std::shared_ptr<Buffer> QuandorFileSystem::readWhole(const std::string& path, uint64_t& length, bool& ok,
                                                     bool quiet)
{
    // Without m_mutex, under the file's gate (see the class comment); an empty or short read is
    // made again under m_mutex, and only that one reports.
    ElapsedTimer whole;
    length = 0;
    ok = false;
    FileRead r;
    readAll(path, r);
    const bool complete = r.opened && r.fileLength != 0 && r.num == r.fileLength;
    if (!complete && quiet)
        return nullptr;
    if (!complete && r.opened) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        readAll(path, r);
    }
    if (!r.opened) {
        printOpenFailure("QuandorFileSystem::buffer_read ERROR OPENING FILE:", path, "rb", r.error);
        return Buffer::instance(0);
    }
    if (r.fileLength == 0) {
        Errors::printLine("QuandorFileSystem::buffer_read ZERO COUNT " + path);
        Errors::handle("", __LINE__, kSource);
        analysis_path(path);
        return Buffer::instance(0);
    }
    map_add("buffer_read_file (fread)", r.readMicro, static_cast<int64_t>(r.num));
    ok = r.num == r.fileLength;
    Errors::ok(ok, "len != num", __LINE__, kSource);
    map_add("buffer_read_file", whole.time_micro(), static_cast<int64_t>(r.fileLength));
    length = r.num;
    return r.whole;
}

bool QuandorFileSystem::buffer_read_fill_buffer(const std::string& path, uint64_t position, uint64_t count,
                                                const std::shared_ptr<Buffer>& buffer, bool)
{
    // Without m_mutex: the length and the bytes by one positioned read straight into the buffer
    // under the file's gate, shared (see the class comment). A file that does not hold the range
    // may be one a writer of this process has just created or is extending: read again under
    // m_mutex, and only that read reports.
    ElapsedTimer whole;
    if (!buffer) {
        Errors::handle("buffer null", __LINE__, kSource);
        return false;
    }
    if (buffer->m_arrayLength < count) {
        Errors::handle("bad count", __LINE__, kSource);
        return false;
    }
    FileRead r;
    readRange(path, position, count, buffer->m_array, r);
    if (r.opened && r.num == count) {
        // The common case, its three statistics under one hold of their lock. The labels sort
        // as whole < read < length, so each is placed from the one after it.
        static const std::string lengthLabel = "buffer_read_fill_buffer (fseek)";
        static const std::string readLabel = "buffer_read_fill_buffer (fread)";
        static const std::string wholeLabel = "buffer_read_fill_buffer";
        const int64_t micro = whole.time_micro();
        // Held for a few map steps: spun for before sleeping.
        const auto lock = lockWatching(m_statisticsMutex);
        auto at = addStatisticBefore(m_statistics, m_statistics.end(), lengthLabel, r.lengthMicro, 0);
        at = addStatisticBefore(m_statistics, at, readLabel, r.readMicro, static_cast<int64_t>(count));
        addStatisticBefore(m_statistics, at, wholeLabel, micro, static_cast<int64_t>(count));
        return true;
    }
    if (r.opened) {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        readRange(path, position, count, buffer->m_array, r);
    }
    if (!r.opened) {
        printOpenFailure("QuandorFileSystem::init_file_and_lock ERROR OPENING FILE:", path, "rb", r.error);
        return false;
    }
    map_add("buffer_read_fill_buffer (fseek)", r.lengthMicro, 0);

    const uint64_t fileLength = r.fileLength;
    if (fileLength <= position) {
        Errors::printLine("QuandorFileSystem::buffer_read_fill_buffer ERROR:  fileLength " + std::to_string(fileLength)
                          + " position " + std::to_string(position) + " count " + std::to_string(count));
        Errors::handle("Position too large", __LINE__, kSource);
        return false;
    }
    const uint64_t available = fileLength - position;
    if (available < count) {
        Errors::printLine("QuandorFileSystem::buffer_read ERROR:  line " + std::to_string(__LINE__) + " fileLength "
                          + std::to_string(fileLength) + " position " + std::to_string(position) + " count "
                          + std::to_string(count) + " count_read " + std::to_string(available) + " maxBytes "
                          + std::to_string(available) + " buffer " + std::to_string(buffer->m_arrayLength));
        Errors::ok(false, "bad count", __LINE__, kSource);
    }

    const uint64_t num = r.num;
    map_add("buffer_read_fill_buffer (fread)", r.readMicro, static_cast<int64_t>(num));
    Errors::ok(num == count, "bad count", __LINE__, kSource);

    if (num == count) {
        map_add("buffer_read_fill_buffer", whole.time_micro(), static_cast<int64_t>(num));
        return true;
    }
    Errors::handle("len != num", __LINE__, kSource);
    return false;
}

bool QuandorFileSystem::buffer_update(const std::string& path, uint64_t position, uint64_t count,
                                      const std::shared_ptr<Buffer>& buffer,
                                      const std::function<void(Buffer&)>& change)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer whole;
    if (!buffer || count == 0 || buffer->m_arrayLength < count
        || position > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) - count) {
        Errors::handle("bad count", __LINE__, kSource);
        errno = EINVAL;
        return false;
    }
    if (!file_exists(path)) {
        printOpenFailure("QuandorFileSystem::buffer_update ERROR OPENING FILE:", path, "r+b", ENOENT);
        errno = ENOENT;
        return false;
    }
    FILE* file = nullptr;
    int32_t fd = -1;
    QFS_Gate gate;
    if (!openAndLock(path, "r+b", "buffer_update", __LINE__, file, fd, &gate))
        return false;
    fseeko(file, 0, SEEK_END);
    const off_t end = ftello(file);
    if (end < 0 || static_cast<uint64_t>(end) < position + count) {
        unlockAndClose(file, fd, &gate);
        Errors::printLine("QuandorFileSystem::buffer_update ERROR:  fileLength " + std::to_string(end) + " position "
                          + std::to_string(position) + " count " + std::to_string(count));
        Errors::handle("bad count", __LINE__, kSource);
        errno = ERANGE;
        return false;
    }
    ElapsedTimer step;
    bool ok = fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0
        && std::fread(buffer->m_array, 1, count, file) == count;
    int error = ok ? 0 : std::ferror(file) ? errno : EIO;
    map_add("buffer_update (fread)", step.time_micro(true), static_cast<int64_t>(count));
    if (ok) {
        // Bytes that change leaves as they were are not written back: an update that changes
        // nothing (an undo of cells never written) does not depend on the write succeeding.
        const std::vector<unsigned char> read(buffer->m_array, buffer->m_array + count);
        change(*buffer);
        if (std::memcmp(read.data(), buffer->m_array, count) != 0) {
            ok = fseeko(file, static_cast<off_t>(position), SEEK_SET) == 0;
            error = ok ? 0 : errno;
            if (ok && !writeOut(file, *buffer, count, "buffer_update (fwrite)", "QuandorFileSystem::buffer_update",
                                "count", path)) {
                ok = false;
                error = errno;
            }
        }
    } else {
        Errors::handle("len != num", __LINE__, kSource);
    }
    // What is still buffered reaches the file at the close: a failure there is a failed write too.
    if (!unlockAndClose(file, fd, &gate) && ok) {
        ok = false;
        error = errno;
        Errors::printLine("QuandorFileSystem::buffer_update ERROR CLOSING " + path + " " + std::strerror(error));
    }
    map_add("buffer_update", whole.time_micro(), static_cast<int64_t>(count));
    if (!ok)
        errno = error;
    return ok;
}

std::shared_ptr<Buffer> QuandorFileSystem::buffer_read_return_buffer(const std::string& path, uint64_t position,
                                                                     uint64_t count)
{
    auto buffer = Buffer::instance(count);
    buffer_read_fill_buffer(path, position, count, buffer, false);
    return buffer;
}

// ---- Record files ----

bool QuandorFileSystem::name_valid(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
            return false;
    }
    return true;
}

std::string QuandorFileSystem::file_temporaryName(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // Noted before the name exists, so that the clean-up finds whatever a kill leaves there.
    RunRecord::note(folder.empty() ? std::string(".") : folder);
    return folder + "." + name.substr(0, 100) + ".tmp" + unique_suffix();
}

std::string QuandorFileSystem::file_replaceTarget(const std::string& path)
{
    std::string at = path;
    // As many links as the kernel follows in one path.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return at;
        if (char* real = ::realpath(at.c_str(), nullptr)) {
            std::string resolved = real;
            std::free(real);
            return resolved;
        }
        // A link to a file not made yet: the name it gives, read from the link's folder, as a
        // write through the link would create it.
        std::string named(4096, '\0');
        const ssize_t length = ::readlink(at.c_str(), named.data(), named.size());
        if (length <= 0 || static_cast<size_t>(length) >= named.size())
            return at;
        named.resize(static_cast<size_t>(length));
        const size_t slash = at.rfind('/');
        at = named.front() == '/' || slash == std::string::npos ? named : at.substr(0, slash + 1) + named;
    }
    return at;
}

std::string QuandorFileSystem::unique_suffix()
{
    // The counter tells apart the calls of one process.
    static std::atomic<uint64_t> counter{0};
    return run_token() + "_" + std::to_string(counter.fetch_add(1));
}

int64_t QuandorFileSystem::process_startTicks(int64_t pid)
{
    // Field 22 of /proc/<pid>/stat; the command name before it (field 2) may hold spaces and
    // parentheses, so fields are counted from its last ')'.
    std::string text;
    {
        FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "re");
        if (!file)
            return -1;
        char chunk[1024];
        size_t n = 0;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, n);
        std::fclose(file);
    }
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
        return -1;
    size_t at = close + 1;
    for (int field = 3; field <= 22; ++field) {
        while (at < text.size() && text[at] == ' ')
            ++at;
        const size_t end = text.find(' ', at);
        if (field == 22) {
            const std::string value = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos)
                return -1;
            return static_cast<int64_t>(std::strtoll(value.c_str(), nullptr, 10));
        }
        if (end == std::string::npos)
            return -1;
        at = end;
    }
    return -1;
}

namespace {

// Where a run runs: the parts of its token after the nonce. "0" stands for a part that could not
// be read, which never counts as the same as another.
struct RunPlace {
    std::string machine;
    std::string boot;
    std::string pidSpace;
};

bool known(const std::string& part)
{
    return !part.empty() && part != "0";
}

// The first hex digits of a file's first line (dashes left out), lowercase; "0" when there are none.
std::string hexPrefix(const std::string& path, size_t digits)
{
    std::string text;
    if (FILE* file = std::fopen(path.c_str(), "re")) {
        char chunk[128];
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        std::fclose(file);
        for (size_t i = 0; i < n && chunk[i] != '\n' && text.size() < digits; ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(chunk[i])));
            if (std::isxdigit(static_cast<unsigned char>(c)))
                text += c;
            else if (c != '-')
                break;
        }
    }
    return text.empty() ? std::string("0") : text;
}

// The process-id space of this process as hex: the inode /proc/self/ns/pid names ("pid:[N]").
std::string pidSpace()
{
    char link[64];
    const ssize_t n = ::readlink("/proc/self/ns/pid", link, sizeof link - 1);
    if (n <= 0)
        return "0";
    link[n] = '\0';
    const char* open = std::strchr(link, '[');
    if (!open)
        return "0";
    char* end = nullptr;
    const unsigned long long inode = std::strtoull(open + 1, &end, 10);
    if (end == open + 1 || *end != ']' || inode == 0)
        return "0";
    return hexText(inode);
}

// This process's token and place, made again when the process id changes (a forked child).
struct OwnRun {
    int64_t pid = -1;
    RunPlace place;
    std::string token;
};

const OwnRun& ownRun()
{
    // Never freed: a token handed out stays valid, and a second thread that makes the same
    // object at the same time only leaves one unused.
    static std::atomic<const OwnRun*> current{nullptr};
    const int64_t pid = static_cast<int64_t>(::getpid());
    const OwnRun* own = current.load(std::memory_order_acquire);
    if (own && own->pid == pid)
        return *own;
    auto* made = new OwnRun;
    made->pid = pid;
    made->place.machine = hexPrefix("/etc/machine-id", 12);
    made->place.boot = hexPrefix("/proc/sys/kernel/random/boot_id", 12);
    made->place.pidSpace = pidSpace();
    const int64_t start = QuandorFileSystem::process_startTicks(pid);
    // The nonce still tells apart two processes that share an id, a start tick and a space.
    made->token = std::to_string(pid) + "_" + std::to_string(start < 0 ? 0 : start) + "-"
        + hexText(processNonce() & 0xffffffffULL) + "-" + made->place.machine + "-" + made->place.boot + "-"
        + made->place.pidSpace;
    current.store(made, std::memory_order_release);
    return *made;
}

bool hexPart(const std::string& part)
{
    return !part.empty() && part.size() <= 16 && part.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The place a token of the present form carries; false for the earlier forms and other text.
bool placeOf(const std::string& token, RunPlace& place)
{
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t dash = token.find('-'); dash != std::string::npos; dash = token.find('-', from)) {
        parts.push_back(token.substr(from, dash - from));
        from = dash + 1;
    }
    parts.push_back(token.substr(from));
    if (parts.size() != 5 || !hexPart(parts[1]) || !hexPart(parts[2]) || !hexPart(parts[3]) || !hexPart(parts[4]))
        return false;
    const size_t underscore = parts[0].find('_');
    if (underscore == std::string::npos || underscore == 0 || underscore + 1 == parts[0].size()
        || parts[0].find_first_not_of("0123456789_") != std::string::npos
        || parts[0].find('_', underscore + 1) != std::string::npos)
        return false;
    place = {parts[2], parts[3], parts[4]};
    return true;
}

// The check of a process of this process-id space: false only when no process has the token's
// id, or the process with its id started at another time than the token says.
bool processRuns(const std::string& token)
{
    const size_t digits = token.find_first_not_of("0123456789");
    const std::string pidText = token.substr(0, digits);
    if (pidText.empty() || pidText.size() > 9)
        return true; // not a token this layer made: never taken for a dead run's
    const auto pid = static_cast<pid_t>(std::strtol(pidText.c_str(), nullptr, 10));
    if (pid <= 0)
        return true;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return false;
    // The id runs: a start that differs from the one the token carries is a later process.
    if (digits == std::string::npos || token[digits] != '_')
        return true;
    const size_t dash = token.find('-', digits + 1);
    const std::string startText = token.substr(digits + 1, dash == std::string::npos ? std::string::npos : dash - digits - 1);
    if (dash == std::string::npos || startText.empty() || startText.find_first_not_of("0123456789") != std::string::npos
        || startText == "0")
        return true;
    const int64_t start = QuandorFileSystem::process_startTicks(pid);
    return start < 0 || start == static_cast<int64_t>(std::strtoll(startText.c_str(), nullptr, 10));
}

// A part that differs from this one in every digit ("1" for an unknown one).
std::string otherPart(const std::string& part)
{
    if (!known(part))
        return "1";
    std::string other = part;
    for (char& c : other)
        c = "123456789abcdef0"[std::string("0123456789abcdef").find(c)];
    return other;
}

} // namespace

std::string QuandorFileSystem::run_token()
{
    return ownRun().token;
}

std::string QuandorFileSystem::run_tokenElsewhere(RunElsewhere where)
{
    const OwnRun& own = ownRun();
    RunPlace place = own.place;
    if (where == RunElsewhere::OtherMachine) {
        place.machine = otherPart(place.machine);
        place.boot = otherPart(place.boot);
    } else if (where == RunElsewhere::EarlierBoot) {
        place.boot = otherPart(place.boot);
    } else {
        place.pidSpace = otherPart(place.pidSpace);
    }
    const std::string& token = own.token;
    const size_t nonceEnd = token.find('-', token.find('-') + 1);
    return token.substr(0, nonceEnd) + "-" + place.machine + "-" + place.boot + "-" + place.pidSpace;
}

void QuandorFileSystem::run_noteFolder(const std::string& folder)
{
    RunRecord::note(folder);
}

bool QuandorFileSystem::run_tokenRuns(const std::string& token, const std::string& near,
                                      RunRecord::RecordsOf trusted)
{
    RunPlace theirs;
    if (!placeOf(token, theirs))
        return processRuns(token);
    const RunPlace& here = ownRun().place;
    // Whether the run's record, where near shows it, is locked, free, or not to be found.
    const auto record = [&] {
        const std::string keeper = near.empty() ? std::string() : RunRecord::keeperAbove(near);
        return keeper.empty() ? RunRecord::Lock::Missing : RunRecord::probe(keeper, token, trusted);
    };
    const bool bothBootsKnown = known(here.boot) && known(theirs.boot);
    if (bothBootsKnown && theirs.boot == here.boot) {
        // One kernel: the process ids mean the same only in the same space.
        if (known(here.pidSpace) && theirs.pidSpace == here.pidSpace)
            return processRuns(token);
        return record() != RunRecord::Lock::Free;
    }
    // This machine before its boot: nothing of it runs, unless a copy of this machine that kept
    // its machine id holds the record.
    if (bothBootsKnown && known(here.machine) && theirs.machine == here.machine)
        return record() == RunRecord::Lock::Held;
    return record() != RunRecord::Lock::Free;
}

std::string QuandorFileSystem::temporary_token(const std::string& name)
{
    // ".<file>.tmp<token>_<n>": the token runs from after the last ".tmp" to the last '_'.
    if (name.size() < 6 || name[0] != '.')
        return {};
    const size_t tmp = name.rfind(".tmp");
    if (tmp == std::string::npos || tmp == 0)
        return {};
    const size_t begin = tmp + 4;
    const size_t last = name.rfind('_');
    if (last == std::string::npos || last <= begin || begin >= name.size()
        || !std::isdigit(static_cast<unsigned char>(name[begin])))
        return {};
    const std::string counter = name.substr(last + 1);
    if (counter.empty() || counter.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return name.substr(begin, last - begin);
}

void QuandorFileSystem::writeFailure_clear()
{
    t_writeFailure = WriteFailure();
}

QuandorFileSystem::WriteFailure QuandorFileSystem::writeFailure_first()
{
    return t_writeFailure;
}

std::string QuandorFileSystem::writeFailure_text()
{
    if (t_writeFailure.error == 0)
        return {};
    return "cannot write " + t_writeFailure.path + ": " + std::strerror(t_writeFailure.error);
}

bool QuandorFileSystem::file_identity(const std::string& path, FileIdentity& identity)
{
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0)
        return false;
    identity.device = static_cast<uint64_t>(st.st_dev);
    identity.inode = static_cast<uint64_t>(st.st_ino);
    identity.size = static_cast<int64_t>(st.st_size);
    identity.changedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

std::string QuandorFileSystem::file_keepAside(const std::string& path, const FileIdentity& read)
{
    FileIdentity now;
    if (!file_identity(path, now))
        return {};
    if (!(now == read)) {
        errno = ESTALE;
        return {};
    }
    for (int n = 1; n < 10000; ++n) {
        const std::string aside = path + ".bad" + (n == 1 ? std::string() : std::to_string(n));
        // Moved only to a free name: an older copy of the damage stays.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
            return aside;
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {};
        // A file system that cannot rename without replacing (a network disk): a second name that
        // cannot take an existing one, then the first name goes.
        if (::link(path.c_str(), aside.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return {};
        }
        if (::unlink(path.c_str()) != 0) {
            const int error = errno;
            ::unlink(aside.c_str());
            errno = error;
            return {};
        }
        return aside;
    }
    errno = EEXIST;
    return {};
}

std::string QuandorFileSystem::file_keepAside(const std::string& path)
{
    const std::string aside = path + ".bad";
    if (path.empty() || ::rename(path.c_str(), aside.c_str()) != 0)
        return {};
    return aside;
}

bool QuandorFileSystem::path_strictlyInside(const std::string& path, const std::string& parent)
{
    std::error_code ec;
    const auto child = std::filesystem::weakly_canonical(path, ec);
    if (ec)
        return false;
    const auto base = std::filesystem::weakly_canonical(parent, ec);
    if (ec || base.empty())
        return false;
    auto c = child.begin();
    for (auto b = base.begin(); b != base.end(); ++b, ++c) {
        if (b->empty())
            continue;
        if (c == child.end() || *c != *b)
            return false;
    }
    for (; c != child.end(); ++c)
        if (!c->empty())
            return true;
    return false;
}

bool QuandorFileSystem::buffer_save_replace(const std::string& path, const std::shared_ptr<Buffer>& buffer,
                                            bool cursorOnly)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!buffer)
        return false;
    const uint64_t length = cursorOnly ? std::min(buffer->m_position, buffer->m_arrayLength) : buffer->m_arrayLength;
    return record_save_streamed(path, [&](RecordStream& out) { out.putBytes(buffer->m_array, length); });
}

bool QuandorFileSystem::flushToDisk(const std::string& path, ReplaceFlush what, bool dataOnly)
{
    const int flags = O_CLOEXEC | (what == ReplaceFlush::Folder ? O_DIRECTORY : O_NOFOLLOW);
    int fd = ::open(path.c_str(), O_RDONLY | flags);
    // A new file that keeps the mode of a write-only target is flushed through a write descriptor.
    if (fd < 0 && errno == EACCES && what == ReplaceFlush::File)
        fd = ::open(path.c_str(), O_WRONLY | flags);
    if (fd < 0)
        return false;
    ElapsedTimer timer;
    int result = m_replaceFlush ? m_replaceFlush(what, fd) : dataOnly ? ::fdatasync(fd) : ::fsync(fd);
    const int error = errno;
    // A file system that cannot flush (EINVAL) gives what it gives; it is no failed write.
    if (result != 0 && error == EINVAL)
        result = 0;
    ::close(fd);
    map_add(what == ReplaceFlush::File ? "file_replace (flush file)" : "file_replace (flush folder)",
            timer.time_micro(), 0);
    errno = error;
    return result == 0;
}

bool QuandorFileSystem::path_flush(const std::string& path, ReplaceFlush what)
{
    if (flushToDisk(path, what, what == ReplaceFlush::File))
        return true;
    const int error = errno;
    noteWriteFailure(path, error);
    errno = error;
    return false;
}

bool QuandorFileSystem::folder_flushAll(const std::string& folder)
{
    std::error_code error;
    std::vector<std::pair<std::string, ReplaceFlush>> all;
    for (std::filesystem::recursive_directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const auto type = it->symlink_status(error).type();
        if (type == std::filesystem::file_type::regular)
            all.emplace_back(it->path().string(), ReplaceFlush::File);
        else if (type == std::filesystem::file_type::directory)
            all.emplace_back(it->path().string(), ReplaceFlush::Folder);
    }
    if (error) {
        Errors::printLine("QuandorFileSystem::folder_flushAll ERROR LISTING " + folder + " " + error.message());
        return false;
    }
    // The files first, then the folders that find them, the top one last.
    std::stable_partition(all.begin(), all.end(), [](const auto& f) { return f.second == ReplaceFlush::File; });
    all.emplace_back(folder, ReplaceFlush::Folder);
    bool ok = true;
    for (const auto& [path, what] : all)
        if (!flushToDisk(path, what, what == ReplaceFlush::File)) {
            noteWriteFailure(path, errno);
            Errors::printLine("QuandorFileSystem::folder_flushAll ERROR FLUSHING " + path + " errno " +
                              std::to_string(errno) + " " + std::strerror(errno));
            ok = false;
        }
    return ok;
}

namespace {

// One entry of a tree copy: its path under the source, and whether it is a folder.
struct TreeEntry {
    std::string relative;
    bool folder = false;
};

// What a tree copy takes of source, each folder before what it holds: its regular files (a link
// as the file it leads to; a link that leads nowhere or to a folder is left out) and, when
// recursive, its folders but hidden ones and the folder leaveOut (a resolved path). False, with
// why, when a folder of it cannot be listed.
bool listTree(const std::string& source, bool recursive, const std::filesystem::path& leaveOut,
              std::vector<TreeEntry>& entries, int64_t& files, std::string& why)
{
    namespace stdfs = std::filesystem;
    std::error_code error;
    stdfs::recursive_directory_iterator it(source, error), end;
    // The folder being listed, or entered next, for the words of a failure.
    stdfs::path at = source;
    for (; !error && it != end; it.increment(error)) {
        at = it->path().parent_path();
        auto type = it->symlink_status(error).type();
        if (error)
            break;
        const stdfs::path& path = it->path();
        if (type == stdfs::file_type::directory) {
            at = path;
            std::error_code resolved;
            const bool take = recursive && path.filename().string()[0] != '.' &&
                              (leaveOut.empty() || stdfs::weakly_canonical(path, resolved) != leaveOut || resolved);
            if (take) {
                entries.push_back({path.lexically_relative(source).string(), true});
            } else {
                it.disable_recursion_pending();
                at = path.parent_path();
            }
            continue;
        }
        if (type == stdfs::file_type::symlink) {
            std::error_code followed;
            type = it->status(followed).type();
        }
        if (type == stdfs::file_type::regular) {
            entries.push_back({path.lexically_relative(source).string(), false});
            ++files;
        }
    }
    if (error) {
        why = "cannot read " + at.string() + ": " + error.message();
        return false;
    }
    return true;
}

// Writes count bytes at position, whatever short writes the system makes; 0, or the errno of the
// write that failed.
int pwriteFully(int fd, const unsigned char* from, uint64_t count, uint64_t position)
{
    for (uint64_t put = 0; put < count;) {
        const ssize_t n = ::pwrite(fd, from + put, count - put, static_cast<off_t>(position + put));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        put += static_cast<uint64_t>(n);
    }
    return 0;
}

} // namespace

bool QuandorFileSystem::tree_copyInto(const std::string& source, const std::string& destination, std::string& why,
                                      const std::function<void(int64_t copied, int64_t count)>& copied)
{
    return tree_copy(source, destination, true, true, destination, why, copied);
}

bool QuandorFileSystem::tree_copy(const std::string& source, const std::string& destination, bool recursive,
                                  bool own, const std::string& shown, std::string& why,
                                  const std::function<void(int64_t copied, int64_t count)>& copied)
{
    // A failure names the file as the caller knows it: under shown rather than a hidden build.
    const auto named = [&](const std::string& relative) {
        return relative.empty() ? shown : shown + "/" + relative;
    };
    const auto writeFailed = [&](const std::string& relative, int error) {
        error = error != 0 ? error : EIO;
        noteWriteFailure(named(relative), error);
        why = "cannot write " + named(relative) + ": " + std::strerror(error);
        return false;
    };
    // A folder that stands already is written into, in a destination of others (and at the top).
    const auto makeFolder = [this](const std::string& path, bool standing) {
        if (::mkdir(path.c_str(), 0777) == 0)
            return 0;
        const int error = errno;
        return standing && error == EEXIST && path_exists(path) ? 0 : error;
    };
    // The whole listing first: a folder comes before what it holds, and the count is known.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::weakly_canonical(destination, error);
    std::vector<TreeEntry> entries;
    int64_t count = 0;
    if (!listTree(source, recursive, error ? std::filesystem::path() : target, entries, count, why))
        return false;
    if (const int failed = makeFolder(destination, true); failed != 0)
        return writeFailed("", failed);
    std::vector<unsigned char> block(size_t(4) << 20);
    int64_t done = 0;
    for (const TreeEntry& entry : entries) {
        const std::string from = source + "/" + entry.relative;
        const std::string to = destination + "/" + entry.relative;
        if (entry.folder) {
            if (const int failed = makeFolder(to, !own); failed != 0)
                return writeFailed(entry.relative, failed);
            continue;
        }
        // Into a folder that others read, the file is made beside its place (where a link there
        // leads) and renamed over it whole.
        const std::string place = own ? to : file_replaceTarget(to);
        const std::string made = own ? to : file_temporaryName(place);
        const int out = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (out < 0)
            return writeFailed(entry.relative, errno);
        int readError = 0;
        int writeError = 0;
        const bool opened = file_read_with(from, [&](int32_t fd, uint64_t length) {
            for (uint64_t at = 0; at < length && readError == 0 && writeError == 0;) {
                const uint64_t want = std::min<uint64_t>(block.size(), length - at);
                errno = 0;
                const uint64_t got = preadFully(fd, block.data(), want, at);
                if (got != want)
                    readError = errno != 0 ? errno : EIO; // cut short meanwhile
                writeError = pwriteFully(out, block.data(), got, at);
                at += got;
            }
            return true;
        });
        if (!opened)
            readError = errno != 0 ? errno : ENOENT;
        const bool closed = ::close(out) == 0;
        const int closeError = closed ? 0 : errno;
        bool placed = readError == 0 && writeError == 0 && closed;
        int placeError = 0;
        if (placed && !own) {
            // The replaced file's mode stays.
            struct stat st {};
            if (::lstat(place.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                ::chmod(made.c_str(), st.st_mode & 07777);
            placed = std::rename(made.c_str(), place.c_str()) == 0;
            placeError = placed ? 0 : errno;
        }
        if (!placed && !own)
            std::remove(made.c_str());
        if (readError != 0) {
            why = "cannot read " + from + ": " + std::strerror(readError);
            return false;
        }
        if (!placed)
            return writeFailed(entry.relative, writeError != 0 ? writeError : !closed ? closeError : placeError);
        if (copied)
            copied(++done, count);
    }
    return true;
}

namespace {

// Runs a hint on the file's descriptor, opened for it; a file that cannot be opened gets none.
template <class Hint>
void hintFile(const std::string& path, Hint hint)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;
    hint(fd);
    ::close(fd);
}

} // namespace

void QuandorFileSystem::file_startWriteback(const std::string& path)
{
    // Only a hint: the flush that follows reports what fails.
    hintFile(path, [](int fd) { (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE); });
}

void QuandorFileSystem::file_flushAhead(const std::string& path)
{
    hintFile(path, [](int fd) { (void)::fdatasync(fd); });
}

bool QuandorFileSystem::file_replace(const std::string& path,
                                     const std::function<bool(const std::string& temporary)>& write)
{
    return files_replace({path}, [&](size_t, const std::string& temporary) { return write(temporary); }).front();
}

std::vector<bool> QuandorFileSystem::files_replaceWritten(
    const std::vector<std::string>& paths, const std::function<bool(const std::vector<std::string>& hidden)>& write)
{
    std::vector<std::string> hidden;
    for (const auto& path : paths)
        hidden.push_back(file_temporaryName(file_replaceTarget(path)));
    const auto discard = [&hidden] {
        const int error = errno;
        for (const auto& h : hidden)
            std::remove(h.c_str());
        errno = error;
    };
    bool written = false;
    try {
        written = write(hidden);
    } catch (...) {
        // A write that throws leaves nothing of its files behind either.
        discard();
        throw;
    }
    if (!written) {
        discard();
        return std::vector<bool>(paths.size(), false);
    }
    // The bytes reach the disk here, off the lock, so that the replacement's own flushes are short.
    for (const auto& h : hidden)
        file_flushAhead(h);
    // All or none: the files of one output belong together, so one that cannot be put in place
    // keeps the rest as they were, as far as a rename allows.
    const auto replaced = files_replace(
        paths,
        [&hidden](size_t i, const std::string& temporary) {
            return std::rename(hidden[i].c_str(), temporary.c_str()) == 0;
        },
        true);
    discard();
    return replaced;
}

std::vector<bool> QuandorFileSystem::files_replace(
    const std::vector<std::string>& paths, const std::function<bool(size_t index, const std::string& temporary)>& write,
    bool allOrNone)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);

    struct Replacement {
        std::string target;
        std::string temporary;
        bool temporaryExisted = false;
        bool pending = false; // written and not yet renamed
        bool modeSet = false; // the new file's mode was changed after it was made
    };
    std::vector<Replacement> all(paths.size());
    std::vector<bool> replaced(paths.size(), false);
    int failure = 0; // errno of the first replacement that failed
    const auto discard = [](const Replacement& r) {
        // The name is this call's own: what stands there unless it stood before is ours.
        struct stat after;
        if (!r.temporaryExisted && ::lstat(r.temporary.c_str(), &after) == 0)
            std::remove(r.temporary.c_str());
    };

    // Every new file is written first, so that the disk can take all of their bytes before the
    // first flush waits for them.
    for (size_t i = 0; i < paths.size(); ++i) {
        Replacement& r = all[i];
        // A link keeps pointing at the replaced file: the new file goes where the link leads.
        r.target = file_replaceTarget(paths[i]);
        // The replaced file's mode stays.
        struct stat st {};
        const bool keepMode = ::lstat(r.target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
        const mode_t mode = st.st_mode;

        // Written beside the target and renamed over it, so a reader in another process sees the
        // old file or the new one, never a part of either.
        r.temporary = file_temporaryName(r.target);
        struct stat before;
        r.temporaryExisted = ::lstat(r.temporary.c_str(), &before) == 0;
        if (!write(i, r.temporary)) {
            const int error = errno;
            discard(r);
            failure = failure != 0 ? failure : error;
            if (allOrNone)
                break;
            continue; // the target is untouched
        }
        // A mode the new file already has (the usual case) is not set again, so that its flush
        // needs only the file's bytes.
        struct stat made {};
        if (keepMode && (::lstat(r.temporary.c_str(), &made) != 0 || (made.st_mode & 07777) != (mode & 07777))) {
            ::chmod(r.temporary.c_str(), mode & 07777);
            r.modeSet = true;
        }
        r.pending = true;
    }

    // The rename reaches the disk before the new file's blocks can: without this flush, a crash of
    // the machine soon after can leave an empty target and no old file.
    for (size_t i = 0; i < paths.size(); ++i) {
        Replacement& r = all[i];
        if (!r.pending || flushToDisk(r.temporary, ReplaceFlush::File, !r.modeSet))
            continue;
        const int error = errno;
        noteWriteFailure(paths[i], error);
        Errors::printLine("QuandorFileSystem::file_replace ERROR FLUSHING " + r.temporary + " errno "
                          + std::to_string(error) + " " + std::strerror(error));
        Errors::handle("could not replace " + paths[i], __LINE__, kSource);
        discard(r);
        r.pending = false;
        failure = failure != 0 ? failure : error;
        if (allOrNone)
            break;
    }
    // One file that failed keeps every other as it was: the new ones written so far go.
    if (allOrNone && failure != 0) {
        for (Replacement& r : all)
            if (r.pending) {
                discard(r);
                r.pending = false;
            }
        errno = failure;
        return replaced;
    }
    for (size_t i = 0; i < paths.size(); ++i) {
        Replacement& r = all[i];
        if (!r.pending)
            continue;
        r.pending = false;
        // After a failed rename the files of an all-or-none save that follow it stay as they were.
        if (allOrNone && failure != 0) {
            discard(r);
            continue;
        }
        if (std::rename(r.temporary.c_str(), r.target.c_str()) != 0) {
            const int error = errno;
            noteWriteFailure(paths[i], error);
            Errors::printLine("QuandorFileSystem::record_save ERROR RENAMING " + r.temporary + " TO " + r.target
                              + " errno " + std::to_string(error) + " " + std::strerror(error));
            Errors::handle("could not replace " + paths[i], __LINE__, kSource);
            discard(r);
            failure = failure != 0 ? failure : error;
            continue;
        }
        replaced[i] = true;
        if (m_replaceRenamed)
            m_replaceRenamed(r.target);
    }

    // The new names themselves live in their folders: each flushed once, after every rename into
    // it, or a crash can bring the old files back.
    std::vector<std::pair<std::string, size_t>> folders; // folder, the first path replaced in it
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!replaced[i])
            continue;
        const std::string& target = all[i].target;
        const size_t slash = target.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
        if (std::none_of(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; }))
            folders.emplace_back(folder, i);
    }
    for (const auto& [folder, first] : folders) {
        if (flushToDisk(folder, ReplaceFlush::Folder))
            continue;
        const int error = errno;
        Errors::printLine("QuandorFileSystem::file_replace ERROR FLUSHING FOLDER " + folder + " errno "
                          + std::to_string(error) + " " + std::strerror(error));
        // A folder this user may write but not read cannot be opened to flush: a line, not a report
        // each save (enough reports end the process). A failed flush is reported; the files stay
        // replaced.
        if (error != EACCES)
            Errors::handle("could not flush the folder of " + paths[first], __LINE__, kSource);
    }
    if (failure != 0)
        errno = failure;
    return replaced;
}

bool QuandorFileSystem::writeStreamed(const std::string& path, const std::string& temporary,
                                      const std::function<void(RecordStream&)>& write, uint64_t& length)
{
    length = 0;
    FILE* file = nullptr;
    int32_t fd = -1;
    if (!init_file_and_lock(temporary, "w+bx", "buffer_save", __LINE__, file, fd, path, "w+b"))
        return false;
    ElapsedTimer step;
    // The new file is flushed once written: its disk writes may start as it is written. The flush
    // seam stands in for every flush to the disk, so a save under it keeps them for the end.
    const bool writeBehind = !m_replaceFlush;
    RecordStream out(fd, m_streamedWriteCheck ? &m_streamedWriteCheck : nullptr, writeBehind);
    write(out);
    out.flush();
    // The rest starts too: a save of several files flushes each only once all are written.
    if (writeBehind && out.ok())
        out.startDiskWrites();
    map_add("record_save_streamed (write)", step.time_micro(), static_cast<int64_t>(out.m_written));
    length = out.m_position;
    bool ok = out.ok() && length > 0;
    if (length == 0) {
        Errors::printLine("QuandorFileSystem::buffer_save  ERROR WRITING TO FILE - NO DATA0 file " + path);
        Errors::handle("no data", __LINE__, kSource);
    } else if (!out.ok()) {
        noteWriteFailure(path, out.m_error);
        Errors::printLine("QuandorFileSystem::buffer_save  file " + path + " ERROR WRITING TO FILE "
                          + std::to_string(out.m_error) + " num " + std::to_string(out.m_written));
        Errors::ok(false, "num != numBytes", __LINE__, kSource);
    }
    // A failed save leaves errno saying why ("No space left on device"), for the caller's message.
    const int error = length == 0 ? ENODATA : out.m_error != 0 ? out.m_error : EIO;
    const bool closed = unlockAndClose(file, fd, nullptr, path);
    if (!ok)
        errno = error;
    return closed && ok;
}

bool QuandorFileSystem::record_save_streamed(const std::string& path,
                                             const std::function<void(RecordStream&)>& write)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer whole;
    uint64_t length = 0;
    const bool saved = file_replace(
        path, [&](const std::string& temporary) { return writeStreamed(path, temporary, write, length); });
    if (saved)
        map_add("record_save_streamed", whole.time_micro(), static_cast<int64_t>(length));
    return saved;
}

std::vector<bool> QuandorFileSystem::records_save_streamed(const std::vector<std::string>& paths,
                                                           const std::function<void(size_t index, RecordStream&)>& write,
                                                           bool allOrNone)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    ElapsedTimer whole;
    std::vector<uint64_t> lengths(paths.size(), 0);
    const auto saved = files_replace(
        paths,
        [&](size_t i, const std::string& temporary) {
            return writeStreamed(paths[i], temporary, [&](RecordStream& out) { write(i, out); }, lengths[i]);
        },
        allOrNone);
    uint64_t bytes = 0;
    for (size_t i = 0; i < paths.size(); ++i)
        bytes += saved[i] ? lengths[i] : 0;
    map_add("records_save_streamed", whole.time_micro(), static_cast<int64_t>(bytes));
    return saved;
}

void QuandorFileSystem::dataStore_save(const std::string& path, const std::shared_ptr<DataStore>& store)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!store) {
        Errors::printLine("QuandorFileSystem::dataStore_save DataStore is null");
        return;
    }
    buffer_save_replace(path, dataStore_record(store), false);
}

std::shared_ptr<Buffer> QuandorFileSystem::dataStore_record(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(kRecordStart);
    if (store)
        store->serialize(buffer);
    return buffer;
}

std::shared_ptr<DataStore> QuandorFileSystem::dataStore_read(const std::string& path)
{
    auto buffer = buffer_read_file(path);
    return DataStore::instance(buffer, true);
}

std::shared_ptr<DataStore> QuandorFileSystem::dataStore_readChecked(const std::string& path, bool& damaged)
{
    bool present = false;
    return dataStore_readChecked(path, damaged, present);
}

std::shared_ptr<DataStore> QuandorFileSystem::dataStore_readChecked(const std::string& path, bool& damaged,
                                                                    bool& present)
{
    damaged = false;
    // First buffer_read_file's first read alone, quietly: a regular file that opens, is not empty
    // and reads whole is one file_exists finds, so a listing of many stores opens each once and
    // asks for nothing by name before. Anything else (missing, empty, short, unreadable) takes
    // file_exists's answer and the read with their reports.
    uint64_t length = 0;
    bool ok = false;
    auto buffer = readWhole(path, length, ok, true);
    present = buffer != nullptr || file_exists(path);
    if (!present)
        return nullptr;
    if (!buffer)
        buffer = buffer_read_file(path);
    if (!buffer)
        return nullptr;
    buffer->m_position = 0;
    if (!DataStore::record_isStore(buffer)) {
        damaged = true;
        return nullptr;
    }
    return DataStore::instance(buffer, true);
}

// ---- Text and pair files ----

bool QuandorFileSystem::ascii_read_text(const std::string& path, std::string& text)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    text.clear();
    FILE* file = openRegularForRead(path);
    if (!file)
        return false;
    char chunk[65536];
    for (;;) {
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0)
            break;
        text.append(chunk, n);
    }
    std::fclose(file);
    return true;
}

bool QuandorFileSystem::ascii_read(const std::string& path, std::vector<std::string>& lines, bool keepEmpty)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string text;
    if (!ascii_read_text(path, text))
        return false;

    size_t start = 0;
    while (start < text.size()) {
        size_t stop = text.find('\n', start);
        if (stop == std::string::npos)
            stop = text.size();
        if (stop > start || keepEmpty)
            lines.emplace_back(text, start, stop - start);
        start = stop + 1;
    }
    return true;
}

void QuandorFileSystem::ascii_print(const std::string& path, const std::string& tag)
{
    std::vector<std::string> lines;
    ascii_read(path, lines, true);
    Errors::printLine("QuandorFileSystem::ascii_print ENTER   (" + tag + ")  ");
    for (const auto& line : lines)
        Errors::printLine("QuandorFileSystem::ascii_print    (" + tag + ")  " + line);
}

bool QuandorFileSystem::ascii_save(const std::string& path, const std::vector<std::string>& lines)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return saveText(path, text, "QuandorFileSystem::ascii_save");
}

bool QuandorFileSystem::double_pair_save_csv(const std::string& path,
                                             const std::vector<std::pair<double, double>>& pairs)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::string text;
    for (const auto& [a, b] : pairs)
        text += Tools_Strings::toStr(a, 6) + "," + Tools_Strings::toStr(b, 6) + "\n";
    return saveText(path, text, nullptr);
}

std::vector<std::pair<double, double>> QuandorFileSystem::double_pair_read_csv(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::pair<double, double>> pairs;
    std::vector<std::string> lines;
    ascii_read(path, lines, false);
    for (const auto& line : lines) {
        std::vector<std::string> tokens;
        Tools_Strings::splitCSV(line, tokens);
        if (tokens.size() == 2)
            pairs.emplace_back(parseNumber(tokens[0]), parseNumber(tokens[1]));
    }
    return pairs;
}

// ---- Composite operations ----

bool QuandorFileSystem::copy(const std::string& source, const std::string& destination, bool recursive)
{
    std::string why;
    if (copy(source, destination, recursive, why))
        return true;
    Errors::printLine("QuandorFileSystem::copy " + why);
    return false;
}

bool QuandorFileSystem::copy(const std::string& source, const std::string& destination, bool recursive,
                             std::string& why, const std::function<void(int64_t copied, int64_t count)>& copied)
{
    why.clear();
    struct stat st {};
    const int unlisted = ::stat(source.c_str(), &st) != 0 ? errno : S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (unlisted != 0) {
        why = "cannot read " + source + ": " + std::strerror(unlisted);
        return false;
    }
    if (::lstat(destination.c_str(), &st) == 0 || errno != ENOENT)
        return tree_copy(source, destination, recursive, false, destination, why, copied);
    // A new destination is there whole or not at all.
    FolderBuild build(destination);
    if (!build.made()) {
        why = build.failure();
        return false;
    }
    return tree_copy(source, build.folder(), recursive, true, destination, why, copied) && build.install(why);
}

void QuandorFileSystem::speed_test(const std::string& folder, int64_t gigabytes, int64_t& writeMilli,
                                   int64_t& readMicro, int64_t& writeMicro)
{
    writeMilli = 0;
    readMicro = 0;
    writeMicro = 0;
    if (!path_exists(folder))
        return;
    // Below one gigabyte there is no room for the random blocks.
    if (gigabytes < 1)
        return;

    const std::string path = folder + "/io_test.data";
    const uint64_t size = static_cast<uint64_t>(gigabytes) * 1000000000ULL;
    auto block = Buffer::instance(kSpeedBlock);

    ElapsedTimer timer;
    const uint64_t blocks = size / kSpeedBlock;
    for (uint64_t i = 0; i < blocks; ++i) {
        if (i == 0)
            buffer_save(path, block, false);
        else
            buffer_append(path, block, kSpeedBlock);
    }
    writeMilli = timer.time_milli(true);

    std::random_device device;
    std::mt19937 generator(device());
    const auto randomPosition = [&] {
        const double u = std::generate_canonical<double, 53>(generator);
        const uint64_t drawn = static_cast<uint64_t>((u * 0.99999 + 0.00001) * static_cast<double>(size));
        return std::min<uint64_t>(size - (kSpeedBlock + 100), drawn);
    };

    int64_t sum = 0;
    for (int i = 0; i < 100; ++i) {
        const uint64_t position = randomPosition();
        timer.time_micro(true);
        buffer_read_fill_buffer(path, position, kSpeedBlock, block, false);
        sum += timer.time_micro(true);
    }
    readMicro = sum / 100;

    sum = 0;
    for (int i = 0; i < 100; ++i) {
        const uint64_t position = randomPosition();
        timer.time_micro(true);
        buffer_save(path, position, kSpeedBlock, block, false);
        sum += timer.time_micro(true);
    }
    writeMicro = sum / 100;

    file_delete(path);
}

} // namespace Velmora
