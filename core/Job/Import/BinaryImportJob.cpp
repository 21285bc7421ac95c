/*
 * Turns binary shot, receiver and pick files into a pick dataset by joining each pick to its shot
 * and receiver through their IDs. The two geometry tables are loaded whole, while the picks are
 * streamed in chunks and grouped into gathers for the builder. run() needs its order: the tables
 * are checked and edited first, then SideColumns takes raw column pointers and a row count from
 * them, and only then does the pick loop start. The merge comes last because it is built on the
 * finished dataset folder.
 */
#include "Job/Import/BinaryImportJob.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/Import/ImportBinary_TC.h"
#include "Job/Import/ImportFolders.h"
#include "Job/QtUDP_Sender.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <array>
#include <iostream>

namespace Velmora {

namespace {

// The geometry headers of one side of a trace from a row of that side's table.
void putSide(Trace& trace, const std::array<int32_t, Gather::Cache_Count>& slot, const ImportBinary_TC& tc, size_t row)
{
    Table& t = *tc.m_table;
    const int64_t id = t.getInt32(row, static_cast<size_t>(tc.m_colID));
    // The same ID goes into two headers. SideColumns::put writes the same headers by a faster
    // path, so a header added here must be added there too, or rows would differ by the path they
    // take.
    trace.putHeader_Int64(slot[Gather::Cache_ID], id);
    trace.putHeader_Int64(slot[Gather::Cache_TraceID], id);
    trace.putHeader_Int64(slot[Gather::Cache_LineNumber], t.getInt32(row, static_cast<size_t>(tc.m_colLineNumber)));
    trace.putHeader_Int64(slot[Gather::Cache_PointNumber], t.getInt32(row, static_cast<size_t>(tc.m_colPointNumber)));
    trace.putHeader_Int64(slot[Gather::Cache_PointIndex], t.getInt32(row, static_cast<size_t>(tc.m_colPointIndex)));
    trace.putHeader_Double(slot[Gather::Cache_Easting], t.getDouble(row, static_cast<size_t>(tc.m_colEasting)));
    trace.putHeader_Double(slot[Gather::Cache_Northing], t.getDouble(row, static_cast<size_t>(tc.m_colNorthing)));
    trace.putHeader_Double(slot[Gather::Cache_Elevation], t.getDouble(row, static_cast<size_t>(tc.m_colElevation)));
    trace.putHeader_Double(slot[Gather::Cache_Depth], t.getDouble(row, static_cast<size_t>(tc.m_colDepth)));
    trace.putHeader_Double(slot[Gather::Cache_WaterDepth], t.getDouble(row, static_cast<size_t>(tc.m_colWaterDepth)));
}

// The columns putSide reads, reached without a call per cell where they are of the kinds the
// binary tables make (IDs and points int32, coordinates double, heights float); rows such a
// column does not hold go through the table's getters.
class SideColumns {
public:
    // Looks up the columns once and settles how many rows can be read directly. It keeps a
    // reference to tc and raw pointers into its table, so tc must outlive this object.
    explicit SideColumns(const ImportBinary_TC& tc)
        : m_tc(tc)
    {
        const Table& t = *tc.m_table;
        // A negative index or one past the last column gives null. dynamic_cast passes null
        // through, so a missing column and one of another type look the same below.
        const auto column = [&](int64_t index) {
            return index >= 0 && static_cast<size_t>(index) < t.column_count() ? t.column_get(static_cast<size_t>(index)).get()
                                                                                : nullptr;
        };
        m_ints = {dynamic_cast<Column_Int32*>(column(tc.m_colID)), dynamic_cast<Column_Int32*>(column(tc.m_colLineNumber)),
                  dynamic_cast<Column_Int32*>(column(tc.m_colPointNumber)),
                  dynamic_cast<Column_Int32*>(column(tc.m_colPointIndex))};
        m_doubles = {dynamic_cast<Column_Double*>(column(tc.m_colEasting)),
                     dynamic_cast<Column_Double*>(column(tc.m_colNorthing))};
        m_floats = {dynamic_cast<Column_Float*>(column(tc.m_colElevation)), dynamic_cast<Column_Float*>(column(tc.m_colDepth)),
                    dynamic_cast<Column_Float*>(column(tc.m_colWaterDepth))};
        m_rows = t.row_count();
        // m_rows shrinks to the shortest column, and a null column makes it 0 for good, since the
        // minimum of 0 and a later count is still 0. If the table has 100 rows and one column
        // holds 80, m_rows is 80 and rows 80 to 99 go through the getters.
        for (const auto* c : m_ints)
            m_rows = c ? std::min(m_rows, c->m_rowCount) : 0;
        for (const auto* c : m_doubles)
            m_rows = c ? std::min(m_rows, c->m_rowCount) : 0;
        for (const auto* c : m_floats)
            m_rows = c ? std::min(m_rows, c->m_rowCount) : 0;
    }

    void put(Trace& trace, const std::array<int32_t, Gather::Cache_Count>& slot, size_t row) const
    {
        // Passing this test proves that all nine pointers are set and that row lies inside each
        // column, which the unchecked indexing below relies on.
        if (row >= m_rows) {
            putSide(trace, slot, m_tc, row);
            return;
        }
        const int64_t id = m_ints[0]->m_data[row];
        trace.putHeader_Int64(slot[Gather::Cache_ID], id);
        trace.putHeader_Int64(slot[Gather::Cache_TraceID], id);
        trace.putHeader_Int64(slot[Gather::Cache_LineNumber], m_ints[1]->m_data[row]);
        trace.putHeader_Int64(slot[Gather::Cache_PointNumber], m_ints[2]->m_data[row]);
        trace.putHeader_Int64(slot[Gather::Cache_PointIndex], m_ints[3]->m_data[row]);
        trace.putHeader_Double(slot[Gather::Cache_Easting], m_doubles[0]->m_data[row]);
        trace.putHeader_Double(slot[Gather::Cache_Northing], m_doubles[1]->m_data[row]);
        trace.putHeader_Double(slot[Gather::Cache_Elevation], static_cast<double>(m_floats[0]->m_data[row]));
        trace.putHeader_Double(slot[Gather::Cache_Depth], static_cast<double>(m_floats[1]->m_data[row]));
        trace.putHeader_Double(slot[Gather::Cache_WaterDepth], static_cast<double>(m_floats[2]->m_data[row]));
    }

private:
    const ImportBinary_TC& m_tc;
    std::array<Column_Int32*, 4> m_ints{};
    std::array<Column_Double*, 2> m_doubles{};
    // The heights, held as float.
    std::array<Column_Float*, 3> m_floats{};
    // Rows every one of the columns holds (0 where one is of another kind).
    uint64_t m_rows = 0;
};

// Swaps the axes and shifts both in place: easting 500 and northing 700 become easting 1000700 and
// northing 1000500. A second call would swap back but add the offset again, so run() calls it once
// per table.
void disguise(const ImportBinary_TC& tc)
{
    Table& t = *tc.m_table;
    const auto e = static_cast<size_t>(tc.m_colEasting);
    const auto n = static_cast<size_t>(tc.m_colNorthing);
    for (uint64_t r = 0; r < t.row_count(); ++r) {
        const auto row = static_cast<size_t>(r);
        // Saved first, because the next line overwrites the easting that the northing still needs.
        const double easting = t.getDouble(row, e);
        t.putDouble(row, e, t.getDouble(row, n) + BinaryImportJob::DisguiseOffset);
        t.putDouble(row, n, easting + BinaryImportJob::DisguiseOffset);
    }
}

} // namespace

BinaryImportJob::BinaryImportJob(bool flag)
    : Job_Base(flag)
{
}

BinaryImportJob::~BinaryImportJob()
{
    std::cout << "BinaryImportJob::~BinaryImportJob()" << std::endl;
}

std::string BinaryImportJob::processDescription()
{
    return "Import binary geometry";
}

// A size of exactly 66 gives "Feet". GliImportJob calls this as well, so a new threshold changes
// both imports.
std::string BinaryImportJob::unitsOfBinSize(double binSize)
{
    return binSize < 66.0 ? "Meters" : "Feet";
}

void BinaryImportJob::run()
{
    status_SetJob("Binary picks import");
    status_Current("Scanning picks");
    auto& fs = QuandorFileSystem::singleton();
    const double binSize = m_options->value_getDouble_Range("leSize", 200.0, 10.0, 2000.0);
    const std::string units = unitsOfBinSize(binSize);

    // A child of the multiple import names its folder, dataset and merge with its own keys.
    const bool child = m_options->value_exists("BinaryPath");
    // The presence of "BinaryPath" alone selects the child's keys, and the two sets are not mixed:
    // a child without "DatasetName" gets an empty name, not "leMergeName".
    const std::string folder = child ? m_options->value_get("BinaryPath", "") : m_options->value_get("fsbin", "");
    const std::string name = child ? m_options->value_get("DatasetName", "") : m_options->value_get("leMergeName", "");
    const std::string root = child ? m_options->value_get("QuandorPath", "") : m_options->value_get("cmbQuandorData", "");
    const bool buildMerge = !child || m_options->value_getBool("is_merge", false);
    const bool sendEvent = !child || m_options->value_getBool("send_event", false);

    if (folder.empty() || !fs.path_exists(folder)) {
        status_Fail("binary folder does not exist: " + folder);
        return;
    }
    const std::string problem = ImportFolders::targetProblem(root, name);
    if (!problem.empty()) {
        status_Fail(problem);
        return;
    }
    // The builder refuses a merge folder in use, which would leave the new dataset without a
    // merge: checked before anything is written.
    if (buildMerge && fs.path_exists(root + "/Merges/" + name)) {
        status_Fail("merge " + name + " exists: nothing imported");
        return;
    }

    ImportBinary_TC shots("Shot");
    shots.append(fs.buffer_read_file(folder + "/shot.dat"));
    ImportBinary_TC stations("Station");
    stations.append(fs.buffer_read_file(folder + "/rec.dat"));
    // Picks are matched to shots and receivers by ID: a file that repeats one is refused before
    // any folder is made.
    for (const auto& [table, file] : {std::pair{shots.m_table, "shot.dat"}, std::pair{stations.m_table, "rec.dat"}}) {
        std::string refusal;
        // Besides checking for repeated IDs, this call readies m_mapID, through which the pick
        // loop gets from an ID to a table row.
        if (!table->prepMapID_checked(refusal)) {
            status_Fail(folder + "/" + file + ": " + refusal + ": nothing imported");
            return;
        }
    }
    // The disguise changes coordinates and the shift below changes line numbers. Neither touches
    // the ID column, so the ID maps made above still fit.
    if (m_options->value_getBool("chkObfuscate", false)) {
        disguise(shots);
        disguise(stations);
    }
    if (child) {
        shots.m_table->column_shiftint("LineNumber", m_options->value_getInt32("LineShiftShot", 0));
        stations.m_table->column_shiftint("LineNumber", m_options->value_getInt32("LineShiftStation", 0));
    }

    const std::string pickPath = folder + "/pick.dat";
    // The division rounds down, so a partial record at the end of the file is not read. With no
    // records the loop below is skipped, and with it the percentage that divides by count.
    const uint64_t count = fs.file_length(pickPath) / ImportBinary_TC::PickBytes;
    // The folder can get another name than prefix plus name when that one is taken, so this path
    // is what the builder, the merge and m_datasetNames use from here on.
    const std::string dataset = ImportFolders::datasetFolder(root, "PickDatasets", "binary_picks_import_", name);
    std::cout << "BinaryImportJob::run() dataset " << dataset << std::endl;
    std::cout << "BinaryImportJob::run() merge " << name << std::endl;
    if (dataset.empty()) {
        status_Fail("cannot make the dataset folder under " + root);
        return;
    }
    SeismicDatasetBuilder builder(dataset, "Shot", units, false);
    if (!builder.ready()) {
        status_Fail("cannot write the dataset folder " + dataset);
        return;
    }

    // One gather is reused for all shots, so the pick slot and the two slot caches that put()
    // reads are prepared once, before the loop.
    auto gather = Gather::instance();
    const int32_t pickSlot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    gather->prepShotIndex();
    gather->prepStationIndex();
    const auto& shotMap = shots.m_table->m_mapID;
    const auto& stationMap = stations.m_table->m_mapID;
    // After the tables' last edit above: no row is added to them from here on.
    const SideColumns shotColumns(shots), stationColumns(stations);

    ElapsedTimer timer;
    int64_t timeRead = 0, timeAdd = 0, timeMake = 0;
    int64_t gathers = 0, unknown = 0;
    // Lives outside the chunk loop, so a shot whose picks straddle two chunks stays in one gather.
    int64_t previousShot = 0;
    // s_chunkRecords can be changed at run time. With 0 the loop would never advance, hence the
    // minimum of 1.
    const uint64_t chunk = std::max<uint64_t>(1, s_chunkRecords);
    for (uint64_t first = 0; first < count; first += chunk) {
        // The last chunk is cut to what is left: 600000 picks at 250000 per chunk are read as
        // 250000, 250000 and 100000.
        const uint64_t n = std::min(chunk, count - first);
        status_Percent(100.0 * static_cast<double>(first) / static_cast<double>(count));
        timer.time_milli(true);
        auto buffer = fs.buffer_read_return_buffer(pickPath, first * ImportBinary_TC::PickBytes, n * ImportBinary_TC::PickBytes);
        timeRead += timer.time_milli(true);
        buffer->m_position = 0;
        for (uint64_t i = 0; i < n; ++i) {
            const int32_t shotID = buffer->getInt32();
            const int32_t stationID = buffer->getInt32();
            const float time = buffer->getFloatIEEE();
            // A gather is a run of neighbouring picks with one shot ID, so the IDs 7, 7, 8, 7 give
            // three gathers. The test for the very first record makes it count as a new gather
            // even if its shot ID is 0, the starting value of previousShot.
            if (first + i == 0 || shotID != previousShot) {
                // A run whose picks were all skipped has no traces and is not handed to the
                // builder, though gathers still counts it.
                if (gather->traceCount() > 0) {
                    timeMake += timer.time_milli(true);
                    builder.add_gather(gather);
                    timeAdd += timer.time_milli(true);
                }
                // Must follow add_gather, since this same object is filled again for the next
                // shot.
                gather->clearTraces();
                ++gathers;
            }
            // Set before the lookup, so skipped picks take part in the grouping: if shot 9 is
            // unknown, the IDs 7, 9, 7 give two separate gathers for shot 7.
            previousShot = shotID;
            const auto shotRow = shotMap.find(shotID);
            const auto stationRow = stationMap.find(stationID);
            if (shotRow == shotMap.end() || stationRow == stationMap.end()) {
                ++unknown;
                continue;
            }
            // Appended only once both IDs are found, so a skipped pick leaves no half-filled
            // trace.
            auto trace = gather->appendTrace();
            trace->putHeader_Double(pickSlot, static_cast<double>(time));
            stationColumns.put(*trace, gather->m_stationSlotCache, static_cast<size_t>(stationRow->second));
            shotColumns.put(*trace, gather->m_shotSlotCache, static_cast<size_t>(shotRow->second));
        }
        timeMake += timer.time_milli(true);
        std::cout << "BinaryImportJob::run() " << " currentRow " << first << " count " << count << " num_gather "
                  << gathers << " time_read_buffer " << timeRead << " time_add_gathers " << timeAdd
                  << " time_make_gathers " << timeMake << std::endl;
    }
    // The loop writes a gather when the next shot begins, so the last one has to be written here.
    if (gather->traceCount() > 0)
        builder.add_gather(gather);
    builder.finish();
    if (unknown > 0) {
        // Once for the import: a pick without geometry is left out, never given another's.
        std::cout << "BinaryImportJob::run() picks with an unknown shot or station ID skipped " << unknown << std::endl;
        status_AddComment(std::to_string(unknown) + " picks with an unknown shot or station ID skipped");
    }
    // Keeps what follows the last slash. The name is recorded before the merge is tried, so a
    // parent job learns of the dataset even if the merge then fails.
    const std::string base = dataset.substr(dataset.find_last_of('/') + 1);
    m_datasetNames.push_back(base);

    if (!buildMerge)
        return;
    MergeBuilder_SeismicDataset merge;
    merge.datasets = {dataset};
    if (!merge.build(name, root)) {
        status_Fail("merge " + name + " could not be built on " + dataset);
        return;
    }
    // Warnings do not fail the job; they are attached to the status of a merge that was built.
    for (const std::string& lacks : merge.warnings)
        status_AddComment(lacks);
    if (sendEvent)
        QtUDP_Sender::singleton().send_mergeCreated(name, root);
}

} // namespace Velmora
