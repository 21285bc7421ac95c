#pragma once

#include <string>

namespace Velmora {

// A lock of one folder, held for the life of the object: processes (on this machine or on another
// that shares the disk) and threads of one process that change several files of the folder
// together take turns on it. It is a record lock of the open file description of the folder's
// lock file (FileName), opened for writing, so that it holds on network disks as well; the lock is
// waited for. A lock that cannot be taken holds nothing: locked() is false and failure() names
// the folder and the system's reason, for the caller to refuse its work with. The lock is not
// recursive: a holder never takes a second one on the same folder, not even from one thread.
class FolderLock {
public:
    enum class Use {
        // To change the folder: the exclusive lock, or nothing.
        Change,
        // To read it: the exclusive lock where the folder can be written (a reader may have to
        // finish what a killed writer left); in a folder this process cannot write in (a
        // read-only disk, no permission, no room for the lock file), a shared lock on the lock
        // file opened for reading, or no lock at all when the folder has none or its disk
        // offers no locks (readOnly() then tells the reader that it may still read).
        Read,
    };

    explicit FolderLock(const std::string& folder, Use use = Use::Change);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Whether a lock is held: the exclusive one, or for a reader of a read-only folder the shared one.
    bool locked() const { return m_fd >= 0; }
    bool exclusive() const { return m_fd >= 0 && m_exclusive; }
    // Whether no one here can change the folder now: this process cannot write in it (the lock
    // file could not be opened for writing for that reason), or its disk offers no locks (the
    // lock call failed with ENOLCK or EOPNOTSUPP: noLocks()). A reader may read it as it stands.
    bool readOnly() const { return m_readOnly; }
    bool noLocks() const { return m_noLocks; }
    // Why no lock is held, "could not lock the folder <folder>: <reason>" ("…: its disk offers
    // no locks (<reason>)" for noLocks()); "" while one is.
    const std::string& failure() const { return m_failure; }

    // The lock file of every locked folder: hidden, and of no form that a listing takes for data
    // (no suffix of a stored file) or for a temporary file of a run (".<name>.tmp<token>_<n>").
    static constexpr const char* FileName = ".folder.lock";
    // Test seam: when set, called in place of the lock call with the folder and whether the lock
    // asked for is exclusive; its result is taken as the call's (0, or -1 with errno set), and a
    // negative result other than -1 lets the real call run.
    static int (*s_lockCall)(const std::string& folder, bool exclusive);

private:
    bool take(bool exclusive);

    std::string m_folder;
    std::string m_failure;
    int m_fd = -1;
    bool m_exclusive = false;
    bool m_readOnly = false;
    bool m_noLocks = false;
};

} // namespace Velmora
