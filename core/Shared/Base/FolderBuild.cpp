#include "Shared/Base/FolderBuild.h"

#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

namespace {

bool standsThere(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

} // namespace

FolderBuild::FolderBuild(const std::string& place) : m_place(place)
{
    if (place.empty()) {
        m_failure = "no place for the folder";
        return;
    }
    std::string building = QuandorFileSystem::file_temporaryName(place);
    if (::mkdir(building.c_str(), 0777) != 0) {
        m_failure = "could not make the folder " + building + ": " + std::strerror(errno);
        return;
    }
    m_building = std::move(building);
}

FolderBuild::~FolderBuild() { drop(); }

void FolderBuild::drop()
{
    if (m_building.empty())
        return;
    QuandorFileSystem::singleton().path_removeAll(m_building);
    m_building.clear();
}

bool FolderBuild::install(std::string& why)
{
    m_taken = false;
    if (m_building.empty()) {
        why = m_failure.empty() ? "nothing was built" : m_failure;
        return false;
    }
    if (!QuandorFileSystem::singleton().folder_flushAll(m_building)) {
        const std::string failed = QuandorFileSystem::writeFailure_text();
        why = failed.empty() ? "could not flush " + m_building + " to the disk" : failed;
        drop();
        return false;
    }
    // One rename that never replaces: a folder made under the name meanwhile, even an empty one,
    // stays as its maker left it. A file system without that rename gets the look before a plain
    // rename, which still refuses a folder that holds anything.
    int renamed = ::renameat2(AT_FDCWD, m_building.c_str(), AT_FDCWD, m_place.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
        if (standsThere(m_place))
            errno = EEXIST;
        else
            renamed = std::rename(m_building.c_str(), m_place.c_str());
    }
    if (renamed != 0) {
        const int error = errno;
        m_taken = error == EEXIST || error == ENOTEMPTY;
        why = m_taken ? "something stands under the name " + m_place
                      : "could not put " + m_place + " in place: " + std::strerror(error);
        drop();
        return false;
    }
    m_building.clear();
    // The new name reaches the disk with the folder that holds it; the output is in place
    // whatever this flush gives, so a failure is only said.
    const std::string parent = std::filesystem::path(m_place).parent_path().string();
    const int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        Errors::printLine("FolderBuild: could not flush " + parent + ": " + std::strerror(errno));
    if (fd >= 0)
        ::close(fd);
    return true;
}

} // namespace Velmora
