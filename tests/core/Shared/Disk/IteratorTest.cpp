/*
 * Checks the iterators that join trace rows, on disk or in memory, to shot and station geometry,
 * and the one that places geometry on a grid. The helpers build small tables whose offsets and
 * mid-points can be worked out by hand. An iterator exposes its current row through public fields
 * that next() refills, and next() returns false at the end. Filters are set between construction
 * and the walk, and a further pass needs a restart or a new prep call first.
 */
#include "ProgramLogic/Program_Connection_Table.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "ProgramLogic/Iterator_ChildDiskTable.h"
#include "Shared/Disk/Iterator_DiskTable.h"
#include "Shared/Grids/Iterator_GeometryTable.h"
#include "Shared/Grids/Iterator_TraceTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A geometry table "Shot" or "Station" with IDs, lines, points, indexes and positions.
std::shared_ptr<Table> geometry(const std::string& name, const std::vector<std::vector<double>>& rows,
                                int64_t line = 1)
{
    // The table name also forms the ID column's name, so "Shot" gives ShotID. A row's place in the
    // input is its row index, which is what ShotRow and StationRow refer to.
    auto t = Table::instance(name);
    const auto ci = t->column_index(name + "ID", DataType::Int32);
    const auto cl = t->column_index("LineNumber", DataType::Int32);
    const auto cp = t->column_index("PointNumber", DataType::Int32);
    const auto cx = t->column_index("PointIndex", DataType::Int32);
    const auto ce = t->column_index("Easting", DataType::Float64);
    const auto cn = t->column_index("Northing", DataType::Float64);
    const auto ck = t->column_index("Killed", DataType::Int32);
    for (const auto& r : rows) { // id, x, y, killed, point (the ID when not given)
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt32(k, ci, static_cast<int32_t>(r[0]));
        t->putInt32(k, cl, static_cast<int32_t>(line));
        // Optional values are recognised by the row's length, so a point number can be given only
        // together with a killed flag.
        t->putInt32(k, cp, static_cast<int32_t>(r.size() > 4 ? r[4] : r[0]));
        t->putInt32(k, cx, 1);
        t->putDouble(k, ce, r[1]);
        t->putDouble(k, cn, r[2]);
        t->putInt32(k, ck, r.size() > 3 ? static_cast<int32_t>(r[3]) : 0);
    }
    return t;
}

// A disk table with the given key columns and rows (shot key, station key, pick).
std::shared_ptr<DiskTable> diskRows(const std::string& folder, const std::string& shotKey,
                                    const std::string& stationKey, const std::vector<std::vector<double>>& rows,
                                    bool withPick = true)
{
    // The key names are parameters because the iterators differ: Iterator_DiskTable needs row
    // indexes (ShotRow, StationRow), while the child iterator is given dataset IDs.
    auto d = DiskTable::instance(folder, false);
    d->construct_addColumn(shotKey, DataType::Int32);
    d->construct_addColumn(stationKey, DataType::Int32);
    if (withPick)
        d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    auto t = Table::instance("Trace");
    const auto cs = t->column_index(shotKey, DataType::Int32);
    const auto cr = t->column_index(stationKey, DataType::Int32);
    // The memory table has this column even when the disk table does not, so each input row needs
    // three values. The columns declared on the disk table decide whether picks are stored.
    const auto cp = t->column_index("Pick_User", DataType::FloatIEEE);
    for (const auto& r : rows) {
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt32(k, cs, static_cast<int32_t>(r[0]));
        t->putInt32(k, cr, static_cast<int32_t>(r[1]));
        t->putFloat(k, cp, static_cast<float>(r[2]));
    }
    d->construct_addTable(t);
    d->saveInfo();
    return d;
}

// Collects the accepted disk rows from the current position to the end. The iterator is left
// exhausted, so restart it before walking again.
std::vector<int64_t> walk(Iterator_DiskTable& it)
{
    std::vector<int64_t> rows;
    while (it.next())
        rows.push_back(it.m_row);
    return rows;
}

} // namespace

TEST(Iterator_DiskTable, FiltersRowsAndReportsProgress)
{
    TempDir dir;
    auto shots = geometry("Shot", {{10, 0, 0}});
    // With the shot at the origin, the station x values are also the offsets, and the mid-points
    // are 50, 100, 150 and 200.
    auto stations = geometry("Station", {{20, 100, 0}, {21, 200, 0}, {22, 300, 0}, {23, 400, 0}});
    std::shared_ptr<DiskTable> d;
    capture([&] { d = diskRows(dir.str() + "/tt", "ShotRow", "StationRow",
                               {{0, 0, 0.5}, {0, 1, 0.4999}, {0, 2, 1.0}, {0, 3, 1.0}, {0, 9, 1.0}}); });

    Iterator_DiskTable it(shots, stations, d);
    ASSERT_TRUE(it.m_valid);
    EXPECT_EQ(walk(it), (std::vector<int64_t>{0, 1, 2, 3})); // row 4's station is outside the table
    EXPECT_EQ(it.m_percent, 100);
    it.restart();
    // The smallest pick that counts is 0.5: row 0 holds exactly that and passes, while row 1 with
    // 0.4999 is dropped.
    it.m_requirePick = true;
    EXPECT_EQ(walk(it), (std::vector<int64_t>{0, 2, 3}));
    it.restart();
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.m_percent, 0);
    // Shot (0, 0) and station (100, 0) give offset 100, mid-point 50 and azimuth 0. The IDs come
    // from the geometry tables, as the disk row holds only row indexes.
    EXPECT_EQ(it.m_offset, 100);
    EXPECT_EQ(it.m_pick, 0.5);
    EXPECT_EQ(it.m_midX, 50);
    EXPECT_EQ(it.m_azimuth, 0);
    EXPECT_EQ(it.m_stationID, 20);
    EXPECT_EQ(it.m_shotID, 10);
    ASSERT_TRUE(it.next());
    // The pick filter is still on, so this step skips row 1 and lands on row 2 of 5: 100 * 2 / 5 =
    // 40. Skipped rows count as progress.
    EXPECT_EQ(it.m_percent, 40);

    // Offsets at the bounds pass in both modes; absent keys are stored with their defaults.
    for (int method : {1, 2}) {
        auto options = DataStore::instance();
        options->value_putInt32("Offset_Method", method);
        options->value_putDouble("MinOffset", 200);
        options->value_putDouble("MaxOffset", 300);
        Iterator_DiskTable o(shots, stations, d);
        o.prepareOffsetRangeOptions(options);
        // Method 1 keeps offsets from 200 to 300. Method 2 keeps those outside and, because the
        // bounds themselves pass, also the rows at exactly 200 and 300, so no row is dropped.
        EXPECT_EQ(walk(o), method == 1 ? (std::vector<int64_t>{1, 2}) : (std::vector<int64_t>{0, 1, 2, 3}));
    }
    auto bare = DataStore::instance();
    it.prepareOffsetRangeOptions(bare);
    EXPECT_TRUE(bare->value_exists("Offset_Method"));
    EXPECT_TRUE(bare->value_exists("MinOffset"));
    EXPECT_TRUE(bare->value_exists("MaxOffset"));

    // Polygons: two vertices change nothing; CDP method 2 keeps mid-points outside.
    auto options = DataStore::instance();
    options->value_putInt32("Polygon_CdpMethod", 2);
    auto line = std::make_shared<Polygon>();
    line->add(0, 0);
    line->add(1, 1);
    Iterator_DiskTable p(shots, stations, d);
    // Set by hand so that a change would show: a polygon of fewer than three vertices must leave
    // the flags alone, including the CDP option.
    p.m_polyShotIn = true;
    p.preparePolygonOptions(line, options);
    EXPECT_TRUE(p.m_polyShotIn);
    EXPECT_FALSE(p.m_polyCdpOut);
    auto box = std::make_shared<Polygon>();
    for (auto [x, y] : std::vector<std::pair<double, double>>{{75, -10}, {125, -10}, {125, 10}, {75, 10}})
        box->add(x, y);
    // With a real polygon the flags are set from the options, so the hand-set shot flag is cleared
    // and the CDP flag turned on. Only mid-point 100 lies in the box's x range of 75 to 125.
    p.preparePolygonOptions(box, options);
    EXPECT_FALSE(p.m_polyShotIn);
    EXPECT_TRUE(p.m_polyCdpOut);
    EXPECT_EQ(walk(p), (std::vector<int64_t>{0, 2, 3})); // row 1's mid-point (100, 0) is inside

    Captured cap = capture([&] { it.printbad(); });
    EXPECT_EQ(cap.out, "Iterator::printbad() NumKilled 0\nIterator::printbad() NumKilled_Shots 0\n"
                       "Iterator::printbad() NumKilled_Stations 0\n");
}

TEST(Iterator_DiskTable, EmptyTablesAndMissingColumns)
{
    TempDir dir;
    auto shots = geometry("Shot", {{10, 0, 0}});
    auto stations = geometry("Station", {{20, 100, 0}});
    auto empty = DiskTable::instance(dir.str() + "/empty", false);
    empty->construct_addColumn("ShotRow", DataType::Int32);
    empty->construct_addColumn("StationRow", DataType::Int32);
    empty->construct_addColumn("Pick_User", DataType::FloatIEEE);
    // No rows is a valid state: the first next() returns false and progress still ends at 100.
    Iterator_DiskTable e(shots, stations, empty);
    EXPECT_TRUE(e.m_valid);
    EXPECT_FALSE(e.next());
    EXPECT_EQ(e.m_percent, 100);

    std::shared_ptr<DiskTable> d;
    capture([&] { d = diskRows(dir.str() + "/tt", "ShotRow", "StationRow", {{0, 0, 1.0}}, false); });
    std::unique_ptr<Iterator_DiskTable> it;
    // A missing pick column is reported once, at construction, but leaves the iterator usable.
    // Rows are still returned, with -9999 as their pick.
    Captured cap = capture([&] { it = std::make_unique<Iterator_DiskTable>(shots, stations, d); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"no column: Pick_User"}));
    EXPECT_EQ(walk(*it), (std::vector<int64_t>{0}));
    EXPECT_EQ(it->m_pick, -9999);
    it->restart();
    // The marker -9999 is below the pick limit, so requiring a pick rejects every row of a table
    // without picks.
    it->m_requirePick = true;
    EXPECT_TRUE(walk(*it).empty());

    EXPECT_FALSE(Iterator_DiskTable(nullptr, stations, d).m_valid);
    // The key names make this one invalid, not the lack of rows: the empty table above has ShotRow
    // and StationRow and is accepted.
    EXPECT_FALSE(Iterator_DiskTable(shots, stations, diskRows(dir.str() + "/ids", "ShotID", "StationID", {})).m_valid);
}

TEST(Iterator_DiskTable, GeometryWithoutColumnsReadsAsTheMarkerWithoutReports)
{
    TempDir dir;
    // Both geometry tables get just an ID column, so positions, elevations, lines, points and
    // indexes have nothing to be read from.
    auto shots = Table::instance("Shot");
    shots->putInt32(static_cast<size_t>(shots->row_add()), shots->column_index("ShotID", DataType::Int32), 10);
    auto stations = Table::instance("Station");
    stations->putInt32(static_cast<size_t>(stations->row_add()), stations->column_index("StationID", DataType::Int32), 20);
    std::shared_ptr<DiskTable> d;
    capture([&] { d = diskRows(dir.str() + "/tt", "ShotRow", "StationRow", {{0, 0, 1.0}}); });
    std::unique_ptr<Iterator_DiskTable> it;
    // Output during construction is captured and ignored; the check for silence below covers
    // next() alone.
    capture([&] { it = std::make_unique<Iterator_DiskTable>(shots, stations, d); });
    bool accepted = false;
    Captured cap = capture([&] { accepted = it->next(); });
    ASSERT_TRUE(accepted);
    EXPECT_EQ(cap.reports, 0);
    EXPECT_EQ(cap.out.find("GeometryTable"), std::string::npos);
    EXPECT_EQ(it->m_shotID, 10);
    EXPECT_EQ(it->m_stationID, 20);
    for (const double v : {it->m_shotX, it->m_shotY, it->m_stationX, it->m_stationY, it->m_shotElevation,
                           it->m_stationElevation})
        EXPECT_EQ(v, -9999);
    for (const int32_t v : {it->m_shotLine, it->m_shotPoint, it->m_shotIndex, it->m_stationLine, it->m_stationPoint,
                            it->m_stationIndex})
        EXPECT_EQ(v, -9999);
    // Both ends read as -9999 in x and y, so their difference is zero and the offset is 0, not the
    // marker.
    EXPECT_EQ(it->m_offset, 0);
}

TEST(Iterator_ChildDiskTable, TranslatesDatasetIdsThroughTheConnections)
{
    TempDir dir;
    auto mergeShots = geometry("Shot", {{4000, 0, 0, 0, 1}, {4001, 50, 0, 0, 2}}, 1000005);
    auto mergeStations = geometry("Station", {{5000, 100, 0, 0, 7}}, 1000005);
    auto dataShots = geometry("Shot", {{1, 0, 0, 0, 1}, {2, 50, 0, 0, 2}, {3, 900, 0, 0, 3}}, 5);
    auto dataStations = geometry("Station", {{7, 100, 0, 0, 7}}, 5);
    // The merge's line number is the dataset's 5 plus the 1000000 passed here. Dataset shots 1 and
    // 2 map to the merge rows with the same line and point; shot 3 has no partner there and maps
    // to a new row 2.
    auto shotConnection = Program_Connection_Table::instance(mergeShots, dataShots, 1000000);
    auto stationConnection = Program_Connection_Table::instance(mergeStations, dataStations, 1000000);
    EXPECT_EQ(shotConnection->m_child_to_row, (std::map<int64_t, int64_t>{{1, 0}, {2, 1}, {3, 2}}));
    // The merge's rows are those the iterator is given, before the dataset's shot 3 was added.
    auto parentShots = geometry("Shot", {{4000, 0, 0, 0, 1}, {4001, 50, 0, 0, 2}}, 1000005);

    std::shared_ptr<DiskTable> d;
    capture([&] { d = diskRows(dir.str() + "/tt", "ShotID", "StationID", {{2, 7, 1}, {3, 7, 1}, {9, 7, 1}, {1, 7, 1}}); });
    auto it = Iterator_ChildDiskTable::instance(parentShots, mergeStations, d, "Pick_User");
    // Until both connections are set next() returns false, and the second call adds no further
    // report. No disk row is used up, since the walk below starts at the first row without a
    // restart.
    Captured cap = capture([&] {
        EXPECT_FALSE(it->next());
        EXPECT_FALSE(it->next());
    });
    EXPECT_EQ(cap.reports, 1);
    it->m_shotConnection = shotConnection;
    it->m_stationConnection = stationConnection;
    const size_t mapSize = shotConnection->m_child_to_row.size();
    std::vector<int32_t> shotRows;
    while (it->next()) {
        shotRows.push_back(it->m_shotRow);
        EXPECT_EQ(it->m_stationRow, 0);
        EXPECT_EQ(it->m_shotLine, 1000005);
    }
    // Dataset shot 2 gives row 1 and shot 1 gives row 0. Shot 3 maps to row 2, which the two-row
    // parent table lacks, and shot 9 has no mapping; both are skipped.
    EXPECT_EQ(shotRows, (std::vector<int32_t>{1, 0}));
    // Looking up the unknown shot 9 must not add an entry, as the [] operator of std::map would.
    EXPECT_EQ(shotConnection->m_child_to_row.size(), mapSize);
}

TEST(Iterator_TraceTable, ResolvesKillsAndDecimates)
{
    // Shot 11 is killed; shot 10 is the live one the main traces use.
    auto shots = geometry("Shot", {{10, 0, 0}, {11, 0, 0, 1}});
    std::vector<std::vector<double>> st;
    for (int i = 0; i < 12; ++i)
        st.push_back({static_cast<double>(100 + i), 0, 0});
    // Station offsets from shot 10: 50, 100, 250, 399.99, 400 .. 1000 (7 far), 1200.
    const double xs[] = {50, 100, 250, 399.99, 400, 500, 600, 700, 800, 900, 1000, 1200};
    for (int i = 0; i < 12; ++i)
        st[static_cast<size_t>(i)][1] = xs[i];
    auto stations = geometry("Station", st);
    auto traces = Table::instance("Trace");
    const auto cs = traces->column_index("ShotID", DataType::Int64);
    const auto cr = traces->column_index("StationID", DataType::Int64);
    const auto ck = traces->column_index("Killed", DataType::Int32);
    for (int i = 0; i < 12; ++i) {
        const auto k = static_cast<size_t>(traces->row_add());
        traces->putInt64(k, cs, 10);
        traces->putInt64(k, cr, 100 + i);
        traces->putInt32(k, ck, 0);
    }
    // A trace of an unknown shot, one of a killed shot, and a killed trace.
    const auto extra = [&](int64_t shot, int64_t station, int killed) {
        const auto k = static_cast<size_t>(traces->row_add());
        traces->putInt64(k, cs, shot);
        traces->putInt64(k, cr, station);
        traces->putInt32(k, ck, killed);
    };
    extra(77, 100, 0);
    extra(11, 100, 0);
    extra(10, 101, 1);

    Iterator_TraceTable it(shots, stations, traces);
    ASSERT_TRUE(it.m_valid);
    // Of the 15 traces only row 12, with unknown shot 77, fails to match. Construction writes the
    // resolved row numbers into the trace table itself, with -999 for that one.
    EXPECT_EQ(it.m_numMatched, 14);
    EXPECT_EQ(it.m_numUnmatched, 1);
    EXPECT_EQ(traces->getInt64(12, static_cast<size_t>(traces->column_indexIfValid("ShotRow", -1))), -999);
    std::vector<int64_t> rows;
    while (it.next())
        rows.push_back(it.m_row);
    EXPECT_EQ(rows, (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // Row 13 is dropped for its killed shot and row 14 for its own flag, so two traces count as
    // killed but only one through its shot.
    EXPECT_EQ(it.m_numKilled, 2);
    EXPECT_EQ(it.m_numKilledShots, 1);

    // prep also rewinds the iterator, so no restart is needed; the decimation is set after it,
    // before the walk.
    it.prep("Pick_User");
    it.prepTomoDecimation(100, 1100, 3);
    // Offsets below the threshold are all kept and those from it upwards are thinned, so 399.99
    // and 400 fall on different sides. Rows 0 (50) and 11 (1200) are outside 100 to 1100
    // altogether.
    EXPECT_EQ(it.m_decThreshold, 400);
    rows.clear();
    while (it.next())
        rows.push_back(it.m_row);
    // Near band 100 .. 399.99 whole; far 400 .. 1000 (rows 4 .. 10): the 3rd and 6th.
    EXPECT_EQ(rows, (std::vector<int64_t>{1, 2, 3, 6, 9}));
    it.prep("Pick_User");
    // A decimation of 0 turns the thinning off: all ten rows within the offset range come back.
    it.prepTomoDecimation(100, 1100, 0);
    rows.clear();
    while (it.next())
        rows.push_back(it.m_row);
    EXPECT_EQ(rows, (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

    auto noStation = Table::instance("Trace");
    noStation->column_index("ShotID", DataType::Int64);
    auto noShot = Table::instance("Trace");
    noShot->column_index("StationID", DataType::Int64);
    // Each constructor stops at its first failed check, and the number tells which: a null table,
    // no StationID, no ShotID, and last a shot table without any rows or columns.
    Captured cap = capture([&] {
        Iterator_TraceTable(nullptr, stations, traces);
        Iterator_TraceTable(shots, stations, noStation);
        Iterator_TraceTable(shots, stations, noShot);
        Iterator_TraceTable(Table::instance("Shot"), stations, traces);
    });
    EXPECT_EQ(cap.out, "Iterator_TraceTable::prep() fail 1\nIterator_TraceTable::prep() fail 2\n"
                       "Iterator_TraceTable::prep() fail 3\nIterator_TraceTable::prep() fail 4\n");
}

TEST(Iterator_TraceTable, GridWindowPerShot)
{
    auto shots = geometry("Shot", {{1, 250, 250}, {2, -300, 50}});
    auto stations = geometry("Station", {{10, 450, 250}, {11, 350, 650}, {12, -100, 50}});
    auto traces = Table::instance("Trace");
    const auto cs = traces->column_index("ShotID", DataType::Int64);
    const auto cr = traces->column_index("StationID", DataType::Int64);
    for (auto [s, r] : std::vector<std::pair<int, int>>{{1, 10}, {1, 11}, {2, 12}}) {
        const auto k = static_cast<size_t>(traces->row_add());
        traces->putInt64(k, cs, s);
        traces->putInt64(k, cr, r);
    }
    auto grid = std::make_shared<ModelGrid>();
    // Ten by six nodes with a spacing of 100, so position 250 is 2.5 in grid units, and valid
    // indexes run 0 to 9 in i and 0 to 5 in j.
    grid->set(0, 0, 100, 0, 10, 6);
    Iterator_TraceTable it(shots, stations, traces);
    it.m_gridWindow = true;
    it.m_grid = grid;
    std::vector<std::vector<int32_t>> windows;
    Captured cap = capture([&] {
        // Shot 1 has two traces but yields one window, taken at its first trace. That window
        // already covers the second trace's station, so the shot's stations are gathered before
        // its rows are returned.
        while (it.next())
            if (it.m_shotChanged)
                windows.push_back({it.m_minI, it.m_maxI, it.m_minJ, it.m_maxJ});
    });
    EXPECT_EQ(cap.linesStartingWith("Iterator_TraceTable::next() X "), 2);
    EXPECT_TRUE(cap.printed("Iterator_TraceTable::next() X 2.5 10"));
    // Shot (2.5, 2.5) with stations (4.5, 2.5) and (3.5, 6.5): i 1 .. 6, j 1 .. 8 clamped to 5.
    // Shot (-3, 0.5) before the origin with station (-1, 0.5): i -4 .. 1 clamped to 0, j 0 .. 2.
    EXPECT_EQ(windows, (std::vector<std::vector<int32_t>>{{1, 6, 1, 5}, {0, 1, 0, 2}}));
}

TEST(Iterator_GeometryTable, NearestNodeAtTheGridEdges)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 1, 0, 5, 5);
    // Position, expected index, expected inside flag. The results match adding one half and
    // truncating towards zero: -1.4 gives -0.9 and so 0, -1.5 gives -1, and 4.5 gives 5, one past
    // the last node.
    const std::vector<std::tuple<double, int32_t, bool>> cases{{-1.4, 0, true}, {-1.5, -1, false}, {4.5, 5, false}};
    for (const auto& [u, i, inside] : cases) {
        auto t = geometry("Station", {{1, u, 2, 1}});
        Iterator_GeometryTable it(t, grid);
        // The station is killed, so it is returned only because skipping is switched off; the flag
        // must still be reported in m_killed.
        it.m_skipKilled = false;
        ASSERT_TRUE(it.next()) << u;
        EXPECT_TRUE(it.m_killed);
        EXPECT_EQ(it.m_i, i) << u;
        EXPECT_EQ(it.m_inside, inside) << u;
    }
}
