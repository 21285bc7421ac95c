#include "Refraction/ModelFolderCopy.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Base/FolderBuild.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/RunLeftovers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velmora {

namespace {

namespace fsys = std::filesystem;

// A folder or a file of the model, by its path inside the model folder.
struct Entry {
    std::string relative;
    bool folder = false;
    int64_t size = 0;
    mode_t mode = 0;
};

bool standsThere(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

std::string systemWhy(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

// What is copied under `relative` of root, in name order, folders before what they hold. Hidden
// names are what runs keep beside the model (lock files, staging folders, temporary files); a
// link is taken for the file it leads to, never for a folder, and anything else is left out.
bool listModel(const std::string& root, const std::string& relative, std::vector<Entry>& entries, std::string& why)
{
    const std::string at = relative.empty() ? root : root + "/" + relative;
    std::vector<std::string> names;
    std::error_code error;
    for (fsys::directory_iterator it(at, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    if (error) {
        why = systemWhy("could not list", at, error.value());
        return false;
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (name.empty() || name[0] == '.')
            continue;
        const std::string inside = relative.empty() ? name : relative + "/" + name;
        const std::string path = at + "/" + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            why = systemWhy("could not read", path, errno);
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            entries.push_back({inside, true, 0, st.st_mode});
            if (!listModel(root, inside, entries, why))
                return false;
            continue;
        }
        if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode))
            entries.push_back({inside, false, static_cast<int64_t>(st.st_size), st.st_mode});
    }
    return true;
}

// One file's bytes into a new file; every read, write and close checked.
bool copyFile(const std::string& from, const std::string& to, mode_t mode, std::vector<char>& block,
              const std::function<void(int64_t)>& copied, std::string& why)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        why = systemWhy("could not read", from, errno);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, (mode & 0777) | 0600);
    if (out < 0) {
        why = systemWhy("could not write", to, errno);
        ::close(in);
        return false;
    }
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            why = systemWhy("could not read", from, errno);
            ok = false;
            break;
        }
        if (got == 0)
            break;
        for (ssize_t put = 0; put < got;) {
            const ssize_t n = ::write(out, block.data() + put, static_cast<size_t>(got - put));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                why = systemWhy("could not write", to, n < 0 ? errno : EIO);
                ok = false;
                break;
            }
            put += n;
        }
        if (!ok)
            break;
        copied(got);
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        why = systemWhy("could not write", to, errno);
        ok = false;
    }
    return ok;
}

// The model's files into built, read while the caller holds the source.
bool copyHeld(const std::string& source, const std::string& built, const ModelFolderCopy::Progress& progress,
              std::string& why)
{
    std::vector<Entry> entries;
    if (!listModel(source, "", entries, why))
        return false;
    int64_t total = 0;
    for (const Entry& e : entries)
        total += e.size;
    int64_t done = 0;
    if (progress)
        progress(done, total);
    std::vector<char> block(size_t(1) << 20);
    const auto copied = [&](int64_t bytes) {
        // A file that grew since it was listed counts no further than the total.
        done = std::min(total, done + bytes);
        if (progress)
            progress(done, total);
    };
    for (const Entry& e : entries) {
        const std::string to = built + "/" + e.relative;
        if (e.folder) {
            if (::mkdir(to.c_str(), 0777) != 0) {
                why = systemWhy("could not make the folder", to, errno);
                return false;
            }
            continue;
        }
        if (!copyFile(source + "/" + e.relative, to, e.mode, block, copied, why))
            return false;
    }
    // The copy's readers and writers meet on lock files of its own from the start: a lock
    // file holds its folder's holders and count of writes, which are the source's alone.
    std::vector<std::string> folders{""};
    for (const Entry& e : entries)
        if (e.folder)
            folders.push_back(e.relative);
    for (const std::string& f : folders) {
        const std::string from = f.empty() ? source : source + "/" + f;
        if (standsThere(from + "/" + FolderLock::FileName))
            FolderLock::makeFile(f.empty() ? built : built + "/" + f);
    }
    return true;
}

} // namespace

bool ModelFolderCopy::copy(const std::string& source, const std::string& destination, Refusal& refusal,
                           const Finish& finish, const Progress& progress)
{
    refusal = Refusal();
    const auto refuse = [&](std::string why) {
        refusal.why = std::move(why);
        return false;
    };
    const std::string parent = fsys::path(destination).parent_path().string();
    std::error_code error;
    if (source.empty() || parent.empty() || !fsys::is_directory(parent, error))
        return refuse("the folder " + parent + " does not exist");
    if (standsThere(destination)) {
        refusal.taken = true;
        return refuse("something stands under the name " + destination);
    }
    // Before this copy builds beside them: what killed copies left there takes the disk it needs.
    RunLeftovers::removeDeadIn(parent);
    FolderBuild build(destination);
    if (!build.made())
        return refuse(build.failure());
    {
        std::string why;
        std::unique_ptr<FolderLock> hold;
        {
            // A scope of the copy's own tells whether the caller's gave up for a holder.
            std::optional<FolderLock::NoWait> scope;
            if (FolderLock::NoWait::ofThisThread())
                scope.emplace();
            hold = ModelSaveSet::settle(source, why);
            if (!hold && scope && scope->metWriter()) {
                refusal.held = true;
                refusal.reading = scope->metReader();
                refusal.thisProgram = scope->metThisProgram();
            }
        }
        if (!hold)
            return refuse(why.empty() ? "the model folder " + source + " does not exist" : why);
        if (!standsThere(source + "/Description.file"))
            return refuse("the folder " + source + " holds no model");
        if (!copyHeld(source, build.folder(), progress, why))
            return refuse(why);
    }
    // A stamp of the copy's own: a folder made under a name a deleted model had never repeats
    // that model's save.
    if (ModelSaveSet::stamp_renew(build.folder()).empty())
        return refuse(systemWhy("could not write the save stamp of", build.folder(), errno));
    std::string why;
    if (finish && !finish(build.folder(), why))
        return refuse(why);
    if (!build.install(why)) {
        refusal.taken = build.taken();
        return refuse(why);
    }
    return true;
}

} // namespace Velmora
