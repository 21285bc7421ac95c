#pragma once

// What the kernel says of the record locks on one file (/proc/locks): whether a request for a lock
// on it is waiting, and of what kind its held locks are. A test that must know that a thread or a
// process is blocked on a lock, and not merely slow to get there, waits for the kernel to list
// the waiter, rather than for a time.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace QuandorTest {

struct LockLine {
    bool waiting = false; // a request blocked on the lock ("->")
    std::string kind;     // "OFDLCK", "POSIX", "FLOCK"
    std::string access;   // "WRITE", "READ"
    std::string line;     // as the kernel lists it
};

// The text of /proc/locks as one state of the kernel's locks: read in one call, since the kernel
// lists them afresh for each read and a list read in parts, while other processes lock and
// unlock, may show a lock twice or not at all.
inline std::string procLocks()
{
    for (size_t size = 1 << 20;; size *= 2) {
        const int fd = ::open("/proc/locks", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        std::string text(size, '\0');
        const ssize_t n = ::read(fd, text.data(), size);
        ::close(fd);
        if (n < 0)
            return {};
        if (static_cast<size_t>(n) < size) {
            text.resize(static_cast<size_t>(n));
            return text;
        }
    }
}

// The lines of /proc/locks that name the file at path.
inline std::vector<LockLine> locksOn(const std::string& path)
{
    std::vector<LockLine> found;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return found;
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    std::istringstream in(procLocks());
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // "1: OFDLCK ADVISORY WRITE -1 fe:00:1234 0 EOF", a waiter with "->" after the number.
        LockLine l;
        size_t at = 1;
        if (w.size() > at && w[at] == "->") {
            l.waiting = true;
            ++at;
        }
        if (w.size() < at + 5 || w[at + 4] != id)
            continue;
        l.kind = w[at];
        l.line = line;
        l.access = w[at + 2];
        found.push_back(l);
    }
    return found;
}

// Waits until a request for a lock on the file waits; false if none does within the bound, which
// is there only so that a broken test ends.
inline bool waitForLockWaiter(const std::string& path, std::chrono::seconds bound = std::chrono::seconds(300))
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        for (const LockLine& l : locksOn(path))
            if (l.waiting)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

} // namespace QuandorTest
