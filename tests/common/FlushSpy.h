#pragma once

// Watches the flushes of the file layer's replacements for as long as it lives: for each, what it
// flushed (the new file or the folder), the path of what was flushed, and what the folder held
// at that moment, so that a test can tell the order of write, flush, rename and flush. Each flush
// still reaches the disk unless the spy is told to fail it. Header-only, like Capture.h.

#include "Shared/Base/QuandorFileSystem.h"

#include "Capture.h" // Bytes

#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QuandorTest {

class FlushSpy {
public:
    using What = Velmora::QuandorFileSystem::ReplaceFlush;

    struct Flush {
        What what = What::File;
        std::string path;                    // the flushed file or folder, as the descriptor names it
        ino_t inode = 0;
        Bytes bytes;                         // a file's whole contents at its flush
        std::map<std::string, ino_t> folder; // names and inodes of the folder at the flush
    };

    FlushSpy()
    {
        Velmora::QuandorFileSystem::singleton().m_replaceFlush = [this](What what, int32_t fd) {
            return record(what, fd);
        };
    }
    ~FlushSpy() { Velmora::QuandorFileSystem::singleton().m_replaceFlush = nullptr; }
    FlushSpy(const FlushSpy&) = delete;
    FlushSpy& operator=(const FlushSpy&) = delete;

    // Makes every later flush of this kind fail with the error (0: none fails).
    void failWith(What what, int error)
    {
        m_failing = what;
        m_error = error;
    }

    int count(What what) const
    {
        int n = 0;
        for (const Flush& f : m_flushes)
            n += f.what == what ? 1 : 0;
        return n;
    }

    std::vector<Flush> m_flushes;

private:
    int record(What what, int fd)
    {
        Flush f;
        f.what = what;
        char link[PATH_MAX] = {};
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(self.c_str(), link, sizeof link - 1);
        f.path = n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
        struct stat st {};
        if (fstat(fd, &st) == 0)
            f.inode = st.st_ino;
        std::string folder = f.path;
        if (what == What::File) {
            f.bytes.resize(static_cast<size_t>(st.st_size));
            size_t done = 0;
            while (done < f.bytes.size()) {
                const ssize_t r = pread(fd, f.bytes.data() + done, f.bytes.size() - done, static_cast<off_t>(done));
                if (r <= 0)
                    break;
                done += static_cast<size_t>(r);
            }
            f.bytes.resize(done);
            folder = folder.substr(0, folder.rfind('/'));
        }
        if (DIR* d = opendir(folder.c_str())) {
            while (const dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                struct stat entry {};
                if (name != "." && name != ".." && fstatat(dirfd(d), e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0)
                    f.folder[name] = entry.st_ino;
            }
            closedir(d);
        }
        m_flushes.push_back(f);
        if (m_error != 0 && what == m_failing) {
            errno = m_error;
            return -1;
        }
        return fsync(fd);
    }

    What m_failing = What::File;
    int m_error = 0;
};

} // namespace QuandorTest
