/*
 * Keeps the stack, velocity and gather volumes of one image project as folders, hands out cached
 * managers for them, and imports or clones volumes. A new volume is built in a hidden folder
 * beside its final name, flushed, and put in place by installVolume, so that unfinished work stays
 * out of the volume's own name. The recursive project mutex is held for short spells; long imports
 * and copies run without it on values taken at their start. Running jobs are listed as marks under
 * a mutex of their own, which lets a clone see that a volume is busy.
 */
#include "Imaging/Project_Image.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/ImagingPrint.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/date_time_update.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Imaging/project_image";
const char* const kStacks = "Stacks";
const char* const kVelocities = "Velocities";
const char* const kGathers = "Gathers";

QuandorFileSystem& fs()
{
    return QuandorFileSystem::singleton();
}

// The least and greatest of the samples, folded into smallest and largest as one pass of std::min
// and std::max would fold them (NaN passed over), on eight lanes at once. Lanes may pick another
// of two equal values, which differ only as +0 and -0: a zero result is taken again in order.
void sampleRange(const float* samples, int32_t count, float& smallest, float& largest)
{
    // With 20 samples, two rounds over the eight lanes take 16 and the tail loop takes the last 4.
    // The lanes do not depend on each other, so the inner loop can run as vector instructions.
    constexpr int32_t lanes = 8;
    float low[lanes];
    float high[lanes];
    std::fill_n(low, lanes, smallest);
    std::fill_n(high, lanes, largest);
    int32_t k = 0;
    for (; k + lanes <= count; k += lanes) {
        for (int32_t l = 0; l < lanes; ++l) {
            // Written as the comparison std::min makes: a NaN sample compares false and the lane
            // keeps its value.
            low[l] = samples[k + l] < low[l] ? samples[k + l] : low[l];
            high[l] = high[l] < samples[k + l] ? samples[k + l] : high[l];
        }
    }
    float a = smallest;
    float b = largest;
    for (int32_t l = 0; l < lanes; ++l) {
        a = std::min(a, low[l]);
        b = std::max(b, high[l]);
    }
    for (; k < count; ++k) {
        a = std::min(a, samples[k]);
        b = std::max(b, samples[k]);
    }
    // Both signs of zero compare equal to 0.0f, so either one brings on the in-order pass; any
    // other result stands.
    if (a == 0.0f || b == 0.0f) {
        a = smallest;
        b = largest;
        for (k = 0; k < count; ++k) {
            a = std::min(a, samples[k]);
            b = std::max(b, samples[k]);
        }
    }
    smallest = a;
    largest = b;
}

// Reports the bad name itself, so callers need only turn back.
bool checkName(const std::string& name, const char* what)
{
    if (QuandorFileSystem::name_valid(name))
        return true;
    Errors::handle(std::string("bad ") + what + " name \"" + name + "\"", __LINE__, kSource);
    return false;
}

// One extra trace header of the stack import and its map on the grid copy.
struct ExtraHeader {
    std::string column;
    std::shared_ptr<Array_Float_2D> map;
    // Place of the column in the gather's dictionary, looked up again for each chunk; -1 before
    // the first.
    int32_t slot = -1;
};

} // namespace

// Opens the project or makes it: a missing or empty information file counts as a new project and
// is written with its creation date. An empty m_folder afterwards means the project cannot be
// used, which path_sub and volumePath answer with an empty path.
Project_Image::Project_Image(const std::string& root, const std::string& name)
    : m_name(name)
    , m_root(root)
    , m_folder(DPM::image_path(root, name))
    , m_grid(std::make_shared<Grid3D>())
{
    if (m_folder.empty()) {
        // DPM has reported the name; the project stays without a folder and writes nothing.
        m_info = DataStore::instance();
        return;
    }
    m_infoPath = m_folder + "/info.bin";
    if (fs().file_exists(m_infoPath) && fs().file_length(m_infoPath) > 0) {
        bool damaged = false;
        m_info = fs().dataStore_readChecked(m_infoPath, damaged);
        if (!m_info || !m_info->m_readOk) {
            // A damaged information file refuses the project: it is kept as it is, and the project
            // stays without a folder, so that nothing of it is listed, read or written.
            m_refusal = "image project " + name + ": damaged information file " + m_infoPath;
            Errors::handle(m_refusal, __LINE__, kSource);
            m_info = DataStore::instance();
            m_folder.clear();
            m_infoPath.clear();
            return;
        }
        m_grid->importCSV(m_folder + "/grid.csv", true);
        removeDeadLeftovers();
        return;
    }
    m_grid->importCSV(m_folder + "/grid.csv", true);
    m_info = DataStore::instance();
    m_info->value_put("DateCreated", date_time_update());
    fs().dataStore_save(m_infoPath, m_info);
    removeDeadLeftovers();
}

Project_Image::~Project_Image() = default;

void Project_Image::removeDeadLeftovers()
{
    // A killed import leaves its volume, as large as the file, under a hidden name beside the
    // volumes; no listing shows it, so nothing but this would ever take it away.
    for (const char* kind : {kStacks, kVelocities, kGathers}) {
        const std::string container = m_folder + "/" + kind;
        // Looks only into containers that exist already; path_sub would create the missing ones.
        if (fs().path_exists(container))
            RunLeftovers::removeDeadIn(container);
    }
}

// Joins the running jobs into one text, "A and B". The inner search takes a mark only when no
// earlier one says the same, so two equal jobs are named once.
std::string Project_Image::importing()
{
    std::lock_guard<std::mutex> lock(m_imports->mutex);
    const auto& running = m_imports->running;
    std::string text;
    for (auto it = running.begin(); it != running.end(); ++it)
        if (std::find_if(running.begin(), it, [&](const auto& m) { return m.said == it->said; }) == it)
            text += (text.empty() ? "" : " and ") + it->said;
    return text;
}

bool Project_Image::importing(const std::string& volume)
{
    std::lock_guard<std::mutex> lock(m_imports->mutex);
    const auto& running = m_imports->running;
    return std::any_of(running.begin(), running.end(), [&](const auto& m) { return m.volume == volume; });
}

// The returned handle is the life of the mark: when its last copy goes, the deleter removes one
// matching entry. The deleter holds m_imports itself, so a handle may outlive the project.
std::shared_ptr<void> Project_Image::markHandle(const Imports::Mark& entry)
{
    // Not null, so that a caller can tell a mark from a refusal.
    return std::shared_ptr<void>(m_imports.get(), [imports = m_imports, entry](void*) {
        std::lock_guard<std::mutex> lock(imports->mutex);
        auto& running = imports->running;
        running.erase(std::find_if(running.begin(), running.end(), [&](const auto& m) {
            return m.volume == entry.volume && m.said == entry.said;
        }));
    });
}

// Adds the mark without asking whether the volume is busy; velocity_cloneMark is the one that
// refuses. Without a text of its own, "stack A" is announced as "the import of stack A into this
// project".
std::shared_ptr<void> Project_Image::importMark(const std::string& volume, const std::string& said)
{
    const Imports::Mark entry{volume, said.empty() ? "the import of " + volume + " into this project" : said};
    {
        std::lock_guard<std::mutex> lock(m_imports->mutex);
        m_imports->running.push_back(entry);
    }
    return markHandle(entry);
}

std::shared_ptr<void> Project_Image::velocity_cloneMark(const std::string& source, const std::string& target,
                                                        std::string& busy)
{
    // Checked and taken at once: no import of either volume can begin between the two.
    const Imports::Mark entry{"velocity " + target, "the clone of velocity " + source + " as " + target};
    {
        std::lock_guard<std::mutex> lock(m_imports->mutex);
        // A clone is marked under its target's name, as an import of that volume would be. While A
        // is cloned as B, a clone from B is refused with busy set to "velocity B", but a second
        // clone of A under a third name may run.
        for (const auto& m : m_imports->running)
            if (m.volume == "velocity " + source || m.volume == entry.volume) {
                busy = m.volume;
                return nullptr;
            }
        m_imports->running.push_back(entry);
    }
    return markHandle(entry);
}

std::shared_ptr<Project_Image> Project_Image::instance(const std::string& root, const std::string& name)
{
    return std::make_shared<Project_Image>(root, name);
}

// ---- folders and lists --------------------------------------------------------------------------

std::string Project_Image::path_sub(const std::string& sub)
{
    // The folder is made on first use. The mutex has to be recursive because volumeList and
    // volumePath call this while holding it.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_folder.empty())
        return {};
    const std::string path = m_folder + "/" + sub;
    if (!fs().path_exists(path))
        fs().path_create(path);
    return path;
}

std::vector<std::string> Project_Image::volumeList(const char* kind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string container = path_sub(kind);
    if (container.empty())
        return {};
    // Only finished volumes: a folder left by a path request or a failed import has no store.
    std::vector<std::string> names;
    for (const auto& name : fs().subdirs(container))
        if (fs().file_exists(container + "/" + name + "/store.bin"))
            names.push_back(name);
    return names;
}

std::vector<std::string> Project_Image::stack_list()
{
    return volumeList(kStacks);
}

std::vector<std::string> Project_Image::velocity_list()
{
    return volumeList(kVelocities);
}

std::vector<std::string> Project_Image::gather_list()
{
    return volumeList(kGathers);
}

// The name is checked before it becomes part of a path. Without create nothing on the disk is
// touched, which installVolume relies on: an empty folder made here would look like an earlier
// volume to replace.
std::string Project_Image::volumePath(const char* kind, const std::string& name, bool create)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkName(name, "volume") || m_folder.empty())
        return {};
    if (!create)
        return m_folder + "/" + kind + "/" + name;
    const std::string path = path_sub(kind) + "/" + name;
    if (!fs().path_exists(path))
        fs().path_create(path);
    return path;
}

std::string Project_Image::stack_path(const std::string& name)
{
    return volumePath(kStacks, name, true);
}

std::string Project_Image::velocity_path(const std::string& name)
{
    return volumePath(kVelocities, name, true);
}

std::string Project_Image::gather_path(const std::string& name)
{
    return volumePath(kGathers, name, true);
}

// ---- managers -----------------------------------------------------------------------------------

std::string Project_Image::existingVolume(const char* kind, const char* label, const std::string& name)
{
    const std::string path = volumePath(kind, name, false);
    if (path.empty())
        return {};
    if (!fs().file_exists(path + "/store.bin")) {
        // A volume that is not there is an ordinary answer: a printed line and an empty path, not
        // an error report.
        Errors::printLine(std::string("Project_Image::") + label + " no volume " + name);
        return {};
    }
    return path;
}

std::shared_ptr<Image_Stack_Manager> Project_Image::stack(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto cached = m_stacks.find(name);
    if (cached != m_stacks.end()) {
        // A manager that says its volume was replaced leaves the cache, and a new one is opened on
        // the same path. Callers still holding the old one keep it alive through their own
        // pointer.
        if (!cached->second->replaced())
            return cached->second;
        m_stacks.erase(cached);
    }
    const std::string path = existingVolume(kStacks, "stack", name);
    if (path.empty())
        return nullptr;
    auto manager = std::make_shared<Image_Stack_Manager>(path, name);
    m_stacks[name] = manager;
    return manager;
}

std::shared_ptr<Image_Velocity_Manager> Project_Image::velocity(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto cached = m_velocities.find(name);
    if (cached != m_velocities.end()) {
        if (!cached->second->replaced())
            return cached->second;
        m_velocities.erase(cached);
    }
    const std::string path = existingVolume(kVelocities, "velocity", name);
    if (path.empty())
        return nullptr;
    auto manager = std::make_shared<Image_Velocity_Manager>(path, name);
    m_velocities[name] = manager;
    return manager;
}

std::shared_ptr<Image_Gather_Manager> Project_Image::gather(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto cached = m_gathers.find(name);
    // A cached gather manager is returned as it is; installVolume removes the entry when a new
    // volume takes the name.
    if (cached != m_gathers.end())
        return cached->second;
    const std::string path = existingVolume(kGathers, "gather", name);
    if (path.empty())
        return nullptr;
    auto manager = std::make_shared<Image_Gather_Manager>(path, name);
    m_gathers[name] = manager;
    return manager;
}

// ---- volumes ------------------------------------------------------------------------------------

bool Project_Image::velocity_clone(const std::string& source, const std::string& target, CloneRun* given,
                                   std::shared_ptr<void> mark)
{
    CloneRun own;
    // Progress and the failure text go to the caller's run when one is given, else to a local one
    // that is dropped.
    CloneRun& run = given ? *given : own;
    const auto refuse = [&run](const std::string& why) {
        Errors::handle("velocity_clone " + why, __LINE__, kSource);
        run.failure = why;
        return false;
    };
    // What the clone starts from, read under the mutex; the copy runs without it.
    std::string from;
    std::string container;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!checkName(source, "source") || !checkName(target, "target")) {
            run.failure = "the name \"" + (QuandorFileSystem::name_valid(source) ? target : source) +
                          "\" cannot be a folder name";
            return false;
        }
        if (source == target)
            return refuse("onto itself: " + source);
        from = volumePath(kVelocities, source, false);
        if (from.empty() || !fs().file_exists(from + "/store.bin"))
            return refuse("no volume " + source);
        container = path_sub(kVelocities);
    }
    // The caller may have taken the mark beforehand. Either way the parameter holds it until the
    // clone returns, so the target counts as busy during the whole copy.
    if (!mark) {
        std::string busy;
        mark = velocity_cloneMark(source, target, busy);
        if (!mark) {
            // Told to the user, who may clone once the import has ended: no report.
            run.failure = "the " + busy + " is being imported in this program";
            Errors::printLine("Project_Image::velocity_clone " + run.failure);
            return false;
        }
    }
    RunLeftovers::removeDeadIn(container);
    QuandorFileSystem::FileIdentity started;
    // Device and inode identify the folder itself rather than its path. An import that puts a new
    // folder under the same name changes them, which the second look after the copy notices.
    QuandorFileSystem::file_identity(from, started);
    std::string why;
    const std::string built = buildFolder(container, target, why);
    if (built.empty()) {
        run.failure = why;
        return false;
    }
    // Forgets the failures of earlier writes, so that the text read after the flush is about this
    // clone.
    QuandorFileSystem::writeFailure_clear();
    bool copied = fs().tree_copyInto(from, built, why, [&run](int64_t done, int64_t count) {
        run.fileCount = count;
        run.filesCopied = done;
    });
    // A source put in place anew while it was copied (another program's import) gave a copy of
    // two volumes.
    QuandorFileSystem::FileIdentity ended;
    if (copied && (!QuandorFileSystem::file_identity(from, ended) || ended.device != started.device ||
                   ended.inode != started.inode)) {
        why = "the velocity " + source + " was replaced while it was copied";
        copied = false;
    }
    if (copied) {
        bool damaged = false;
        auto store = fs().dataStore_readChecked(built + "/store.bin", damaged);
        if (!store) {
            why = "the velocity " + source + " has no whole store";
            copied = false;
        } else {
            // The copy is a volume of its own and gets its own creation date; the other values of
            // the store are carried over.
            store->value_put("DateCreated", date_time_update());
            fs().dataStore_save(built + "/store.bin", store);
            const bool flushed = fs().folder_flushAll(built);
            why = QuandorFileSystem::writeFailure_text();
            // A recorded write failure takes precedence, as it names the file; the flush's result
            // speaks only when nothing was recorded.
            if (why.empty() && !flushed)
                why = "cannot flush the volume's files to the disk";
            copied = why.empty();
        }
    }
    if (copied && installVolume(kVelocities, target, built, why))
        return true;
    // Failures after buildFolder end here. When installVolume returns false it has left the built
    // folder under its hidden name, so there is still something to remove.
    fs().path_removeAll(built);
    run.failure = why;
    return false;
}

void Project_Image::units_put(const std::string& units)
{
    // Only the exact text "Meters" selects metres; anything else, "meters" included, is stored as
    // "Feet".
    m_info->value_put("Units", units == "Meters" ? "Meters" : "Feet");
    if (!m_infoPath.empty())
        fs().dataStore_save(m_infoPath, m_info);
}

bool Project_Image::stack_import_segy(const std::string& segyFile, const std::string& mapFile,
                                      const std::string& units, const std::string& stackName, double sample0,
                                      double sampleInterval, SegyImportRun* run)
{
    SegyImportRun own;
    // A stack is not thinned: its decimation is fixed at 1.
    return importSegy(false, segyFile, mapFile, units, stackName, sample0, sampleInterval, 1, run ? *run : own);
}

bool Project_Image::velocity_import_segy(const std::string& segyFile, const std::string& mapFile,
                                         const std::string& units, const std::string& velocityName, double sample0,
                                         double sampleInterval, int decimation, SegyImportRun* run)
{
    SegyImportRun own;
    return importSegy(true, segyFile, mapFile, units, velocityName, sample0, sampleInterval, decimation,
                      run ? *run : own);
}

std::string Project_Image::buildFolder(const std::string& container, const std::string& name, std::string& why)
{
    // The hidden name carries this run's token: a kill leaves what the next opening removes.
    const std::string folder = QuandorFileSystem::file_temporaryName(container + "/" + name);
    // mkdir fails on a name that is already there, so a run does not build into another's folder.
    // The folder lies in the container because the later rename works only within one file system.
    if (::mkdir(folder.c_str(), 0777) != 0) {
        why = "cannot make " + folder + ": " + std::strerror(errno);
        return {};
    }
    return folder;
}

// First half of adding a gather: the caller fills the returned folder and passes it to
// gather_install, or removes it when giving up. An empty result comes with the reason in why.
std::string Project_Image::gather_build(const std::string& name, std::string& why)
{
    std::string container;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!QuandorFileSystem::name_valid(name)) {
            why = "the gather name \"" + name + "\" cannot be a folder name";
            return {};
        }
        if (m_folder.empty()) {
            // A project refused for its damaged information file passes that reason on.
            why = m_refusal.empty() ? "the image project has no folder" : m_refusal;
            return {};
        }
        container = path_sub(kGathers);
    }
    RunLeftovers::removeDeadIn(container);
    return buildFolder(container, name, why);
}

bool Project_Image::gather_install(const std::string& name, const std::string& built, std::string& why)
{
    return installVolume(kGathers, name, built, why);
}

// Puts a finished folder in place under the mutex. On true the built folder has moved to the
// volume's name; on false it is still under its own path and the caller has to remove it.
bool Project_Image::installVolume(const char* kind, const std::string& name, const std::string& built,
                                  std::string& why)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string target = volumePath(kind, name, false);
    if (target.empty()) {
        why = "the volume name cannot be a folder name";
        return false;
    }
    std::error_code error;
    // symlink_status looks at the name itself, so a link whose target is missing still counts as
    // something to replace. The error code keeps it from throwing.
    const bool replacing = std::filesystem::exists(std::filesystem::symlink_status(target, error));
    std::string old;
    if (replacing) {
        // One step swaps the two folders: the name holds the old volume or the new one, never
        // neither. A file system without the exchange takes two renames, the old one aside first.
        if (::renameat2(AT_FDCWD, built.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
            // After the exchange the earlier volume lies under the hidden name of the built one.
            old = built;
        } else if (errno == EINVAL || errno == ENOSYS) {
            old = QuandorFileSystem::file_temporaryName(target);
            if (::rename(target.c_str(), old.c_str()) != 0) {
                why = std::string("cannot move the earlier volume aside: ") + std::strerror(errno);
                return false;
            }
            // If this second rename fails, the earlier volume is moved back to its name before the
            // refusal.
            if (::rename(built.c_str(), target.c_str()) != 0) {
                why = std::string("cannot put the volume in place: ") + std::strerror(errno);
                ::rename(old.c_str(), target.c_str());
                return false;
            }
        } else {
            why = std::string("cannot put the volume in place: ") + std::strerror(errno);
            return false;
        }
    } else if (::rename(built.c_str(), target.c_str()) != 0) {
        why = std::string("cannot put the volume in place: ") + std::strerror(errno);
        return false;
    }
    // The rename reaches the disk with the folder that holds the name.
    const int parent = ::open(std::filesystem::path(target).parent_path().c_str(), O_RDONLY | O_DIRECTORY);
    // Best effort: the volume is in place by now, so a parent folder that cannot be opened does
    // not turn the result into a failure.
    if (parent >= 0) {
        ::fsync(parent);
        ::close(parent);
    }
    // A manager cached for the name holds the volume that was there: the next opening reads the
    // new one, and the windows that show it are told.
    if (std::string(kind) == kStacks)
        m_stacks.erase(name);
    else if (std::string(kind) == kVelocities)
        m_velocities.erase(name);
    else
        m_gathers.erase(name);
    // Sent with the mutex held. A slot run directly in this thread can still ask for the volume,
    // as the mutex is recursive, and it gets a new manager because the cached one is gone.
    emit volume_changed(QString::fromUtf8(kind), QString::fromStdString(name));
    // The earlier volume may be large, so it is deleted last, when the new one is already in
    // place.
    if (!old.empty())
        fs().path_removeAll(old);
    return true;
}

// Both imports run through here. What can be refused is refused before a volume is written; then
// the traces are placed chunk by chunk in a volume in memory, and at the end that volume is
// written, flushed and installed.
bool Project_Image::importSegy(bool velocity, const std::string& segyFile, const std::string& mapFile,
                               const std::string& units, const std::string& volumeName, double sample0,
                               double sampleInterval, int decimation, SegyImportRun& run)
{
    const char* label = velocity ? "Project_Image::velocity_import_segy " : "Project_Image::stack_import_segy ";
    const char* kind = velocity ? kVelocities : kStacks;
    const auto fail = [&run](const std::string& why) {
        run.failure = why;
        return false;
    };
    // What the import reads of the project, taken at its start; the rest runs without the mutex.
    std::shared_ptr<Grid3D> grid;
    std::string projectUnits;
    std::string container;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // A name that cannot be a folder is refused before anything is read or written.
        if (!checkName(volumeName, velocity ? "velocity" : "stack"))
            return fail("the name \"" + volumeName + "\" cannot be a folder name");
        if (m_folder.empty())
            return fail("the image project has no folder");
        // The maps of this import are filled on the copy, which is saved with the volume; the
        // project's own grid stays as it is.
        grid = m_grid->clone();
        projectUnits = m_info->value_get("Units", "Feet");
        container = path_sub(kind);
    }
    const std::string what = (velocity ? "velocity " : "stack ") + volumeName;
    // Held to the end of the function: until then importing() names this volume, and a velocity
    // clone from or to it is refused.
    const auto mark = importMark(what);
    // Before this one builds beside them: what killed runs left there takes the disk it needs.
    RunLeftovers::removeDeadIn(container);

    auto segy = Segy::instance();
    segy->setFileName(segyFile);
    if (!segy->fileOkay() || segy->m_fileName.empty())
        return fail("the SEG-Y file " + segyFile + " cannot be read");
    run.traceCount = segy->traceCount();
    run.cut = segy->cutTraceReport();
    if (!run.cut.empty()) {
        imaging_print(label, " ", run.cut);
        // The whole traces of a cut file replace a volume only where its user knew where the
        // file ends when asking for the replacement: else the volume that stands there stays.
        const bool replacing = fs().file_exists(container + "/" + volumeName + "/store.bin");
        // The agreement names the first trace that is not whole: a file with 1200 whole traces
        // needs cutTraceAgreed 1201. An agreement given for another length of the file does not
        // count.
        if (replacing && run.cutTraceAgreed != segy->traceCount() + 1)
            return fail(run.cut + "; the " + what + " is not replaced by a file cut short unless its replacement is "
                        "asked for knowing where the file ends");
    }
    auto dictionary = SegyDictionary::instance();
    dictionary->readCSV(mapFile);

    const int32_t ni = grid->m_inlineCount;
    const int32_t nc = grid->m_crosslineCount;
    const int32_t ns = segy->m_samplesPerTrace;
    const int32_t n = velocity ? std::max(1, decimation) : 1;
    // With 1001 samples and decimation 4 the volume keeps 250 samples, centred on input samples 0,
    // 4 and so on up to 996.
    const int32_t nz = std::max(1, ns / n);
    auto volume = Partial3D_Float::instance(ni, nc, nz);

    std::vector<ExtraHeader> extras;
    if (!velocity) {
        static const char* const kept[] = {"Inline", "Crossline", "CdpX", "CdpY", "TraceCode"};
        for (const auto& entry : dictionary->m_entries) {
            if (entry->m_tableName != "Trace")
                continue;
            // Lines, coordinates and the trace code get no map. Each other trace column of the
            // dictionary gets one, asked for with 0 as its starting value.
            if (std::find(std::begin(kept), std::end(kept), entry->m_columnName) != std::end(kept))
                continue;
            extras.push_back({entry->m_columnName, grid->arrayFloat2D_get(entry->m_columnName, 0.0f), -1});
        }
    }
    auto maxMap = grid->arrayFloat2D_get("MaxAmplitude", 0.0f);
    auto minMap = grid->arrayFloat2D_get("MinAmplitude", 0.0f);
    auto valid = grid->arrayBool2D_get("Valid", false);
    // Without a TraceCode column every trace counts as code 1, the only code whose samples are
    // stored.
    const bool hasCode = dictionary->exists("Trace", "TraceCode");

    int64_t numBadIndex = 0;
    int64_t numBadCode = 0;
    int64_t numRead = 0;
    const int64_t bins = static_cast<int64_t>(ni) * nc;
    if (velocity)
        imaging_print(label, " numBins ", bins);
    auto printSummary = [&] {
        imaging_print(label, " numBadIndex ", numBadIndex, " numBadCode ", numBadCode, " numBins ", bins,
                      " numRead ", numRead);
    };

    // A velocity import reports each chunk; a stack reports once, so its chunk is only how many
    // traces are held at once: few, so that their allocation and samples stay small.
    const int64_t chunk = velocity ? 20000 : 1000;
    std::vector<float> stored(static_cast<size_t>(nz));
    auto work = Gather::instance();
    // The gather keeps its traces from chunk to chunk: the reader refills them in place.
    for (int64_t first = 0;; first += chunk) {
        const int count = segy->sequentialEnsemble(work, dictionary, true, true, first, chunk, false);
        run.tracesRead += count;
        GatherDictionary& headers = *work->m_dictionary;
        const int32_t slotInline = headers.index("Trace", "Inline", DataType::Int32);
        const int32_t slotCrossline = headers.index("Trace", "Crossline", DataType::Int32);
        const int32_t slotCode = hasCode ? headers.index("Trace", "TraceCode", DataType::Int32) : -1;
        const int32_t slotX = velocity ? headers.index("Trace", "CdpX", DataType::Float64) : -1;
        const int32_t slotY = velocity ? headers.index("Trace", "CdpY", DataType::Float64) : -1;
        for (auto& extra : extras)
            extra.slot = headers.index("Trace", extra.column, DataType::Float64);

        for (int i = 0; i < count; ++i) {
            auto trace = work->getTrace(i, false);
            const int32_t iline = trace->getHeader_Int32(slotInline);
            const int32_t cline = trace->getHeader_Int32(slotCrossline);
            // 64-bit: an empty grid's line minimum is far from any line number.
            const int64_t ii = int64_t(iline) - grid->m_inlineMin;
            const int64_t ic = int64_t(cline) - grid->m_crosslineMin;
            const int32_t code = hasCode ? trace->getHeader_Int32(slotCode) : 1;
            const float* samples = trace->m_samples->m_data;
            // Bounded by what the trace holds and by what the file declares. A shorter trace is
            // still measured, but the have == ns test below keeps its samples out of the volume.
            const int32_t have = static_cast<int32_t>(std::min<uint64_t>(trace->m_samples->m_length, uint64_t(ns)));
            // With no sample to fold, these starting values leave a negative range, which fails
            // the test below.
            float smallest = 1e20f;
            float largest = -1e20f;
            sampleRange(samples, have, smallest, largest);
            const float range = largest - smallest;
            const bool inGrid = ii >= 0 && ii < ni && ic >= 0 && ic < nc;

            if (first == 0 && i <= 19) {
                const auto x = static_cast<int64_t>(grid->worldX(iline, cline));
                const auto y = static_cast<int64_t>(grid->worldY(iline, cline));
                if (velocity)
                    imaging_print(label, " n ", i, "    i_line ", iline, " c_line ", cline, "    x ", x, " y ", y,
                                  "    xh ", static_cast<int64_t>(trace->getHeader_Double(slotX)), " yh ",
                                  static_cast<int64_t>(trace->getHeader_Double(slotY)));
                else
                    imaging_print(label, " n ", i, "    i_line ", iline, " c_line ", cline, "    x ", x, " y ", y);
            }

            if (inGrid && code == 1) {
                // A trace of constant samples, such as a dead one, is not stored and does not make
                // its bin valid.
                if (range > 1e-5f && have == ns) {
                    if (n == 1) {
                        volume->insert(static_cast<int32_t>(ii), static_cast<int32_t>(ic), samples);
                    } else {
                        // Triangle-weighted average of the input samples around each kept one.
                        for (int32_t k = 0; k < nz; ++k) {
                            const int32_t c = k * n;
                            double sum = 0;
                            double weights = 0;
                            for (int32_t j = std::max(0, c - n); j <= std::min(ns - 1, c + n); ++j) {
                                // The weight falls as 1 / (distance + 1): 1, 1/2 and 1/3 with
                                // decimation 2. At the first sample only the later side exists, so
                                // 1500, 1520 and 1540 give 2773.3 / 1.833, about 1512.7; dividing
                                // by the weights used keeps the edges unbiased in scale.
                                const double w = 1.0 / (std::abs(j - c) + 1);
                                sum += w * samples[j];
                                weights += w;
                            }
                            stored[static_cast<size_t>(k)] = static_cast<float>(sum / (1e-20 + weights));
                        }
                        volume->insert(static_cast<int32_t>(ii), static_cast<int32_t>(ic), stored.data());
                    }
                    valid->m_data[ii][ic] = true;
                    ++numRead;
                    // The two maps hold the range of the input samples, taken before any
                    // decimation.
                    maxMap->m_data[ii][ic] = largest;
                    minMap->m_data[ii][ic] = smallest;
                }
            } else if (code != 1) {
                // The two bad counts overlap: a trace outside the grid with another code is in
                // both, while a constant one inside the grid with code 1 is in neither.
                ++numBadCode;
            }
            if (inGrid) {
                // Extra headers are mapped for every trace inside the grid, also for one whose
                // samples were not stored.
                for (const auto& extra : extras)
                    extra.map->m_data[ii][ic] = static_cast<float>(trace->getHeader_Double(extra.slot));
            } else {
                ++numBadIndex;
            }
        }
        if (velocity)
            printSummary();
        // Only a chunk without traces ends the loop, so a short last chunk is followed by one more
        // read. For a velocity the summary is printed after that empty chunk too.
        if (count == 0)
            break;
    }
    if (!velocity)
        printSummary();

    run.writing = true;
    // Square metres in a square kilometre, or square feet in a square mile (5280 × 5280). In a
    // metric project 16000 stored traces on bins of 25 by 25 make an area of 10.
    const double divisor = projectUnits == "Meters" ? 1000000.0 : 27878400.0;
    const double area = grid->m_binSizeInline * grid->m_binSizeCrossline * static_cast<double>(numRead) / divisor;
    imaging_print(label, " totalArea ", area);
    run.binsFilled = numRead;

    // Built beside the volume's folder under a hidden name, which no listing shows and the
    // clean-up of a killed run removes; its store is written last.
    std::string why;
    const std::string folder = buildFolder(container, volumeName, why);
    if (folder.empty())
        return fail(why);
    QuandorFileSystem::writeFailure_clear();
    const std::string arraysFolder = folder + "/Arrays";
    fs().path_create(arraysFolder);
    fs().ascii_save(folder + "/ebcdic.txt", segy->ebcdicStringList());
    dictionary->saveCSV(folder + "/dictionary.csv");
    grid->save(folder + "/grid.bin");
    const std::string arrayFolder = arraysFolder + (velocity ? "/Velocity" : "/Stack");
    // The volume's record after its disk form counts as one file more.
    volume->export_to_disk(arrayFolder, 50, [&run](int64_t written, int64_t files) {
        run.fileCount = files + 1;
        run.filesWritten = written;
    });
    volume->save(arrayFolder + "/partial");
    // The record just saved is the one file added to the count, so the progress now reaches its
    // end.
    run.filesWritten = run.fileCount.load();
    auto store = DataStore::instance();
    store->value_put("DateCreated", date_time_update());
    store->value_put("Units", units);
    store->value_putDouble("Area", area);
    store->value_putDouble("Sample0", sample0);
    // Decimation widens the step between kept samples: an interval of 4 with decimation 4 is
    // stored as 16.
    store->value_putDouble("SampleInterval", sampleInterval * n);
    store->value_putInt32("IOM_StorageMethod", 1);
    store->value_putInt32("ArrayLengthI", ni);
    store->value_putInt32("ArrayLengthC", nc);
    store->value_putInt32("ArrayLengthZ", volume->size3());
    // The lists and managers look for this file and treat a folder without it as no volume, so it
    // must not appear before the arrays are written.
    fs().dataStore_save(folder + "/store.bin", store);

    // A write or a flush that failed names its file and why.
    const bool flushed = fs().folder_flushAll(folder);
    why = QuandorFileSystem::writeFailure_text();
    if (why.empty() && !flushed)
        why = "cannot flush the volume's files to the disk";
    if (why.empty() && installVolume(kind, volumeName, folder, why))
        return true;
    // Reached when a write, the flush or the installation failed: the hidden folder goes, and an
    // earlier volume of the same name stays.
    fs().path_removeAll(folder);
    return fail(why);
}

} // namespace Velmora
