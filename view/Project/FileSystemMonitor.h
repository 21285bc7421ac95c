#pragma once

// Answers, when polled, whether anything changed in watched folders and files since the last
// snapshot: a new file in a watched folder, a watched file that went away, or one modified later
// than recorded. No notifications from the system: the owner polls modified() and, after it has
// reacted, takes a new snapshot with updateCurrentStatus(). While a snapshot is being taken every
// check answers false, from any thread, and never reads a half-built snapshot.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class FileSystemMonitor {
public:
    FileSystemMonitor();

    // Takes a new snapshot of every watched folder and file.
    void updateCurrentStatus();
    // Records the present (non-empty) files of one folder in the snapshot.
    void updatePath(const std::string& folder);
    // Whether the folder holds a file the snapshot does not know.
    bool checkPathForNewFiles(const std::string& folder);
    // Whether anything changed since the snapshot.
    bool modified();

    // Filled by the owner.
    std::vector<std::string> m_files;
    std::vector<std::string> m_paths;

    // Test seam: runs inside updateCurrentStatus() after each watched folder was recorded.
    std::function<void()> m_updateSeam;

private:
    // The last-modified time in ms since the epoch of a present file (a regular file, not
    // empty); -1 for any other.
    static int64_t presentTime(const std::string& path);

    std::map<std::string, int64_t> m_snapshot;
    std::atomic<bool> m_updating{false};
    std::recursive_mutex m_mutex;
};

} // namespace Velmora
