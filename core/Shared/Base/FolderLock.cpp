#include "Shared/Base/FolderLock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

int (*FolderLock::s_lockCall)(const std::string& folder, bool exclusive) = nullptr;

namespace {

// Errors that say this process cannot write in the folder, rather than that something is wrong
// with it: a read-only disk, no permission, no room for the lock file.
bool notWritable(int error)
{
    return error == EROFS || error == EACCES || error == EPERM || error == ENOSPC || error == EDQUOT;
}

// Errors of the lock call that say the disk keeps no locks at all (a network disk without its
// lock service), rather than that this lock failed: no one here can take turns on the folder.
bool noLocksOffered(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP;
}

} // namespace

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
    // Made by the first holder and never removed: removing a lock file would let two holders lock
    // two different files of one name. A link there is refused, so that no lock reaches outside.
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
    m_fd = fd;
    if (!take(exclusive)) {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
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
    }
}

bool FolderLock::take(bool exclusive)
{
    struct flock request {};
    request.l_type = exclusive ? F_WRLCK : F_RDLCK;
    request.l_whence = SEEK_SET;
    request.l_start = 0;
    request.l_len = 0; // the whole file
    request.l_pid = 0; // as an open-file-description lock asks
    int result = 0;
    do {
        result = s_lockCall ? s_lockCall(m_folder, exclusive) : -2;
        if (result < -1)
            result = ::fcntl(m_fd, F_OFD_SETLKW, &request);
    } while (result != 0 && errno == EINTR);
    m_exclusive = exclusive;
    return result == 0;
}

FolderLock::~FolderLock()
{
    if (m_fd < 0)
        return;
    // Released for the description itself, also where a forked child still holds a copy of it.
    struct flock release {};
    release.l_type = F_UNLCK;
    release.l_whence = SEEK_SET;
    ::fcntl(m_fd, F_OFD_SETLK, &release);
    ::close(m_fd);
}

} // namespace Velmora
