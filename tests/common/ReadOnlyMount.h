#pragma once

// A folder seen read-only at its own place for as long as the object lives (a bind mount of it
// over itself, remounted read-only), as a data root on a disk this process may not write: every
// write under it fails with "Read-only file system". Mounting needs the right to mount (root, as
// the test command runs); ok() is false, with why() saying why, where the machine refuses it.

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

namespace QuandorTest {

class ReadOnlyMount {
public:
    explicit ReadOnlyMount(const std::string& folder) : m_folder(folder)
    {
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            m_why = std::string("could not mount the folder over itself: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            m_why = std::string("could not make the mount read-only: ") + std::strerror(errno);
    }
    ~ReadOnlyMount() { release(); }
    ReadOnlyMount(const ReadOnlyMount&) = delete;
    ReadOnlyMount& operator=(const ReadOnlyMount&) = delete;

    bool ok() const { return m_mounted && m_why.empty(); }
    const std::string& why() const { return m_why; }
    // The folder writable again.
    void release()
    {
        if (m_mounted)
            ::umount2(m_folder.c_str(), MNT_DETACH);
        m_mounted = false;
    }

private:
    std::string m_folder;
    std::string m_why;
    bool m_mounted = false;
};

} // namespace QuandorTest
