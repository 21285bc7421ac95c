#include "ProgramLogic/Program_Merge.h"

#include "DelayTime/Branch.h"
#include "Job/PickImport_XYP_Job.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/PickModData.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Project/DPM.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "Capture.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "MergeTables.h"
#include "PickWriteHolder.h"
#include "RefractorBranch.h"
#include "ShotLineGather.h"
#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <fstream>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

namespace fs = std::filesystem;

// Shot s (line 1, point 10 + s, at (100 s, 0)) recorded by the stations of line 2 with the
// given points, station p at (30 p, 50); Pick_User is 20 + p, the last sample 4 + p.
std::shared_ptr<Gather> shotGather(int s, const std::vector<int>& points)
{
    ShotLineGather g;
    const int32_t pick = g.dictionary().index("Trace", "Pick_User", DataType::FloatIEEE);
    for (const int p : points) {
        std::vector<float> samples{1, 2, 3, float(4 + p)};
        g.add(10 + s, 100.0 * s, 0, p, 30.0 * p, 50, samples.data(), samples.size(), 2)->putHeader_Double(pick, 20 + p);
    }
    return g.gather();
}

struct DatasetSpec {
    std::vector<std::pair<int, std::vector<int>>> shots;
};

// Dataset A (connection 1000): shot 0 with stations 1-3, shot 1 with stations 1-4 (trace rows
// 0-2 and 3-6). Dataset B (connection 1001): shot 1 with stations 5-6, shot 2 with stations 5-7
// (rows 0-1 and 2-4). So merge shot 1001 is in both, its traces A's four then B's two.
const std::vector<DatasetSpec> kTwoDatasets{{{{0, {1, 2, 3}}, {1, {1, 2, 3, 4}}}},
                                           {{{1, {5, 6}}, {2, {5, 6, 7}}}}};

// A project with one merge "M" over the given datasets, written as the merge builder leaves it:
// description, the merged Shot and Station tables, one connection file per dataset.
struct MergeFixture {
    TempDir dir;
    std::string project = (dir / "project").string();
    std::vector<std::string> datasets;
    std::shared_ptr<Program_Merge> merge;

    explicit MergeFixture(const std::vector<DatasetSpec>& specs = kTwoDatasets, bool seismic = true)
    {
        for (size_t k = 0; k < specs.size(); ++k) {
            datasets.push_back((dir / ("ds" + std::to_string(k))).string());
            SeismicDatasetBuilder b(datasets.back(), "Shot", "Meters", seismic);
            for (const auto& [s, points] : specs[k].shots)
                b.add_gather(shotGather(s, points));
            b.finish();
        }
    }

    void write(const std::string& method = "DatasetMethod_Seismic")
    {
        auto& files = QuandorFileSystem::singleton();
        const std::string path = writeMergeTables(project, "M", datasets);
        auto description = DataStore::instance();
        description->value_put("Time", "Fri Dec 18 03:00:00 2026");
        description->value_put("DatasetMethod", method);
        files.dataStore_save(path + "/Description.file", description);
        const std::string folder =
            path + (method == "DatasetMethod_PDS" ? "/PDS_DatasetConnections" : "/Seismic_DatasetConnections");
        fs::create_directories(folder);
        for (size_t k = 0; k < datasets.size(); ++k) {
            auto c = DataStore::instance();
            c->value_putInt64("LineShiftShot", 0);
            c->value_putInt64("LineShiftStation", 0);
            c->value_putInt64("ConnectionID", 1000 + int64_t(k));
            c->value_put("Path", datasets[k]);
            c->value_put("Order", "Shot");
            files.dataStore_save(folder + "/id_" + std::to_string(1000 + k) + ".connection", c);
        }
    }

    std::shared_ptr<Program_Merge> open(const std::string& method = "DatasetMethod_Seismic")
    {
        write(method);
        merge = std::make_shared<Program_Merge>("M", project);
        return merge;
    }

    std::shared_ptr<Gather> gather(int64_t id, const std::string& order = "Shot")
    {
        auto g = Gather::instance();
        merge->gather(g, static_cast<long>(id), true, order);
        return g;
    }
};

std::vector<int64_t> headers(const std::shared_ptr<Gather>& g, const std::string& table, const std::string& column)
{
    std::vector<int64_t> values;
    for (int i = 0; i < g->traceCount(); ++i)
        values.push_back(g->headerInt64(i, table, column));
    return values;
}

std::vector<double> doubles(const std::shared_ptr<Gather>& g, const std::string& table, const std::string& column)
{
    std::vector<double> values;
    for (int i = 0; i < g->traceCount(); ++i)
        values.push_back(g->headerDouble(i, table, column));
    return values;
}

void setPick(const std::shared_ptr<Gather>& g, int i, const std::string& column, double value, bool flag = true)
{
    auto t = g->getTrace(i, false);
    t->putHeader_Double(g->m_dictionary->index("Trace", column, DataType::FloatIEEE), value);
    if (flag)
        t->m_flags["PickModified"] = true;
}

bool flagged(const std::shared_ptr<Gather>& g, int i)
{
    return g->getTrace(i, false)->flag_get("PickModified", false);
}

// Rewrites a dataset's trace table without one column, rows and lookups as before.
void dropTraceColumn(const std::string& dataset, const std::string& column)
{
    const std::string folder = dataset + "/TraceTable";
    std::shared_ptr<Table> rows;
    std::vector<std::pair<std::string, int32_t>> columns;
    {
        DiskTable old(folder, false);
        rows = old.table_sequential(0, old.m_totalRows, true, false);
        for (int32_t c = 0; c < old.column_count(); ++c)
            if (old.column_get(c)->Name != column)
                columns.emplace_back(old.column_get(c)->Name, old.column_get(c)->Type);
    }
    fs::remove_all(folder);
    DiskTable t(folder, false);
    for (const auto& [name, type] : columns)
        t.construct_addColumn(name, type);
    t.construct_finishedAddingColumns();
    t.construct_addTable(rows);
    t.saveInfo();
    t.lookup_generate();
}

float storedPick(const std::string& dataset, int64_t row, const std::string& column = "Pick_User")
{
    DiskTable t(dataset + "/TraceTable", false);
    return t.getFloat(row, t.column_index(column));
}

} // namespace

// ---- gathers -----------------------------------------------------------------------------------

TEST(Program_Merge_Gathers, AShotInTwoDatasetsComesGroupedByConnectionWithMergeGeometry)
{
    MergeFixture f;
    auto merge = f.open();
    ASSERT_TRUE(merge->valid());
    ASSERT_EQ(merge->connector_count(), 2);

    // The merge moved shot 1001 north and station 1000 east: the gather shows the merge's geometry.
    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    shots->prepMapID();
    stations->prepMapID();
    shots->putDouble(static_cast<size_t>(shots->getRow(1001)), static_cast<size_t>(shots->column_index("Northing", DataType::Float64)),
                     40);
    stations->putDouble(static_cast<size_t>(stations->getRow(1000)),
                        static_cast<size_t>(stations->column_index("Easting", DataType::Float64)), 35);
    // Stations 1000-1002 (x 35, 60, 90) lie inside, 1003 (x 120) and B's stations (x >= 150) outside.
    auto polygon = std::make_shared<Polygon>();
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}})
        polygon->add(x, y);
    // Stored by another object on the same folder: the gather reads "polygon.csv".
    capture([&] { Program_Merge::instance("M", f.project)->polygon_temp_put(polygon); });
    ASSERT_TRUE(fs::exists(fs::path(merge->path()) / "polygon.csv"));

    std::shared_ptr<Gather> g;
    const auto cap = capture([&] { g = f.gather(1001); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_EQ(g->traceCount(), 6);
    EXPECT_EQ(headers(g, "Trace", "ConnectionID"), (std::vector<int64_t>{1000, 1000, 1000, 1000, 1001, 1001}));
    EXPECT_EQ(headers(g, "Trace", "Counter"), (std::vector<int64_t>{3, 4, 5, 6, 0, 1}));
    EXPECT_EQ(headers(g, "Shot", "ShotID"), (std::vector<int64_t>(6, 1001)));
    EXPECT_EQ(headers(g, "Station", "StationID"), (std::vector<int64_t>{1000, 1001, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(doubles(g, "Shot", "Northing"), (std::vector<double>(6, 40.0)));
    const std::vector<double> stationX{35, 60, 90, 120, 150, 180};
    EXPECT_EQ(doubles(g, "Station", "Easting"), stationX);
    EXPECT_EQ(headers(g, "Station", "Polygon"), (std::vector<int64_t>{1, 1, 1, 0, 0, 0}));
    for (int i = 0; i < 6; ++i) {
        const double dx = stationX[size_t(i)] - 100, dy = 50 - 40;
        EXPECT_NEAR(g->headerDouble(i, "Trace", "Offset"), std::hypot(dx, dy), 1e-3) << i;
        EXPECT_NEAR(g->headerDouble(i, "Trace", "Azimuth"), std::atan2(dy, dx), 1e-9) << i;
        EXPECT_NEAR(g->getTrace(i, false)->m_samples->get(3), i < 4 ? 5 + i : 9 + (i - 4), 0.01) << i;
    }

    // Station order, from datasets stored in shot order, an unmapped ID, or another order word:
    // an empty gather, no report.
    for (const auto& [id, order] : std::vector<std::pair<int64_t, std::string>>{
             {1001, "Station"}, {4242, "Shot"}, {1001, "shot"}, {1001, "Trace"}}) {
        std::shared_ptr<Gather> empty;
        const auto quiet = capture([&] { empty = f.gather(id, order); });
        EXPECT_EQ(empty->traceCount(), 0) << id << " " << order;
        EXPECT_EQ(quiet.reports, 0) << quiet.out;
    }

    auto times = merge->gather_load_time_table();
    ASSERT_EQ(times->row_count(), 4u);
    EXPECT_EQ(times->name(), "table");
    const auto process = static_cast<size_t>(times->column_indexIfValid("Process", -1));
    const auto ms = static_cast<size_t>(times->column_indexIfValid("Time (ms)", -1));
    const std::vector<std::string> steps{"Total time (wall clock)", "Data load", "Merge dataset gathers",
                                         "Gather update time"};
    for (size_t r = 0; r < 4; ++r) {
        EXPECT_EQ(times->getString(r, process), steps[r]);
        const std::string value = times->getString(r, ms);
        EXPECT_FALSE(value.empty());
        EXPECT_EQ(value.find_first_not_of("0123456789"), std::string::npos) << value;
    }
}

TEST(Program_Merge_Gathers, AMergeWithoutConnectionsGivesEmptyGathersAndNoTables)
{
    MergeFixture f;
    auto merge = f.open("DatasetMethod_Standard");
    ASSERT_TRUE(merge->valid());
    EXPECT_EQ(merge->connector_count(), 0);
    EXPECT_EQ(f.gather(1001)->traceCount(), 0);
    EXPECT_TRUE(merge->trace_pickVersions().empty());
    EXPECT_TRUE(merge->dxdy_list().empty());
    EXPECT_FALSE(merge->dxdy_map("binsize_10____offset_2000"));
    EXPECT_EQ(merge->dxdy_gather(0, 0, "binsize_10____offset_2000")->traceCount(), 0);

    // Nothing to extract: no thread, no scratch folder, nothing appended.
    const auto scratch = [] {
        std::set<std::string> names;
        std::error_code ec;
        const std::string folder = QuandorAppData::singleton().path_QuandorSubPath("ScratchDisk");
        for (const auto& e : fs::directory_iterator(folder, ec))
            names.insert(e.path().filename().string());
        return names;
    };
    const auto before = scratch();
    std::vector<std::shared_ptr<DiskTable>> tables;
    const auto cap = capture([&] {
        merge->disk_table_tomo(tables, "", "Pick_User", 4, 0, 1000, {}, nullptr);
        merge->disk_table_dt(tables, "", "Pick_User", nullptr);
    });
    EXPECT_TRUE(tables.empty());
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(scratch(), before);
}

TEST(Program_Merge_Gathers, TheTimingTableIsReadWithoutTheMergeLock)
{
    MergeFixture f;
    auto merge = f.open();
    f.gather(1001);
    // Another thread holds the merge, as a running gather does.
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, release = false;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> hold(merge->m_mutex);
        std::unique_lock<std::mutex> lock(m);
        locked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return locked; });
    }
    auto table = std::async(std::launch::async, [&] { return merge->gather_load_time_table(); });
    const bool answered = table.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    EXPECT_TRUE(answered);
    EXPECT_EQ(table.get()->row_count(), 4u);
}

TEST(Program_Merge_Gathers, TraceBytesAreReadOutsideTheMergeLockAndGathersKeepTheirBytes)
{
    MergeFixture f;
    auto merge = f.open();
    const auto bytesOf = [](const std::shared_ptr<Gather>& g) {
        auto b = Buffer::instance(1000);
        g->serialize(b);
        return std::vector<unsigned char>(b->m_array, b->m_array + b->m_position);
    };
    const std::vector<int64_t> ids{1000, 1001, 1002};
    std::vector<std::vector<unsigned char>> alone;
    for (int64_t id : ids)
        alone.push_back(bytesOf(f.gather(id)));

    // A connection reads its part while another thread holds the merge, as a running gather of
    // another worker does.
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, release = false;
    std::thread holder([&] {
        std::lock_guard<std::recursive_mutex> hold(merge->m_mutex);
        std::unique_lock<std::mutex> lock(m);
        locked = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
    });
    {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return locked; });
    }
    ASSERT_FALSE(merge->m_connections.empty());
    auto connection = merge->m_connections.front();
    auto part = std::async(std::launch::async, [&] { return connection->part_gather(1001, "Shot"); });
    const bool answered = part.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    holder.join();
    ASSERT_TRUE(answered);
    EXPECT_EQ(part.get()->traceCount(), 4);

    // Twelve workers gathering at once get the bytes of the gathers read one at a time.
    std::vector<int> differ(12, 0);
    std::vector<std::thread> pool;
    for (int t = 0; t < 12; ++t)
        pool.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                const size_t k = static_cast<size_t>(t + round) % ids.size();
                auto g = Gather::instance();
                merge->gather(g, static_cast<long>(ids[k]), true, "Shot");
                differ[static_cast<size_t>(t)] += bytesOf(g) != alone[k];
            }
        });
    for (auto& thread : pool)
        thread.join();
    EXPECT_EQ(differ, std::vector<int>(12, 0));

    // A writer that changes rows of both merge tables under one hold of the merge lock, while the
    // twelve gather: every gather shows one generation, the same in all its traces and both tables.
    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    std::vector<std::pair<size_t, size_t>> columns;
    for (const auto& t : {shots, stations})
        columns.emplace_back(static_cast<size_t>(t->column_index("Generation", DataType::Int32)),
                             static_cast<size_t>(t->column_index("Check", DataType::Float64)));
    const auto writeGeneration = [&](int32_t g) {
        std::lock_guard<std::recursive_mutex> hold(merge->m_mutex);
        for (size_t k = 0; k < 2; ++k) {
            const auto& t = k == 0 ? shots : stations;
            for (size_t r = 0; r < t->row_count(); ++r) {
                t->putInt32(r, columns[k].first, g);
                t->putDouble(r, columns[k].second, g + 0.25);
            }
        }
    };
    writeGeneration(0);
    std::atomic<int> started{0}, readersDone{0}, generations{0};
    std::vector<int> mixed(12, 0);
    pool.clear();
    for (int t = 0; t < 12; ++t)
        pool.emplace_back([&, t] {
            started.fetch_add(1);
            // At least 20 gathers, and on until the writer has moved on three times (bounded).
            for (int round = 0; round < 20 || (generations.load() < 3 && round < 200000); ++round) {
                auto g = Gather::instance();
                merge->gather(g, static_cast<long>(ids[static_cast<size_t>(t + round) % ids.size()]), true, "Shot");
                const int64_t first = g->headerInt64(0, "Shot", "Generation");
                for (int i = 0; i < g->traceCount(); ++i) {
                    const bool same = g->headerInt64(i, "Shot", "Generation") == first
                                      && g->headerInt64(i, "Station", "Generation") == first
                                      && g->headerDouble(i, "Shot", "Check") == double(first) + 0.25
                                      && g->headerDouble(i, "Station", "Check") == double(first) + 0.25;
                    mixed[static_cast<size_t>(t)] += !same;
                }
            }
            readersDone.fetch_add(1);
        });
    std::thread writer([&] {
        while (started.load() < 12)
            std::this_thread::yield();
        for (int32_t g = 1; readersDone.load() < 12; ++g) {
            writeGeneration(g);
            generations.store(g);
            std::this_thread::yield();
        }
    });
    for (auto& thread : pool)
        thread.join();
    writer.join();
    EXPECT_EQ(mixed, std::vector<int>(12, 0));
    EXPECT_GE(generations.load(), 3);
}

TEST(Program_Merge_Gathers, HeadersSetOutsideTheLockAreThoseOfTheTableUpdate)
{
    // The gather as the landed path made it, all under the merge lock: the parts merged, then the
    // tables' own update, offsets and polygon flags. The merge tables carry a column of every
    // type, a station whose row no trace finds, and a polygon.
    MergeFixture f;
    auto merge = f.open();
    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    for (const auto& t : {shots, stations}) {
        const auto i32 = static_cast<size_t>(t->column_index("Extra_I32", DataType::Int32));
        const auto i64 = static_cast<size_t>(t->column_index("Extra_I64", DataType::Int64));
        const auto f32 = static_cast<size_t>(t->column_index("Extra_F32", DataType::FloatIEEE));
        const auto f64 = static_cast<size_t>(t->column_index("Extra_F64", DataType::Float64));
        const auto text = static_cast<size_t>(t->column_index("Extra_Text", DataType::Text));
        for (size_t r = 0; r < t->row_count(); ++r) {
            t->putInt32(r, i32, -7 * int32_t(r) - 1);
            t->putInt64(r, i64, (int64_t(1) << 40) + int64_t(r));
            t->putFloat(r, f32, 0.1f * float(r) - 3.3f);
            t->putDouble(r, f64, 1e-7 * double(r) + 12345.678);
            t->putString(r, text, r % 2 ? std::to_string(2.5 * double(r)) : "not a number");
        }
    }
    stations->prepMapID();
    stations->putInt64(static_cast<size_t>(stations->getRow(1003)),
                       static_cast<size_t>(stations->column_indexIfValid("StationID", -1)), 9003);
    stations->prepMapID();
    auto polygon = std::make_shared<Polygon>();
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {100, 0}, {100, 100}, {0, 100}})
        polygon->add(x, y);
    capture([&] { merge->polygon_temp_put(polygon); });

    const auto bytesOf = [](const std::shared_ptr<Gather>& g) {
        auto b = Buffer::instance(1000);
        g->serialize(b);
        return std::vector<unsigned char>(b->m_array, b->m_array + b->m_position);
    };
    const auto rowsOf = [](const std::shared_ptr<Gather>& g) {
        std::vector<int64_t> rows;
        for (int i = 0; i < g->traceCount(); ++i)
            rows.push_back(g->getTrace(i, false)->TempTableRow);
        return rows;
    };
    for (const int64_t id : {int64_t(1000), int64_t(1001), int64_t(1002)}) {
        std::shared_ptr<Gather> landed, made;
        const auto old = capture([&] {
            landed = Gather::instance();
            for (const auto& connection : merge->m_connections) {
                auto part = connection->part_gather(id, "Shot");
                if (part && part->traceCount() > 0)
                    landed->merge(part);
            }
            shots->updateGather(landed, true, true, false);
            stations->updateGather(landed, true, true, false);
            Tools_Gather::computeOffsetAndAzimuth(landed, false);
            Tools_Gather::set_polygon_flags(landed, merge->polygon_temp_get());
        });
        const auto now = capture([&] { made = f.gather(id); });
        ASSERT_GT(made->traceCount(), 0) << id;
        EXPECT_EQ(bytesOf(made), bytesOf(landed)) << id;
        EXPECT_EQ(rowsOf(made), rowsOf(landed)) << id;
        EXPECT_EQ(now.out, old.out) << id;
        if (id == 1001) {
            EXPECT_TRUE(now.printed("Table::updateGather ERROR trace->TempTableRow Station 1003")) << now.out;
        }
    }

    // A station table without its ID column: the table update's line, and no station headers.
    ASSERT_TRUE(stations->column_rename("StationID", "StationKey"));
    std::shared_ptr<Gather> landed, made;
    const auto old = capture([&] {
        landed = Gather::instance();
        for (const auto& connection : merge->m_connections) {
            auto part = connection->part_gather(1000, "Shot");
            if (part && part->traceCount() > 0)
                landed->merge(part);
        }
        shots->updateGather(landed, true, true, false);
        stations->updateGather(landed, true, true, false);
        Tools_Gather::computeOffsetAndAzimuth(landed, false);
        Tools_Gather::set_polygon_flags(landed, merge->polygon_temp_get());
    });
    const auto now = capture([&] { made = f.gather(1000); });
    EXPECT_TRUE(old.printed("Table::updateGather no table colNameID StationID")) << old.out;
    EXPECT_EQ(now.out, old.out);
    EXPECT_EQ(bytesOf(made), bytesOf(landed));
    EXPECT_EQ(rowsOf(made), rowsOf(landed));
}

// ---- picks -------------------------------------------------------------------------------------

TEST(Program_Merge_Picks, EditedPicksGoBackToTheirDatasetsAndAreSignalled)
{
    MergeFixture f;
    auto merge = f.open();
    std::vector<std::shared_ptr<PickModData>> signalled;
    QObject::connect(merge.get(), &Program_Merge::signal_picks_modified,
                     [&](std::shared_ptr<PickModData> pmd) { signalled.push_back(pmd); });

    auto g = f.gather(1001);
    ASSERT_EQ(g->traceCount(), 6);
    setPick(g, 1, "Pick_User", 55.5);  // A, row 4, station 1001
    setPick(g, 4, "Pick_User", 66.25); // B, row 0, station 1004
    setPick(g, 2, "Pick_User", 77, false); // changed but not flagged: stays as stored
    const auto cap = capture([&] { merge->gather_merge_picks(g, "Pick_User", true); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(flagged(g, i)) << i;
    ASSERT_EQ(signalled.size(), 1u);
    ASSERT_TRUE(signalled[0]);
    EXPECT_EQ(signalled[0]->m_shotIDs, (std::vector<int64_t>{1001, 1001}));
    EXPECT_EQ(signalled[0]->m_stationIDs, (std::vector<int64_t>{1001, 1004}));
    EXPECT_EQ(signalled[0]->m_picks, (std::vector<double>{55.5, 66.25}));

    EXPECT_EQ(doubles(f.gather(1001), "Trace", "Pick_User"), (std::vector<double>{21, 55.5, 23, 24, 66.25, 26}));
    EXPECT_EQ(doubles(f.gather(1000), "Trace", "Pick_User"), (std::vector<double>{21, 22, 23}));
    EXPECT_EQ(doubles(f.gather(1002), "Trace", "Pick_User"), (std::vector<double>{25, 26, 27}));

    // Without notify nothing is signalled, but the picks are written.
    auto h = f.gather(1002);
    setPick(h, 2, "Pick_User", 12.5);
    merge->gather_merge_picks(h, "Pick_User", false);
    EXPECT_FALSE(flagged(h, 2));
    EXPECT_EQ(signalled.size(), 1u);
    EXPECT_FLOAT_EQ(storedPick(f.datasets[1], 4), 12.5f);
}

// On a disk that offers no locks a save of picks would be met half written by its readers: it is
// refused as an import is, saying why (printed, and to the caller, which tells the user: no
// serious error), the table as it was and the picks still marked for a later save.
TEST(Program_Merge_Picks, OnADiskWithoutLocksThePicksStayUnsavedAndSaySo)
{
    MergeFixture f;
    auto merge = f.open();
    auto g = f.gather(1001);
    ASSERT_EQ(g->traceCount(), 6);
    setPick(g, 1, "Pick_User", 55.5);
    std::vector<std::string> data;
    for (const auto& dataset : f.datasets)
        data.push_back(readFile(dataset + "/TraceTable/data"));
    ASSERT_FALSE(data[0].empty());
    Captured cap;
    bool handled = false;
    std::string refusal;
    {
        const FailingLockCall failing(ENOLCK);
        cap = capture([&] { handled = merge->gather_merge_picks(g, "Pick_User", true, &refusal); });
    }
    EXPECT_TRUE(handled) << "a refusal is no wait for a writer";
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_NE(cap.out.find("picks of 1 traces not written back (Pick_User): could not lock the folder "), std::string::npos)
        << cap.out;
    EXPECT_NE(cap.out.find("its disk offers no locks (" + std::string(std::strerror(ENOLCK)) + ")"), std::string::npos)
        << cap.out;
    EXPECT_EQ(refusal.rfind("could not lock the folder " + f.datasets[0] + "/TraceTable: its disk offers no locks (", 0), 0u)
        << refusal;
    EXPECT_TRUE(flagged(g, 1));
    for (size_t k = 0; k < f.datasets.size(); ++k)
        EXPECT_EQ(readFile(f.datasets[k] + "/TraceTable/data"), data[k]) << f.datasets[k];

    // With locks the same gather is saved.
    capture([&] { EXPECT_TRUE(merge->gather_merge_picks(g, "Pick_User", true)); });
    EXPECT_FALSE(flagged(g, 1));
    EXPECT_EQ(doubles(f.gather(1001), "Trace", "Pick_User"), (std::vector<double>{21, 55.5, 23, 24, 25, 26}));
}

namespace {

// The picking child's lines: each of its `saves` saves says `refused`, then it says `last` and
// ends well, the refusals having left it running.
void expectEverySaveRefused(SteppedChild& picking, int saves, const std::string& refused, const std::string& last)
{
    int count = 0;
    std::string line;
    for (int n = 0; n < saves; ++n) {
        line = picking.nextLine();
        if (line != refused)
            break;
        ++count;
    }
    EXPECT_EQ(count, saves) << "save " << count + 1 << " said \"" << line << "\"";
    if (count == saves) {
        EXPECT_EQ(picking.nextLine(), last);
    }
    EXPECT_EQ(picking.wait(), 0) << "the refused saves ended the process";
}

} // namespace

// A user picking gather after gather on a disk that offers no locks meets a refusal at every save:
// 120 of them leave the program running (the 101st serious error would end it, and every
// window's unsaved work with it), each save refused with the lock's own reason. In a child, so
// that a process ended by the refusals fails the test rather than the test run.
TEST(Program_Merge_Picks, RefusedSavesOnADiskWithoutLocksNeverEndTheProgram)
{
    MergeFixture f;
    auto merge = f.open();
    const std::string reason = "could not lock the folder " + f.datasets[0] + "/TraceTable: its disk offers no locks ("
                               + std::strerror(ENOLCK) + ")";
    constexpr int kSaves = 120;
    std::vector<std::string> data;
    for (const auto& dataset : f.datasets)
        data.push_back(readFile(dataset + "/TraceTable/data"));
    SteppedChild picking([&](const SteppedChild::Side& side) {
        const FailingLockCall failing(ENOLCK);
        for (int n = 0; n < kSaves; ++n) {
            // Shots 1000 and 1001, whose first trace is the first dataset's.
            auto g = f.gather(1000 + n % 2);
            setPick(g, 0, "Pick_User", 40 + n);
            std::string refusal;
            const bool handled = merge->gather_merge_picks(g, "Pick_User", true, &refusal);
            side.sayLine(std::string(handled ? "h" : "w") + (flagged(g, 0) ? "f" : "s") + refusal);
        }
        side.sayLine("alive");
        return 0;
    });
    expectEverySaveRefused(picking, kSaves, "hf" + reason, "alive");
    for (size_t k = 0; k < f.datasets.size(); ++k)
        EXPECT_EQ(readFile(f.datasets[k] + "/TraceTable/data"), data[k]) << f.datasets[k];
}

// A user picking gather after gather of a merge one of whose datasets lacks the pick column
// meets a refusal at every save: 120 of them leave the program running (the 101st serious error
// would end it, and every window's unsaved work with it), each saying why, the other dataset's
// pick saved, the refused one still marked. In a child, so that a process ended by the refusals
// fails the test rather than the test run.
TEST(Program_Merge_Picks, SavesOfAColumnOneDatasetLacksNeverEndTheProgram)
{
    MergeFixture f;
    dropTraceColumn(f.datasets[1], "Pick_Back1");
    auto merge = f.open();
    const std::string reason = "The trace table " + f.datasets[1] + "/TraceTable has no column \"Pick_Back1\"";
    constexpr int kSaves = 120;
    const std::string other = readFile(f.datasets[1] + "/TraceTable/data");
    SteppedChild picking([&](const SteppedChild::Side& side) {
        int reports = 0;
        for (int n = 0; n < kSaves; ++n) {
            // Shot 1001: traces 0-3 are the first dataset's, 4-5 the second's.
            auto g = f.gather(1001);
            setPick(g, 1, "Pick_Back1", 40 + n);
            setPick(g, 5, "Pick_Back1", 40 + n);
            std::string refusal;
            bool handled = false;
            reports += capture([&] { handled = merge->gather_merge_picks(g, "Pick_Back1", true, &refusal); }).reports;
            side.sayLine(std::string(handled ? "h" : "w") + (flagged(g, 1) ? "f" : "s") + (flagged(g, 5) ? "f" : "s") +
                         refusal);
        }
        side.sayLine("alive, " + std::to_string(reports) + " serious errors");
        return 0;
    });
    expectEverySaveRefused(picking, kSaves, "hsf" + reason, "alive, 0 serious errors");
    EXPECT_FLOAT_EQ(storedPick(f.datasets[0], 4, "Pick_Back1"), float(40 + kSaves - 1));
    EXPECT_EQ(readFile(f.datasets[1] + "/TraceTable/data"), other);
}

TEST(Program_Merge_Picks, AHeaderOnlyMergeGathersAndWritesBackAlike)
{
    MergeFixture f(kTwoDatasets, false);
    auto merge = f.open("DatasetMethod_PDS");
    ASSERT_EQ(merge->connector_count(), 2);
    auto g = f.gather(1001);
    ASSERT_EQ(g->traceCount(), 6);
    EXPECT_EQ(headers(g, "Trace", "ConnectionID"), (std::vector<int64_t>{1000, 1000, 1000, 1000, 1001, 1001}));
    EXPECT_EQ(headers(g, "Station", "StationID"), (std::vector<int64_t>{1000, 1001, 1002, 1003, 1004, 1005}));
    EXPECT_EQ(doubles(g, "Trace", "Pick_User"), (std::vector<double>{21, 22, 23, 24, 25, 26}));
    setPick(g, 0, "Pick_User", 31);
    setPick(g, 5, "Pick_User", 36);
    int emitted = 0;
    QObject::connect(merge.get(), &Program_Merge::signal_picks_modified,
                     [&](std::shared_ptr<PickModData> pmd) { emitted += pmd->size(); });
    const auto cap = capture([&] { merge->gather_merge_picks(g, "Pick_User", true); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(emitted, 2);
    EXPECT_FALSE(flagged(g, 0));
    EXPECT_FALSE(flagged(g, 5));
    EXPECT_EQ(doubles(f.gather(1001), "Trace", "Pick_User"), (std::vector<double>{31, 22, 23, 24, 25, 36}));
    EXPECT_EQ(merge->trace_pickVersions(), (std::vector<std::string>{"Pick_User"}));
}

TEST(Program_Merge_Picks, NothingIsWrittenWithoutCounterOrColumn)
{
    MergeFixture f;
    auto merge = f.open();
    int emitted = 0;
    QObject::connect(merge.get(), &Program_Merge::signal_picks_modified,
                     [&](std::shared_ptr<PickModData>) { ++emitted; });

    // The merge's own traces, copied header by header except "Counter".
    auto source = f.gather(1001);
    auto g = Gather::instance();
    const int32_t sid = g->m_dictionary->index("Trace", "ShotID", DataType::Int64);
    const int32_t rid = g->m_dictionary->index("Trace", "StationID", DataType::Int64);
    const int32_t conn = g->m_dictionary->index("Trace", "ConnectionID", DataType::Int64);
    for (int i = 0; i < source->traceCount(); ++i) {
        auto t = g->appendTrace();
        t->putHeader_Int64(sid, source->headerInt64(i, "Trace", "ShotID"));
        t->putHeader_Int64(rid, source->headerInt64(i, "Trace", "StationID"));
        t->putHeader_Int64(conn, source->headerInt64(i, "Trace", "ConnectionID"));
        setPick(g, i, "Pick_User", 99);
    }
    setPick(source, 0, "Pick_User", 99);
    const auto cap = capture([&] {
        merge->gather_merge_picks(g, "Pick_User", true);
        merge->gather_merge_picks(source, "Pick_Nowhere", true);
        merge->gather_merge_picks(Gather::instance(), "Pick_User", true);
        merge->gather_merge_picks(nullptr, "Pick_User", true);
    });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(emitted, 0);
    for (int i = 0; i < g->traceCount(); ++i)
        EXPECT_TRUE(flagged(g, i)) << i;
    EXPECT_TRUE(flagged(source, 0));
    EXPECT_EQ(doubles(f.gather(1001), "Trace", "Pick_User"), (std::vector<double>{21, 22, 23, 24, 25, 26}));
}

// The traces of a dataset whose trace table lacks the column stay flagged for a later save, and
// the save says why, to its caller (the window tells the user) and in one printed line: met at
// every save of such a merge, it is no serious error.
TEST(Program_Merge_Picks, AColumnOneDatasetLacksLeavesItsTracesFlaggedAndSaysWhy)
{
    MergeFixture f;
    dropTraceColumn(f.datasets[1], "Pick_Back1");
    auto merge = f.open();
    std::vector<std::shared_ptr<PickModData>> signalled;
    QObject::connect(merge.get(), &Program_Merge::signal_picks_modified,
                     [&](std::shared_ptr<PickModData> pmd) { signalled.push_back(pmd); });

    auto g = f.gather(1001);
    ASSERT_EQ(g->traceCount(), 6);
    for (int i = 0; i < 6; ++i)
        setPick(g, i, "Pick_Back1", 70 + i);
    std::string refusal;
    bool handled = false;
    const auto cap = capture([&] { handled = merge->gather_merge_picks(g, "Pick_Back1", true, &refusal); });
    const std::string why = "The trace table " + f.datasets[1] + "/TraceTable has no column \"Pick_Back1\"";
    EXPECT_TRUE(handled) << "a refusal is no wait for a writer";
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(refusal, why);
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: picks of 2 traces not written back (Pick_Back1): " + why), 1)
        << cap.out;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(flagged(g, i), i >= 4) << i;
    ASSERT_EQ(signalled.size(), 1u);
    EXPECT_EQ(signalled[0]->m_stationIDs, (std::vector<int64_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(signalled[0]->m_picks, (std::vector<double>{70, 71, 72, 73}));
    for (int64_t row = 3; row < 7; ++row)
        EXPECT_FLOAT_EQ(storedPick(f.datasets[0], row, "Pick_Back1"), float(67 + row)) << row;

    // The pick versions are the sorted union: B's missing column is still listed once.
    const auto versions = merge->trace_pickVersions();
    EXPECT_TRUE(std::is_sorted(versions.begin(), versions.end()));
    EXPECT_EQ(std::set<std::string>(versions.begin(), versions.end()).size(), versions.size());
    EXPECT_EQ(versions.size(), 9u);
    const auto back = std::find(versions.begin(), versions.end(), "Pick_Back1");
    const auto user = std::find(versions.begin(), versions.end(), "Pick_User");
    ASSERT_NE(back, versions.end());
    ASSERT_NE(user, versions.end());
    EXPECT_LT(back, user);
}

TEST(Program_Merge_Picks, BatchPicksAreHandedOverOnce)
{
    MergeFixture f;
    auto merge = f.open();
    auto file = [](std::map<int64_t, float> picks) {
        auto p = std::make_shared<StreamBatchPickData_File>();
        p->PickName = "Pick_User";
        p->Map = std::move(picks);
        p->MinCounter = p->Map.begin()->first;
        p->MaxCounter = p->Map.rbegin()->first;
        return p;
    };
    auto batch = std::make_shared<StreamBatchPickData>();
    batch->PickName = "Pick_User";
    batch->Files[1000] = file({{0, 88}});
    batch->Files[1001] = file({{1, 99}, {3, 98}});
    batch->Files[4711] = file({{0, 11}}); // no such connection
    Captured cap = capture([&] {
        merge->appendBatchPicks(batch);
        merge->appendBatchPicks(nullptr);
    });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_TRUE(batch->Files.empty());
    EXPECT_FLOAT_EQ(storedPick(f.datasets[0], 0), 88);
    EXPECT_FLOAT_EQ(storedPick(f.datasets[0], 1), 22);
    EXPECT_FLOAT_EQ(storedPick(f.datasets[1], 1), 99);
    EXPECT_FLOAT_EQ(storedPick(f.datasets[1], 3), 98);

    // A later edit stands: the emptied batch writes nothing more.
    auto g = f.gather(1001);
    setPick(g, 5, "Pick_User", 12.5); // B, row 1
    merge->gather_merge_picks(g, "Pick_User", false);
    merge->appendBatchPicks(batch);
    EXPECT_FLOAT_EQ(storedPick(f.datasets[1], 1), 12.5);
}

// On a disk that offers no locks a batch's picks are not written, as a pick save's: the data as it
// was, one printed line, and the reason kept for the batch run to fail with.
TEST(Program_Merge_Picks, OnADiskWithoutLocksABatchIsNotWrittenAndItsRunLearnsWhy)
{
    MergeFixture f;
    auto merge = f.open();
    auto picks = std::make_shared<StreamBatchPickData_File>();
    picks->PickName = "Pick_User";
    picks->Map = {{1, 99}};
    picks->MinCounter = picks->MaxCounter = 1;
    auto batch = std::make_shared<StreamBatchPickData>();
    batch->PickName = "Pick_User";
    batch->Files[1001] = picks;
    const std::string data = readFile(f.datasets[1] + "/TraceTable/data");
    EXPECT_EQ(merge->appendBatchPicks_refusal(), "");
    Captured cap;
    {
        const FailingLockCall failing(EOPNOTSUPP);
        cap = capture([&] { merge->appendBatchPicks(batch); });
    }
    // The run fails with the reason: printed, not counted among the serious errors.
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: batch picks of Pick_User not written: could not lock the folder "), 1)
        << cap.out;
    EXPECT_EQ(readFile(f.datasets[1] + "/TraceTable/data"), data);
    const std::string why = merge->appendBatchPicks_refusal();
    EXPECT_EQ(why.rfind("picks of Pick_User not written: could not lock the folder ", 0), 0u) << why;
    EXPECT_NE(why.find("its disk offers no locks (" + std::string(std::strerror(EOPNOTSUPP)) + ")"), std::string::npos)
        << why;
}

// A batch's picks of a column one dataset's trace table lacks go into the tables that have it;
// the other's are not written, the reason printed once and kept for the batch run to fail with,
// no serious error counted.
TEST(Program_Merge_Picks, ABatchOfAColumnOneDatasetLacksTellsItsRunWhy)
{
    MergeFixture f;
    dropTraceColumn(f.datasets[1], "Pick_Back1");
    auto merge = f.open();
    auto file = [](int64_t row, float pick) {
        auto p = std::make_shared<StreamBatchPickData_File>();
        p->PickName = "Pick_Back1";
        p->Map = {{row, pick}};
        p->MinCounter = p->MaxCounter = row;
        return p;
    };
    const std::string other = readFile(f.datasets[1] + "/TraceTable/data");
    Captured cap;
    for (int n = 0; n < 2; ++n) {
        auto batch = std::make_shared<StreamBatchPickData>();
        batch->PickName = "Pick_Back1";
        batch->Files[1000] = file(2, 77.0f + float(n));
        batch->Files[1001] = file(1, 99);
        const Captured one = capture([&] { merge->appendBatchPicks(batch); });
        cap.out += one.out;
        cap.reports += one.reports;
    }
    EXPECT_EQ(cap.reports, 0) << cap.out;
    const std::string why = "picks of Pick_Back1 not written: The trace table " + f.datasets[1] +
                            "/TraceTable has no column \"Pick_Back1\"";
    EXPECT_EQ(merge->appendBatchPicks_refusal(), why);
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: batch " + why), 1) << cap.out;
    EXPECT_FLOAT_EQ(storedPick(f.datasets[0], 2, "Pick_Back1"), 78.0f);
    EXPECT_EQ(readFile(f.datasets[1] + "/TraceTable/data"), other);
}

// A batch run's picks go in as a pick save's do, under every trace table's exclusive lock: while
// another run reads a table (a child holds it shared, as an analysis's extraction does) the
// append waits for it (the child sees a waiter, and ends with 3), then writes the picks.
TEST(Program_Merge_Picks, ABatchAppendWaitsForAnotherRunsReadingOfATable)
{
    MergeFixture f;
    auto merge = f.open();
    auto picks = std::make_shared<StreamBatchPickData_File>();
    picks->PickName = "Pick_User";
    picks->Map = {{1, 99}, {3, 98}};
    picks->MinCounter = 1;
    picks->MaxCounter = 3;
    auto batch = std::make_shared<StreamBatchPickData>();
    batch->PickName = "Pick_User";
    batch->Files[1001] = picks;
    SteppedChild reader(pickReadHolding(f.datasets[1] + "/TraceTable"));
    ASSERT_EQ(reader.next(), 'L');
    capture([&] { merge->appendBatchPicks(batch); });
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    reader.tell();
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(reader.wait(), 3) << "the batch was written while another run read the table";
    EXPECT_FLOAT_EQ(storedPick(f.datasets[1], 1), 99);
    EXPECT_FLOAT_EQ(storedPick(f.datasets[1], 3), 98);
}

// A batch handed over on a thread that may not wait for a write (FolderLock::NoWait(WritesToo))
// while another run writes a trace table (a child holds its exclusive lock): nothing is written,
// into that table or any other, the batch is spent, and its run learns why, printed once; the
// append neither waits for the child (it sees no waiter) nor writes around its lock.
TEST(Program_Merge_Picks, ABatchThatMayNotWaitForAnotherRunsWriteWritesNothing)
{
    MergeFixture f;
    auto merge = f.open();
    auto file = [](int64_t row, float pick) {
        auto p = std::make_shared<StreamBatchPickData_File>();
        p->PickName = "Pick_User";
        p->Map = {{row, pick}};
        p->MinCounter = p->MaxCounter = row;
        return p;
    };
    auto batch = std::make_shared<StreamBatchPickData>();
    batch->PickName = "Pick_User";
    batch->Files[1000] = file(0, 88);
    batch->Files[1001] = file(1, 99);
    const std::string dataA = readFile(f.datasets[0] + "/TraceTable/data");
    const std::string dataB = readFile(f.datasets[1] + "/TraceTable/data");
    SteppedChild writer(pickWriteHolding(f.datasets[1] + "/TraceTable"));
    ASSERT_EQ(writer.next(), 'L');
    Captured cap;
    {
        const FolderLock::NoWait noWait(FolderLock::NoWait::WritesToo);
        cap = capture([&] { merge->appendBatchPicks(batch); });
    }
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    writer.tell();
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(writer.wait(), 0) << "the batch waited for the other run's write";
    EXPECT_TRUE(batch->Files.empty());
    EXPECT_EQ(readFile(f.datasets[0] + "/TraceTable/data"), dataA);
    EXPECT_EQ(readFile(f.datasets[1] + "/TraceTable/data"), dataB) << "written under another run's lock";
    const std::string why = "picks not written: a trace table is held by another run";
    EXPECT_EQ(merge->appendBatchPicks_refusal(), why);
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge: batch " + why), 1) << cap.out;
}

// ---- dx/dy sorts ---------------------------------------------------------------------------------

namespace {

// Writes a dx/dy sort of the connection's shot gathers, trace i of each at dx = 10 (i + 1),
// with the given bin size, and names its folder `name`.
void writeSort(Base_Connection& c, const std::string& dataset, int32_t binSize, const std::string& name)
{
    TempDir staging;
    auto manager = std::make_shared<DeltaX_DeltaY_Sort_Manager>("s", staging.str(), binSize, 2000, true);
    for (int64_t row = 0; row < 2; ++row) {
        auto g = c.gather(row, false, "Shot");
        auto& d = *g->m_dictionary;
        const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
        const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
        for (int i = 0; i < g->traceCount(); ++i) {
            auto t = g->getTrace(i, false);
            t->putHeader_Double(sx, 1000);
            t->putHeader_Double(sy, 2000);
            t->putHeader_Double(rx, 1000 + 10.0 * (i + 1));
            t->putHeader_Double(ry, 2000);
        }
        manager->append(g);
    }
    manager->flush(0);
    capture([&] { c.dxdy_create(manager, ""); });
    const auto made = fs::path(dataset) / "DX_DY_Sorts" /
                      ("binsize_" + std::to_string(binSize) + "____offset_2000");
    if (made.filename() != name)
        fs::rename(made, made.parent_path() / name);
}

} // namespace

TEST(Program_Merge_DxDy, SortsCombineOverDatasetsOfOneBinSize)
{
    MergeFixture f;
    auto merge = f.open();
    const std::string name = "binsize_10____offset_2000";
    // A's sort in bins of 10; B's sort of the same name was made with bins of 20.
    // Renamed sorts first: a new sort of one bin size replaces the folder of that name.
    writeSort(*merge->connector_get(0), f.datasets[0], 10, "both");
    writeSort(*merge->connector_get(1), f.datasets[1], 10, "both");
    writeSort(*merge->connector_get(1), f.datasets[1], 10, "binsize_10____offset_2000_b");
    writeSort(*merge->connector_get(0), f.datasets[0], 10, name);
    writeSort(*merge->connector_get(1), f.datasets[1], 20, name);

    // First seen first: A lists its two, then B adds its own.
    EXPECT_EQ(merge->dxdy_list(), (std::vector<std::string>{name, "both", "binsize_10____offset_2000_b"}));

    // Maps of one bin size add up bin by bin, the same on every call.
    auto sum = merge->connector_get(0)->dxdy_map("both")->m_map;
    for (const auto& [bin, count] : merge->connector_get(1)->dxdy_map("both")->m_map)
        sum[bin] += count;
    for (int k = 0; k < 2; ++k) {
        auto both = merge->dxdy_map("both");
        ASSERT_TRUE(both);
        EXPECT_EQ(both->m_map, sum) << k;
    }

    const auto own = merge->connector_get(0)->dxdy_map(name);
    ASSERT_TRUE(own);
    const auto before = own->m_map;
    for (int k = 0; k < 2; ++k) {
        auto map = merge->dxdy_map(name);
        ASSERT_TRUE(map);
        EXPECT_EQ(map->m_binSize, 10);
        EXPECT_EQ(map->m_map, before) << k; // B's map of bin size 20 is left out
    }
    EXPECT_EQ(own->m_map, before); // the connection's own map is not changed by combining
    EXPECT_FALSE(merge->dxdy_map("binsize_30____offset_2000"));

    // dx 20: the second trace of both A shots; B's sort of bin 20 puts dx 20 and 10 (rounded
    // half away from zero) in bin 1, its first traces.
    auto g = merge->dxdy_gather(20, 0, name);
    ASSERT_GE(g->traceCount(), 2);
    const auto connections = headers(g, "Trace", "ConnectionID");
    EXPECT_TRUE(std::is_sorted(connections.begin(), connections.end()));
    EXPECT_EQ(std::count(connections.begin(), connections.end(), 1000), 2);
    const auto shots = headers(g, "Shot", "ShotID");
    EXPECT_EQ(shots[0], 1000);
    EXPECT_EQ(shots[1], 1001);
    EXPECT_EQ(headers(g, "Station", "StationID")[0], 1001);
    EXPECT_EQ(doubles(g, "Station", "Easting")[0], 60.0); // from the merge's table
    EXPECT_NEAR(g->headerDouble(0, "Trace", "Offset"), std::hypot(60, 50), 1e-3);
    EXPECT_EQ(doubles(g, "Trace", "Pick_User")[0], 22.0);
    EXPECT_EQ(merge->dxdy_gather(500, 0, name)->traceCount(), 0);
}

// ---- analysis extraction and ray coverage ------------------------------------------------------

namespace {

std::shared_ptr<Model_DT> delayTimeModel()
{
    // One refractor from offset 0 to 500 wherever the midpoint lies.
    return std::make_shared<Model_DT>(Table::instance("Shot", 0), Table::instance("Station", 0),
                                      std::make_shared<ModelGrid>(), oneRefractorBranch(0, 0, 0, 500, 1000, 10));
}

} // namespace

TEST(Program_Merge_Extraction, OneScratchTablePerConnectionGoneOnceReleased)
{
    MergeFixture f;
    auto merge = f.open();
    std::vector<std::shared_ptr<DiskTable>> tables;
    Captured cap = capture([&] { merge->disk_table_tomo(tables, "", "Pick_User", 1, 0, 1000000, {}, nullptr); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_TRUE(cap.printed("Program_Merge::disk_table_dt  7")) << cap.out;
    EXPECT_TRUE(cap.printed("Program_Merge::disk_table_dt  5")) << cap.out;
    EXPECT_EQ(tables[0]->m_totalRows, 7);
    EXPECT_EQ(tables[1]->m_totalRows, 5);
    EXPECT_EQ(tables[0]->column_count(), 5);

    cap = capture([&] { merge->disk_table_dt(tables, "", "Pick_User", delayTimeModel()); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_EQ(tables.size(), 4u);
    EXPECT_EQ(tables[2]->m_totalRows, 7);
    EXPECT_EQ(tables[3]->m_totalRows, 5);
    EXPECT_EQ(tables[2]->column_count(), 6);
    EXPECT_EQ(tables[2]->getInt32(0, tables[2]->column_index("Branch")), 1);

    // Every table in a fresh "ScratchDisk/temp_N" of its own.
    std::set<std::string> folders;
    std::vector<fs::path> paths;
    for (const auto& t : tables) {
        const fs::path folder(t->m_folder);
        EXPECT_EQ(folder.parent_path(), fs::path(QuandorAppData::singleton().path_QuandorSubPath("ScratchDisk")))
            << folder;
        EXPECT_EQ(folder.filename().string().rfind("temp_", 0), 0u) << folder;
        EXPECT_TRUE(t->m_temporary);
        EXPECT_TRUE(fs::exists(folder));
        folders.insert(folder.string());
        paths.push_back(folder);
    }
    EXPECT_EQ(folders.size(), 4u);

    // The first call's tables went when the connections took the second call's; the rest go
    // with the last holder.
    tables.clear();
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_FALSE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths[2]));
    capture([&] { merge.reset(); f.merge.reset(); });
    EXPECT_FALSE(fs::exists(paths[2]));
    EXPECT_FALSE(fs::exists(paths[3]));
}

// A whole-merge reading (every trace table held, as an analysis holds them) whose workers ask their
// holds while a writer of another run waits for a table: the gather's readers of each dataset and
// the analysis extraction's threads read at once, the reading ends whole (every trace of the
// gather, every row of each extraction), and the writer gets the table only after it. Queued
// behind the writer, the workers would wait for it, it for the reading and the reading for them.
TEST(Program_Merge_Extraction, AWholeMergeReadingsWorkersReadBesideAWaitingWriterThatWritesAfterIt)
{
    MergeFixture f;
    auto merge = f.open();
    const std::string table = f.datasets[1] + "/TraceTable";
    std::mutex m;
    std::condition_variable changed;
    bool holding = false, go = false, done = false, letGo = false;
    int traces = -1;
    std::vector<int64_t> rows;
    std::string refusal = "unset";
    std::thread reading([&] {
        auto held = merge->traceTables_hold(&refusal);
        std::unique_lock<std::mutex> lock(m);
        holding = true;
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
        lock.unlock();
        traces = f.gather(1001)->traceCount();
        std::vector<std::shared_ptr<DiskTable>> tables;
        merge->disk_table_tomo(tables, "", "Pick_User", 1, 0, 1000000, {}, nullptr);
        for (const auto& t : tables)
            rows.push_back(t ? t->m_totalRows : -1);
        lock.lock();
        done = true;
        changed.notify_all();
        changed.wait(lock, [&] { return letGo; });
        lock.unlock();
        held.reset();
    });
    {
        std::unique_lock<std::mutex> lock(m);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return holding; }));
    }
    SteppedChild writer(writerComing(table));
    ASSERT_TRUE(waitForLockWaiter(table + "/" + FolderLock::FileName)) << "the writer did not wait for the reading";
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(m);
        go = true;
        changed.notify_all();
        // Only a watchdog: the workers read at once.
        ended = changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
    }
    if (!ended) {
        ADD_FAILURE() << "the reading's workers waited behind the writer that waits for the reading";
        writer.kill(); // its pending mark goes with it, and the workers get in
    } else {
        EXPECT_FALSE(writer.hasSaid()) << "the writer got the table while the whole-merge reading held it";
    }
    {
        std::lock_guard<std::mutex> lock(m);
        letGo = true;
        changed.notify_all();
    }
    reading.join();
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(traces, 6);
    EXPECT_EQ(rows, (std::vector<int64_t>{7, 5}));
    if (ended) {
        EXPECT_EQ(writer.next(), 'h');
        writer.tell();
        EXPECT_EQ(writer.wait(), 0);
    }
}

// Figures, not a test: the whole-merge reading above, with a delay-time analysis's extraction,
// beside a pick import of another process that waits for a table, ten times: each reading ends
// whole and each import writes after it; printed with how long each took. It measures time, so it
// is disabled for the test command and run by hand:
//   build/bin/test_core_ProgramLogic --gtest_also_run_disabled_tests
//       --gtest_filter='Program_Merge_Extraction.DISABLED_AWholeMergeReadingBesideAWaitingImport'
TEST(Program_Merge_Extraction, DISABLED_AWholeMergeReadingBesideAWaitingImport)
{
    using Clock = std::chrono::steady_clock;
    const auto since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    MergeFixture f;
    auto merge = f.open();
    // The import locks its tables in their folders' order: it waits at the first.
    const std::string first = std::min(f.datasets[0], f.datasets[1]) + "/TraceTable";
    const std::string file = (f.dir / "picks.txt").string();
    int whole = 0;
    for (int run = 1; run <= 10; ++run) {
        {
            std::ofstream out(file);
            char line[128];
            for (const DatasetSpec& d : kTwoDatasets)
                for (const auto& [s, points] : d.shots)
                    for (const int p : points) {
                        std::snprintf(line, sizeof line, "%.1f,0.0,%.1f,50.0,%.2f\n", 100.0 * s, 30.0 * p,
                                      40.0 + run + 0.1 * p);
                        out << line;
                    }
        }
        std::mutex m;
        std::condition_variable changed;
        bool holding = false, go = false, done = false, letGo = false;
        int traces = -1;
        std::vector<int64_t> rows;
        double readSeconds = 0;
        std::thread reading([&] {
            auto held = merge->traceTables_hold(nullptr);
            std::unique_lock<std::mutex> lock(m);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return go; });
            lock.unlock();
            const auto start = Clock::now();
            traces = f.gather(1001)->traceCount();
            std::vector<std::shared_ptr<DiskTable>> tables;
            capture([&] { merge->disk_table_dt(tables, "", "Pick_User", delayTimeModel()); });
            for (const auto& t : tables)
                rows.push_back(t ? t->m_totalRows : -1);
            readSeconds = since(start);
            lock.lock();
            done = true;
            changed.notify_all();
            changed.wait(lock, [&] { return letGo; });
            lock.unlock();
            held.reset();
        });
        {
            std::unique_lock<std::mutex> lock(m);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::minutes(2), [&] { return holding; }));
        }
        SteppedChild import([&](const SteppedChild::Side& side) {
            auto o = DataStore::instance();
            o->value_put("Merge_Name", "M");
            o->value_put("QuandorPath", f.project);
            o->value_put("pickName", "Pick_User");
            o->value_put("File", file);
            o->value_put("Delimit", "Comma");
            o->value_putBool("Kill", false);
            PickImport_XYP_Job job(true);
            job.execute(o);
            side.sayLine(job.status_Get("Result"));
            return 0;
        });
        ASSERT_TRUE(waitForLockWaiter(first + "/" + FolderLock::FileName)) << "the import did not wait";
        const auto waits = Clock::now();
        bool ended = false;
        {
            std::unique_lock<std::mutex> lock(m);
            go = true;
            changed.notify_all();
            ended = changed.wait_for(lock, std::chrono::seconds(60), [&] { return done; });
        }
        if (!ended) {
            ADD_FAILURE() << "run " << run << ": the reading hung beside the waiting import";
            import.kill();
        }
        const bool importWaited = !import.hasSaid();
        {
            std::lock_guard<std::mutex> lock(m);
            letGo = true;
            changed.notify_all();
        }
        reading.join();
        const std::string result = ended ? import.nextLine() : "killed";
        const double importSeconds = since(waits);
        EXPECT_EQ(import.wait(), ended ? 0 : 128 + SIGKILL);
        const float picked = float(40.0 + run + 0.1);
        const bool readWhole = traces == 6 && rows == std::vector<int64_t>{7, 5};
        const bool wrote = result == "Success" && storedPick(f.datasets[0], 0) == picked;
        EXPECT_TRUE(readWhole) << "run " << run;
        EXPECT_TRUE(wrote) << "run " << run << ": " << result;
        EXPECT_TRUE(importWaited) << "run " << run << ": the import wrote during the reading";
        whole += readWhole && wrote && importWaited ? 1 : 0;
        std::printf("run %d: the reading and its workers ended %s in %.3f s (%d traces of the gather, %s rows "
                    "extracted); the import ended \"%s\" %.3f s after it began to wait, %s\n",
                    run, readWhole ? "whole" : "NOT WHOLE", readSeconds, traces,
                    rows.size() == 2 ? (std::to_string(rows[0]) + " and " + std::to_string(rows[1])).c_str() : "?",
                    result.c_str(), importSeconds, importWaited ? "after the reading" : "DURING the reading");
    }
    std::printf("%d of 10 runs: no hang, the reading and the import both whole\n", whole);
}

TEST(Program_Merge_Extraction, RayPathPreparationAndClearing)
{
    MergeFixture f;
    auto merge = f.open();
    auto extents = std::make_shared<GridExtents>();
    extents->setAngle(0);
    extents->setBuffer(0);
    extents->add(0, 0);
    extents->add(400, 200);
    extents->setBinSizes(20, 20);

    // Clearing first changes nothing.
    merge->rayPath_Clear();
    EXPECT_FALSE(merge->m_rayPathGrid);

    const auto cap = capture([&] { merge->rayPath_Prep(extents); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge::rayPath_Prep  ge->getSizeI() 20 ge->countI() "), 1) << cap.out;
    auto grid = merge->m_rayPathGrid;
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->m_nodeCountX, extents->m_countU);
    EXPECT_EQ(grid->m_nodeCountY, extents->m_countV);
    EXPECT_DOUBLE_EQ(grid->nodeSpacingH(), 20);
    EXPECT_DOUBLE_EQ(grid->m_originX, extents->getOriginX());
    EXPECT_EQ(merge->m_rayPathShot, merge->geometry_Shot());
    EXPECT_EQ(merge->m_rayPathStation, merge->geometry_Station());
    for (const auto& copy : {merge->m_rayPathShotCopy, merge->m_rayPathStationCopy}) {
        ASSERT_TRUE(copy);
        EXPECT_NE(copy, merge->geometry_Shot());
        for (size_t r = 0; r < copy->row_count(); ++r) {
            EXPECT_EQ(copy->getDouble(r, static_cast<size_t>(copy->column_indexIfValid("Fold", -1))), 0);
            EXPECT_EQ(copy->getDouble(r, static_cast<size_t>(copy->column_indexIfValid("MinOffset", -1))), 10000000);
            EXPECT_EQ(copy->getDouble(r, static_cast<size_t>(copy->column_indexIfValid("MaxOffset", -1))), 0);
        }
    }
    // The datasets' coverage lands on the grid.
    double fold = 0;
    auto foldArray = grid->arrayFloat2D_get("Fold", 0);
    for (int32_t i = 0; i < grid->m_nodeCountX; ++i)
        for (int32_t j = 0; j < grid->m_nodeCountY; ++j)
            fold += foldArray->get(i, j);
    EXPECT_GT(fold, 0);

    merge->rayPath_Clear();
    EXPECT_FALSE(merge->m_rayPathGrid);
    EXPECT_FALSE(merge->m_rayPathShot);
    EXPECT_FALSE(merge->m_rayPathShotCopy);
    EXPECT_FALSE(merge->m_rayPathStation);
    EXPECT_FALSE(merge->m_rayPathStationCopy);
}

TEST(Program_Merge_Extraction, RayPathWithoutConnectionsLeavesFillValues)
{
    MergeFixture f;
    auto merge = f.open("DatasetMethod_Standard");
    auto extents = std::make_shared<GridExtents>();
    extents->setAngle(0.3);
    extents->add(0, 0);
    extents->add(300, 100);
    extents->setBinSizes(25, 25);
    merge->rayPath_Prep(extents);
    auto grid = merge->m_rayPathGrid;
    ASSERT_TRUE(grid);
    EXPECT_DOUBLE_EQ(grid->m_angle, 0.3);
    const std::map<std::string, float> fills{{"RayPath_MaxOffset", 0}, {"RayPath_MinOffset", 100000}, {"Fold", 0}};
    for (const auto& [array, fill] : fills) {
        auto a = grid->arrayFloat2D_get(array, -1);
        for (int32_t i = 0; i < grid->m_nodeCountX; ++i)
            for (int32_t j = 0; j < grid->m_nodeCountY; ++j)
                ASSERT_EQ(a->get(i, j), fill) << array;
    }
    ASSERT_TRUE(merge->m_rayPathShotCopy);
    EXPECT_EQ(merge->m_rayPathShotCopy->row_count(), merge->geometry_Shot()->row_count());
    EXPECT_GT(merge->m_rayPathShotCopy->row_count(), 0u);
}

TEST(Program_Merge_Check, ConnectorCheckLogicReturnsInsteadOfEnding)
{
    MergeFixture f;
    auto merge = f.open();
    bool agreed = true;
    const auto cap = capture([&] { agreed = merge->connector_check_logic(); });
    // The gathers carry no dataset coordinates, so the first trace disagrees: lines, then false.
    EXPECT_FALSE(agreed);
    EXPECT_TRUE(cap.printed("Program_Merge::connector_check_logic() parent_id 1000")) << cap.out;
    EXPECT_EQ(cap.linesStartingWith("Program_Merge::connector_check_logic() "), 8);

    MergeFixture empty;
    auto none = empty.open("DatasetMethod_Standard");
    EXPECT_TRUE(none->connector_check_logic());
}
