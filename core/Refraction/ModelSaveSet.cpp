#include "Refraction/ModelSaveSet.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace Velmora {

namespace {

const char* const kSource = "Refraction/modelsaveset";

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// The visible entries of a folder, folders or regular files, sorted: hidden ones are temporary
// files of writes that did not finish (or the staging catalogue's own).
std::vector<std::string> entries(const std::string& folder, bool folders)
{
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        const auto type = it->symlink_status(error).type();
        if (name.empty() || name[0] == '.' || !QuandorFileSystem::name_valid(name))
            continue;
        if (folders ? type == std::filesystem::file_type::directory : type == std::filesystem::file_type::regular)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// What finds the renamed files reaches the disk before the set that named them goes.
void flushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL)
        Errors::printLine("ModelSaveSet could not flush the folder " + folder + ": " + std::strerror(errno));
    ::close(fd);
}

// One move of a committed set; a source that is gone was moved by an earlier, cut-short run.
bool move(const std::string& from, const std::string& to, std::string& reason)
{
    if (::rename(from.c_str(), to.c_str()) == 0)
        return true;
    const int error = errno;
    std::error_code ignored;
    if (error == ENOENT && !std::filesystem::exists(std::filesystem::symlink_status(from, ignored)))
        return true;
    if (reason.empty())
        reason = "could not move " + from + " to " + to + ": " + std::strerror(error);
    return false;
}

bool exists(const std::string& path)
{
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

// A small file written whole and flushed, for the stamp; false with errno set.
bool writeFlushed(const std::string& path, const std::string& text)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    const int error = errno;
    ok = ::close(fd) == 0 && ok;
    if (!ok && errno == 0)
        errno = error;
    return ok;
}

} // namespace

std::string ModelSaveSet::stamp_read(const std::string& modelFolder)
{
    if (modelFolder.empty())
        return {};
    const int fd = ::open((modelFolder + "/" + StampName).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    // One short line: anything longer is not a stamp this program wrote, and is read as its start.
    char text[256];
    ssize_t n = 0;
    while ((n = ::read(fd, text, sizeof text)) < 0 && errno == EINTR) {
    }
    ::close(fd);
    std::string stamp(text, static_cast<size_t>(std::max<ssize_t>(n, 0)));
    const size_t end = stamp.find_first_of("\r\n");
    return end == std::string::npos ? stamp : stamp.substr(0, end);
}

std::string ModelSaveSet::stamp_next(const std::string& previous)
{
    // A count that cannot be read (a damaged file) starts again: the token alone tells saves apart.
    uint64_t count = 0;
    size_t digits = 0;
    while (digits < previous.size() && digits < 19 && previous[digits] >= '0' && previous[digits] <= '9')
        count = count * 10 + static_cast<uint64_t>(previous[digits++] - '0');
    return std::to_string(count + 1) + " " + QuandorFileSystem::unique_suffix();
}

std::string ModelSaveSet::stamp_renew(const std::string& modelFolder)
{
    const std::string stamp = stamp_next(stamp_read(modelFolder));
    const bool written = qfs().file_replace(modelFolder + "/" + StampName, [&](const std::string& temporary) {
        return writeFlushed(temporary, stamp + "\n");
    });
    return written ? stamp : std::string();
}

std::string ModelSaveSet::stamp_stage(const std::string& modelFolder, const std::string& staging,
                                      const std::string* read, std::string* next, bool& changed)
{
    // Whole now: the stamp says which save the folder holds. A model read from another save
    // would put back, beside what it changed, everything that save changed as that model last saw it.
    const std::string held = stamp_read(modelFolder);
    if (read && held != *read) {
        changed = true;
        return changedReason("");
    }
    if (!next)
        return {};
    *next = stamp_next(held);
    if (!writeFlushed(staging + "/" + StampName, *next + "\n")) {
        next->clear();
        return "could not write " + staging + "/" + StampName + ": " + std::strerror(errno);
    }
    flushFolder(staging);
    return {};
}

std::string ModelSaveSet::changedReason(const std::string& name)
{
    return "the model " + (name.empty() ? std::string() : name + " ") +
           "was changed by another window or job since it was read";
}

std::string ModelSaveSet::changedWhileJobRan(const std::string& named)
{
    return named + " was changed while the job ran: its result is not saved; run it again";
}

std::string ModelSaveSet::unsavedReason(const std::string& name)
{
    return "the model " + name + " holds a change that was not saved: it saves nothing until it is read again";
}

ModelSaveSet::ModelSaveSet(const std::string& modelFolder) : m_model(modelFolder)
{
    if (const char* k = std::getenv(KillVariable))
        m_killAfter = std::strtol(k, nullptr, 10);
    // The first failed write from here on is the one the set is refused for.
    QuandorFileSystem::writeFailure_clear();
    // The temporary-name form of every replaced file, with the process id in it: what a later
    // run recognises as left by a process that no longer runs.
    if (m_model.empty() || !qfs().path_exists(m_model)) {
        m_failure = "the model folder \"" + m_model + "\" does not exist";
        return;
    }
    m_staging = QuandorFileSystem::file_temporaryName(m_model + "/ModelSave");
    if (::mkdir(m_staging.c_str(), 0777) != 0) {
        m_failure = "could not make the folder " + m_staging + " for the new files: " + std::strerror(errno);
        m_staging.clear();
    }
}

ModelSaveSet::~ModelSaveSet()
{
    drop();
}

void ModelSaveSet::drop()
{
    m_staged.clear();
    if (m_staging.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(m_staging, ignored);
    m_staging.clear();
}

std::string ModelSaveSet::path(const std::string& name) const
{
    if (!QuandorFileSystem::name_valid(name))
        return std::string();
    // A set without its folder gives a path that cannot be written: the write fails and says so.
    return (m_staging.empty() ? m_model + "/" + StagingPrefix + "-unavailable" : m_staging) + "/" + name;
}

bool ModelSaveSet::columnSave(const std::string& tableFolder, const std::shared_ptr<Table>& table,
                              const std::string& column)
{
    if (!table || !table->column_exists(column))
        return true;
    const int32_t type = table->column_datatype(column);
    if (type != DataType::Int32 && type != DataType::Int64 && type != DataType::FloatIEEE && type != DataType::Float64)
        return true; // the table's own save leaves such a column out as well
    if (m_staging.empty() || !QuandorFileSystem::name_valid(tableFolder))
        return false;
    auto& staged = m_staged[tableFolder];
    if (!staged)
        staged = TableFileManager::instance(m_staging + "/" + tableFolder, table->name());
    // The staging catalogue is written once, at the commit.
    return staged->column_save(table, column, false);
}

void ModelSaveSet::written(const std::string& what, bool ok)
{
    if (!ok && m_failure.empty())
        m_failure = "could not write " + what + reasonOf(m_model);
    step(what);
}

std::string ModelSaveSet::reasonOf(const std::string& folder)
{
    // The file layer's first failed write of this thread since the set began, when it is one in
    // this folder: the system's reason for the write refused ("No space left on device").
    const QuandorFileSystem::WriteFailure failure = QuandorFileSystem::writeFailure_first();
    if (failure.error == 0 || folder.empty() || failure.path.compare(0, folder.size() + 1, folder + "/") != 0)
        return {};
    return " (" + failure.path + ": " + std::strerror(failure.error) + ")";
}

void ModelSaveSet::step(const std::string& what)
{
    ++m_steps;
    if (m_killAfter <= 0)
        return;
    std::cout << "ModelSaveSet step " << m_steps << ": " << what << std::endl;
    if (m_steps == m_killAfter) {
        std::fflush(nullptr);
        ::kill(::getpid(), SIGKILL);
    }
}

bool ModelSaveSet::commit(const TableFiles& tables, std::string& reason, const std::string* read,
                          std::string (*files)(const std::string& folder), const Removals& removals)
{
    for (const auto& [folder, staged] : m_staged)
        if (m_failure.empty() && !staged->catalogue_flush())
            m_failure = "could not write the catalogue of " + folder + reasonOf(m_model);
    if (m_failure.empty() && !m_staging.empty() && !qfs().folder_flushAll(m_staging))
        m_failure = "could not flush the new files to the disk";
    const auto refuseAsChanged = [&] {
        m_changed = true;
        reason = changedReason("");
        drop();
        return false;
    };
    if (!m_failure.empty()) {
        // A folder emptied and made again meanwhile took the staging folder with it: the writes
        // failed because the model they were for is no longer there, which is what is said.
        if (read && stamp_read(m_model) != *read)
            return refuseAsChanged();
        reason = m_failure;
        drop();
        return false;
    }
    // Without the lock another save or an opening could move files of this folder meanwhile:
    // the set is refused, and the model stays as it was.
    FolderLock lock(m_model);
    if (!lock.locked()) {
        reason = lock.failure();
        drop();
        return false;
    }
    const std::string committed = m_model + "/" + CommittedName;
    // A set that another process committed and could not finish goes first.
    if (exists(committed) && !complete(m_model, committed, tables, nullptr, reason)) {
        drop();
        return false;
    }
    if (std::string why = stamp_stage(m_model, m_staging, read, &m_stamp, m_changed); !why.empty()) {
        reason = why;
        drop();
        return false;
    }
    if (files)
        m_filesBefore = files(m_model);
    // After the switch the catalogues are written again: the room that takes is kept now, on a
    // disk that may be full by then, and given back to them first.
    if (const std::string room = keepRoom(); !room.empty()) {
        reason = room;
        drop();
        return false;
    }
    // The switch: from here on the set is the model's, whatever ends the process.
    if (::rename(m_staging.c_str(), committed.c_str()) != 0) {
        reason = "could not put the new files in place: " + std::string(std::strerror(errno));
        drop();
        return false;
    }
    m_switched = true;
    m_staging.clear();
    m_staged.clear();
    flushFolder(m_model);
    step("switch");
    if (complete(m_model, committed, tables, this, reason)) {
        // The model folder's lock before a table folder's: the order every holder keeps.
        for (const auto& [tableFiles, column] : removals)
            if (tableFiles)
                tableFiles->column_delete(column);
        if (files)
            m_filesAfter = files(m_model);
        return true;
    }
    reason = "the new files are the model's but not all in place (" + reason
        + "); the model's next opening puts them in place, and it is not read before";
    return false;
}

bool ModelSaveSet::complete(const std::string& model, const std::string& committed, const TableFiles& tables,
                            ModelSaveSet* counter, std::string& reason)
{
    const auto told = [counter](const std::string& what) {
        if (counter)
            counter->step(what);
    };
    std::error_code kept;
    std::filesystem::remove(committed + "/" + RoomName, kept);
    bool ok = true;
    // The columns first, each table's catalogue after its files.
    for (const std::string& folder : entries(committed, true)) {
        const std::string to = model + "/" + folder;
        if (!qfs().path_exists(to) && !qfs().path_create(to)) {
            ok = false;
            if (reason.empty())
                reason = "could not make the folder " + to;
            continue;
        }
        TableFileManager staged(committed + "/" + folder, folder);
        const auto found = tables.find(folder);
        const auto target = found != tables.end() && found->second ? found->second
                                                                   : TableFileManager::instance(to, folder);
        std::vector<TableFileManager::Entry> columns;
        for (const auto& entry : staged.column_entries()) {
            if (!QuandorFileSystem::name_valid(entry.first))
                continue;
            if (!move(staged.fileName_Col(entry.first), target->fileName_Col(entry.first), reason)) {
                ok = false;
                continue;
            }
            columns.push_back(entry);
            told(folder + "/" + entry.first);
        }
        flushFolder(to);
        if (!target->catalogue_add(columns)) {
            // The columns moved stay unlisted until a later run lists them: kept for it.
            ok = false;
            if (reason.empty())
                reason = "could not write the catalogue of " + to + reasonOf(model);
            continue;
        }
        told(folder + " catalogue");
    }
    // Then the folder's own files: the history and last the description, whose flags say that
    // the run finished, so they wait while a table is not whole yet.
    if (!ok)
        return false; // kept for the next reading to try again
    std::vector<std::string> files = entries(committed, false);
    for (const char* last : {"History.txt", "Description.file"}) {
        const auto at = std::find(files.begin(), files.end(), last);
        if (at != files.end()) {
            files.erase(at);
            files.push_back(last);
        }
    }
    for (const std::string& name : files) {
        if (!move(committed + "/" + name, model + "/" + name, reason)) {
            ok = false;
            continue;
        }
        told(name);
    }
    flushFolder(model);
    if (!ok)
        return false; // kept for the next reading to try again
    std::error_code error;
    std::filesystem::remove_all(committed, error);
    flushFolder(model);
    told("done");
    return true;
}

std::string ModelSaveSet::keepRoom()
{
    // Each catalogue written at the completion takes at most its old size and the set's entries
    // (a new file beside the old one), in whole pages; a table folder made new takes one more.
    const auto size = [](const std::string& file) {
        std::error_code error;
        const auto bytes = std::filesystem::file_size(file, error);
        return error ? uint64_t{0} : static_cast<uint64_t>(bytes);
    };
    const auto pages = [](uint64_t bytes) { return (bytes / 4096 + 2) * 4096; };
    uint64_t room = 0;
    for (const auto& [folder, staged] : m_staged) {
        const std::string target = m_model + "/" + folder + "/";
        const std::string own = m_staging + "/" + folder + "/";
        room += pages(size(target + "columns.bin") + size(own + "columns.bin"));
        room += pages(size(target + "columns.csv") + size(own + "columns.csv"));
        room += 4096;
    }
    if (room == 0)
        return {};
    const std::string path = m_staging + "/" + RoomName;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : ::posix_fallocate(fd, 0, static_cast<off_t>(room));
    if (fd >= 0 && ::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return {};
    return "could not keep room on the disk for putting the new files in place (" + path + ": "
        + std::strerror(error) + ")";
}

void ModelSaveSet::removeDeadStaging(const std::string& model)
{
    // Only a set of this user's whose run is gone: a live one (this process's too) is still
    // being written. A run of another machine or container is gone only where its own user's
    // record under the data root shows it; another user's set is left to that user's openings.
    RunLeftovers::removeDeadIn(model, StagingPrefix);
}

std::unique_ptr<FolderLock> ModelSaveSet::settle(const std::string& modelFolder, std::string& refusal,
                                                 FolderLock::Use use)
{
    refusal.clear();
    if (modelFolder.empty() || !qfs().path_exists(modelFolder))
        return nullptr;
    auto lock = std::make_unique<FolderLock>(modelFolder, use);
    const std::string committed = modelFolder + "/" + CommittedName;
    if (!lock->exclusive()) {
        if (use == FolderLock::Use::Change || (!lock->locked() && !lock->readOnly())) {
            refusal = lock->failure();
            return nullptr;
        }
        // A folder no one here can change is read as it stands, unless a killed save left a set
        // in it: only one who holds the folder's lock can finish that, and read now it would be
        // half new.
        if (exists(committed)) {
            refusal = "the last save of the model " + modelFolder + " is not finished, and "
                + (lock->noLocks() ? "it cannot be finished without the folder's lock: " + lock->failure()
                                   : std::string("the folder cannot be written here"));
            return nullptr;
        }
        return lock;
    }
    std::string reason;
    if (exists(committed) && !complete(modelFolder, committed, {}, nullptr, reason)) {
        // Kept for a later reading with room on the disk; read now, the model would be half new.
        refusal = "the last save of the model " + modelFolder + " could not be finished: " + reason;
        return nullptr;
    }
    removeDeadStaging(modelFolder);
    return lock;
}

} // namespace Velmora
