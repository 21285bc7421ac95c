#include "ProgramLogic/PDS_Connection.h"
#include "ProgramLogic/Seismic_Connection.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"
#include "TwoShotDataset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

// One dataset of two shots (3 and 4 traces), trace rows 0..6 at offsets 0, 30, 60, 100, 70, 40, 10.
struct Dataset {
    TempDir dir;
    std::string path = (dir / "ds").string();
    bool seismic;
    explicit Dataset(bool withSamples, const std::string& order = "Shot") : seismic(withSamples)
    {
        writeTwoShotDataset(path, order, withSamples, true, true);
    }
    std::shared_ptr<DataStore> store(const std::string& order = "Shot") const
    {
        auto s = DataStore::instance();
        s->value_put("Path", path);
        s->value_put("Order", order);
        s->value_putInt32("ConnectionID", 7);
        return s;
    }
    std::shared_ptr<Base_Connection> open(const std::string& order = "Shot") const
    {
        std::shared_ptr<Base_Connection> c;
        if (seismic)
            c = std::make_shared<Seismic_Connection>(Table::instance("Shot"), Table::instance("Station"), store(order));
        else
            c = std::make_shared<PDS_Connection>(Table::instance("Shot"), Table::instance("Station"), store(order));
        c->threaded_load();
        return c;
    }
};

void define(Branch& branch, int32_t b, float minOffset, float maxOffset)
{
    auto& loc = branch.m_list.front();
    loc->m_enabled->put(b, true);
    loc->m_minOffsets->put(static_cast<uint64_t>(b), minOffset);
    loc->m_maxOffsets->put(static_cast<uint64_t>(b), maxOffset);
    loc->m_velocities->put(static_cast<uint64_t>(b), 1000.0f * float(b));
    loc->m_delayTimes->put(static_cast<uint64_t>(b), 5);
}

// The merge's tables as the builder makes them from this one dataset, every point alive.
void analysisTables(Base_Connection& c, const Dataset& ds)
{
    auto shots = Table::instance("Shot"), stations = Table::instance("Station");
    auto& files = QuandorFileSystem::singleton();
    Program_Connection_Table::instance(shots, files.table_read(ds.path + "/shot.bin"), 0);
    Program_Connection_Table::instance(stations, files.table_read(ds.path + "/station.bin"), 0);
    shots->column_cleardouble("Killed", 0);
    stations->column_cleardouble("Killed", 0);
    c.m_analysis_shot_table = shots;
    c.m_analysis_station_table = stations;
    c.m_analysis_pick = "Pick_User";
}

} // namespace

// Delay-time rows come only from traces on a refractor branch with a real pick, from both kinds
// of dataset, whatever the chunk size.
TEST(ConnectionExtraction, DelayTimeRowsOnlyForBranchesAboveZero)
{
    for (const bool seismic : {true, false}) {
        Dataset ds(seismic);
        {
            // Trace row 1 (offset 30, on branch 1) gets a pick that is no pick.
            DiskTable t(ds.path + "/TraceTable", false);
            t.putFloat(1, t.column_index("Pick_User"), 10);
            t.saveCurrentBuffer();
        }
        auto c = ds.open();
        ASSERT_TRUE(c->m_loaded) << seismic;
        analysisTables(*c, ds);
        auto branches = std::make_shared<Branch>();
        branches->m_list.push_back(std::make_shared<BranchLocation>(50, 0));
        define(*branches, 1, 25, 65);
        define(*branches, 2, 90, 100);
        c->m_analysis_branch = branches;

        struct Row {
            int32_t shotRow, stationRow, branch;
            float offset, azimuth, pick;
        };
        const float pi = float(M_PI);
        // Offsets 0, 70 and 10 lie on no branch; row 1's pick is 10.
        const std::vector<Row> expected{{0, 2, 1, 60, 0, 22}, {1, 0, 2, 100, pi, 20}, {1, 2, 1, 40, pi, 22}};
        for (const int64_t chunk : {int64_t(2000000), int64_t(1)}) {
            // Scratch tables live in the scratch folder, which takes them back once released.
            const std::string folder = QuandorAppData::singleton().path_TempDisk() + "/temp_1";
            c->m_analysis_folder = folder;
            c->m_analysis_chunk_rows = chunk;
            const auto cap = capture([&] { c->analysis_disk_table_extract_dt(); });
            EXPECT_EQ(cap.reports, 0) << cap.out;
            auto& t = *c->m_analysis_table;
            ASSERT_EQ(t.column_count(), 6);
            const std::vector<std::string> names{"ShotRow", "StationRow", "Branch", "Offset", "Azimuth", "Pick"};
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(t.column_index(names[size_t(k)]), k);
            ASSERT_EQ(t.m_totalRows, int64_t(expected.size())) << seismic << " " << chunk;
            for (int64_t r = 0; r < t.m_totalRows; ++r) {
                const auto& e = expected[size_t(r)];
                EXPECT_EQ(t.getInt32(r, 0), e.shotRow) << r;
                EXPECT_EQ(t.getInt32(r, 1), e.stationRow) << r;
                EXPECT_EQ(t.getInt32(r, 2), e.branch) << r;
                EXPECT_NEAR(t.getFloat(r, 3), e.offset, 1e-3) << r;
                EXPECT_NEAR(t.getFloat(r, 4), e.azimuth, 1e-5) << r;
                EXPECT_EQ(t.getFloat(r, 5), e.pick) << r;
            }
            c->m_analysis_table.reset();
            EXPECT_FALSE(fs::exists(folder));
        }

        // Without branches: the columns and no rows.
        c->m_analysis_branch.reset();
        c->m_analysis_folder = QuandorAppData::singleton().path_TempDisk() + "/temp_2";
        c->analysis_disk_table_extract_dt();
        EXPECT_EQ(c->m_analysis_table->column_count(), 6);
        EXPECT_EQ(c->m_analysis_table->m_totalRows, 0);
        c->m_analysis_table.reset();
    }
}

// A dataset ID the gather lookups lack: the count lines for shots, one "Bad ID", an empty
// gather without the ConnectionID header.
TEST(ConnectionExtraction, GatherWithoutLookupEntryReportsBadId)
{
    struct Case {
        std::string order;
        bool countLines;
    };
    for (const Case& k : {Case{"Shot", true}, Case{"Station", false}}) {
        Dataset ds(true, k.order);
        // The offset lookup decides whether the lookups are read at all.
        fs::remove(fs::path(ds.path) / (k.order + "Gathers.lookup_offset"));
        auto c = ds.open(k.order);
        ASSERT_TRUE(c->m_loaded);
        std::shared_ptr<Gather> g;
        const auto cap = capture([&] { g = c->gather(0, true, k.order); });
        EXPECT_EQ(g->traceCount(), 0);
        EXPECT_FALSE(g->headerExists("Trace", "ConnectionID"));
        EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad ID"}));
        EXPECT_EQ(cap.printed("Seismic_Connection::gather ERROR m_shot_lookup_count 0"), k.countLines) << cap.out;
        EXPECT_EQ(cap.printed("Seismic_Connection::gather ERROR m_shot_lookup_offset 0"), k.countLines) << cap.out;
    }

    // One entry gone from the length lookup: the counts differ.
    Dataset ds(true);
    auto c = std::dynamic_pointer_cast<Seismic_Connection>(ds.open());
    c->m_shot_lookup_count.erase(1001);
    const auto cap = capture([&] { EXPECT_EQ(c->gather(1, true, "Shot")->traceCount(), 0); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad ID"}));
    EXPECT_TRUE(cap.printed("Seismic_Connection::gather ERROR m_shot_lookup_count 1")) << cap.out;
    EXPECT_TRUE(cap.printed("Seismic_Connection::gather ERROR m_shot_lookup_offset 2")) << cap.out;
    // The other gather is still served, and routine empties report nothing.
    const auto quiet = capture([&] {
        EXPECT_EQ(c->gather(0, true, "Shot")->traceCount(), 3);
        EXPECT_EQ(c->gather(0, true, "Station")->traceCount(), 0);
        EXPECT_EQ(c->gather(2, true, "Shot")->traceCount(), 0);
        EXPECT_EQ(c->gather(-1, true, "Shot")->traceCount(), 0);
    });
    EXPECT_EQ(quiet.reports, 0) << quiet.out;
}

// A trace whose station the dataset's station table lacks keeps its dataset ID; the gather still
// comes, with one "numBad > 0" and the (table, ID) copies on every trace.
TEST(ConnectionExtraction, UnmappedTraceIdsReportNumBadOnce)
{
    for (const bool seismic : {true, false}) {
        Dataset ds(seismic);
        auto& files = QuandorFileSystem::singleton();
        // Station 1003 (only shot 1's fourth trace) leaves the dataset's table.
        auto stations = files.table_read(ds.path + "/station.bin");
        ASSERT_EQ(stations->row_count(), 4u);
        files.table_save(ds.path + "/station.bin", stations->clone_rows(0, 3));

        auto c = ds.open();
        ASSERT_TRUE(c->m_loaded);
        std::shared_ptr<Gather> g;
        const auto cap = capture([&] { g = c->gather(1, true, "Shot"); });
        EXPECT_EQ(cap.messages(), (std::vector<std::string>{"numBad > 0"})) << seismic;
        ASSERT_EQ(g->traceCount(), 4);
        const std::vector<int64_t> expected{1000, 1001, 1002, 1003};
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(g->headerInt64(i, "Trace", "StationID"), expected[size_t(i)]) << i;
            EXPECT_EQ(g->headerInt64(i, "Station", "StationID"), expected[size_t(i)]) << i;
            EXPECT_EQ(g->headerInt64(i, "Shot", "ShotID"), 1001) << i;
        }
    }
}

// A damaged coverage record costs the dataset its coverage, never the connection.
TEST(ConnectionExtraction, DamagedCoverageGivesAnEmptyCoverageAndOneReport)
{
    struct Case {
        std::string what;
        size_t keep; // bytes of the record kept; 0 for garbage
    };
    for (const Case& k : {Case{"cut after the header", 12}, Case{"cut in its ranges", 40}, Case{"cut in its table", 80}, Case{"garbage", 0}}) {
        Dataset ds(true);
        const fs::path file = fs::path(ds.path) / "coverage.buffer";
        if (k.keep > 0) {
            ASSERT_GT(fs::file_size(file), k.keep);
            fs::resize_file(file, k.keep);
        } else {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << std::string(64, '\x7f');
        }
        std::shared_ptr<Base_Connection> c;
        const auto cap = capture([&] { c = ds.open(); });
        EXPECT_EQ(cap.reports, 1) << k.what << "\n" << cap.out;
        ASSERT_TRUE(c->m_loaded) << k.what;
        ASSERT_TRUE(c->m_coverage);
        EXPECT_FALSE(c->m_coverage->valid()) << k.what;
        EXPECT_EQ(c->m_coverage->m_map.size(), 0u) << k.what;
        EXPECT_EQ(c->gather(0, true, "Shot")->traceCount(), 3) << k.what;
    }

    // The whole record reads back as written.
    Dataset ds(true);
    auto c = ds.open();
    ASSERT_TRUE(c->m_coverage->valid());
    EXPECT_EQ(c->m_coverage->binSize(), 40.0);
    EXPECT_GT(c->m_coverage->m_map.size(), 0u);
}

// A connection whose dataset folder is gone answers everything empty and writes nothing, for
// both kinds of dataset.
TEST(ConnectionExtraction, UnloadedConnectionsExtractAndWriteNothing)
{
    for (const bool seismic : {true, false}) {
        Dataset ds(seismic);
        // A gather with a flagged, in-range trace of this connection, read while the folder was there.
        auto loaded = ds.open();
        auto g = loaded->gather(0, true, "Shot");
        ASSERT_EQ(g->traceCount(), 3);
        g->getTrace(0, false)->m_flags["PickModified"] = true;
        g->getTrace(0, false)->putHeader_Double(g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE), 99);
        loaded.reset();
        const fs::path moved = ds.dir / "moved";
        fs::rename(ds.path, moved);
        std::shared_ptr<Base_Connection> c;
        const auto cap = capture([&] { c = ds.open(); });
        EXPECT_EQ(cap.messages(), (std::vector<std::string>{"path_exists"}));
        fs::rename(moved, ds.path);
        ASSERT_FALSE(c->m_loaded);

        EXPECT_TRUE(c->update_trace_column(g, "Pick_User").empty());
        auto batch = std::make_shared<StreamBatchPickData_File>();
        batch->PickName = "Pick_User";
        batch->Map = {{1, 55.0f}};
        batch->MinCounter = batch->MaxCounter = 1;
        c->update_trace_column(batch);
        DiskTable t(ds.path + "/TraceTable", false);
        EXPECT_EQ(t.getFloat(0, t.column_index("Pick_User")), 20.0f);
        EXPECT_EQ(t.getFloat(1, t.column_index("Pick_User")), 21.0f);

        for (const bool delayTime : {true, false}) {
            c->m_analysis_folder = QuandorAppData::singleton().path_TempDisk() + "/temp_3";
            c->m_analysis_branch = std::make_shared<Branch>();
            delayTime ? c->analysis_disk_table_extract_dt() : c->analysis_disk_table_extract_tomo();
            ASSERT_TRUE(c->m_analysis_table);
            EXPECT_EQ(c->m_analysis_table->column_count(), delayTime ? 6 : 5);
            EXPECT_EQ(c->m_analysis_table->m_totalRows, 0);
            c->m_analysis_table.reset();
        }
        EXPECT_FALSE(fs::exists(fs::path(ds.path) / "DX_DY_Sorts"));
    }
}

// Picks of a batch go to their counters in a header-only dataset too, rows outside the table
// skipped; a lookup length far beyond the data file is refused before any buffer grows.
TEST(ConnectionExtraction, HeaderOnlyBatchPicksAndHugeLookupLengths)
{
    Dataset pds(false);
    auto c = pds.open();
    auto batch = std::make_shared<StreamBatchPickData_File>();
    batch->PickName = "Pick_User";
    batch->Map = {{4, 44.0f}, {7, 77.0f}};
    batch->MinCounter = 4;
    batch->MaxCounter = 7;
    EXPECT_EQ(capture([&] { c->update_trace_column(batch); }).reports, 0);
    {
        DiskTable t(pds.path + "/TraceTable", false);
        const std::vector<float> expected{20, 21, 22, 20, 44, 22, 23};
        for (int64_t r = 0; r < 7; ++r)
            EXPECT_EQ(t.getFloat(r, t.column_index("Pick_User")), expected[size_t(r)]) << r;
    }

    Dataset ds(true);
    auto s = std::dynamic_pointer_cast<Seismic_Connection>(ds.open());
    const uint64_t before = s->m_read_buffer->m_arrayLength;
    s->m_shot_lookup_count[1001] = int64_t(1) << 50;
    const auto cap = capture([&] { EXPECT_EQ(s->gather(1, true, "Shot")->traceCount(), 0); });
    EXPECT_EQ(cap.reports, 1) << cap.out;
    EXPECT_EQ(s->m_read_buffer->m_arrayLength, before);
}
