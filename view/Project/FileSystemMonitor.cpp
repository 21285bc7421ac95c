#include "Project/FileSystemMonitor.h"

#include "Shared/Base/QuandorFileSystem.h"

#include <sys/stat.h>

namespace Velmora {

FileSystemMonitor::FileSystemMonitor() = default;

int64_t FileSystemMonitor::presentTime(const std::string& path)
{
    // One stat answers both questions. The file layer's presence check opens the file and reports
    // each file it cannot open, so a poll over files that come and go, or that this user cannot
    // read, would pile up reports until the process ends.
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000 + int64_t(info.st_mtim.tv_nsec) / 1000000;
}

void FileSystemMonitor::updateCurrentStatus()
{
    const bool was = m_updating.exchange(true);
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        m_snapshot.clear();
        for (const std::string& folder : m_paths) {
            updatePath(folder);
            if (m_updateSeam)
                m_updateSeam();
        }
        for (const std::string& file : m_files) {
            const int64_t time = presentTime(file);
            if (time >= 0)
                m_snapshot[file] = time;
        }
    }
    m_updating = was;
}

void FileSystemMonitor::updatePath(const std::string& folder)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.path_exists(folder))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const std::string& name : fs.files_standard(folder, "")) {
        const std::string path = folder + "/" + name;
        const int64_t time = presentTime(path);
        if (time >= 0)
            m_snapshot[path] = time;
    }
}

bool FileSystemMonitor::checkPathForNewFiles(const std::string& folder)
{
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (m_updating || !fs.path_exists(folder))
        return false;
    const std::vector<std::string> names = fs.files_standard(folder, "");
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    for (const std::string& name : names)
        if (m_snapshot.find(folder + "/" + name) == m_snapshot.end())
            return true;
    return false;
}

bool FileSystemMonitor::modified()
{
    if (m_updating)
        return false;
    // A snapshot started meanwhile holds the lock until it is whole; the flag is read again after.
    std::unique_lock<std::recursive_mutex> lock(m_mutex, std::try_to_lock);
    if (!lock.owns_lock() || m_updating)
        return false;
    for (const std::string& folder : m_paths)
        if (checkPathForNewFiles(folder))
            return true;
    for (const auto& [path, time] : m_snapshot) {
        const int64_t now = presentTime(path);
        if (now < 0 || now > time)
            return true;
    }
    return false;
}

} // namespace Velmora
