#pragma once

// A fresh folder on another file system than a given folder, for as long as the object lives, as
// a user's other disk: a file renamed from one to the other fails with "Invalid cross-device
// link". A small file system of its own (SmallDisk) where this process may mount (root, as the
// test command runs), else a folder in /dev/shm where that is a file system of its own; ok() is
// false, with why() saying why, where neither is.

#include "SmallDisk.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace QuandorTest {

class OtherDisk {
public:
    OtherDisk(const std::filesystem::path& from, uint64_t bytes) : m_disk(bytes)
    {
        struct stat here {};
        if (::stat(from.c_str(), &here) != 0) {
            m_why = "cannot look at " + from.string() + ": " + std::strerror(errno);
            return;
        }
        if (m_disk.ok()) {
            m_path = m_disk.path();
        } else {
            struct stat shm {};
            if (::stat("/dev/shm", &shm) != 0 || shm.st_dev == here.st_dev) {
                m_why = m_disk.why() + "; /dev/shm is no file system of its own";
                return;
            }
            char name[] = "/dev/shm/quandor-test-XXXXXX";
            if (!::mkdtemp(name)) {
                m_why = m_disk.why() + "; no folder in /dev/shm: " + std::strerror(errno);
                return;
            }
            m_path = name;
            m_own = true;
        }
        struct stat there {};
        if (::stat(m_path.c_str(), &there) != 0 || there.st_dev == here.st_dev)
            m_why = "the folder " + m_path.string() + " is on the same file system as " + from.string();
    }
    ~OtherDisk()
    {
        std::error_code ec;
        if (m_own)
            std::filesystem::remove_all(m_path, ec);
    }
    OtherDisk(const OtherDisk&) = delete;
    OtherDisk& operator=(const OtherDisk&) = delete;

    bool ok() const { return !m_path.empty() && m_why.empty(); }
    const std::string& why() const { return m_why; }
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    SmallDisk m_disk;
    std::filesystem::path m_path;
    bool m_own = false;
    std::string m_why;
};

} // namespace QuandorTest
