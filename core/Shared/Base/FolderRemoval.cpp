#include "Shared/Base/FolderRemoval.h"

#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <sys/stat.h>

namespace Velmora {

namespace {

enum class Found { Nothing, Folder, Other };

Found found(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return Found::Nothing;
    return S_ISDIR(st.st_mode) ? Found::Folder : Found::Other;
}

// The folder's exclusive lock with no wait, or null with the refusal.
std::unique_ptr<FolderLock> lockUnheld(const std::string& folder, FolderRemoval::Refusal& refusal)
{
    const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
    auto lock = std::make_unique<FolderLock>(folder, FolderLock::Use::Change);
    if (lock->exclusive())
        return lock;
    refusal.held = lock->wouldWait();
    refusal.reading = lock->metReader();
    refusal.thisProgram = lock->metThisProgram();
    refusal.why = lock->failure();
    return nullptr;
}

} // namespace

bool FolderRemoval::held(const std::string& folder, Refusal& refusal)
{
    refusal = Refusal();
    if (found(folder) != Found::Folder)
        return false;
    return !lockUnheld(folder, refusal) && refusal.held;
}

bool FolderRemoval::remove(const std::string& folder, Refusal& refusal)
{
    refusal = Refusal();
    switch (found(folder)) {
    case Found::Nothing:
        return true;
    case Found::Other:
        // A file or a link under the name holds no lock and no model: it goes as it stands.
        return QuandorFileSystem::singleton().path_removeAll(folder);
    case Found::Folder:
        break;
    }
    std::string aside;
    {
        const auto lock = lockUnheld(folder, refusal);
        if (!lock)
            return false;
        // Moved while no one else can hold it: whoever asks for the folder from here on finds it
        // gone, and its lock file goes with it to the hidden name.
        aside = QuandorFileSystem::file_temporaryName(folder);
        if (std::rename(folder.c_str(), aside.c_str()) != 0) {
            refusal.why = "could not remove the folder " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    QuandorFileSystem::singleton().path_removeAll(aside);
    return true;
}

} // namespace Velmora
