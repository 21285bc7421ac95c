#include "Shared/Base/RunLeftovers.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunRecord.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <set>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Velmora {

namespace {

namespace fsys = std::filesystem;

QuandorFileSystem& qfs()
{
    return QuandorFileSystem::singleton();
}

// Whether the run of a token of this user's no longer runs.
bool runEnded(const std::string& token, const fsys::path& root)
{
    return !token.empty() && !RunLeftovers::mayRun(token, root.string(), ::geteuid());
}

// Whether the entry itself (a link as a link) belongs to this user.
bool oursAt(const fsys::path& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && RunLeftovers::ours(st);
}

// Whether the folder open at fd is the one its resolved path names: a folder of the path that
// another user swapped for a link since it was resolved leads elsewhere. Without a /proc to ask,
// it is taken as named.
bool opensAsNamed(int fd, const fsys::path& folder)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    char target[PATH_MAX];
    const ssize_t n = ::readlink(self.c_str(), target, sizeof target);
    if (n < 0)
        return errno == ENOENT;
    return static_cast<size_t>(n) < sizeof target && folder == std::string(target, static_cast<size_t>(n));
}

// The entry name of the folder open at folder, which path names, as RunLeftovers::removeOurs
// removes it.
bool removeOursAt(int folder, const std::string& name, const std::string& path)
{
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !RunLeftovers::ours(st))
        return false;
    if (RunLeftovers::s_removalHook)
        RunLeftovers::s_removalHook(path);
    if (!S_ISDIR(st.st_mode))
        // Checked on the same folder descriptor: what another user swaps in there meanwhile is
        // what that folder lets them remove themselves, and a link goes as a link.
        return ::unlinkat(folder, name.c_str(), 0) == 0;
    // The folder is entered only as what its check saw: a link put in its place is not followed,
    // another user's folder not walked.
    const int fd = ::openat(folder, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !RunLeftovers::ours(opened)) {
        ::close(fd);
        return false;
    }
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return false;
    }
    while (const dirent* entry = ::readdir(listing)) {
        const std::string inner = entry->d_name;
        if (inner != "." && inner != "..")
            removeOursAt(::dirfd(listing), inner, path + "/" + inner);
    }
    ::closedir(listing);
    // Only the folder emptied goes: one swapped in after the walk stays, and a folder that
    // keeps what was not this user's is not empty.
    struct stat now {};
    if (::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev
        || now.st_ino != opened.st_ino)
        return false;
    return ::unlinkat(folder, name.c_str(), AT_REMOVEDIR) == 0;
}

// The root's own folders, whose place a link to another disk may take (a merges folder kept
// elsewhere): what such a link of this user or the root's owner leads to counts as the root's.
// No other link leads a clean-up out of the root, this user's own included.
const char* const kLayoutFolders[] = {"Merges",        "Datasets",        "SeismicDatasets", "PickDatasets",
                                      "ScratchDisk",   "JobFiles",        "JobDetails",      "Jobs",
                                      "Streams",       "Images",          "UpholeSurveys",   "WellCollections",
                                      "GravityProjects"};

bool atOrInside(const fsys::path& folder, const fsys::path& within)
{
    return folder == within || QuandorFileSystem::path_strictlyInside(folder.string(), within.string());
}

// Whether a link that the walk met may be followed: made by this user or by the root's owner.
bool trustedLink(const struct stat& link, const struct stat& root)
{
    return RunLeftovers::ours(link) || link.st_uid == root.st_uid;
}

// Whether a resolved folder lies in the root (resolved) or in what one of its layout folders
// links to.
bool insideLayout(const fsys::path& root, const struct stat& top, const fsys::path& folder)
{
    if (atOrInside(folder, root))
        return true;
    for (const char* name : kLayoutFolders) {
        const fsys::path link = root / name;
        struct stat st {};
        if (::lstat(link.c_str(), &st) != 0 || !S_ISLNK(st.st_mode) || !trustedLink(st, top))
            continue;
        std::error_code ec;
        const fsys::path target = fsys::canonical(link, ec);
        if (!ec && atOrInside(folder, target))
            return true;
    }
    return false;
}

// A folder a record lists, relative to the root: the folder it resolves to, or empty when it is
// gone, not a folder, reached through a link that neither this user nor the root's owner made,
// resolved outside the root and what its layout folders link to, or inside the records folder
// (where nothing of a run but its record lives).
fsys::path listedFolder(const fsys::path& root, const std::string& relative)
{
    struct stat top {};
    if (::stat(root.c_str(), &top) != 0)
        return {};
    fsys::path at = root;
    for (const auto& part : fsys::path(relative)) {
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return {};
        fsys::path next = at / part;
        struct stat st {};
        if (::lstat(next.c_str(), &st) != 0)
            return {};
        if (S_ISLNK(st.st_mode)) {
            if (!trustedLink(st, top))
                return {};
            std::error_code ec;
            next = fsys::canonical(next, ec);
            if (ec)
                return {};
        }
        at = next;
    }
    std::error_code ec;
    if (!fsys::is_directory(at, ec) || !insideLayout(root, top, at))
        return {};
    const fsys::path records = fsys::weakly_canonical(root / QuandorFileSystem::RunRecordsFolder, ec);
    if (at == records || QuandorFileSystem::path_strictlyInside(at.string(), records.string()))
        return {};
    return at;
}

// Whether a connection file of the merge at mergeFolder names the dataset folder.
bool mergeRefersTo(const fsys::path& mergeFolder, const fsys::path& dataset)
{
    std::error_code ec;
    const auto wanted = fsys::weakly_canonical(dataset, ec);
    for (const char* kind : {"Seismic_DatasetConnections", "PDS_DatasetConnections"}) {
        fsys::directory_iterator it(mergeFolder / kind, ec);
        for (; !ec && it != fsys::directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".connection")
                continue;
            bool damaged = false;
            auto store = qfs().dataStore_readChecked(it->path().string(), damaged);
            // A connection that cannot be read may name it: the dataset is kept.
            if (!store)
                return true;
            std::error_code other;
            if (fsys::weakly_canonical(store->value_get(WG::Path, ""), other) == wanted)
                return true;
        }
    }
    return false;
}

// The record of an import's staging folder; null when it has none, or none of this user's.
std::shared_ptr<DataStore> importRecord(const fsys::path& stage)
{
    if (!oursAt(stage))
        return nullptr;
    const int fd = RunLeftovers::openOurs((stage / RunLeftovers::ImportRecord).string(), O_RDONLY);
    if (fd < 0)
        return nullptr;
    std::string bytes;
    const bool whole = RunLeftovers::readBounded(fd, bytes);
    ::close(fd);
    if (!whole || bytes.empty())
        return nullptr;
    auto buffer = Buffer::instance(bytes.size());
    std::memcpy(buffer->m_array, bytes.data(), bytes.size());
    buffer->m_position = 0;
    if (!DataStore::record_isStore(buffer))
        return nullptr;
    return DataStore::instance(buffer, true);
}

fsys::path resolved(const std::string& path)
{
    std::error_code ec;
    return fsys::weakly_canonical(path, ec);
}

// Whether a live import's staging folder names the dataset folder. Imports stage in the merges
// folder (earlier versions beside it, in the root). Asked only once the dataset is known to be
// there: an import makes its staging folder before its dataset, so one that took the folder's
// name is found. deadToken names the run whose record the clean-up holds: its lock is the
// clean-up's own then, not the run's.
bool liveImportNames(const fsys::path& root, const fsys::path& dataset, const std::string& deadToken)
{
    const fsys::path wanted = resolved(dataset.string());
    for (const fsys::path& folder : {root, root / "Merges"}) {
        std::error_code ec;
        fsys::directory_iterator it(folder, ec);
        for (; !ec && it != fsys::directory_iterator(); it.increment(ec)) {
            const std::string token = QuandorFileSystem::temporary_token(it->path().filename().string());
            std::error_code typeError;
            if (token.empty() || token == deadToken || !it->is_directory(typeError) || runEnded(token, root))
                continue;
            if (auto record = importRecord(it->path()))
                if (resolved(record->value_get(WG::Path, "")) == wanted)
                    return true;
        }
    }
    return false;
}

// A dead import's staging folder: its dataset goes first unless the merge it built is in place,
// or a live import names the same folder (one that took the name after the dead one).
bool removeImportDataset(const fsys::path& root, const fsys::path& stage, const std::string& deadToken)
{
    auto store = importRecord(stage);
    if (!store)
        return false;
    const fsys::path recorded = store->value_get(WG::Path, "");
    const std::string merge = store->value_get(WG::Merge_Name, "");
    if (!recorded.is_absolute() || !recorded.has_filename())
        return false;
    // The folder it lies in resolved, as the removal takes it.
    const std::string dataset = (resolved(recorded.parent_path().string()) / recorded.filename()).string();
    // This user's own folder, not a link to one.
    struct stat st {};
    if (::lstat(dataset.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !RunLeftovers::ours(st))
        return false;
    // Only a dataset folder of the root's own dataset folders is ever removed.
    bool inside = false;
    for (const char* kind : {"SeismicDatasets", "PickDatasets"})
        inside = inside || QuandorFileSystem::path_strictlyInside(dataset, (root / kind).string());
    if (!inside || liveImportNames(root, dataset, deadToken))
        return false;
    if (QuandorFileSystem::name_valid(merge) && mergeRefersTo(root / "Merges" / merge, dataset))
        return false;
    Errors::printLine("RunLeftovers: removing the dataset of an import that did not finish: " + dataset);
    return RunLeftovers::removeOurs(dataset);
}

// A hidden temporary file or folder of a dead run; a staging folder of an import takes its
// dataset with it. Whether it is gone.
bool removeTemporary(const fsys::path& root, const fsys::path& path, RunLeftovers::Removed& removed,
                     const std::string& deadToken = std::string())
{
    if (!oursAt(path))
        return true; // another user's: not this clean-up's to remove, nor to try again
    std::error_code typeError;
    if (fsys::is_directory(fsys::symlink_status(path, typeError)) && removeImportDataset(root, path, deadToken))
        ++removed.datasets;
    if (RunLeftovers::removeOurs(path.string()))
        ++removed.temporaries;
    std::error_code gone;
    return !fsys::exists(fsys::symlink_status(path, gone));
}

// Scratch folders of dead runs.
void removeScratch(const fsys::path& root, RunLeftovers::Removed& removed)
{
    // Resolved, as the removal takes the folder of what it removes (scratch kept on another disk).
    const fsys::path scratch = resolved((root / "ScratchDisk").string());
    std::vector<fsys::path> dead;
    std::error_code ec;
    fsys::directory_iterator it(scratch, ec);
    for (; !ec && it != fsys::directory_iterator(); it.increment(ec)) {
        const std::string token = RunLeftovers::scratchToken(it->path().filename().string());
        if (RunLeftovers::removable(it->path().string(), token, root.string()))
            dead.push_back(it->path());
    }
    for (const auto& folder : dead) {
        if (!QuandorFileSystem::path_strictlyInside(folder.string(), scratch.string()))
            continue;
        if (RunLeftovers::removeOurs(folder.string()))
            ++removed.scratchFolders;
    }
}

// Hidden temporary names of dead runs anywhere below the root, found first and removed after the
// walk: for a root that kept no records so far. Links are not followed, and the scratch folders
// are not walked (they go whole).
void removeWalked(const fsys::path& root, RunLeftovers::Removed& removed)
{
    std::vector<fsys::path> dead;
    std::error_code ec;
    fsys::recursive_directory_iterator it(root, fsys::directory_options::skip_permission_denied, ec);
    for (; !ec && it != fsys::recursive_directory_iterator(); it.increment(ec)) {
        const fsys::path& path = it->path();
        std::error_code typeError;
        const bool folder = it->is_directory(typeError) && !it->is_symlink(typeError);
        // The scratch folders go whole; the records folder holds nothing of a run but its record.
        const bool top = it.depth() == 0;
        if (top && (path.filename() == "ScratchDisk" || path.filename() == QuandorFileSystem::RunRecordsFolder)) {
            it.disable_recursion_pending();
            continue;
        }
        const std::string token = QuandorFileSystem::temporary_token(path.filename().string());
        if (!RunLeftovers::removable(path.string(), token, root.string()))
            continue;
        dead.push_back(path);
        if (folder)
            it.disable_recursion_pending();
    }
    for (const auto& path : dead)
        if (QuandorFileSystem::path_strictlyInside(path.string(), root.string()))
            removeTemporary(root, path, removed);
}

// What the records of dead runs list: in each folder a record names, the hidden temporary names
// of that run (and of any other dead run met there); then the record goes, unless something it
// leads to could not be removed (the next clean-up tries again). Only this user's records.
void removeRecorded(const fsys::path& root, RunLeftovers::Removed& removed)
{
    const fsys::path records = root / QuandorFileSystem::RunRecordsFolder;
    const std::string own = QuandorFileSystem::run_token();
    std::vector<std::pair<fsys::path, std::string>> dead; // record, token
    std::error_code ec;
    fsys::directory_iterator it(records, ec);
    for (; !ec && it != fsys::directory_iterator(); it.increment(ec)) {
        const std::string token = RunRecord::recordToken(it->path().filename().string());
        struct stat st {};
        if (token.empty() || token == own || ::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)
            || !RunLeftovers::ours(st))
            continue;
        if (runEnded(token, root))
            dead.emplace_back(it->path(), token);
    }
    for (const auto& [record, token] : dead) {
        RunRecord::Claim claim(record.string());
        if (!claim.ok())
            continue; // held: by a child of the run, or by another clean-up
        bool tooLong = false;
        const std::vector<std::string> listed = claim.folders(tooLong);
        if (tooLong) {
            Errors::printLine("RunLeftovers: the run record " + record.string() + " is longer than "
                              + std::to_string(RunLeftovers::RecordBound)
                              + " bytes, so it is taken as damaged and left");
            continue;
        }
        bool all = true;
        for (const std::string& relative : listed) {
            const fsys::path folder = listedFolder(root, relative);
            if (folder.empty())
                continue;
            std::vector<fsys::path> found;
            std::error_code listError;
            fsys::directory_iterator entry(folder, listError);
            for (; !listError && entry != fsys::directory_iterator(); entry.increment(listError)) {
                const std::string other = QuandorFileSystem::temporary_token(entry->path().filename().string());
                // The claimed run's own names: its record's lock is this clean-up's now.
                if (other == token ? oursAt(entry->path())
                                   : RunLeftovers::removable(entry->path().string(), other, root.string()))
                    found.push_back(entry->path());
            }
            for (const auto& path : found)
                all = removeTemporary(root, path, removed, token) && all;
        }
        if (all)
            claim.remove();
    }
}

// Whether the records folder is there; a name in its place that is no folder is said.
bool recordsFolderThere(const fsys::path& records)
{
    struct stat st {};
    if (::lstat(records.c_str(), &st) != 0)
        return false;
    struct stat target {};
    const bool leads = ::stat(records.c_str(), &target) == 0;
    if (leads && S_ISDIR(target.st_mode)) {
        // A records folder of an earlier version lets any user remove any record: it gets the
        // sticky bit where this user may give it.
        if (!S_ISLNK(st.st_mode) && RunLeftovers::ours(st) && !(st.st_mode & S_ISVTX))
            ::chmod(records.c_str(), (st.st_mode & 07777) | S_ISVTX);
        return true;
    }
    const std::string what = S_ISLNK(st.st_mode)
        ? (leads ? "a link to something that is no folder" : "a link that leads nowhere")
        : (S_ISREG(st.st_mode) ? "a plain file" : "not a folder");
    Errors::printLine("RunLeftovers: " + records.string() + " is " + what
                      + ": runs keep no records there, and every launch walks the whole data root for what killed runs"
                        " left; remove it, and the next launch makes the records folder");
    return true;
}

} // namespace

std::string RunLeftovers::scratchToken(const std::string& name)
{
    const std::string prefix = "temp_";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return {};
    const size_t last = name.rfind('_');
    if (last == std::string::npos || last < prefix.size() + 1)
        return {};
    const std::string counter = name.substr(last + 1);
    if (counter.empty() || counter.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return name.substr(prefix.size(), last - prefix.size());
}

RunLeftovers::Removed RunLeftovers::removeDead(const std::string& rootText)
{
    Removed removed;
    std::error_code ec;
    if (rootText.size() < 2 || !fsys::is_directory(rootText, ec))
        return removed;
    const fsys::path root = fsys::weakly_canonical(rootText, ec);
    if (ec || root == root.root_path())
        return removed;

    // A root that keeps no records yet is walked whole once, for what runs left before; the
    // records folder is made first, so that every name made from now on is noted.
    const fsys::path records = root / QuandorFileSystem::RunRecordsFolder;
    std::error_code recordsError;
    const bool there = recordsFolderThere(records);
    const bool walk = !fsys::is_directory(records, recordsError);
    // Every user who runs jobs on the root keeps a record there; the sticky bit keeps each
    // user's records from every other user.
    if (!there && fsys::create_directory(records, recordsError)) {
        fsys::permissions(records, fsys::perms::all | fsys::perms::sticky_bit, recordsError);
        RunRecord::keepersChanged();
    }

    removeScratch(root, removed);
    if (walk)
        removeWalked(root, removed);
    removeRecorded(root, removed);
    if (removed.scratchFolders + removed.temporaries + removed.datasets > 0)
        Errors::printLine("RunLeftovers: removed " + std::to_string(removed.scratchFolders) + " scratch folders, "
                          + std::to_string(removed.temporaries) + " temporary files or folders and "
                          + std::to_string(removed.datasets) + " unfinished datasets of runs that ended early in "
                          + root.string());
    return removed;
}

int64_t RunLeftovers::removeDeadIn(const std::string& folderText, const std::string& prefix)
{
    std::error_code ec;
    // Resolved, as removeOurs takes the folder of what it removes.
    const fsys::path folder = fsys::canonical(folderText, ec);
    if (ec || folder == folder.root_path() || !fsys::is_directory(folder, ec))
        return 0;
    std::vector<fsys::path> dead;
    fsys::directory_iterator it(folder, ec);
    for (; !ec && it != fsys::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!prefix.empty() && name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (removable(it->path().string(), QuandorFileSystem::temporary_token(name), folder.string()))
            dead.push_back(it->path());
    }
    int64_t removed = 0;
    for (const auto& path : dead)
        removed += removeOurs(path.string()) ? 1 : 0;
    if (removed > 0)
        Errors::printLine("RunLeftovers: removed " + std::to_string(removed)
                          + " temporary files or folders of runs that ended early in " + folder.string());
    return removed;
}

std::function<void(const std::string& path)> RunLeftovers::s_removalHook;

bool RunLeftovers::removeOurs(const std::string& pathText)
{
    const fsys::path path = fsys::path(pathText).lexically_normal();
    const std::string name = path.filename().string();
    if (!path.is_absolute() || name.empty() || name == "." || name == ".." || path.parent_path() == path)
        return false;
    const int folder = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool gone = opensAsNamed(folder, path.parent_path()) && removeOursAt(folder, name, path.string());
    ::close(folder);
    return gone;
}

bool RunLeftovers::mayRun(const std::string& token, const std::string& near, uid_t owner)
{
    return QuandorFileSystem::run_tokenRuns(token, near, RunRecord::RecordsOf(owner));
}

bool RunLeftovers::removable(const std::string& path, const std::string& token, const std::string& near)
{
    struct stat st {};
    return !token.empty() && ::lstat(path.c_str(), &st) == 0 && ours(st) && !mayRun(token, near, st.st_uid);
}

bool RunLeftovers::ours(const struct stat& st)
{
    return st.st_uid == ::geteuid();
}

int RunLeftovers::openOurs(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !ours(st)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool RunLeftovers::readBounded(int fd, std::string& text)
{
    text.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > RecordBound)
        return false;
    // It may grow meanwhile: never more than the bound and a byte.
    char chunk[4096];
    for (off_t at = 0; static_cast<int64_t>(text.size()) <= RecordBound;) {
        const auto left = static_cast<size_t>(RecordBound + 1 - static_cast<int64_t>(text.size()));
        const size_t want = std::min(sizeof chunk, left);
        const ssize_t n = ::pread(fd, chunk, want, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
        at += n;
    }
    return static_cast<int64_t>(text.size()) <= RecordBound;
}

} // namespace Velmora
