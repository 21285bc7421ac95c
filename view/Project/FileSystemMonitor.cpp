#include "Project/FileSystemMonitor.h"

#include "Shared/Base/QuandorFileSystem.h"

#include <sys/stat.h>

namespace Velmora {

FileSystemMonitor::FileSystemMonitor() = default;

int64_t FileSystemMonitor::modifiedMilli(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        return 0;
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
        QuandorFileSystem& fs = QuandorFileSystem::singleton();
        for (const std::string& file : m_files)
            if (fs.file_exists(file))
                m_snapshot[file] = modifiedMilli(file);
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
        if (fs.file_exists(path))
            m_snapshot[path] = modifiedMilli(path);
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
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    for (const auto& [path, time] : m_snapshot)
        if (!fs.file_exists(path) || modifiedMilli(path) > time)
            return true;
    return false;
}

} // namespace Velmora
