#pragma once

#include <string>

namespace Velmora {

// An exclusive flock on a folder itself, held for the life of the object: processes and threads
// that change several files of one folder together take turns on it. A folder that cannot be
// opened is reported and the object holds nothing (locked() is false); the lock is not
// recursive, so a holder never takes a second one on the same folder.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool locked() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace Velmora
