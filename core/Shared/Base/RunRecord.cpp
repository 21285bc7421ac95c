#include "Shared/Base/RunRecord.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"

#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace Velmora {

namespace {

namespace fsys = std::filesystem;

// What this process has noted, made again in a forked child (which has a token of its own):
// the folders listed, and the open record of each keeper, kept open so that its lock lasts as
// long as the process. A child keeps its copies of the parent's descriptors, and with them the
// parent's locks, until it ends: the parent then looks alive a little longer, never dead early.
struct Noted {
    pid_t pid = -1;
    std::mutex mutex;
    // As asked and as resolved: a save asks with the same text again and again.
    std::unordered_set<std::string> folders;
    // Folders that no folder above keeps records for, and when that was found: asked again after
    // a while, so that a root's first clean-up (which makes its records folder) is seen soon
    // without every save of a tree without records looking up every folder above it.
    std::unordered_map<std::string, std::chrono::steady_clock::time_point> unkept;
    std::map<std::string, int> records;
    bool told = false; // a record that could not be written was said once
};

constexpr std::chrono::seconds kUnkeptFor{1};

Noted& noted()
{
    // Never freed, and made without a lock: a child must not wait for a mutex that another
    // thread of its parent may have held at the fork.
    static std::atomic<Noted*> current{nullptr};
    const pid_t pid = ::getpid();
    Noted* here = current.load(std::memory_order_acquire);
    while (!here || here->pid != pid) {
        auto* made = new Noted;
        made->pid = pid;
        if (current.compare_exchange_strong(here, made, std::memory_order_acq_rel))
            return *made;
        delete made; // another thread of this process made it first: here is now its object
    }
    return *here;
}

fsys::path plainFolder(const std::string& text)
{
    std::error_code ec;
    fsys::path folder = text.empty() ? fsys::path(".") : fsys::path(text);
    if (folder.is_relative())
        folder = fsys::absolute(folder, ec);
    folder = folder.lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

bool sameFile(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_dev == named.st_dev
        && opened.st_ino == named.st_ino;
}

bool lockWhole(int fd, int command, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, command, &lock) == 0;
}

// This run's record in keeper, made and locked; -1 when it cannot be made. Only its owner
// writes it: another user could otherwise add folders to it or grow it without end.
int ownRecord(const std::string& keeper)
{
    const std::string path = RunRecord::path(keeper, QuandorFileSystem::run_token());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
        if (fd < 0)
            return -1;
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !RunLeftovers::ours(opened)) {
            // Something of another user took the name first: never this run's record, and not
            // this run's to remove.
            ::close(fd);
            errno = EEXIST;
            return -1;
        }
        if (!lockWhole(fd, F_OFD_SETLK, F_WRLCK)) {
            const int error = errno;
            if (error == EAGAIN || error == EACCES) {
                // A clean-up took the record in the moment before the lock: it removes it, and a
                // new one is made.
                ::close(fd);
                std::this_thread::yield();
                continue;
            }
            // A disk without locks keeps the list all the same; other machines then cannot see
            // the lock and take this run as running.
        }
        if (sameFile(fd, path)) {
            // Others only read it, to ask its lock.
            ::fchmod(fd, 0644);
            return fd;
        }
        ::close(fd); // removed by a clean-up between the opening and the lock
    }
    return -1;
}

bool writeWhole(int fd, const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

void RunRecord::note(const std::string& folderText)
{
    Noted& state = noted();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (state.folders.count(folderText))
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto unkept = state.unkept.find(folderText);
    if (unkept != state.unkept.end() && now - unkept->second < kUnkeptFor)
        return;
    const fsys::path folder = plainFolder(folderText);
    const std::string key = folder.string();
    if (state.folders.count(key)) {
        state.folders.insert(folderText);
        return;
    }
    const std::string keeper = keeperAbove(key);
    if (keeper.empty()) {
        state.unkept[folderText] = now;
        return;
    }
    state.unkept.erase(folderText);
    auto record = state.records.find(keeper);
    if (record == state.records.end()) {
        const int fd = ownRecord(keeper);
        if (fd < 0) {
            if (!state.told)
                Errors::printLine("RunRecord: cannot make the run record in " + keeper + ": " + std::strerror(errno));
            state.told = true;
            return;
        }
        record = state.records.emplace(keeper, fd).first;
    }
    const std::string relative = folder.lexically_relative(keeper).string();
    const std::string line = (relative.empty() ? std::string(".") : relative) + "\n";
    // One write for the line, so that a kill leaves it whole or not at all; flushed, so that a
    // crash of the machine leaves the folder listed with the names it may hold.
    const bool written = writeWhole(record->second, line);
    const bool flushed = written && (::fdatasync(record->second) == 0 || errno == EINVAL);
    if (flushed) {
        state.folders.insert(key);
        state.folders.insert(folderText);
        return;
    }
    if (!state.told)
        Errors::printLine("RunRecord: cannot write the run record in " + keeper + ": " + std::strerror(errno));
    state.told = true;
}

void RunRecord::keepersChanged()
{
    Noted& state = noted();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.unkept.clear();
}

std::string RunRecord::keeperAbove(const std::string& path)
{
    fsys::path at = plainFolder(path);
    for (;;) {
        std::error_code ec;
        if (fsys::is_directory(at / QuandorFileSystem::RunRecordsFolder, ec))
            return at.string();
        if (!at.has_relative_path())
            return {};
        at = at.parent_path();
    }
}

std::string RunRecord::path(const std::string& keeper, const std::string& token)
{
    return keeper + "/" + QuandorFileSystem::RunRecordsFolder + "/" + token + ".run";
}

std::string RunRecord::recordToken(const std::string& name)
{
    const std::string suffix = ".run";
    if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return {};
    const std::string token = name.substr(0, name.size() - suffix.size());
    if (!std::isdigit(static_cast<unsigned char>(token[0]))
        || token.find_first_not_of("0123456789abcdef_-") != std::string::npos)
        return {};
    return token;
}

RunRecord::Lock RunRecord::probe(const std::string& keeper, const std::string& token, RecordsOf trusted)
{
    // Read only, and never waiting: a fifo in the record's place must not stall a launch. A
    // query of a write lock needs no write access.
    const int fd = ::open(path(keeper, token).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Lock::Missing : Lock::Unknown;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !trusted.trusts(opened.st_uid)) {
        ::close(fd);
        return Lock::Unknown;
    }
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool asked = ::fcntl(fd, F_OFD_GETLK, &lock) == 0;
    ::close(fd);
    if (!asked)
        return Lock::Unknown;
    return lock.l_type == F_UNLCK ? Lock::Free : Lock::Held;
}

RunRecord::Claim::Claim(const std::string& path) : m_path(path)
{
    m_fd = RunLeftovers::openOurs(path, O_RDWR);
    if (m_fd < 0)
        return;
    // Another clean-up may have removed it after the opening: then it is not this one's.
    if (!lockWhole(m_fd, F_OFD_SETLK, F_WRLCK) || !sameFile(m_fd, path)) {
        ::close(m_fd);
        m_fd = -1;
    }
}

RunRecord::Claim::~Claim()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::vector<std::string> RunRecord::Claim::folders(bool& tooLong) const
{
    std::vector<std::string> found;
    tooLong = false;
    if (m_fd < 0)
        return found;
    std::string text;
    if (!RunLeftovers::readBounded(m_fd, text)) {
        tooLong = true;
        return found;
    }
    std::set<std::string> seen;
    size_t from = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', from)) {
        const std::string line = text.substr(from, end - from);
        from = end + 1;
        const fsys::path folder = fsys::path(line).lexically_normal();
        bool inside = !line.empty() && folder.is_relative();
        for (const auto& part : folder)
            inside = inside && part != "..";
        if (inside && seen.insert(folder.string()).second)
            found.push_back(folder.string());
    }
    return found;
}

bool RunRecord::Claim::remove()
{
    return m_fd >= 0 && ::unlink(m_path.c_str()) == 0;
}

} // namespace Velmora
