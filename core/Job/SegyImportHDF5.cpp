#include "Job/SegyImportHDF5.h"

#include "Gather/Gather.h"
#include "Job/IPC_Sender.h"
#include "Job/Import/ImportFolders.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Project/DPM.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Project/QuandorAppData.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace Velmora {

namespace {

const char* const kFiles = "Files";
const char* const kDatasetMethod = "cmbDatasetMethod";
const char* const kMergeName = "leMergeName";
const char* const kDataRoot = "cmbQuandorData";
const char* const kUnits = "cmbUnits";
const char* const kConvert = "chk_convert_to_meters";
const char* const kDictionary = "Dictionary";

std::shared_ptr<SegyDictionary> readDictionary(const std::string& path)
{
    auto map = SegyDictionary::instance();
    map->readCSV(path);
    return map;
}

// Test seams: the process ends at once, as a kill -9 would end it, when it reaches the step named
// by QUANDOR_SEGY_IMPORT_STOP_AT; it waits at the step named by QUANDOR_SEGY_IMPORT_PAUSE_AT until
// its standard input ends. It says so first, so that a test knows where it is.
void stepReached(const std::string& step)
{
    const char* stop = std::getenv("QUANDOR_SEGY_IMPORT_STOP_AT");
    const char* pause = std::getenv("QUANDOR_SEGY_IMPORT_PAUSE_AT");
    const bool stops = stop && step == stop;
    if (!stops && !(pause && step == pause))
        return;
    const std::string line = (stops ? "reached " : "paused at ") + step + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) < 0) {
        // Nothing more to say: the test sees the end or the wait either way.
    }
    if (stops)
        ::raise(SIGKILL);
    for (char byte;;) {
        const ssize_t n = ::read(STDIN_FILENO, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR))
            break;
    }
}

// The first write of this thread that failed since the mark, as the reason of a refusal; "" when
// none did.
std::string writeFailureText()
{
    const auto failure = QuandorFileSystem::writeFailure_first();
    if (failure.error == 0)
        return {};
    return "cannot write " + (failure.path.empty() ? std::string("a file") : failure.path) + ": "
        + std::strerror(failure.error);
}

// The folder's entries (a rename into it) reach the disk.
void flushFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::fsync(fd) != 0 && errno != EINVAL)
        std::cout << "SegyImportHDF5 could not flush " << folder << ": " << std::strerror(errno) << std::endl;
    ::close(fd);
}

} // namespace

SegyImportHDF5::SegyImportHDF5(bool flag)
    : Job_Base(flag)
{
}

SegyImportHDF5::~SegyImportHDF5() = default;

std::string SegyImportHDF5::processDescription()
{
    return "SEG-Y >> HDF5";
}

void SegyImportHDF5::refuse(const std::string& reason)
{
    status_SetMap(Job_Strings::Result, Job_Strings::Failed);
    status_AddComment(reason);
    std::cout << "SegyImportHDF5 refused: " << reason << std::endl;
}

bool SegyImportHDF5::targetOk(const std::string& root, const std::string& name)
{
    // A relative or missing root ("Error" when unset) would scatter folders where the process
    // happens to run; a name with a path in it would write outside the data root.
    std::error_code error;
    if (root.empty() || !std::filesystem::is_directory(root, error)) {
        refuse("data root is not an existing folder: " + root);
        return false;
    }
    if (!QuandorFileSystem::name_valid(name)) {
        refuse("bad merge name: " + name);
        return false;
    }
    return true;
}

bool SegyImportHDF5::mergeTaken(const std::string& root, const std::string& name)
{
    // The merge is made last; a taken name found only then would leave a dataset no merge uses.
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(root) / "Merges" / name;
    if (!std::filesystem::exists(folder, error)
        || (std::filesystem::is_directory(folder, error) && std::filesystem::is_empty(folder, error)))
        return false;
    refuse("merge " + name + " already exists: nothing imported");
    return true;
}

void SegyImportHDF5::removeStage(const std::string& merges, const std::string& stage)
{
    if (QuandorFileSystem::path_strictlyInside(stage, merges))
        QuandorFileSystem::singleton().path_removeAll(stage);
}

void SegyImportHDF5::abandon(const std::string& root, const std::string& merges, const std::string& stage,
                             const std::string& dataset, const std::string& reason)
{
    // The dataset first: a kill between the two leaves the staging folder, whose record still
    // names the dataset for the next clean-up.
    if (!dataset.empty() && QuandorFileSystem::path_strictlyInside(dataset, root + "/SeismicDatasets"))
        QuandorFileSystem::singleton().path_removeAll(dataset);
    removeStage(merges, stage);
    // The details said so far stay with the job, not in the folder that is gone.
    m_detailsPath = m_jobDetailsPath;
    if (m_detailsPath.empty())
        m_details.clear();
    refuse(reason + ": nothing imported");
}

std::string SegyImportHDF5::datasetFolder(const std::string& root, const std::string& name)
{
    return ImportFolders::datasetFolder(root, "SeismicDatasets", "segy_import_", name);
}

void SegyImportHDF5::run()
{
    const int32_t method = m_options->value_getInt32(kDatasetMethod, 0);
    const std::vector<std::string> files = m_options->list_get(kFiles);
    // What imports that were killed left in this data root goes before a new one starts (the
    // launch already cleared the runner's own data root).
    {
        const std::string root = m_options->value_get(kDataRoot, "");
        std::error_code error;
        const std::string own = QuandorAppData::singleton().m_quandorPath;
        if (!root.empty() && std::filesystem::is_directory(root, error)
            && (own.empty() || !std::filesystem::equivalent(root, own, error)))
            RunLeftovers::removeDead(root);
    }
    std::cout << "SegyImportHDF5::run() launching..." << " dataset_method " << method << std::endl;
    // Set here, not in execute(): the per-file children's ends would end the window's wait early.
    if (m_options->value_exists(LaunchKey))
        status_SetMap(LaunchKey, m_options->value_get(LaunchKey));
    if (files.empty()) {
        refuse("no SEG-Y files given");
        return;
    }

    if (method == 1 || files.size() == 1) {
        m_reportStatus = true;
        execute();
        return;
    }

    // Per-file mode: each file becomes a dataset and a merge of its own, made by child jobs.
    const std::string mergeName = m_options->value_get(kMergeName, "Error");
    if (!targetOk(m_options->value_get(kDataRoot, "Error"), mergeName))
        return;
    const size_t count = files.size();
    const size_t batch = count < 10 ? 10 : 6;
    for (size_t s = 0; s < count; s += batch) {
        std::vector<std::unique_ptr<SegyImportHDF5>> children;
        for (size_t i = 0; i < batch && s + i < count; ++i) {
            auto options = m_options->clone();
            options->list_put(kFiles, {files[s + i]});
            options->value_put(kMergeName, mergeName + "_file_" + std::to_string(s + i + 1));
            auto child = std::make_unique<SegyImportHDF5>(true);
            child->m_options = options;
            child->m_reportStatus = i == 0;
            children.push_back(std::move(child));
        }
        // The whole batch side by side, each child on a thread of its own.
        const auto jobs = static_cast<int32_t>(children.size());
        BoundedRunner::run(jobs, jobs, [&](int32_t k) { children[static_cast<size_t>(k)]->execute(); });
        for (size_t i = 0; i < children.size(); ++i) {
            if (!children[i]->status_IsFailed())
                continue;
            std::string reason = children[i]->status_Get(Job_Strings::Current);
            {
                std::lock_guard<std::recursive_mutex> lock(children[i]->m_statusLock);
                if (!children[i]->m_statusComments.empty())
                    reason = children[i]->m_statusComments.back();
            }
            refuse("file " + std::to_string(s + i + 1) + " " + files[s + i] + ": " + reason);
        }
        // Each child sends its finishing status and writes its history as it goes.
        children.clear();
    }
}

void SegyImportHDF5::execute()
{
    if (m_reportStatus)
        status_SetJob("SEGY import");

    // 1. Open every file; one that does not open is skipped with a comment.
    std::vector<std::shared_ptr<Segy>> retained;
    for (const std::string& path : m_options->list_get(kFiles)) {
        if (path.empty()) {
            status_AddComment("empty SEG-Y file name skipped");
            continue;
        }
        auto segy = Segy::instance();
        segy->setFileName(path);
        if (!segy->fileOkay()) {
            status_AddComment("cannot read SEG-Y file: " + path);
            continue;
        }
        // The whole traces are imported; the user learns that the end of the file is missing.
        if (segy->cutTraceBytes() > 0)
            status_AddComment("SEG-Y file " + segy->cutTraceReport());
        // Nothing to import, and its sort scan would blame the file's order.
        if (segy->traceCount() < 1) {
            status_AddComment("SEG-Y file holds no whole trace: " + path);
            continue;
        }
        retained.push_back(segy);
    }

    std::string units = m_options->value_get(kUnits, "Feet");
    const bool convert = m_options->value_getBool(kConvert, false);
    if (convert)
        units = WG::Meters;
    const std::string dictionaryPath = m_options->value_get(kDictionary, "");
    const std::string root = m_options->value_get(kDataRoot, "Error");
    const std::string mergeName = m_options->value_get(kMergeName, "Error");

    // Checked before the long scan and before any folder is made.
    if (!targetOk(root, mergeName) || mergeTaken(root, mergeName))
        return;
    if (retained.empty()) {
        refuse("no readable SEG-Y file");
        return;
    }
    // Without header words every trace has the same (absent) shot key, and the whole file would
    // become one shot without geometry.
    auto map = readDictionary(dictionaryPath);
    if (map->size() == 0) {
        refuse("no header-word map in \"" + dictionaryPath + "\": nothing imported");
        return;
    }

    if (m_reportStatus)
        status_Current("Finding sort order");

    // 2. Sort scans, four files at a time, each on its own reader and map.
    bool shotSorted = true;
    bool stationSorted = true;
    int64_t shotCount = 0;
    int64_t stationCount = 0;
    std::vector<std::shared_ptr<Segy>> imports;
    std::shared_ptr<Segy> unsorted;
    for (size_t first = 0; first < retained.size(); first += 4) {
        const size_t last = std::min(first + 4, retained.size());
        for (size_t f = first; f < last; ++f)
            retained[f]->generate_sort_information_prep(true, readDictionary(dictionaryPath), true);
        std::cout << "SegyImportHDF5::run() sorts, waiting on threads " << (shotSorted ? 1 : 0) << std::endl;
        // One thread per file of the group; the group is joined before the next starts.
        BoundedRunner::run(static_cast<int32_t>(last - first), 4,
                           [&](int32_t k) { retained[first + static_cast<size_t>(k)]->generate_sort_information(); });
        std::cout << "SegyImportHDF5::run() sorts, threads done " << (shotSorted ? 1 : 0) << std::endl;

        for (size_t f = first; f < last; ++f) {
            const Segy& segy = *retained[f];
            shotSorted = segy.m_shotSorted;
            if (!shotSorted) {
                unsorted = retained[f];
                stationSorted = false;
                shotCount = stationCount = 0;
                break;
            }
            // Every file so far must be station-sorted, not only the latest.
            stationSorted = stationSorted && segy.m_stationSorted;
            imports.push_back(retained[f]);
            shotCount += static_cast<int64_t>(segy.m_shotStart.size());
            if (stationSorted)
                stationCount += static_cast<int64_t>(segy.m_stationStart.size());
            else
                stationCount = 0;
        }
        if (!shotSorted)
            break;
    }

    std::cout << "SegyImportHDF5::run() shot_sorts " << (shotSorted ? 1 : 0) << std::endl;
    std::cout << "SegyImportHDF5::run() station_sorts " << (stationSorted ? 1 : 0) << std::endl;
    std::cout << "SegyImportHDF5::run() shot_count " << shotCount << std::endl;
    std::cout << "SegyImportHDF5::run() station_count " << stationCount << std::endl;
    if (!shotSorted || imports.empty()) {
        // A cut copy may hold too few whole traces to show its order: the cut is the cause to mend.
        if (unsorted && unsorted->cutTraceBytes() > 0)
            refuse("cut short: " + unsorted->cutTraceText() + " in " + unsorted->m_fileName + "; the "
                   + std::to_string(unsorted->traceCount())
                   + " whole traces before it are not shot-sorted: nothing imported");
        else
            refuse("SEG-Y files are not all shot-sorted: nothing imported");
        return;
    }

    // 3. The dataset, keyed by shot.
    const std::string order = WG::Shot;
    std::cout << "SegyImportHDF5::run() order " << order << std::endl;
    // The merge is built in a staging folder inside the merges folder, where no reader looks, and
    // put in place with one rename as the last step: a killed import leaves no merge, never a
    // half-made one. Inside it, the staging folder lies where a link to another disk leads, as
    // the merge does. The staging folder names the dataset first, so that the next run removes
    // the dataset of an import that died before its merge was in place.
    auto& files = QuandorFileSystem::singleton();
    QuandorFileSystem::writeFailure_clear();
    m_jobDetailsPath = m_detailsPath;
    const std::string merges = DPM::path_QuandorSubPath(root, "Merges");
    const std::string stage =
        merges.empty() ? std::string() : QuandorFileSystem::file_temporaryName(merges + "/" + mergeName);
    if (merges.empty() || !files.path_create(stage)) {
        const std::string why = writeFailureText();
        refuse((why.empty() ? "cannot make a staging folder for the merge under " + root : why) + ": nothing imported");
        return;
    }
    // The dataset folder is taken by making it: one that another import made first is left to it.
    std::string folder;
    std::string claimError;
    for (int attempt = 0; attempt < 1000 && folder.empty() && claimError.empty(); ++attempt) {
        const std::string candidate = datasetFolder(root, mergeName);
        if (candidate.empty()) {
            claimError = writeFailureText();
            break;
        }
        auto record = DataStore::instance();
        record->value_put(WG::Path, candidate);
        record->value_put(WG::Merge_Name, mergeName);
        if (!files.buffer_save_replace(stage + "/" + RunLeftovers::ImportRecord,
                                       QuandorFileSystem::dataStore_record(record), false)) {
            const std::string why = writeFailureText();
            removeStage(merges, stage);
            refuse((why.empty() ? "cannot write the staging folder " + stage : why) + ": nothing imported");
            return;
        }
        if (::mkdir(candidate.c_str(), 0777) == 0)
            folder = candidate;
        else if (errno != EEXIST)
            claimError = "cannot write " + candidate + ": " + std::strerror(errno);
    }
    if (folder.empty()) {
        removeStage(merges, stage);
        refuse((claimError.empty() ? "cannot make the dataset folder under " + root : claimError)
               + ": nothing imported");
        return;
    }
    stepReached("staged");
    {
        SeismicDatasetBuilder builder(folder, order, units, true);
        if (!builder.ready()) {
            abandon(root, merges, stage, folder, "cannot write the dataset folder " + folder);
            return;
        }
        std::cout << "SegyImportHDF5::run() creator ok " << std::endl;
        m_detailsPath = folder + "/history.txt";
        details_add_message("Creation date", true, false, false);
        if (m_reportStatus)
            status_Current("SEGY conversion");
        details_add_message("Segy file(s)", false, true, false);

        auto gather = Gather::instance();
        int64_t total = 0;
        for (const auto& segy : imports)
            total += static_cast<int64_t>(segy->m_shotStart.size());
        int64_t k = 0;
        // The first write that fails ends the build: a full disk fails every later one too.
        for (size_t f = 0; f < imports.size() && writeFailureText().empty(); ++f) {
            const auto& segy = imports[f];
            details_add_message(segy->m_fileName, false, false, false);
            for (size_t e = 0; e < segy->m_shotStart.size() && writeFailureText().empty(); ++e, ++k) {
                gather->clearTraces();
                segy->sequentialEnsemble(gather, map, true, true, segy->m_shotStart[e], segy->m_shotTraceCount[e],
                                         false);
                if (convert)
                    gather->coord_conversion(FeetToMeters);
                builder.add_gather(gather);
                if (k == 0)
                    stepReached("dataset_gather");
                if (k % 50 == 0 && m_reportStatus)
                    status_Percent(static_cast<double>(k) * 100.0 / static_cast<double>(total));
            }
        }
        if (writeFailureText().empty()) {
            builder.finish();
            details_add_message("Build finished", true, true, false);
            details_flush();
        }
    }
    // A dataset without its information record never reads as whole.
    std::string why = writeFailureText();
    if (why.empty() && !files.file_exists(folder + "/information"))
        why = "the dataset " + folder + " could not be written whole";
    if (!why.empty()) {
        abandon(root, merges, stage, folder, why);
        return;
    }
    stepReached("dataset_built");

    // 4. The merge on the new dataset, built in the staging folder; announced only when it is in
    // place, with what it lacks.
    std::vector<std::string> lacks;
    {
        MergeBuilder_SeismicDataset merge;
        merge.datasets = {folder};
        merge.stepReached = stepReached;
        const bool built = merge.build(mergeName, stage);
        why = writeFailureText();
        if (!built || !why.empty()) {
            abandon(root, merges, stage, folder,
                    why.empty() ? "merge " + mergeName + " could not be built on " + folder : why);
            return;
        }
        lacks = merge.warnings;
    }
    const std::string built = stage + "/Merges/" + mergeName;
    const std::string target = merges + "/" + mergeName;
    // The merge's files reach the disk before the rename can (the dataset's did before its
    // information record): a crash of the machine after it must not leave a merge in place whose
    // files are empty.
    if (!files.folder_flushAll(built)) {
        why = writeFailureText();
        abandon(root, merges, stage, folder,
                why.empty() ? "the merge " + mergeName + " could not be flushed to the disk" : why);
        return;
    }
    // rename replaces an empty folder of that name and fails on one that holds files: a merge of
    // the same name that another import put in place meanwhile is never replaced.
    if (::rename(built.c_str(), target.c_str()) != 0) {
        const int error = errno;
        if (error == ENOTEMPTY || error == EEXIST)
            abandon(root, merges, stage, folder, "merge " + mergeName + " already exists");
        else
            abandon(root, merges, stage, folder,
                    "merge " + mergeName + " could not be put in place: " + std::strerror(error));
        return;
    }
    flushFolder(merges);
    stepReached("merge_in_place");
    removeStage(merges, stage);
    for (std::string lack : lacks) {
        // Said of the merge where it stands now, not where it was built.
        if (const size_t at = lack.find(built); at != std::string::npos)
            lack.replace(at, built.size(), target);
        status_AddComment(lack);
    }
    QtUDP_Sender::singleton().send_mergeCreated(mergeName, root);
}

} // namespace Velmora
