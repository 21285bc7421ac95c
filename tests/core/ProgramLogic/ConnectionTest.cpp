/*
 * Runs the connections that link a dataset folder to a merge, one kind with samples and one with
 * trace headers alone, against small datasets written into temporary folders. A test describes the
 * dataset in a store of path, order and connection ID, builds the connection on the merge's shot
 * and station tables and calls threaded_load before asking for anything. Requests are often made
 * by setting members, calling a method without arguments and reading the result from another
 * member. The merge already owns a shot, so its shot IDs differ from the dataset's and the
 * translation shows in the gathers. Writes are checked by opening the trace table on disk anew.
 */
#include "ProgramLogic/PDS_Connection.h"
#include "ProgramLogic/Seismic_Connection.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "TestSupport.h"
#include "TwoShotDataset.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

// The merge already holds one shot on another line (ID 5000), so dataset shots map to 5001, ...
std::shared_ptr<Table> mergeShots()
{
    // With 5000 taken, the dataset's shots 1000 and 1001 become 5001 and 5002 in the merge. The
    // station table is left empty by the callers, so station IDs stay as they are in the dataset.
    auto t = Table::instance("Shot");
    const auto r = static_cast<size_t>(t->row_add());
    t->putInt64(r, static_cast<size_t>(t->column_index("ShotID", DataType::Int32)), 5000);
    t->putInt64(r, static_cast<size_t>(t->column_index("LineNumber", DataType::Int32)), 99);
    t->putInt64(r, static_cast<size_t>(t->column_index("PointNumber", DataType::Int32)), 1);
    t->putInt64(r, static_cast<size_t>(t->column_index("PointIndex", DataType::Int32)), 1);
    return t;
}

// Seven trace rows: rows 0 to 2 are shot 1000 at stations 1000 to 1002, rows 3 to 6 are shot 1001
// at stations 1000 to 1003. The picks start as 20, 21, 22 and 20, 21, 22, 23. The path is built
// from dir, so dir has to be declared first.
struct Dataset {
    TempDir dir;
    std::string path = (dir / "ds").string();
    Dataset()
    {
        writeTwoShotDataset(path, "Shot", true, true, true);
    }
    // With withId false the ID is ignored and the entry is left out altogether, which is how a
    // test gets a connection that refuses to load.
    std::shared_ptr<DataStore> store(int32_t id, bool withId = true) const
    {
        auto s = DataStore::instance();
        s->value_put("Path", path);
        s->value_put("Order", "Shot");
        if (withId)
            s->value_putInt32("ConnectionID", id);
        return s;
    }
};

// Gives every caller a merge of its own, and runs threaded_load on the calling thread, so loading
// is over, for better or worse, when this returns.
std::shared_ptr<Seismic_Connection> open(const std::shared_ptr<DataStore>& store)
{
    auto c = std::make_shared<Seismic_Connection>(mergeShots(), Table::instance("Station"), store);
    c->threaded_load();
    return c;
}

// load_gather takes its input from the two request members and leaves its result in m_part_gather.
// It also sets m_request_child_id, the dataset's own ID for the request, which callers check
// afterwards.
std::shared_ptr<Gather> request(Seismic_Connection& c, int64_t id, const std::string& order)
{
    c.m_request_id = id;
    c.m_request_order = order;
    c.load_gather();
    return c.m_part_gather;
}

} // namespace

TEST(Seismic_Connection, LoadsTheDatasetAndServesMergeGathers)
{
    Dataset ds;
    std::shared_ptr<Seismic_Connection> c;
    const auto cap = capture([&] { c = open(ds.store(7)); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_TRUE(c->m_loaded);
    EXPECT_EQ(c->m_line_shift_shot, 0);
    EXPECT_EQ(c->m_line_shift_station, 0);
    EXPECT_EQ(c->m_trace_count, 7);
    // The merge's shot table is needed for mapping the IDs during the load and is no longer held
    // afterwards.
    EXPECT_FALSE(c->m_merge_shot_table);

    // Merge shot 5002 is the dataset's shot 1001, the second one, with four traces.
    auto g = request(*c, 5002, "Shot");
    EXPECT_EQ(c->m_request_child_id, 1001);
    ASSERT_EQ(g->traceCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g->headerInt64(i, "Trace", "ConnectionID"), 7);
        // The counter is the row in the dataset's trace table. The first shot takes rows 0 to 2,
        // so this gather starts at 3.
        EXPECT_EQ(g->headerInt64(i, "Trace", "Counter"), 3 + i);
        // The trace and the shot geometry must carry the same merge ID, because tables are matched
        // on it.
        EXPECT_EQ(g->headerInt64(i, "Trace", "ShotID"), 5002);
        EXPECT_EQ(g->headerInt64(i, "Shot", "ShotID"), 5002);
        EXPECT_EQ(g->headerInt64(i, "Station", "StationID"), 1000 + i);
        EXPECT_NEAR(g->getTrace(i, false)->m_samples->get(3), 4.0 + i, 0.01);
    }

    // Another order word, or a merge ID the map lacks: empty, -999, no report.
    for (const auto& [id, order] : std::vector<std::pair<int64_t, std::string>>{{1000, "Station"}, {4242, "Shot"}}) {
        // Station 1000 does exist, but this dataset is stored in shot order and does not serve the
        // other one. In both cases -999 must replace the 1001 left by the request before.
        std::shared_ptr<Gather> empty;
        const auto quiet = capture([&] { empty = request(*c, id, order); });
        EXPECT_EQ(empty->traceCount(), 0) << id;
        EXPECT_EQ(c->m_request_child_id, -999) << id;
        EXPECT_EQ(quiet.reports, 0) << quiet.out;
    }
    // gather takes a row of the shot table and not an ID; with two shots, row 5 does not exist.
    EXPECT_EQ(c->gather(5, true, "Shot")->traceCount(), 0);
    EXPECT_EQ(c->pick_versions().size(), 9u);
    EXPECT_EQ(c->pick_versions().front(), "Pick_AmplitudeOnset");

    c->m_tt_columns = {"ShotID", "Pick_User"};
    // First and last row are both included, so 2 to 5 gives four rows.
    c->m_tt_first_row = 2;
    c->m_tt_last_row = 5;
    c->trace_table_load();
    ASSERT_EQ(c->m_tt_table->row_count(), 4u);
    EXPECT_EQ(c->m_tt_table->name(), "Trace");
}

// A connection that failed to load must still answer each kind of request with something empty
// that callers can use without a check of their own.
TEST(Seismic_Connection, UnloadedConnectionsAnswerEmpty)
{
    Dataset ds;
    auto missing = ds.store(7);
    missing->value_put("Path", (ds.dir / "nowhere").string());
    struct Case {
        std::shared_ptr<DataStore> store;
        std::string message;
    };
    // Two ways to stay unloaded: the folder does not exist, or it does and the store has no
    // ConnectionID. Each is told once, with its own message.
    for (const auto& k : std::vector<Case>{{missing, "path_exists"},
                                           {ds.store(0, false), "connection without ConnectionID: " + ds.path}}) {
        std::shared_ptr<Seismic_Connection> c;
        const auto cap = capture([&] { c = open(k.store); });
        EXPECT_EQ(cap.messages(), (std::vector<std::string>{k.message}));
        EXPECT_FALSE(c->m_loaded);
        EXPECT_EQ(request(*c, 5001, "Shot")->traceCount(), 0);
        EXPECT_TRUE(c->pick_versions().empty());
        c->trace_table_load();
        // The table itself must exist even here, since callers go on to ask it for its row count.
        ASSERT_TRUE(c->m_tt_table);
        EXPECT_EQ(c->m_tt_table->row_count(), 0u);
        EXPECT_TRUE(c->dxdy_list().empty());
    }
}

TEST(Seismic_Connection, DatasetWithoutGeometryStaysUnloaded)
{
    Dataset ds;
    // The folder is otherwise whole, so the one missing geometry file is what keeps the dataset
    // from loading.
    fs::remove(fs::path(ds.path) / "station.bin");
    std::shared_ptr<Seismic_Connection> c;
    const auto cap = capture([&] { c = open(ds.store(7)); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"dataset folder without station.bin: " + ds.path}));
    EXPECT_FALSE(c->m_loaded);
    // A second load changes nothing.
    EXPECT_EQ(capture([&] { c->threaded_load(); }).reports, 0);
    EXPECT_FALSE(c->m_loaded);
}

TEST(Seismic_Connection, LookupPastTheDataFileGivesOneReport)
{
    Dataset ds;
    // The first record ends at 20 + 84 = 104 bytes. The file is cut at 114, ten bytes into the
    // second, while the lookup still gives that record's full length.
    fs::resize_file(fs::path(ds.path) / "ShotGathers.data", 20 + 3 * 28 + 10); // the first record whole, the second cut
    auto c = open(ds.store(7));
    std::shared_ptr<Gather> g;
    const auto cap = capture([&] { g = request(*c, 5002, "Shot"); });
    EXPECT_EQ(g->traceCount(), 0);
    EXPECT_EQ(cap.reports, 1) << cap.out;
    // The failed read must not cost the connection its other gathers: the record before the cut is
    // still served.
    EXPECT_EQ(request(*c, 5001, "Shot")->traceCount(), 3);
}

// A pick is written back when its trace is flagged as modified, carries this connection's ID and
// has a counter inside the trace table. The four traces of one gather meet or miss these
// conditions in different ways.
TEST(Seismic_Connection, PicksGoBackToThisConnectionsFlaggedTraces)
{
    Dataset ds;
    auto c = open(ds.store(7));
    auto g = request(*c, 5002, "Shot");
    ASSERT_EQ(g->traceCount(), 4);
    const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
    const int32_t conn = g->m_dictionary->index("Trace", "ConnectionID", DataType::Int64);
    const int32_t counter = g->m_dictionary->index("Trace", "Counter", DataType::Int64);
    // All four traces get a new pick, 100 to 103, so a value that reaches the disk names the trace
    // it came from. Trace 2 gets no flag below, and its 102 must not arrive.
    for (int i = 0; i < 4; ++i)
        g->getTrace(i, false)->putHeader_Double(pick, 100 + i);
    g->getTrace(0, false)->m_flags["PickModified"] = true;
    g->getTrace(1, false)->m_flags["PickModified"] = true;
    g->getTrace(1, false)->putHeader_Int64(conn, 8); // another connection's trace
    g->getTrace(3, false)->m_flags["PickModified"] = true;
    g->getTrace(3, false)->putHeader_Int64(counter, 70); // outside the table
    // The answer lists positions in the gather, not table rows: trace 0 was written, and its row
    // is 3.
    EXPECT_EQ(c->update_trace_column(g, "Pick_User"), (std::vector<int>{0}));
    // A column the table lacks gives an empty list; the rows read back below show that nothing
    // else was changed.
    EXPECT_TRUE(c->update_trace_column(g, "Pick_Missing").empty());

    DiskTable t(ds.path + "/TraceTable", false);
    const int32_t col = t.column_index("Pick_User");
    // Row 3 alone has changed, from 20 to 100.
    const std::vector<float> expected{20, 21, 22, 100, 21, 22, 23};
    for (int64_t r = 0; r < 7; ++r)
        EXPECT_EQ(t.getFloat(r, col), expected[size_t(r)]) << r;
}

namespace {

// A header-only dataset of the two shots at path, in station order, and its connection (ID 9),
// not loaded yet.
std::shared_ptr<PDS_Connection> headerOnlyConnection(const std::string& path)
{
    // Station order brings the traces of one station together even though they come from different
    // shots; the first false leaves the samples out.
    writeTwoShotDataset(path, "Station", false, true, true);
    auto store = DataStore::instance();
    store->value_put("Path", path);
    store->value_put("Order", "Station");
    store->value_putInt32("ConnectionID", 9);
    // Loading is left to the caller, because one test captures what the load prints.
    return std::make_shared<PDS_Connection>(mergeShots(), Table::instance("Station"), store);
}

} // namespace

TEST(PDS_Connection, GathersComeFromTraceRowsAlone)
{
    TempDir dir;
    const std::string path = (dir / "pds").string();
    auto c = headerOnlyConnection(path);
    Captured cap = capture([&] { c->threaded_load(); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_TRUE(cap.printed("PDS_Connection::PDS_Connection  " + path + " m_line_shift_shot 0 m_line_shift_station 0"))
        << cap.out;
    ASSERT_TRUE(c->m_loaded);

    // Station row 1 (ID 1001) was recorded by both shots: trace rows 1 and 4.
    auto g = c->gather(1, true, "Station");
    ASSERT_EQ(g->traceCount(), 2);
    // Station 1001 is the second trace of each shot: row 1 in the first, and 3 + 1 = 4 in the
    // second.
    const std::vector<int64_t> counters{1, 4}, shots{5001, 5002};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(g->headerInt64(i, "Trace", "Counter"), counters[size_t(i)]);
        EXPECT_EQ(g->headerInt64(i, "Trace", "ShotID"), shots[size_t(i)]);
        EXPECT_EQ(g->headerInt64(i, "Station", "StationID"), 1001);
        EXPECT_EQ(g->headerInt64(i, "Trace", "ConnectionID"), 9);
        EXPECT_EQ(g->headerDouble(i, "Trace", "Pick_User"), 21.0);
    }
    EXPECT_EQ(g->m_dictionary->index_if_exists("Trace", "Pick_User") >= 0, true);
    // Row 1 exists in the shot table too, but a dataset in station order does not serve shot
    // gathers. Row 99 on the next line is simply out of range.
    EXPECT_EQ(c->gather(1, true, "Shot")->traceCount(), 0);
    EXPECT_EQ(c->gather(99, true, "Station")->traceCount(), 0);
    // A header-only connection offers no sorts by dx and dy: the list is empty and a request still
    // returns a gather, with no traces.
    EXPECT_TRUE(c->dxdy_list().empty());
    EXPECT_EQ(c->dxdy_gather(10, 10, "x")->traceCount(), 0);
    EXPECT_EQ(c->pick_versions(), (std::vector<std::string>{"Pick_User"}));

    // Picks go back as for a seismic dataset.
    const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
    // Trace 1 of this gather is table row 4, so the list returned holds 1 while the changed value
    // is found in row 4. Row 1, the other trace, has no flag and keeps 21.
    g->getTrace(1, false)->putHeader_Double(pick, 77);
    g->getTrace(1, false)->m_flags["PickModified"] = true;
    EXPECT_EQ(c->update_trace_column(g, "Pick_User"), (std::vector<int>{1}));
    DiskTable t(path + "/TraceTable", false);
    EXPECT_EQ(t.getFloat(4, t.column_index("Pick_User")), 77.0f);
    EXPECT_EQ(t.getFloat(1, t.column_index("Pick_User")), 21.0f);
}

// A writer of this process holding the trace table's exclusive lock (a batch run's picks) writes
// through the connection; a gather read that meets the lock waits for it without the connection's
// lock, so the writer gets in. Run in a child, so that a deadlock ends with it.
TEST(PDS_Connection, AGatherWaitingForAWriterOfThisProcessLetsItWriteThroughTheConnection)
{
    TempDir dir;
    const std::string path = (dir / "pds").string();
    auto c = headerOnlyConnection(path);
    capture([&] { c->threaded_load(); });
    // The connection is loaded before the child starts, so what the child goes through is the
    // locking alone.
    ASSERT_TRUE(c->m_loaded);
    const std::string table = path + "/TraceTable";
    // The child answers with one letter per step: q once the reader is seen waiting, w once the
    // writer has written, r once the reader has its two traces. Other letters name the step that
    // failed.
    SteppedChild child([&](const SteppedChild::Side& side) {
        // The gather is read and its pick changed before any lock is taken, because reading it
        // later would itself wait for the writer.
        auto g = c->gather(1, true, "Station");
        const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
        g->getTrace(1, false)->putHeader_Double(pick, 77);
        g->getTrace(1, false)->m_flags["PickModified"] = true;
        std::atomic<int> stage{0}; // 1: the writer holds the table, 2: a reading waits for it
        std::thread writer([&] {
            // The lock is held until this thread's block ends, so the write below happens while
            // the reader is still shut out of the table.
            FolderLock lock(table);
            stage = 1;
            while (stage != 2)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            side.say(c->update_trace_column(g, "Pick_User") == std::vector<int>{1} ? 'w' : 'x');
        });
        // The reader must start after the lock is taken; otherwise it could finish its read at
        // once and never wait.
        while (stage != 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        int64_t read = 0;
        std::thread reader([&] { read = c->gather(1, true, "Station")->traceCount(); });
        // Watches the lock file until somebody waits on it. The stage moves on in either case, so
        // the writer does not spin for ever if no reader turns up.
        side.say(waitForLockWaiter(table + "/" + FolderLock::FileName, std::chrono::seconds(60)) ? 'q' : 'n');
        stage = 2;
        // If the waiting reader held the connection's own lock, the writer could not finish and
        // this join would not return. The reader's count is looked at after its join, when no
        // thread is writing it any more.
        writer.join();
        reader.join();
        side.say(read == 2 ? 'r' : 'e');
        return 0;
    });
    ASSERT_EQ(child.next(), 'q') << "the gather did not wait for the writer's lock";
    const char written = child.next(10000);
    // Anything but w, a missing answer included, means failure. The child may be deadlocked and
    // would not end by itself, so it is killed before FAIL leaves the test.
    if (written != 'w') {
        child.kill();
        FAIL() << "the writer never wrote: the waiting gather held the connection";
    }
    EXPECT_EQ(child.next(), 'r');
    EXPECT_EQ(child.wait(), 0);
    // Read after the child has ended, from the file itself, so this shows that the pick reached
    // the disk and not just the child's memory.
    DiskTable t(path + "/TraceTable", false);
    EXPECT_EQ(t.getFloat(4, t.column_index("Pick_User")), 77.0f);
}

TEST(Seismic_Connection, TomographyRowsKeepNearOffsetsAndDecimateFarOnes)
{
    Dataset ds;
    {
        // Trace row 1 gets a pick that is no pick.
        DiskTable t(ds.path + "/TraceTable", false);
        // Row 1 must be missing from every result below, although its offset of 30 is near: its
        // pick of 10 does not count as one, and the rows that remain have picks above 10.
        t.putFloat(1, t.column_index("Pick_User"), 10);
        t.saveCurrentBuffer();
    }
    auto c = open(ds.store(7));
    // The merge's tables as the builder makes them from this one dataset.
    auto shots = mergeShots(), stations = Table::instance("Station");
    Program_Connection_Table::instance(shots, QuandorFileSystem::singleton().table_read(ds.path + "/shot.bin"), 0);
    Program_Connection_Table::instance(stations, QuandorFileSystem::singleton().table_read(ds.path + "/station.bin"),
                                       0);
    // The builder keeps every point alive.
    shots->column_cleardouble("Killed", 0);
    // The column is set to 0, not killed, for all shots and stations, so no row is dropped on that
    // ground.
    stations->column_cleardouble("Killed", 0);
    c->m_analysis_shot_table = shots;
    c->m_analysis_station_table = stations;
    c->m_analysis_pick = "Pick_User";
    // The range of 0 to 200 takes in all seven offsets, so the rows missing below are missing for
    // their pick or through decimation.
    c->m_analysis_min_offset = 0;
    c->m_analysis_max_offset = 200;
    // Offsets of trace rows 0..6: 0, 30, 60, 100, 70, 40, 10; far is 50 and beyond.
    for (const int64_t chunk : {int64_t(2000000), int64_t(1)}) {
        // With 4, of the far rows 2, 3 and 4 just row 4 (offset 70) stays, its number being a
        // multiple of 4; near rows are not thinned. With 0 the far rows all stay. A chunk of a
        // single row must give the same result, so the choice may not depend on the position
        // within a chunk.
        for (const int64_t decimation : {int64_t(4), int64_t(0)}) {
            TempDir scratch;
            c->m_analysis_folder = (scratch / "temp_1").string();
            c->m_analysis_decimation = decimation;
            c->m_analysis_chunk_rows = chunk;
            c->analysis_disk_table_extract_tomo();
            auto& t = *c->m_analysis_table;
            const std::vector<float> offsets =
                decimation == 4 ? std::vector<float>{0, 70, 40, 10} : std::vector<float>{0, 60, 100, 70, 40, 10};
            // The loop below indexes the expected offsets by the table's row count, so the two
            // have to agree first.
            ASSERT_EQ(t.m_totalRows, int64_t(offsets.size())) << decimation << " " << chunk;
            EXPECT_EQ(t.column_count(), 5);
            for (int64_t r = 0; r < t.m_totalRows; ++r) {
                EXPECT_NEAR(t.getFloat(r, t.column_index("Offset")), offsets[size_t(r)], 1e-3) << r;
                EXPECT_GT(t.getFloat(r, t.column_index("Pick")), 10.0f);
            }
            // The table lies in the scratch folder, which goes at the end of this pass while the
            // connection lives on; it is therefore released here.
            c->m_analysis_table.reset();
        }
    }
}

TEST(Seismic_Connection, DxDySortsAreWrittenAndReadByNearestBin)
{
    Dataset ds;
    auto c = open(ds.store(7));
    // Shot 1000's three traces, dataset IDs, at dx -30, 20 and 30 (bins -3, 2 and 3 of size 10).
    auto g = c->gather(0, false, "Shot");
    ASSERT_EQ(g->traceCount(), 3);
    auto& d = *g->m_dictionary;
    // dx and dy are station minus shot coordinates, so four headers are overwritten: a station at
    // 970 and a shot at 1000 give dx -30. The northings are equal, so dy is 0 for all three.
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    const double dxs[] = {-30, 20, 30};
    for (int i = 0; i < 3; ++i) {
        auto t = g->getTrace(i, false);
        t->putHeader_Double(sx, 1000);
        t->putHeader_Double(sy, 2000);
        t->putHeader_Double(rx, 1000 + dxs[i]);
        t->putHeader_Double(ry, 2000);
    }
    TempDir staging;
    // The bin size of 10 and the offset of 2000 reappear in the folder name under which the sort
    // is listed.
    auto manager = std::make_shared<DeltaX_DeltaY_Sort_Manager>("s", staging.str(), 10, 2000, true);
    manager->append(g);
    // The appended traces are flushed before the manager is handed to dxdy_create, which builds
    // the dataset's sort from them.
    manager->flush(0);
    capture([&] { c->dxdy_create(manager, "unused"); });
    const std::string name = "binsize_10____offset_2000";
    EXPECT_TRUE(fs::exists(fs::path(ds.path) / "DX_DY_Sorts" / name / "lookup"));
    EXPECT_EQ(c->dxdy_list(), (std::vector<std::string>{name}));
    EXPECT_TRUE(c->dxdy_map(name));
    EXPECT_FALSE(c->dxdy_map("other"));

    // A request is rounded to a bin, halves going away from zero: -25 is -2.5 and goes to bin -3,
    // 25 goes to bin 3, and 24 goes to bin 2. Those bins hold traces 0, 2 and 1.
    for (const auto& [dx, counter] : std::vector<std::pair<double, int64_t>>{{-25, 0}, {25, 2}, {24, 1}}) {
        auto part = c->dxdy_gather(dx, 0, name);
        ASSERT_EQ(part->traceCount(), 1) << dx;
        EXPECT_EQ(part->headerInt64(0, "Trace", "Counter"), counter) << dx;
        EXPECT_EQ(part->headerInt64(0, "Trace", "ConnectionID"), 7);
        // The sort was made from a gather with dataset IDs, yet the shot comes back as 5001, so
        // the merge's IDs are applied when the sort is read.
        EXPECT_EQ(part->headerInt64(0, "Trace", "ShotID"), 5001);
        EXPECT_EQ(part->headerDouble(0, "Trace", "Pick_User"), 20.0 + double(counter)) << dx;
    }
    // The variant without arguments reads its request from members. A dx of 100 falls into bin 10,
    // which holds no trace, and no neighbouring bin steps in: the gather is empty.
    c->m_dxdy_dx = 100;
    c->m_dxdy_name = name;
    c->dxdy_threaded_gather();
    EXPECT_EQ(c->m_dxdy_gather->traceCount(), 0);
}

TEST(Seismic_Connection, BatchPicksGoToTheirCounters)
{
    Dataset ds;
    auto c = open(ds.store(7));
    auto batch = std::make_shared<StreamBatchPickData_File>();
    batch->PickName = "Pick_User";
    // The keys are counters, that is trace table rows. Row 2 exists; 100 lies past the seven rows
    // and is skipped without a report or a refusal.
    batch->Map = {{2, 55.0f}, {100, 66.0f}};
    batch->MinCounter = 2;
    batch->MaxCounter = 100;
    // Starts as a text the call would not return, so the empty string checked below has to come
    // from the call itself.
    std::string refusal = "(none)";
    EXPECT_EQ(capture([&] { refusal = c->update_trace_column(batch); }).reports, 0);
    EXPECT_EQ(refusal, "");
    batch->PickName = "Pick_Missing";
    const auto cap = capture([&] { refusal = c->update_trace_column(batch); });
    // Said to the caller (a kill key, a batch run, a trace-table job), which tells the user: met
    // at every such write, it is no serious error.
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(refusal, "The trace table " + ds.path + "/TraceTable has no column \"Pick_Missing\"");
    DiskTable t(ds.path + "/TraceTable", false);
    // Row 2 alone has changed, from 22 to 55: the counter past the end and the batch for the
    // missing column left no trace.
    const std::vector<float> expected{20, 21, 55, 20, 21, 22, 23};
    for (int64_t r = 0; r < 7; ++r)
        EXPECT_EQ(t.getFloat(r, t.column_index("Pick_User")), expected[size_t(r)]) << r;
}
