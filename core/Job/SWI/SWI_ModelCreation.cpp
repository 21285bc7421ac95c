/*
 * Cuts the gathers of a merge into one-sided line gathers and saves them as a surface-wave
 * project. run checks the options and the target folder, takes the sampling from one trace, and
 * hands copies of the settings and of the geometry table to a single worker object. That worker's
 * run_thread walks the table row by row and collects its results in its own m_gathers. After the
 * join, run turns them into two buffers, records and lookup, and only then touches the disk.
 */
#include "Job/SWI/SWI_ModelCreation.h"

#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/date_time_update.h"
#include "Shared/Tables/Table.h"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

namespace Velmora {

namespace {

// The project folder, when it is exactly one folder named `name` inside the merge's "SWI" folder.
bool projectFolderSafe(Program_Merge& merge, const std::string& name, const std::string& folder)
{
    namespace fs = std::filesystem;
    if (!QuandorFileSystem::name_valid(name) || folder.empty())
        return false;
    std::error_code ec;
    // weakly_canonical resolves links and ".." in the part of the path that exists and accepts a
    // tail that does not, so a project folder not made yet can be checked too. Both paths are
    // resolved the same way, otherwise a link in the merge's own path would make the comparison
    // fail.
    const fs::path root = fs::weakly_canonical(fs::path(merge.path_sub("SWI")), ec);
    if (ec)
        return false;
    const fs::path resolved = fs::weakly_canonical(fs::path(folder), ec);
    // For the name "A" only root/A passes: root/A/B has another parent, and a link that leads
    // elsewhere resolves to another place. run removes this folder with all its contents, so the
    // check has to come before that.
    return !ec && resolved.parent_path() == root && resolved.filename() == name;
}

} // namespace

SWI_ModelCreation::SWI_ModelCreation(bool flag)
    : Job_Base(flag)
{
}

SWI_ModelCreation::~SWI_ModelCreation() = default;

std::string SWI_ModelCreation::processDescription()
{
    return "SWI model creation";
}

// Reports and marks the job as failed but does not end it: the caller has to return right after.
void SWI_ModelCreation::fail(const std::string& reason)
{
    std::cout << "SWI_ModelCreation::run " << reason << std::endl;
    status_AddComment(reason);
    status_SetMap("Result", "Failed");
}

void SWI_ModelCreation::run()
{
    // 1.–3. Status, options, merge, project name.
    status_SetJob("SWI data extraction");
    status_SetMap("JobName", "SWI data extraction");
    m_description = DataStore::instance();
    status_Current("Loop over gathers");
    // The callback does the reporting here, so the null case below just returns.
    m_merge = merge_fromOptions(m_options, [this](const std::string& reason) { fail(reason); });
    if (!m_merge)
        return;
    const std::string mergeName = m_options->value_get("Merge_Name", "");
    const std::string root = m_options->value_get("QuandorPath", "");
    status_SetMap("Merge_Name", mergeName);
    m_maxOffset = m_options->value_getDouble_Range("le_max_off", 3500, 0, 30000);
    m_maxShotOffset = m_options->value_getDouble_Range("le_max_shot_offset", 0, 0, 12000);
    m_minLineFold = m_options->value_getInt32_Range("le_min_line_fold", 10, 3, 1000);
    m_binSize = m_options->value_getDouble_Range("le_bin_size", 1000, 5, 30000);
    const std::string name = m_options->value_get("le_name", "");
    if (!QuandorFileSystem::name_valid(name)) {
        fail("Not a valid surface-wave project name: \"" + name + "\"");
        return;
    }
    const std::string folder = m_merge->swi_path(name);
    if (!projectFolderSafe(*m_merge, name, folder)) {
        fail("The surface-wave project folder is not inside the merge: \"" + name + "\"");
        return;
    }
    std::cout << "SWI_ModelCreation::run() 1" << std::endl;

    // 4. Sampling, from the first gather with traces.
    const std::string order = m_merge->m_orderPrimary == "Station" ? "Station" : "Shot";
    bool sampled = false;
    // The search stops at the first gather that has traces. The interval and length of its first
    // trace are then used for every gather of the project; a trace without samples gives a length
    // of 0.
    for (long id = 1000; id <= 99999 && !sampled; ++id) {
        auto g = Gather::instance();
        m_merge->gather(g, id, true, order);
        if (g->traceCount() < 1)
            continue;
        auto trace = g->getTrace(0, false);
        m_sampleInterval = static_cast<double>(trace->m_sampleInterval);
        m_samplesPerTrace = trace->m_samples ? static_cast<int32_t>(trace->m_samples->length()) : 0;
        sampled = true;
    }
    if (!sampled) {
        fail("The merge \"" + mergeName + "\" has no gather with traces among the ids 1000 to 99999");
        return;
    }
    std::cout << "SWI_ModelCreation::run() 2" << std::endl;

    // 5. Description.
    const std::string units = m_merge->m_description->value_get("Units", "Feet") == "Feet" ? "Feet" : "Meters";
    m_description->value_put("DateCreated", date_time_update());
    m_description->value_putDouble("MaxOffset", m_maxOffset);
    m_description->value_put("Units", units);
    m_description->value_put("Merge_Name", mergeName);
    m_description->value_put("QuandorPath", root);
    m_description->value_put("ModelName_SWI", name);
    m_description->value_putDouble("MaxShotOffset", m_maxShotOffset);
    m_description->value_putDouble("BinSize", m_binSize);
    m_description->value_putInt32("MinLineFold", m_minLineFold);
    m_description->value_putInt32("SamplesPerTrace", m_samplesPerTrace);
    m_description->value_putDouble("SampleInterval", m_sampleInterval);

    // 6.–8. The one worker, a thread helper of this job.
    const auto table = order == "Station" ? m_merge->geometry_Station() : m_merge->geometry_Shot();
    std::cout << "SWI_ModelCreation::run() 3" << std::endl;
    auto worker = std::make_unique<SWI_ModelCreation>(false);
    worker->prep_thread(m_options);
    worker->m_nextGatherId = 1000;
    worker->m_merge = m_merge;
    worker->m_parent = this;
    worker->m_maxOffset = m_maxOffset;
    worker->m_maxShotOffset = m_maxShotOffset;
    worker->m_minLineFold = m_minLineFold;
    worker->m_binSize = m_binSize;
    worker->m_sampleInterval = m_sampleInterval;
    worker->m_samplesPerTrace = m_samplesPerTrace;
    worker->m_threadIndex = 0;
    // Cloned only after all values above were put in, so the worker's copy is complete.
    worker->m_description = m_description->clone();
    worker->m_geometry = table->clone_justGeometry();
    worker->m_gatherTable = table->m_name;
    worker->m_gatherIdColumn = table->m_name + "ID";
    // Lines are grouped by the opposite table: a shot gather is split by the station lines, a
    // station gather by the shot lines.
    worker->m_lineTable = table->m_name == "Station" ? "Shot" : "Station";
    worker->m_firstRow = 0;
    // One more than the number of rows: 5 rows give 6, and the range check in run_thread skips the
    // extra step i = 5.
    worker->m_rowEnd = static_cast<int64_t>(table->row_count()) + 1;
    std::cout << "SWI_ModelCreation::run() 4" << std::endl;
    std::thread thread(&SWI_ModelCreation::run_thread, worker.get());
    std::cout << "SWI_ModelCreation::run() 5" << std::endl;
    // The worker object must outlive the thread, which holds only a raw pointer to it. Its
    // m_gathers is read only after this join, so it needs no lock.
    thread.join();

    // 9. Gather records and their lookup entries.
    auto gathers = Buffer::instance(0);
    auto lookup = Buffer::instance(0);
    gathers->putInt32(static_cast<int32_t>(worker->m_gathers.size()));
    lookup->putInt32(static_cast<int32_t>(worker->m_gathers.size()));
    for (const auto& g : worker->m_gathers) {
        // The position is noted before the record is written and the length taken after it: a
        // record from position 4 to 1004 gets the length 1000. Both files begin with the number of
        // gathers, and their entries stand in the same order.
        SWI_Shot_Gather_Info info(g->m_shotId);
        info.m_position = static_cast<int64_t>(gathers->m_position);
        g->serialize(gathers);
        info.m_length = static_cast<int64_t>(gathers->m_position) - info.m_position;
        info.serialize(lookup);
    }
    // The records are in the buffers now, so the worker and the gathers it holds can go before the
    // files are written.
    worker.reset();

    // 10.–13. The project folder replaced as a whole.
    auto& files = QuandorFileSystem::singleton();
    // Until here nothing in the project folder has been changed, so any failure above leaves an
    // older project of this name as it was.
    if (files.path_exists(folder) && !files.path_removeAll(folder)) {
        fail("The old project folder cannot be removed: " + folder);
        return;
    }
    if (!files.path_create(folder)) {
        fail("The project folder cannot be made: " + folder);
        return;
    }
    files.dataStore_save(folder + "/Description.file", m_description);
    files.buffer_save(folder + "/shot_seismic", gathers, true);
    files.buffer_save(folder + "/shot_seismic_lookup", lookup, true);
    status_Finished();
}

// Needs the merge, the geometry, the column and table names, the limits and the row range set
// beforehand. Results go to this object's own m_gathers; only the percentage goes to m_parent.
void SWI_ModelCreation::run_thread()
{
    // 1. Ids, work gather, counters.
    m_geometry->prepMapID();
    const auto idColumn = static_cast<size_t>(m_geometry->column_index(m_gatherIdColumn, DataType::Int64));
    // Must be the same choice as in run, because the ids read below come from the table picked
    // there by this order.
    const std::string order = m_merge->m_orderPrimary == "Station" ? "Station" : "Shot";
    auto gather = Gather::instance();
    int64_t tracesAdded = 0;
    int64_t linesUsed = 0;
    const auto rows = static_cast<int64_t>(m_geometry->row_count());
    // m_rowEnd is counted from m_firstRow, as a number of steps; with m_firstRow at 0 it is also
    // the end row.
    for (int64_t i = 0; i < m_rowEnd; ++i) {
        const int64_t row = m_firstRow + i;
        if (row < 0 || row >= rows)
            continue;
        // 2.1–2.3. The gather, its near traces and their lines.
        const int64_t id = m_geometry->getInt64(static_cast<size_t>(row), idColumn);
        gather->clearTraces();
        m_merge->gather(gather, static_cast<long>(id), true, order);
        // The offsets have to be computed before the filter on the next line, which selects by
        // them.
        gather->computeOffsetAndAzimuth(false);
        auto nearTraces = gather->clone_filter_double("Trace", "Offset", 0, m_maxOffset, true);
        const auto lines = Tools_Gather::uniqueHeaderList(nearTraces, m_lineTable, "LineNumber");

        // 2.4. Progress on the job.
        if (m_parent && i % 10 == 0 && m_threadIndex == 0) {
            // With 200 rows m_rowEnd is 201, so i = 100 reports about 49.8 percent.
            const double p = static_cast<double>(i) * 100.0 / static_cast<double>(m_rowEnd);
            m_parent->status_Percent(p);
            std::cout << "SWI_ModelCreation::run_thread() " << " percent " << p << " totalTraces " << tracesAdded
                      << " totalLines " << linesUsed << " MaxShotOffset " << m_maxShotOffset << " MaxOffset "
                      << m_maxOffset << " traceCount " << nearTraces->traceCount() << " numlines " << lines.size()
                      << " ShotGatherList " << m_gathers.size() << std::endl;
        }

        // 2.5. Both sides of every line that passes near the shot.
        for (const int64_t u : lines) {
            auto line = nearTraces->clone_filter_int64(m_lineTable, "LineNumber", u, u, true);
            // Sorting by point number puts the traces in order along the line; without it, cutting
            // at an index would not separate the two sides.
            line->sort_int64(m_lineTable, "PointNumber", true);
            double best = 10000000000.0;
            int nearest = -1;
            {
                Gather_Iterator it(line);
                while (it.next())
                    if (it.m_offset < best) {
                        // The strict comparison keeps the first of several equally near traces.
                        best = it.m_offset;
                        nearest = it.m_index;
                    }
            }
            // A line without a usable trace leaves nearest at -1. With a limit of 0, only a line
            // with a trace at offset 0 passes.
            if (nearest < 0 || best > m_maxShotOffset)
                continue;
            ++linesUsed;
            const int n = line->traceCount();
            for (const bool forward : {true, false}) {
                // The nearest trace belongs to both sides. With n = 24 and nearest = 9, the
                // forward side takes 15 traces from index 9 and the other takes 10 from index 0,
                // 25 in all.
                auto side = forward ? line->clone_count(nearest, n - nearest, false) : line->clone_count(0, nearest + 1, false);
                // The fold is tested for each side alone: in that example a minimum of 12 keeps
                // the forward side and drops the other.
                if (side->traceCount() < m_minLineFold)
                    continue;
                // The id is advanced only for a side that is kept, so the ids run on from 1000
                // without gaps.
                auto g = std::make_shared<SWI_Shot_Gather>(m_nextGatherId++, forward, m_samplesPerTrace,
                                                           m_sampleInterval);
                m_gathers.push_back(g);
                Gather_Iterator it(side);
                while (it.next()) {
                    g->add_trace(it.m_shotX, it.m_shotY, it.m_shotZ, it.m_stationX, it.m_stationY, it.m_stationZ,
                                 it.m_offset, it.m_azimuth, it.m_trace->m_samples, it.m_trace->getCurrentTime0());
                    ++tracesAdded;
                }
            }
        }
    }
}

} // namespace Velmora
