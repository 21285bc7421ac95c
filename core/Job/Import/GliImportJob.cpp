/*
 * Reads GLI text files, in which a shot line is followed by its trace lines, and turns them into
 * pick datasets with merges. run() either calls execute() on this job, which puts all its files
 * into one dataset, or makes a child job per file and calls execute() on the children in parallel
 * batches. execute() takes its input from the member fields rather than the options, so whoever
 * calls it must fill them first. Within it, the current shot is held while trace lines are read,
 * and its gather goes to the builder when the next shot or the end of the file comes.
 */
#include "Job/Import/GliImportJob.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/Import/BinaryImportJob.h"
#include "Job/Import/ImportFolders.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Base/Tools_System.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <thread>

namespace Velmora {

namespace {

const char* const kSource = "Job/Import/gliimportjob";

// Ignores case in the field only, so word must be given in lower case: "SHOT" matches "shot". The
// cast to unsigned char is needed because tolower is undefined for negative char values.
bool keyword(const std::string& field, const char* word)
{
    std::string lower = field;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == word;
}

// Whole fields only: "12abc" is not a number.
bool parseInt(const std::string& text, int32_t& value)
{
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Rejects an empty text, trailing characters and values outside 32 bits. 3000000000 fails by
    // the range test where long has 64 bits and by errno where it has 32.
    if (end == text.c_str() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// Takes whole fields only, as parseInt does. value is written even when the result is false, so
// callers must not use it then.
bool parseDouble(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == '\0';
}

// Does not check the size of fields: the caller must make sure that first + count fields exist. A
// shot line reads fields 2 to 6 and so needs 7, a trace line reads 2 to 5 and needs 6.
bool parseDoubles(const std::vector<std::string>& fields, size_t first, size_t count, double* out)
{
    for (size_t i = 0; i < count; ++i)
        if (!parseDouble(fields[first + i], out[i]))
            return false;
    return true;
}

} // namespace

GliImportJob::GliImportJob(bool flag)
    : Job_Base(flag)
{
}

std::string GliImportJob::processDescription()
{
    return "Import GLI file";
}

void GliImportJob::run()
{
    const int32_t method = m_options->value_getInt32("cmbDatasetMethod", 0);
    m_files.clear();
    if (m_options->value_exists("fsgli"))
        m_files = {m_options->value_get("fsgli", "")};
    // A "Files" list replaces the single file of "fsgli" when both are given.
    if (m_options->list_exists("Files"))
        m_files = m_options->list_get("Files");
    m_mergeName = m_options->value_get("leMergeName", "");
    m_dataRoot = m_options->value_get("cmbQuandorData", "");
    m_binSize = m_options->value_getDouble_Range("leSize", 200.0, 10.0, 2000.0);
    m_increment = m_options->value_getInt64("leIncrement", 0);

    // Method 1 puts all files into one dataset under the plain merge name. A single file takes
    // this route under any method, so its name gets no number.
    if (method == 1 || m_files.size() == 1) {
        m_reportStatus = true;
        execute();
        return;
    }
    if (m_files.empty())
        return;
    // Checked here once, before any child starts; execute() checks again with the child's own
    // name.
    const std::string problem = ImportFolders::targetProblem(m_dataRoot, m_mergeName);
    if (!problem.empty()) {
        status_Fail(problem);
        return;
    }

    // One child per file; at most as many running at once as the machine has threads.
    const size_t batch = static_cast<size_t>(std::max(1, Tools_System::maxThreads()));
    // Ten files on a machine with four threads run as batches of 4, 4 and 2, and a batch starts
    // once the one before it is done.
    for (size_t s = 0; s < m_files.size(); s += batch) {
        std::vector<std::unique_ptr<GliImportJob>> children;
        for (size_t i = s; i < m_files.size() && i < s + batch; ++i) {
            std::cout << "GliImportJob::run() " << " QuandorPath " << m_dataRoot << " n " << i << std::endl;
            auto child = std::make_unique<GliImportJob>(true);
            child->m_options = m_options->clone();
            child->m_dataRoot = m_dataRoot;
            child->m_binSize = m_binSize;
            // A child has one file, so there is no later file whose numbers would need an offset.
            child->m_increment = 0;
            child->m_files = {m_files[i]};
            // The number comes from the place in the whole list, not in the batch, so names do not
            // repeat: "A" with three files gives "A_1", "A_2" and "A_3".
            child->m_mergeName = m_mergeName + "_" + std::to_string(i + 1);
            std::cout << "GliImportJob::run() " << " job->MergeName " << child->m_mergeName << " files[n] " << m_files[i]
                      << std::endl;
            // Only the child of the first file reports its progress.
            child->m_reportStatus = i == 0;
            children.push_back(std::move(child));
        }
        // The batch side by side, each child on a thread of its own, started s_startPauseMs apart.
        const auto count = static_cast<int32_t>(children.size());
        BoundedRunner::run(count, count, [&](int32_t k) {
            // Child k waits k pauses, so the first starts at once and the third after two.
            std::this_thread::sleep_for(std::chrono::milliseconds(s_startPauseMs) * k);
            children[static_cast<size_t>(k)]->execute();
        });
        // Failures are collected after the batch has run, and one failed file does not stop later
        // batches. The number shown counts from 1: in batches of four, the second child of the
        // second batch is file 6.
        for (size_t k = 0; k < children.size(); ++k)
            if (children[k]->status_IsFailed())
                status_Fail("file " + std::to_string(s + k + 1) + " " + m_files[s + k] + " was not imported");
    }
}

// Imports m_files into one dataset and builds its merge. It may run on a worker thread beside
// other children, each with its own options, name and folder.
void GliImportJob::execute()
{
    if (m_reportStatus) {
        status_SetJob("GLI import");
        status_Current("Scanning file");
    }
    const std::string problem = ImportFolders::targetProblem(m_dataRoot, m_mergeName);
    if (!problem.empty()) {
        status_Fail(problem);
        return;
    }
    auto& fs = QuandorFileSystem::singleton();
    // The builder refuses a merge folder in use: checked before the dataset is written.
    if (fs.path_exists(m_dataRoot + "/Merges/" + m_mergeName)) {
        status_Fail("merge " + m_mergeName + " exists: nothing imported");
        return;
    }
    const std::string units = BinaryImportJob::unitsOfBinSize(m_binSize);
    const std::string folder = ImportFolders::datasetFolder(m_dataRoot, "PickDatasets", "gli3d_import_", m_mergeName);
    std::cout << "GliImportJob::execute() pick_project_path " << folder << std::endl;
    std::cout << "GliImportJob::execute() quandor_project " << m_mergeName << std::endl;
    if (folder.empty()) {
        status_Fail("cannot make the dataset folder under " + m_dataRoot);
        return;
    }
    // The builder (and its folder) lives in a scope of its own, so that a failed import can
    // remove the folder once nothing writes to it any more.
    bool opened = true;
    {
        SeismicDatasetBuilder builder(folder, "Shot", units, false);
        if (!builder.ready()) {
            status_Fail("cannot write the dataset folder " + folder);
            return;
        }
        // Added to the IDs of each file and raised by m_increment after it. With an increment of
        // 10000, shot 101 becomes 101 in the first file and 10101 in the second.
        int64_t offset = 0;
        int64_t shots = 0;
        // Holds the latest shot line, because its values are repeated on each trace that follows.
        struct {
            int64_t id;
            double x, y, z, depth;
        } shot{0, 0.0, 0.0, 0.0, 0.0};
        std::shared_ptr<Gather> gather;
        int32_t pickSlot = -1;
        for (const std::string& path : m_files) {
            std::cout << "GliImportJob::execute() gli " << path << std::endl;
            std::ifstream in(path);
            if (!in) {
                Errors::handle("could not open", 228, kSource);
                status_Fail("could not open " + path);
                opened = false;
                break;
            }
            int64_t badLines = 0;
            std::string line;
            std::vector<std::string> fields;
            while (std::getline(in, line)) {
                fields.clear();
                Tools_Strings::splitSpace(line, fields);
                // Six fields is the length of a trace line, the shorter of the two kinds. Blank
                // and shorter lines are passed over without counting as bad.
                if (fields.size() < 6)
                    continue;
                if (keyword(fields[0], "shot")) {
                    if (fields.size() < 7)
                        continue;
                    int32_t number = 0;
                    double v[5];
                    // All five values after the number must parse, although only the first four
                    // are kept: x, y, elevation and depth.
                    if (!parseInt(fields[1], number) || !parseDoubles(fields, 2, 5, v)) {
                        ++badLines;
                        continue;
                    }
                    // A new shot line closes the previous shot, so its gather is handed over
                    // before being replaced.
                    if (gather)
                        builder.add_gather(gather);
                    // Each shot gets a new gather, unlike in BinaryImportJob, so the pick slot and
                    // the slot caches are prepared again each time.
                    gather = Gather::instance();
                    pickSlot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
                    gather->prepShotIndex();
                    gather->prepStationIndex();
                    // Numbers plus offset wrap as 32-bit integers, as the format's readers do.
                    shot = {static_cast<int32_t>(static_cast<uint32_t>(number) + static_cast<uint32_t>(offset)), v[0], v[1],
                            v[2], v[3]};
                    ++shots;
                    if (shots % 10 == 0 && m_reportStatus)
                        status_Current(std::to_string(shots) + " shots");
                } else if (keyword(fields[0], "trace")) {
                    // Trace lines before the first shot of a file have no shot to belong to and
                    // are ignored.
                    if (!gather)
                        continue;
                    int32_t number = 0;
                    double v[4];
                    if (!parseInt(fields[1], number) || !parseDoubles(fields, 2, 4, v)) {
                        ++badLines;
                        continue;
                    }
                    auto trace = gather->appendTrace();
                    // The last of the four values is the pick; the three before it are the
                    // receiver's coordinates and elevation.
                    trace->putHeader_Double(pickSlot, v[3]);
                    const auto& st = gather->m_stationSlotCache;
                    // The sum is made unsigned because signed overflow is undefined in C++.
                    const int64_t station = static_cast<int32_t>(static_cast<uint32_t>(number) + static_cast<uint32_t>(offset));
                    trace->putHeader_Int64(st[Gather::Cache_ID], station);
                    trace->putHeader_Int64(st[Gather::Cache_TraceID], station);
                    trace->putHeader_Int64(st[Gather::Cache_LineNumber], offset);
                    trace->putHeader_Int64(st[Gather::Cache_PointNumber], station);
                    trace->putHeader_Int64(st[Gather::Cache_PointIndex], 0);
                    trace->putHeader_Double(st[Gather::Cache_Easting], v[0]);
                    trace->putHeader_Double(st[Gather::Cache_Northing], v[1]);
                    trace->putHeader_Double(st[Gather::Cache_Elevation], v[2]);
                    trace->putHeader_Double(st[Gather::Cache_Depth], 0.0);
                    trace->putHeader_Double(st[Gather::Cache_WaterDepth], 0.0);
                    const auto& sh = gather->m_shotSlotCache;
                    trace->putHeader_Int64(sh[Gather::Cache_ID], shot.id);
                    trace->putHeader_Int64(sh[Gather::Cache_TraceID], shot.id);
                    trace->putHeader_Int64(sh[Gather::Cache_LineNumber], offset);
                    trace->putHeader_Int64(sh[Gather::Cache_PointNumber], shot.id);
                    trace->putHeader_Int64(sh[Gather::Cache_PointIndex], 0);
                    trace->putHeader_Double(sh[Gather::Cache_Easting], shot.x);
                    trace->putHeader_Double(sh[Gather::Cache_Northing], shot.y);
                    trace->putHeader_Double(sh[Gather::Cache_Elevation], shot.z);
                    trace->putHeader_Double(sh[Gather::Cache_Depth], shot.depth);
                    trace->putHeader_Double(sh[Gather::Cache_WaterDepth], 0.0);
                }
            }
            if (badLines > 0) {
                // Once per file: a line whose numbers do not parse is left out.
                Errors::handle("lines with bad numbers skipped", __LINE__, kSource);
                std::cout << "GliImportJob::execute() " << path << " lines with bad numbers skipped " << badLines << std::endl;
                status_AddComment(std::to_string(badLines) + " lines with bad numbers skipped in " + path);
            }
            offset += m_increment;
            // No further shot line closes the last shot of a file, so it is added here. The reset
            // below keeps the next file from adding it again or attaching its first traces to it.
            if (gather)
                builder.add_gather(gather);
            gather.reset();
        }
        // After a file that did not open, the dataset is left unfinished, even if earlier files
        // were read, and the whole folder is removed below.
        if (opened)
            builder.finish();
    }
    if (!opened) {
        // The folder is this job's own and unfinished: nothing may look like a dataset there.
        if (!fs.path_removeAll(folder))
            std::cout << "GliImportJob::execute() could not remove " << folder << std::endl;
        // Returns before the merge, which would otherwise be built on a folder that has just been
        // removed.
        return;
    }
    MergeBuilder_SeismicDataset merge;
    merge.datasets = {folder};
    if (!merge.build(m_mergeName, m_dataRoot)) {
        status_Fail("merge " + m_mergeName + " could not be built on " + folder);
        return;
    }
    for (const std::string& lacks : merge.warnings)
        status_AddComment(lacks);
}

} // namespace Velmora
