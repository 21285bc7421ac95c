#pragma once

// A small file system of its own (a tmpfs of a few megabytes) mounted in a fresh folder for as long
// as the object lives: a data root on it fills up for real, so a job's writes fail with "No space
// left on device" where the disk ends, as they would on a full project disk. Mounting needs the
// right to mount (root, as the test command runs); ok() is false, with why() saying why, where the
// machine refuses it, and a test then falls back to a write made to fail or skips with the reason.

#include "TestSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace QuandorTest {

class SmallDisk {
public:
    explicit SmallDisk(uint64_t bytes)
    {
        m_path = m_dir.path() / "disk";
        std::filesystem::create_directories(m_path);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0) {
            m_why = std::string("could not mount a small file system: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    const std::string& why() const { return m_why; }
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }

    // Bytes a new file can still take.
    uint64_t freeBytes() const
    {
        struct statvfs s {};
        if (::statvfs(m_path.c_str(), &s) != 0)
            return 0;
        return static_cast<uint64_t>(s.f_bavail) * s.f_frsize;
    }

    // Fills the disk with one hidden file until at most leave bytes are free (whole pages: the
    // file system counts in them); false when it could not write the file.
    bool fillLeaving(uint64_t leave)
    {
        const uint64_t free = freeBytes();
        if (free <= leave)
            return true;
        FILE* file = std::fopen((m_path / ".filler").c_str(), "ab");
        if (!file)
            return false;
        std::string block(64 * 1024, 'x');
        uint64_t left = free - leave;
        while (left > 0) {
            const size_t n = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
            if (std::fwrite(block.data(), 1, n, file) != n)
                break;
            left -= n;
        }
        return std::fclose(file) == 0 || errno == ENOSPC;
    }

    // Gives back the space fillLeaving took.
    void freeSpace()
    {
        std::error_code ec;
        std::filesystem::remove(m_path / ".filler", ec);
    }

private:
    TempDir m_dir;
    std::filesystem::path m_path;
    bool m_mounted = false;
    std::string m_why;
};

} // namespace QuandorTest
