// The older SEG-Y import workers as components: a gather's way into stores made by the test
// (coordinate filter, trace numbering, "Pick_User"), the station ensembles shared by stride
// over a file written by segyio, anonymising, and the three empty jobs through the runner.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Job/Import/SegyImportJob_Dataset.h"
#include "Job/Import/SegyImportSorted_Dataset.h"
#include "Job/Import/SegyImportSorted_TempGeom.h"
#include "Seismic/GeometryExtraction.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/TensorSeismic.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "RunnerOutcome.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// traces at shot (x, 500) line 1 point 10 + first, stations line 2 point first + t at (100 t, 50).
std::shared_ptr<Gather> gather(int traces, double shotX, int first = 0, bool picks = false)
{
    // The 4.0f and the 8 samples repeat what Stores gives its tensor, so these gathers fit the
    // store they are written to.
    auto g = Gather::instance(nullptr, nullptr, 0.0f, 4.0f, 8);
    auto& d = *g->m_dictionary;
    for (int t = 0; t < traces; ++t) {
        auto trace = g->appendTrace();
        // Trace t holds the constant t + 1 in all 8 samples, so no trace is empty and each differs
        // from its neighbours.
        std::vector<float> samples(8, float(t + 1));
        trace->insertArray(samples.size(), samples.data(), true);
        trace->putHeader_Double(d.index("Shot", "Easting", DataType::Float64), shotX);
        trace->putHeader_Double(d.index("Shot", "Northing", DataType::Float64), 500);
        trace->putHeader_Int64(d.index("Shot", "LineNumber", DataType::Int32), 1);
        trace->putHeader_Int64(d.index("Shot", "PointNumber", DataType::Int32), 10 + first);
        trace->putHeader_Int64(d.index("Shot", "PointIndex", DataType::Int32), 1);
        trace->putHeader_Double(d.index("Station", "Easting", DataType::Float64), 100.0 * (t + 1));
        trace->putHeader_Double(d.index("Station", "Northing", DataType::Float64), 50);
        trace->putHeader_Int64(d.index("Station", "LineNumber", DataType::Int32), 2);
        // Because first moves the point numbers, gathers can be kept apart: three traces from 0
        // give stations 0, 1, 2 and two traces from 5 give 5, 6, with no key in common.
        trace->putHeader_Int64(d.index("Station", "PointNumber", DataType::Int32), first + t);
        trace->putHeader_Int64(d.index("Station", "PointIndex", DataType::Int32), 1);
        // Without picks the header is never put, which is how the tests reach the -9999 that
        // stands for a missing pick.
        if (picks)
            trace->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), 12.5);
    }
    return g;
}

// Sets up by hand what handleGather writes to, with no job around it. The directory is declared
// before the worker, so it is destroyed after it and outlives the tensor and table kept inside.
struct Stores {
    TempDir dir;
    SegyImportSorted_Dataset worker;
    Stores()
    {
        capture([&] {
            worker.m_tensor = std::make_shared<TensorSeismic>((dir / "tensor.seismic").string(), TensorSeismic::FormatInt16, 4.0f, 8);
            fs::create_directories(dir / "TraceTable");
            worker.m_traceTable = DiskTable::instance((dir / "TraceTable").string(), false);
            // The columns have to be complete before construct_finishedAddingColumns, and the
            // tests later look up three of them by these names.
            for (const auto& [name, type] : std::vector<std::pair<std::string, int32_t>>{
                     {"Counter", DataType::Int64}, {"Killed", DataType::Int32}, {"Pick_User", DataType::FloatIEEE},
                     {"ShotID", DataType::Int32}, {"StationID", DataType::Int32}})
                worker.m_traceTable->construct_addColumn(name, type);
            worker.m_traceTable->construct_finishedAddingColumns();
            worker.m_shotExtraction = GeometryExtraction::instance("Shot");
            worker.m_stationExtraction = GeometryExtraction::instance("Station");
            worker.m_tempGeom = std::make_shared<SegyImportSorted_TempGeom>();
            // Only the progress figure checked below depends on this total: 5 traces handled give
            // 5 * 100 / 101 percent, so the divisor is the total plus one.
            worker.m_totalTraceCount = 100;
        });
    }
};

} // namespace

TEST(SegyImportWorkers, GathersIntoTheStores)
{
    Stores s;
    // The filter stays on for the rest of the test, so the later gathers also show that shot
    // eastings of 1000 and 2000 pass it.
    s.worker.m_filterCoordinates = true;
    // Every shot easting below 10: dropped before anything is written.
    const Captured dropped = capture([&] { s.worker.handleGather(gather(3, 5.0)); });
    EXPECT_EQ(s.worker.m_traceCounter, 0);
    // The extraction's table may not exist yet when nothing has been handled; a null table counts
    // as zero rows here.
    EXPECT_EQ(s.worker.m_shotExtraction->m_table ? s.worker.m_shotExtraction->m_table->row_count() : 0u, 0u);
    EXPECT_TRUE(dropped.messages().empty()) << dropped.out;

    const Captured out = capture([&] {
        s.worker.handleGather(gather(3, 1000.0, 0));
        s.worker.handleGather(gather(2, 2000.0, 5, true));
    });
    EXPECT_TRUE(out.messages().empty()) << out.out;
    // Three traces from the first gather and two from the second; the three dropped earlier used
    // up no numbers.
    EXPECT_EQ(s.worker.m_traceCounter, 5);
    EXPECT_NEAR(s.worker.m_percentDone, 5 * 100.0 / 101, 1e-9);
    auto& table = *s.worker.m_traceTable;
    const int32_t counter = table.column_index("Counter"), pick = table.column_index("Pick_User"), killed = table.column_index("Killed");
    // Rows 0 to 2 come from the gather without picks and rows 3 and 4 from the one with them.
    // Counter runs on across both gathers instead of starting again at 0.
    for (int64_t r = 0; r < 5; ++r) {
        EXPECT_EQ(table.getInt64(r, counter), r);
        EXPECT_EQ(table.getInt32(r, killed), 0);
        // Exact float comparison works here because -9999 and 12.5 both have exact float values.
        EXPECT_EQ(table.getFloat(r, pick), r < 3 ? -9999.0f : 12.5f);
    }
    EXPECT_EQ(s.worker.m_tempGeom->stationKeyCount(), 5);
    // Only the presence of each timing entry is checked, since the durations differ from run to
    // run.
    for (const char* key : {"updateStatistics", "appendEnsemble", "computeGridData", "SS", "listStationID"})
        EXPECT_TRUE(s.worker.m_timing.count(key)) << key;

    // The rows as they go to the table, on their own.
    auto rows = SegyImport_DatasetWorker::traceRows(gather(2, 1000.0), 7);
    std::vector<double> picks, counters;
    rows->column_fill_vector_double("Pick_User", picks);
    rows->column_fill_vector_double("Counter", counters);
    EXPECT_EQ(picks, (std::vector<double>{-9999, -9999}));
    // The second argument of traceRows is the number of the first row, so two traces starting at 7
    // become 7 and 8.
    EXPECT_EQ(counters, (std::vector<double>{7, 8}));
}

TEST(SegyImportWorkers, AnonymisingMovesAsTheScrambler)
{
    Stores s;
    s.worker.m_anonymise = true;
    s.worker.m_xShift = 1000;
    s.worker.m_yShift = 2000;
    s.worker.m_angle = 30;
    // Two equal gathers are built because both paths change the headers of the gather they are
    // given; one shared gather would be moved twice.
    auto expected = gather(3, 1000.0);
    auto moved = gather(3, 1000.0);
    capture([&] {
        Tools_Gather::scramble_coords(expected, 1000, 2000, 30);
        s.worker.handleGather(moved);
    });
    // handleGather has moved the headers in place, so the caller's own gather is compared, for
    // shot and station alike.
    for (int t = 0; t < 3; ++t)
        for (const char* plane : {"Shot", "Station"})
            for (const char* axis : {"Easting", "Northing"})
                EXPECT_DOUBLE_EQ(moved->headerDouble(t, plane, axis), expected->headerDouble(t, plane, axis)) << plane << axis;
}

TEST(SegyImportWorkers, StationWorkersShareTheEnsemblesByStride)
{
    TempDir dir;
    const std::string file = (dir / "stations.sgy").string();
    int status = -1;
    const std::string made = runProgram({"/usr/bin/python3", "-c",
                                         "import segyio, numpy as np, sys\n"
                                         "spec = segyio.spec(); spec.format = 1; spec.samples = list(range(8)); spec.tracecount = 12\n"
                                         "with segyio.create(sys.argv[1], spec) as f:\n"
                                         "    for i in range(12):\n"
                                         "        f.header[i] = {segyio.TraceField.CDP_Y: i // 2, segyio.TraceField.CDP_X: 2}\n"
                                         "        f.trace[i] = np.full(8, i + 1, dtype=np.float32)\n",
                                         file},
                                        &status);
    ASSERT_EQ(status, 0) << made;
    auto map = SegyDictionary::instance();
    // Offsets count from 0, while the SEG-Y layout counts header bytes from 1: 180 is the field at
    // byte 181, CDP_X, and 184 the one at byte 185, CDP_Y.
    map->add("Station", "LineNumber", 180, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Station", "PointNumber", 184, DataType::Int32, DataType::Int32, 1, 0);
    std::vector<std::vector<int64_t>> handled;
    for (int32_t number : {0, 1}) {
        SegyImportSorted_Dataset worker;
        worker.m_stationSorted = true;
        worker.m_datasetNumber = number;
        worker.m_datasetCount = 2;
        worker.m_dictionary = map;
        worker.m_tempGeom = std::make_shared<SegyImportSorted_TempGeom>();
        // Each pass opens its own Segy, because the ensemble lists are appended to and would
        // otherwise hold 12 entries in the second pass.
        auto segy = Segy::instance();
        capture([&] { segy->setFileName(file); });
        ASSERT_TRUE(segy->fileOkay());
        // The ensemble index is filled by hand: ensemble e starts at trace 2 * e and has two
        // traces, matching the pairs in the file.
        for (int e = 0; e < 6; ++e) {
            segy->m_stationStart.push_back(2 * e);
            segy->m_stationTraceCount.push_back(2);
        }
        worker.m_files = {segy};
        capture([&] { worker.scanSegy(); });
        std::vector<int64_t> points;
        // No PointIndex is mapped in the dictionary, so a station counts as found under index 0 or
        // under the missing value -9999.
        for (int64_t p = 0; p < 6; ++p)
            if (worker.m_tempGeom->hasStation(2, p, 0) || worker.m_tempGeom->hasStation(2, p, -9999))
                points.push_back(p);
        handled.push_back(points);
        // Three of the six ensembles with two traces each make 6; a worker that read the whole
        // file would show 12.
        EXPECT_EQ(worker.m_traceCounter, 6);
    }
    // Worker n of 2 takes ensembles n, n + 2, n + 4, so the two lists are disjoint and together
    // cover all six.
    EXPECT_EQ(handled[0], (std::vector<int64_t>{0, 2, 4}));
    EXPECT_EQ(handled[1], (std::vector<int64_t>{1, 3, 5}));
}

TEST(SegyImportWorkers, ChunkWorkerCollectsItsIDs)
{
    Stores s;
    SegyImportJob_Dataset worker;
    // This worker gets only the two extractions; no tensor or trace table is set on it, and the
    // IDs stay in its own lists.
    worker.m_shotExtraction = s.worker.m_shotExtraction;
    worker.m_stationExtraction = s.worker.m_stationExtraction;
    capture([&] { worker.handleGather(gather(3, 1000.0)); });
    // IDs are collected once per trace and start at 1000: three stations give three IDs, while the
    // one shared shot repeats its ID three times.
    EXPECT_EQ(worker.m_stationIDs, (std::vector<int32_t>{1000, 1001, 1002}));
    EXPECT_EQ(worker.m_shotIDs, (std::vector<int32_t>{1000, 1000, 1000}));
}

TEST(SegyImportWorkers, TheEmptyJobsOnlyStartAndFinish)
{
    TempDir dir;
    EventReader reader;
    for (const char* name : {"SegyImportJob", "SegyImportJob_Child", "SegyImportSorted"}) {
        auto o = DataStore::instance();
        o->value_put("ClassName", name);
        // The named file is never created, so a job that tried to read it could not end without a
        // trace.
        o->list_put("Files", {(dir / "none.sgy").string()});
        const RunnerResult run = runRunner(o, reader);
        EXPECT_EQ(run.status, 0) << name << run.out;
        EXPECT_TRUE(outcome(run).finished) << name;
        EXPECT_EQ(outcome(run).result, "") << name;
    }
    // Checked after all three jobs: none of them left a file beside the path it was given.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
