#include "Gravity/GravitySaveSet.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>
#include <vector>

namespace Velmora {

std::function<void(const std::string&)> GravitySaveSet::s_step;

namespace {

namespace fs = std::filesystem;

void step(const std::string& what)
{
    if (GravitySaveSet::s_step)
        GravitySaveSet::s_step(what);
}

bool exists(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(path, ignored));
}

// What finds the moved files reaches the disk before the set that named them goes.
void flushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL)
        Errors::printLine("GravitySaveSet could not flush the folder " + folder + ": " + std::strerror(errno));
    ::close(fd);
}

// The regular files under folder, by their paths inside it, hidden names left out (temporary
// files of writes that did not finish), sorted.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    fs::recursive_directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (it->symlink_status(error).type() == fs::file_type::regular)
            names.push_back(fs::relative(it->path(), folder, error).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

GravitySaveSet::GravitySaveSet(const std::string& modelFolder) : m_model(modelFolder)
{
    QuandorFileSystem::writeFailure_clear();
    if (m_model.empty() || !QuandorFileSystem::singleton().path_exists(m_model)) {
        m_failure = "the model folder \"" + m_model + "\" does not exist";
        return;
    }
    // The run token in the name tells a later opening whether the run that made it still runs.
    m_staging = QuandorFileSystem::file_temporaryName(m_model + "/GravitySave");
    if (::mkdir(m_staging.c_str(), 0777) != 0) {
        m_failure = "could not make the folder " + m_staging + " for the new files: " + std::strerror(errno);
        m_staging.clear();
    }
}

GravitySaveSet::~GravitySaveSet()
{
    if (m_staging.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_staging, ignored);
}

std::string GravitySaveSet::path(const std::string& relative)
{
    const fs::path rel(relative);
    if (rel.empty() || rel.is_absolute())
        return {};
    for (const auto& part : rel)
        if (!QuandorFileSystem::name_valid(part.string()))
            return {};
    if (m_staging.empty())
        return m_model + "/" + StagingPrefix + "-unavailable/" + relative;
    const fs::path full = fs::path(m_staging) / rel;
    std::error_code error;
    fs::create_directories(full.parent_path(), error);
    return full.string();
}

void GravitySaveSet::written(const std::string& what, bool ok)
{
    if (ok || !m_failure.empty())
        return;
    const QuandorFileSystem::WriteFailure first = QuandorFileSystem::writeFailure_first();
    m_failure = "could not write " + what +
                (first.error != 0 ? " (" + first.path + ": " + std::strerror(first.error) + ")" : std::string());
}

bool GravitySaveSet::holds(const std::string& relative) const
{
    return !m_staging.empty() && exists(m_staging + "/" + relative);
}

bool GravitySaveSet::commit(std::string& reason, bool* switched, const std::string* read, bool advance)
{
    if (switched)
        *switched = false;
    const auto refuse = [&](const std::string& why) {
        reason = why;
        std::error_code ignored;
        if (!m_staging.empty())
            fs::remove_all(m_staging, ignored);
        m_staging.clear();
        return false;
    };
    if (!m_failure.empty())
        return refuse(m_failure);
    if (!QuandorFileSystem::singleton().folder_flushAll(m_staging))
        return refuse("could not flush the new files to the disk");
    // Without the lock another save or an opening could move files of this folder meanwhile.
    FolderLock lock(m_model);
    if (!lock.locked())
        return refuse(lock.failure());
    const std::string committed = m_model + "/" + CommittedName;
    // A set that another run committed and could not finish goes first.
    std::string earlier;
    if (exists(committed) && !complete(m_model, committed, earlier))
        return refuse("the last save of the model could not be finished: " + earlier);
    if (const std::string why = ModelSaveSet::stamp_stage(m_model, m_staging, read, advance ? &m_stamp : nullptr,
                                                          m_changed);
        !why.empty())
        return refuse(why);
    // The switch: from here on the set is the model's, whatever ends the process.
    if (::rename(m_staging.c_str(), committed.c_str()) != 0)
        return refuse("could not put the new files in place: " + std::string(std::strerror(errno)));
    m_staging.clear();
    if (switched)
        *switched = true;
    flushFolder(m_model);
    step("switch");
    if (complete(m_model, committed, reason))
        return true;
    reason = "the new files are the model's but not all in place (" + reason +
             "); the model's next opening puts them in place";
    return false;
}

bool GravitySaveSet::complete(const std::string& model, const std::string& committed, std::string& reason)
{
    std::vector<std::string> files = filesUnder(committed);
    // The history last: its lines tell what the set made.
    const auto history = std::find(files.begin(), files.end(), "History.txt");
    if (history != files.end())
        std::rotate(history, history + 1, files.end());
    std::set<std::string> folders;
    bool ok = true;
    for (const std::string& name : files) {
        const fs::path to = fs::path(model) / name;
        std::error_code error;
        fs::create_directories(to.parent_path(), error);
        folders.insert(to.parent_path().string());
        const std::string from = committed + "/" + name;
        if (::rename(from.c_str(), to.c_str()) != 0) {
            // A source that is gone was moved by an earlier run cut short.
            if (errno == ENOENT && !exists(from))
                continue;
            if (ok)
                reason = "could not move " + from + " to " + to.string() + ": " + std::strerror(errno);
            ok = false;
            continue;
        }
        step(name);
    }
    for (const std::string& folder : folders)
        flushFolder(folder);
    if (!ok)
        return false; // kept for the next opening to try again
    std::error_code error;
    fs::remove_all(committed, error);
    flushFolder(model);
    step("done");
    return true;
}

void GravitySaveSet::removeDeadStaging(const std::string& model)
{
    // Only a set of this user's whose run is gone: a live one (this process's too) is still
    // being written. A run of another machine or container is gone only where its own user's
    // record under the data root shows it; another user's set is left to that user's openings.
    RunLeftovers::removeDeadIn(model, StagingPrefix);
}

bool GravitySaveSet::leftIn(const std::string& modelFolder)
{
    if (modelFolder.empty())
        return false;
    // A set that a live run (this program's own work too) is writing is that run's.
    if (exists(modelFolder + "/" + CommittedName))
        return true;
    std::error_code error;
    for (fs::directory_iterator it(modelFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(StagingPrefix, 0) == 0 &&
            RunLeftovers::removable(it->path().string(), QuandorFileSystem::temporary_token(name), modelFolder))
            return true;
    }
    return false;
}

std::string GravitySaveSet::settle(const std::string& modelFolder)
{
    if (modelFolder.empty())
        return {};
    const std::string committed = modelFolder + "/" + CommittedName;
    FolderLock lock(modelFolder);
    if (!lock.locked())
        return exists(committed) ? "the last save of the model " + modelFolder + " is not finished: " + lock.failure()
                                 : std::string();
    std::string reason;
    if (exists(committed) && !complete(modelFolder, committed, reason))
        return "the last save of the model " + modelFolder + " could not be finished: " + reason;
    removeDeadStaging(modelFolder);
    return {};
}

} // namespace Velmora
