/*
 * Joins small hand-made child tables of shots or stations into parent tables and checks the
 * results: the child, parent and row maps, the parent's cells, the conflict table and the next
 * free ID. Further tests carry the resulting map into gathers, trace tables and stack managers,
 * where child IDs are replaced by parent IDs. The larger joins are run twice, on two equal
 * parents, once by the class and once by a plain ordered-map join, and the serialized parents must
 * agree byte for byte. A join changes its parent, so a comparison needs a fresh parent for each
 * side, while the child can serve both. Messages and report counts are read through capture, so
 * calls expected to complain run inside it.
 */
#include "ProgramLogic/Program_Connection_Table.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Tables/Table.h"
#include "Stack/ShotStationStackManager.h"

#include "Capture.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Point {
    int64_t id, line, point, index;
    double x, y, fold;
};

// Builds a table from the rows in their order, so list position k is table row k and the tests can
// name rows by number. The ID column takes its name from the table, "ShotID" or "StationID".
// Offsets, elevation, depths and the killed flag get no column here; a join has to cope with their
// absence.
std::shared_ptr<Table> points(const std::string& name, const std::vector<Point>& rows)
{
    auto t = Table::instance(name);
    const auto ci = t->column_index(name + "ID", DataType::Int32);
    const auto cl = t->column_index("LineNumber", DataType::Int32);
    const auto cp = t->column_index("PointNumber", DataType::Int32);
    const auto cx = t->column_index("PointIndex", DataType::Int32);
    const auto ce = t->column_index("Easting", DataType::Float64);
    const auto cn = t->column_index("Northing", DataType::Float64);
    const auto cf = t->column_index("Fold", DataType::Int32);
    for (const auto& p : rows) {
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt64(k, ci, p.id);
        t->putInt64(k, cl, p.line);
        t->putInt64(k, cp, p.point);
        t->putInt64(k, cx, p.index);
        t->putDouble(k, ce, p.x);
        t->putDouble(k, cn, p.y);
        t->putDouble(k, cf, p.fold);
    }
    return t;
}

// The column must exist: for a missing one the -1 would turn into a huge size_t. Reading as an
// integer suits IDs, lines, folds and the whole-number conflict distance.
int64_t cell(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getInt64(row, static_cast<size_t>(t->column_indexIfValid(column, -1)));
}

} // namespace

// With an empty parent the IDs start at 1000 and follow the child's row order, so children 7, 8
// and 9 become 1000, 1001 and 1002.
TEST(Program_Connection_Table, NewParentRowsTakeNewIds)
{
    auto parent = Table::instance("Shot");
    auto child = points("Shot", {{7, 1, 10, 1, 0, 0, 1}, {8, 1, 11, 1, 0, 0, 1}, {9, 2, 10, 1, 0, 0, 1}});
    Captured cap;
    std::shared_ptr<Program_Connection_Table> c;
    cap = capture([&] { c = Program_Connection_Table::instance(parent, child, 0); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(c->m_child_to_row, (std::map<int64_t, int64_t>{{7, 0}, {8, 1}, {9, 2}}));
    EXPECT_EQ(c->m_child_to_parent, (std::map<int64_t, int64_t>{{7, 1000}, {8, 1001}, {9, 1002}}));
    ASSERT_EQ(parent->row_count(), 3u);
    EXPECT_EQ(cell(parent, 2, "ShotID"), 1002);
    EXPECT_EQ(cell(parent, 2, "LineNumber"), 2);
    EXPECT_EQ(c->m_conflicts->row_count(), 0u);

    // The next ID follows the highest one in the parent, not the one in its last row: 4711 stands
    // in row 0 and 12 in row 1, and the new point gets 4712.
    auto bigger = points("Shot", {{4711, 9, 9, 1, 0, 0, 1}, {12, 9, 8, 1, 0, 0, 1}});
    auto more = Program_Connection_Table::instance(bigger, points("Shot", {{1, 3, 3, 1, 0, 0, 1}}), 0);
    EXPECT_EQ(more->m_child_to_parent.at(1), 4712);
}

TEST(Program_Connection_Table, MatchedPointsShareOneParentRow)
{
    auto parent = points("Station", {{4000, 1000005, 20, 1, 100, 200, 3}});
    auto child = points("Station", {{1, 5, 20, 1, 100, 210, 2}, {2, 5, 20, 1, 110.5, 200, 4}});
    std::shared_ptr<Program_Connection_Table> c;
    capture([&] { c = Program_Connection_Table::instance(parent, child, 1000000); });
    EXPECT_EQ(parent->row_count(), 1u);
    EXPECT_EQ(c->m_child_to_row, (std::map<int64_t, int64_t>{{1, 0}, {2, 0}}));
    // Both children map to parent 4000, but the way back holds one child per parent, and the later
    // one stands.
    EXPECT_EQ(c->m_parent_to_child, (std::map<int64_t, int64_t>{{4000, 2}}));
    // Folds of matched points add up: 3 in the parent plus 2 and 4 from the children.
    EXPECT_EQ(cell(parent, 0, "Fold"), 9);
    // 10 apart is no conflict; 10.5 apart is one with distance 10.
    ASSERT_EQ(c->m_conflicts->row_count(), 1u);
    // The conflict carries the parent's shifted line, not the child's 5.
    EXPECT_EQ(cell(c->m_conflicts, 0, "LineNumber"), 1000005);
    EXPECT_EQ(cell(c->m_conflicts, 0, "Error"), 10);
}

// A child point repeated within the child matches the parent row its first copy added: folds
// add up, positions compare with that row, and nothing is reported.
TEST(Program_Connection_Table, RepeatedChildPointsShareTheRowTheyAdded)
{
    auto parent = Table::instance("Station");
    auto child = points("Station", {{1, 5, 20, 1, 100, 200, 2}, {2, 5, 20, 1, 105, 200, 4}, {3, 5, 20, 1, 150, 200, 1}});
    std::shared_ptr<Program_Connection_Table> c;
    const auto cap = capture([&] { c = Program_Connection_Table::instance(parent, child, 0); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    ASSERT_EQ(parent->row_count(), 1u);
    EXPECT_EQ(cell(parent, 0, "Fold"), 7);
    // A match adds to the fold but leaves the position alone, so Easting stays at the first copy's
    // 100 and the later copies are measured from there, not from each other.
    EXPECT_EQ(cell(parent, 0, "Easting"), 100);
    EXPECT_EQ(c->m_parent_to_child, (std::map<int64_t, int64_t>{{1000, 3}}));
    // Only the third copy lies more than 10 away.
    ASSERT_EQ(c->m_conflicts->row_count(), 1u);
    EXPECT_EQ(cell(c->m_conflicts, 0, "Error"), 50);
}

// The check compares the connection's maps with the parent as it is now, so it is run once on an
// untouched join and then after each of two changes made by hand.
TEST(Program_Connection_Table, CheckFindsTheFirstInconsistency)
{
    auto parent = Table::instance("Shot");
    auto child = points("Shot", {{7, 1, 10, 1, 0, 0, 1}, {8, 1, 11, 1, 0, 0, 1}});
    auto c = Program_Connection_Table::instance(parent, child, 0);
    Captured cap = capture([&] { c->checkStuff(parent); });
    EXPECT_EQ(cap.reports, 0);

    // Row 1 belongs to child 8, whose line is 1; with 99 in the parent the two no longer agree.
    parent->putInt64(1, static_cast<size_t>(parent->column_indexIfValid("LineNumber", -1)), 99);
    cap = capture([&] { c->checkStuff(parent); });
    EXPECT_EQ(cap.fileMessages(), (std::vector<std::string>{"ProgramLogic/program_connection: bad line"}));

    // The wrong line in row 1 is still there, yet the only message now is about child 7: the check
    // ends at the first fault it meets.
    c->m_child_to_parent.erase(7);
    cap = capture([&] { c->checkStuff(parent); });
    EXPECT_TRUE(cap.printed("Program_Connection_Table::checkStuff() FAIL 7"));
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"bad child id"}));
}

// Child 5 matches parent row 1 and its Polarity 7 is dropped, while child 6 adds row 3 and brings
// its 8 along. The rows that were there before the column was made hold the filler -9999, the
// matched one included.
TEST(Program_Connection_Table, ExtraChildColumnsReachOnlyNewParentRows)
{
    auto parent = points("Shot", {{1000, 1, 1, 1, 0, 0, 1}, {1001, 1, 2, 1, 0, 0, 1}, {1002, 1, 3, 1, 0, 0, 1}});
    auto child = points("Shot", {{5, 1, 2, 1, 0, 0, 1}, {6, 1, 9, 1, 0, 0, 1}});
    const auto extra = static_cast<size_t>(child->column_index("Polarity", DataType::FloatIEEE));
    child->putDouble(0, extra, 7);
    child->putDouble(1, extra, 8);
    auto c = Program_Connection_Table::instance(parent, child, 0);
    const auto col = static_cast<size_t>(parent->column_indexIfValid("Polarity", -1));
    ASSERT_EQ(parent->row_count(), 4u);
    EXPECT_EQ(parent->column_datatype(col), DataType::FloatIEEE);
    const std::vector<double> expected{-9999, -9999, -9999, 8};
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(parent->getDouble(r, col), expected[r]) << r;
}

// Child 3 matches the first parent row. Child 4 differs in its point and child 5 only in its
// index, so both are added and the parent grows from 2 rows to 4. Each constructor gets its own
// parent, since the first join would otherwise leave nothing new for the second.
TEST(Program_Connection_Table, TwoArgumentConstructorMapsWithoutShift)
{
    const std::vector<Point> parentRows{{1000, 1, 1, 1, 0, 0, 1}, {1001, 2, 1, 1, 0, 0, 1}};
    const std::vector<Point> childRows{{3, 1, 1, 1, 0, 0, 1}, {4, 2, 7, 1, 0, 0, 1}, {5, 1, 1, 2, 0, 0, 1}};
    auto p2 = points("Station", parentRows), p3 = points("Station", parentRows);
    Program_Connection_Table two(p2, points("Station", childRows));
    Program_Connection_Table three(p3, points("Station", childRows), 0);
    EXPECT_EQ(two.m_child_to_parent, three.m_child_to_parent);
    EXPECT_EQ(two.m_parent_to_child, three.m_parent_to_child);
    EXPECT_EQ(two.m_child_to_row, three.m_child_to_row);
    EXPECT_EQ(two.m_line_shift, 0);
    EXPECT_EQ(p2->row_count(), 4u);
}

// A dry run lists conflicts without adding rows or filling the maps. Each of the 20000 matching
// children lies 50 away from its parent, yet the conflict table ends at 10000 rows, so its row
// count is no total once that bound is reached.
TEST(Program_Connection_Table, DryRunCountsConflictsOnly)
{
    std::vector<Point> parentRows, childRows;
    for (int64_t i = 0; i < 20000; ++i) {
        parentRows.push_back({1000 + i, 1000001, i, 1, 0, 0, 1});
        childRows.push_back({i, 1, i, 1, 50, 0, 1});
    }
    childRows.push_back({99999, 4, 4, 1, 0, 0, 1}); // no match: must not be added
    auto parent = points("Shot", parentRows);
    // Only the geometry columns the points fixture writes, without Easting and Northing.
    auto bare = Table::instance("Shot");
    for (const char* name : {"ShotID", "LineNumber", "PointNumber", "PointIndex"})
        bare->column_index(name, DataType::Int32);
    const auto columnsBefore = parent->column_count();
    Program_Connection_Table c(parent, points("Shot", childRows), 1000000, true);
    EXPECT_TRUE(c.m_test);
    EXPECT_EQ(c.m_conflicts->row_count(), 10000u);
    EXPECT_EQ(cell(c.m_conflicts, 9999, "Error"), 50);
    EXPECT_EQ(parent->row_count(), 20000u);
    EXPECT_EQ(parent->column_count(), columnsBefore);
    EXPECT_TRUE(c.m_child_to_parent.empty());
    EXPECT_TRUE(c.m_parent_to_child.empty());
    EXPECT_TRUE(c.m_child_to_row.empty());

    // A dry run can still add columns: a parent lacking the two coordinate columns gets them, 4 +
    // 2 = 6, though its rows stay untouched.
    Program_Connection_Table onBare(bare, points("Shot", {{1, 1, 1, 1, 0, 0, 1}}), 0, true);
    EXPECT_EQ(bare->column_count(), 6u);
    EXPECT_TRUE(bare->column_exists("Easting"));
    EXPECT_TRUE(bare->column_exists("Northing"));
    EXPECT_EQ(bare->row_count(), 0u);
}

// An unknown parent ID gives -9999 together with a report, so a caller can tell it from a mapped
// child by the value alone only if -9999 is no child ID.
TEST(Program_Connection_Table, ChildFromParent)
{
    auto c = Program_Connection_Table::instance(Table::instance("Shot"),
                                                points("Shot", {{7, 1, 10, 1, 0, 0, 1}}), 0);
    EXPECT_EQ(c->childFromParent(1000), 7);
    int64_t got = 0;
    const auto cap = capture([&] { got = c->childFromParent(1234); });
    EXPECT_EQ(got, -9999);
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad parent ID"}));
}

TEST(Program_Connection_Table, GatherIdsBecomeMergeIds)
{
    auto c = Program_Connection_Table::instance(Table::instance("Station"),
                                                points("Station", {{7, 1, 10, 1, 0, 0, 1}, {8, 1, 11, 1, 0, 0, 1}}), 0);
    auto g = Gather::instance();
    const int32_t slot = g->m_dictionary->index("Trace", "StationID", DataType::Int64);
    // 55 is not in the map: that trace keeps its ID, the traces around it are still converted, and
    // the gather as a whole gives one message.
    for (int64_t id : {7, 55, 8})
        g->appendTrace()->putHeader_Int64(slot, id);
    const auto cap = capture([&] { c->convertID_ChildToParent(g); });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"numBad > 0"}));
    const std::vector<int64_t> expected{1000, 55, 1001};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(g->headerInt64(i, "Trace", "StationID"), expected[size_t(i)]) << i;
        // The ID was written under "Trace" only, but after the conversion it must read the same
        // under "Station" too.
        EXPECT_EQ(g->headerInt64(i, "Station", "StationID"), expected[size_t(i)]) << i;
    }

    // A gather without the ID header is reported, whereas a null gather is passed over in silence.
    auto plain = Gather::instance();
    plain->appendTrace();
    const auto none = capture([&] { c->convertID_ChildToParent(plain); });
    EXPECT_EQ(none.messages(), (std::vector<std::string>{"(g->headerExists(tableName, colNameID) == false)"}));
    EXPECT_EQ(capture([&] { c->convertID_ChildToParent(std::shared_ptr<Gather>()); }).reports, 0);
}

// The table form differs from the gather form in how it tells of unmapped IDs: it returns their
// number and prints lines, but counts no report. Here 3 and 4 are unmapped, giving 2, and they
// keep their values.
TEST(Program_Connection_Table, TableIdsBecomeMergeIdsAndUnmappedRowsAreCounted)
{
    auto c = Program_Connection_Table::instance(Table::instance("Shot"),
                                                points("Shot", {{7, 1, 10, 1, 0, 0, 1}}), 0);
    auto t = Table::instance("Trace");
    const auto id = static_cast<size_t>(t->column_index("ShotID", DataType::Int64));
    const auto counter = static_cast<size_t>(t->column_index("Counter", DataType::Int64));
    for (int64_t v : {7, 3, 7, 4}) {
        const auto r = static_cast<size_t>(t->row_add());
        t->putInt64(r, id, v);
        t->putInt64(r, counter, 100 + static_cast<int64_t>(r));
    }
    // Starts at a value no count can have, so the 2 has to come from the call.
    int64_t bad = -1;
    const auto cap = capture([&] { bad = c->convertID_ChildToParent(t); });
    EXPECT_EQ(bad, 2);
    EXPECT_EQ(cap.reports, 0);
    // The line for an unmapped row shows the counts before that row is added to them: at row 1 one
    // ID has been converted and none has failed yet. The counter 101 is 100 plus the row.
    EXPECT_TRUE(cap.printed("Program_Connection_Table::convertID_ChildToParent  colname ShotID name Trace r 1 "
                            "numBad 0 numOK 1 childID 3 counter 101 t->row_count() 4"))
        << cap.out;
    EXPECT_TRUE(cap.printed("Program_Connection_Table::convertID_ChildToParent  name Trace total numBad 2 total "
                            "numOK 2"))
        << cap.out;
    const std::vector<int64_t> expected{1000, 3, 1000, 4};
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(t->getInt64(r, id), expected[r]) << r;
    // A table without the connection's ID column has nothing to convert and gives 0.
    EXPECT_EQ(c->convertID_ChildToParent(Table::instance("Other")), 0);
}

TEST(Program_Connection_Table, StackManagerIdsBecomeMergeIds)
{
    auto shots = Table::instance("Shot");
    auto stations = Table::instance("Station");
    for (auto [table, name] : {std::make_pair(shots, std::string("Shot")), std::make_pair(stations, std::string("Station"))}) {
        const auto id = static_cast<size_t>(table->column_index(name + "ID", DataType::Int64));
        for (int64_t v : {5, 6, 7})
            table->putInt64(static_cast<size_t>(table->row_add()), id, v);
    }
    auto manager = std::make_shared<ShotStationStackManager>(shots, stations, "", "S", 0, 100, 4, 1);
    for (const std::string name : {"Shot", "Station"}) {
        // Joining two empty tables gives a bare connection; its name and map are then set by hand,
        // so the test depends on no join result. The name decides which of the manager's two
        // tables is converted.
        auto c = Program_Connection_Table::instance(Table::instance(name), Table::instance(name), 0);
        c->m_table_name = name;
        c->m_child_to_parent = {{5, 1005}, {6, 1006}};
        const auto cap = capture([&] { c->convertID_ChildToParent(manager); });
        EXPECT_EQ(cap.reports, 0);
        auto table = name == "Shot" ? manager->m_shotTable : manager->m_stationTable;
        // 7 has no entry in the map and stays as it is, here without a report.
        const std::vector<int64_t> expected{1005, 1006, 7};
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(cell(table, r, name + "ID"), expected[r]) << name << r;
        // The look-up by ID must answer for the new IDs after the conversion; one still built on
        // the old IDs would not find 1006 in row 1.
        int64_t row = -1;
        EXPECT_EQ(capture([&] { row = table->getRow(1006); }).reports, 0);
        EXPECT_EQ(row, 1);
    }
    // A connection for neither shots nor stations is refused before it changes anything: its map
    // would turn 1005 into 9, but the shot table still holds 1005.
    auto other = Program_Connection_Table::instance(Table::instance("Trace"), Table::instance("Trace"), 0);
    other->m_table_name = "Trace";
    other->m_child_to_parent = {{1005, 9}};
    const auto bad = capture([&] { other->convertID_ChildToParent(manager); });
    EXPECT_EQ(bad.messages(), (std::vector<std::string>{"Bad table name"}));
    EXPECT_EQ(cell(manager->m_shotTable, 0, "ShotID"), 1005);
    EXPECT_EQ(capture([&] { other->convertID_ChildToParent(std::shared_ptr<ShotStationStackManager>()); }).reports, 0);
}

namespace {

// The join as it was made with ordered maps and the nested line/point/index map, kept here as
// the reference of the sorted-array maps and the hashed point index: the same parent rows and
// cells, maps, conflicts and next ID.
struct ReferenceJoin {
    std::map<int64_t, int64_t> childToRow, parentToChild, childToParent;
    // The first ID given when the parent is empty; existing rows can only raise it.
    int64_t nextId = 1000;
    // Each entry is shifted line, point, index and truncated distance, in the column order of the
    // join's conflict table. This list has no upper bound, so it can be compared only with joins
    // whose conflicts stay under that table's limit.
    std::vector<std::vector<double>> conflicts;

    // Gives -9999 where the view has no such column. A child without a point index thus gets -9999
    // in its key and matches only rows whose index is also -9999.
    static double viewValue(int32_t column, double v) { return column == GeometryTable::NoColumn ? -9999.0 : v; }

    // Completes the parent's columns, indexes its rows by line, point and index, then takes the
    // child row by row: a known key updates the parent row, a new one appends a row and enters the
    // index at once.
    void merge(const std::shared_ptr<Table>& parent, const std::shared_ptr<Table>& child, int64_t shift)
    {
        Map_Cascade_3 lpi;
        const std::string idName = parent->name() + "ID";
        // Missing columns are made in the parent in this order and with these types. The parents
        // are later compared as serialized bytes, so a change here can break the comparison even
        // when all values agree.
        const std::vector<std::pair<std::string, int32_t>> reserved{
            {"MinOffset", DataType::FloatIEEE}, {"MaxOffset", DataType::FloatIEEE}, {"Fold", DataType::Int32},
            {"Easting", DataType::Float64},     {"Northing", DataType::Float64},    {"Elevation", DataType::FloatIEEE},
            {"Depth", DataType::FloatIEEE},     {"WaterDepth", DataType::FloatIEEE}, {"Uphole", DataType::FloatIEEE},
            {"Killed", DataType::Int32},        {"LineNumber", DataType::Int32},    {"PointNumber", DataType::Int32},
            {"PointIndex", DataType::Int32},    {idName, DataType::Int32}};
        std::map<std::string, int64_t> col;
        for (const auto& [name, type] : reserved)
            col[name] = parent->column_index(name, type);
        std::vector<std::pair<int64_t, int64_t>> extras;
        for (size_t c = 0; c < child->column_count(); ++c) {
            const std::string name = child->column_name(c);
            if (col.count(name))
                continue;
            // Asked before column_index, which makes the column when it is missing. Only a column
            // made here is filled with -9999; one the parent already had keeps its values.
            const bool had = parent->column_exists(name);
            const int64_t p = parent->column_index(name, DataType::FloatIEEE);
            if (!had)
                parent->column_cleardouble(name, -9999);
            extras.emplace_back(static_cast<int64_t>(c), p);
        }
        if (parent->row_count() > 0) {
            // This view is made after the columns above, so a parent that came without PointIndex
            // already has that column when its keys are read.
            auto view = GeometryTable::instance(parent);
            for (uint64_t r = 0; r < parent->row_count(); ++r) {
                const auto row = static_cast<int32_t>(r);
                lpi.put(view->getLine(row), view->getPoint(row), view->getIndex(row), static_cast<int64_t>(r));
                // One above the highest ID, and gaps are not filled: with IDs 1000 to 1150 and
                // 1191 to 1339 the next is 1340.
                nextId = std::max<int64_t>(nextId, static_cast<int64_t>(view->getID(row)) + 1);
            }
        }
        auto cv = GeometryTable::instance(child);
        auto pv = GeometryTable::instance(parent);
        const auto put = [&](uint64_t r, const std::string& name, double v) {
            parent->putDouble(static_cast<size_t>(r), static_cast<size_t>(col[name]), v);
        };
        for (uint64_t k = 0; k < child->row_count(); ++k) {
            const auto kr = static_cast<int32_t>(k);
            const auto line = static_cast<int64_t>(viewValue(cv->ColLine, cv->getLine(kr)));
            const auto point = static_cast<int64_t>(viewValue(cv->ColPoint, cv->getPoint(kr)));
            const auto index = static_cast<int64_t>(viewValue(cv->ColIndex, cv->getIndex(kr)));
            const auto childID = static_cast<int64_t>(viewValue(cv->ColID, cv->getID(kr)));
            // Only the line is shifted, and only the child's; the parent's keys are indexed as
            // they stand.
            const int64_t L = line + shift;
            if (lpi.contains(L, point, index)) {
                const int64_t r = lpi.get(L, point, index);
                const auto pr = static_cast<int32_t>(r);
                // The match may be a row appended earlier in this same loop, beyond the rows the
                // view was made for, so the view is renewed before it is read. With an empty
                // parent this happens at the first repeated point.
                if (pr >= pv->m_rows)
                    pv = GeometryTable::instance(parent);
                const int64_t parentID = parent->getInt64(static_cast<size_t>(r), static_cast<size_t>(col[idName]));
                childToRow[childID] = r;
                // A match changes these three cells only: folds add up and the offset range widens
                // to cover both.
                put(r, "Fold", pv->getFold(pr) + cv->getFold(kr));
                put(r, "MinOffset", std::min(pv->getMinOffset(pr), cv->getMinOffset(kr)));
                put(r, "MaxOffset", std::max(pv->getMaxOffset(pr), cv->getMaxOffset(kr)));
                const double dx = pv->getEasting(pr) - viewValue(cv->ColEasting, cv->getEasting(kr));
                const double dy = pv->getNorthing(pr) - viewValue(cv->ColNorthing, cv->getNorthing(kr));
                // The limit holds for each axis, not for the distance: 8 by 8 is no conflict
                // although it is 11.3 apart, while 10.5 by 0 is one and is stored as 10.
                if (std::fabs(dx) > 10 || std::fabs(dy) > 10)
                    conflicts.push_back({double(L), double(point), double(index),
                                         double(static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)))});
                // For repeated points the last child replaces the earlier ones here, while in
                // childToParent each child ID keeps its own entry.
                parentToChild[parentID] = childID;
                childToParent[childID] = parentID;
                continue;
            }
            const auto r = static_cast<uint64_t>(parent->row_add());
            childToRow[childID] = static_cast<int64_t>(r);
            for (const auto& [c, p] : extras)
                parent->putDouble(static_cast<size_t>(r), static_cast<size_t>(p),
                                  child->getDouble(static_cast<size_t>(k), static_cast<size_t>(c)));
            parentToChild[nextId] = childID;
            childToParent[childID] = nextId;
            // Lets a later copy of this point in the same child find the new row instead of adding
            // a second one.
            lpi.put(L, point, index, static_cast<int64_t>(r));
            put(r, "MinOffset", cv->getMinOffset(kr));
            put(r, "MaxOffset", cv->getMaxOffset(kr));
            put(r, "Fold", cv->getFold(kr));
            put(r, "Depth", cv->getDepth(kr));
            // Easting, Northing and Elevation become -9999 when the child has no such column; the
            // offsets, depths, fold and uphole are taken as the view gives them.
            put(r, "Easting", viewValue(cv->ColEasting, cv->getEasting(kr)));
            put(r, "Elevation", viewValue(cv->ColElevation, cv->getElevation(kr)));
            put(r, "Northing", viewValue(cv->ColNorthing, cv->getNorthing(kr)));
            put(r, "PointIndex", static_cast<double>(index));
            put(r, "PointNumber", static_cast<double>(point));
            put(r, "Uphole", cv->getUphole(kr));
            put(r, "WaterDepth", cv->getWaterDepth(kr));
            put(r, "Killed", cv->getKilled(kr) ? 1 : 0);
            // The shifted line is stored, so a later join with this parent meets the same key that
            // was indexed here.
            put(r, "LineNumber", static_cast<double>(L));
            put(r, idName, static_cast<double>(nextId));
            ++nextId;
        }
    }
};

// Two tables give equal bytes only if what serialize writes for them is equal, which takes in more
// than comparing chosen cells would. m_position is the end of the written part; the rest of the
// buffer is left out.
std::vector<unsigned char> tableBytes(const std::shared_ptr<Table>& t)
{
    auto b = Buffer::instance(1000);
    t->serialize(b);
    return std::vector<unsigned char>(b->m_array, b->m_array + b->m_position);
}

// Copies the pairs into a std::map, so a difference is shown against the reference in the same
// form.
std::map<int64_t, int64_t> asMap(const Connection_IdMap& m)
{
    return std::map<int64_t, int64_t>(m.begin(), m.end());
}

} // namespace

// Child IDs out of order, points repeated within the child and matching parent rows, a parent
// with a gap in its IDs, an extra child column, conflicts, a line shift and hash collisions
// enough to probe: every parent byte, map pair, conflict row and the next ID as the reference.
TEST(Program_Connection_Table, JoinMatchesTheOrderedMapReference)
{
    std::vector<Point> parentRows, childRows;
    for (int64_t i = 0; i < 300; ++i)
        parentRows.push_back({1000 + i + (i > 150 ? 40 : 0), 1000000 + i % 4, i / 4, 1 + i % 2, 10.0 * i, 5.0 * (i % 7), 1 + double(i % 3)});
    for (int64_t i = 0; i < 900; ++i) {
        const int64_t id = (i * 389) % 900 + 1;        // every ID once, out of order
        const int64_t repeat = i % 5 == 0 ? i / 5 : i; // every fifth point repeats an earlier one
        childRows.push_back({id, repeat % 4, repeat / 4, 1 + repeat % 2, 10.0 * repeat + (i % 11 == 0 ? 25 : 0),
                             5.0 * (repeat % 7), 1 + double(i % 4)});
    }
    for (const int64_t shift : {int64_t(1000000), int64_t(0)}) {
        auto child = points("Shot", childRows);
        // The parents lack this column, so their own rows must show the filler and the appended
        // rows the child's -1, 0 or 1.
        const auto extra = static_cast<size_t>(child->column_index("Polarity", DataType::FloatIEEE));
        for (size_t r = 0; r < child->row_count(); ++r)
            child->putDouble(r, extra, double(r % 3) - 1);
        auto ours = points("Shot", parentRows);
        auto theirs = points("Shot", parentRows);
        std::shared_ptr<Program_Connection_Table> c;
        capture([&] { c = Program_Connection_Table::instance(ours, child, static_cast<int32_t>(shift)); });
        ReferenceJoin ref;
        capture([&] { ref.merge(theirs, child, shift); });
        EXPECT_EQ(asMap(c->m_child_to_row), ref.childToRow) << shift;
        EXPECT_EQ(asMap(c->m_parent_to_child), ref.parentToChild) << shift;
        EXPECT_EQ(asMap(c->m_child_to_parent), ref.childToParent) << shift;
        EXPECT_EQ(c->m_next_id, ref.nextId) << shift;
        EXPECT_EQ(tableBytes(ours), tableBytes(theirs)) << shift;
        ASSERT_EQ(c->m_conflicts->row_count(), ref.conflicts.size()) << shift;
        for (size_t k = 0; k < ref.conflicts.size(); ++k)
            for (size_t j = 0; j < 4; ++j)
                EXPECT_EQ(c->m_conflicts->getDouble(k, j), ref.conflicts[k][j]) << shift << " " << k;
        // Without the shift a point meets only its own repeat, from children i and 5i, and the 25
        // is added to both or to neither (11 and 55 both have it), so no conflict arises. With it,
        // child 11 at 135 meets a parent at 110.
        if (shift != 0) {
            EXPECT_GT(ref.conflicts.size(), 0u);
        }
    }
}

// The sorted array reads as the ordered map: the first of a repeated key in a list, the last
// when set in order; lookups, insertion and erasure as a std::map gives them.
TEST(Program_Connection_Table, IdMapReadsAsAnOrderedMap)
{
    Connection_IdMap m = {{5, 1}, {2, 7}, {5, 9}, {-3, 4}};
    EXPECT_EQ(m, (std::map<int64_t, int64_t>{{5, 1}, {2, 7}, {-3, 4}}));
    // The same key 5 now ends with 9 where the braces above kept 1: the two ways of filling treat
    // repeats differently, so one can't stand in for the other.
    m.assign_stored({{5, 1}, {2, 7}, {5, 9}, {-3, 4}, {2, 8}});
    EXPECT_EQ(m, (std::map<int64_t, int64_t>{{-3, 4}, {2, 8}, {5, 9}}));
    EXPECT_EQ(m.find(4), m.end());
    EXPECT_EQ(m.find(2)->second, 8);
    EXPECT_EQ(m.count(-3), 1u);
    EXPECT_THROW(m.at(6), std::out_of_range);
    // Key 4 is new and belongs between 2 and 5, so the array has to make room in the middle; key
    // -3 exists and only its value changes.
    m[4] = 11;
    m[-3] = 1;
    EXPECT_EQ(m.erase(2), 1u);
    EXPECT_EQ(m.erase(2), 0u);
    EXPECT_EQ(m, (std::map<int64_t, int64_t>{{-3, 1}, {4, 11}, {5, 9}}));
    m.clear();
    EXPECT_TRUE(m.empty());
}

// A look-up started at a hint finds what the plain look-up finds, whatever the hint: every key
// present and absent, from every position and the end.
TEST(Program_Connection_Table, IdMapHintedFindAnswersAsFind)
{
    Connection_IdMap m;
    m.assign_stored({{4, 1}, {7, 2}, {8, 3}, {15, 4}, {-2, 5}, {8, 6}});
    int64_t differ = 0;
    for (int64_t key = -4; key <= 17; ++key) {
        // The loop has no condition so that the end is tried as a hint too, and it leaves before
        // stepping past it. Five distinct keys and the end give 6 hints for each of the 22 keys,
        // which reach below, between and above the stored ones.
        for (auto hint = m.begin();; ++hint) {
            differ += m.find(key, hint) != m.find(key);
            if (hint == m.end())
                break;
        }
    }
    EXPECT_EQ(differ, 0);
    const Connection_IdMap none;
    EXPECT_EQ(none.find(3, none.begin()), none.end());
}

// Empty parents and children, and a child of fewer rows than the join looks ahead: the same
// parent bytes, maps and next ID as the reference.
TEST(Program_Connection_Table, JoinMatchesTheReferenceOnEmptyAndShortTables)
{
    std::vector<Point> three{{1001, 1, 10, 1, 0, 0, 1}, {1002, 1, 11, 1, 25, 0, 1}, {1003, 2, 10, 1, 0, 50, 1}};
    std::vector<Point> two{{7, 1, 11, 1, 25, 0, 2}, {8, 3, 4, 1, 9, 9, 2}};
    // Both empty leaves the next ID at 1000. In the last pair child 7 matches ID 1002, and child 8
    // is added as 1004, one above the highest ID.
    for (const auto& [parentRows, childRows] :
         {std::pair<std::vector<Point>, std::vector<Point>>{{}, {}}, {three, {}}, {{}, two}, {three, two}}) {
        auto child = points("Station", childRows);
        auto ours = points("Station", parentRows);
        auto theirs = points("Station", parentRows);
        std::shared_ptr<Program_Connection_Table> c;
        capture([&] { c = Program_Connection_Table::instance(ours, child, 0); });
        ReferenceJoin ref;
        capture([&] { ref.merge(theirs, child, 0); });
        EXPECT_EQ(asMap(c->m_child_to_row), ref.childToRow);
        EXPECT_EQ(asMap(c->m_parent_to_child), ref.parentToChild);
        EXPECT_EQ(asMap(c->m_child_to_parent), ref.childToParent);
        EXPECT_EQ(c->m_next_id, ref.nextId);
        EXPECT_EQ(tableBytes(ours), tableBytes(theirs));
    }
}

// A gather lookup record read as pairs into the sorted array gives the map that reading it into
// an ordered map gave: keys out of order and repeated (the last stands), an empty record, a
// record cut short and one of another version (nothing gained, one report each).
TEST(Program_Connection_Table, LookupRecordsReadAsTheOrderedMap)
{
    // The count is passed apart from the pairs, so a record can promise more than it holds: 7 with
    // the six mixed pairs is the one cut short.
    const auto record = [](int32_t version, int64_t count, const std::vector<std::pair<int64_t, int64_t>>& pairs) {
        Bytes b;
        put<int32_t>(b, 723830011);
        put<int32_t>(b, version);
        put<int64_t>(b, count);
        for (const auto& [k, v] : pairs) {
            put<int64_t>(b, k);
            put<int64_t>(b, v);
        }
        return b;
    };
    const std::vector<std::pair<int64_t, int64_t>> mixed{{1005, 40}, {1001, 0}, {1003, 20}, {1001, 7}, {-4, 1}, {1003, 9}};
    std::vector<std::pair<int64_t, int64_t>> many;
    // 1117 and 2500 share no factor, so the first 2500 pairs hit each key once in scattered order
    // and the last 500 repeat keys. Key 1000 comes at i = 0 and i = 2500 and must end with
    // 5000000.
    for (int64_t i = 0; i < 3000; ++i)
        many.emplace_back(1000 + (i * 1117) % 2500, i * 2000);
    for (const Bytes& bytes : {record(1000, 6, mixed), record(1000, 0, {}), record(1000, 3000, many),
                               record(1000, 7, mixed), record(999, 6, mixed)}) {
        // Each reader gets its own buffer, set back to the start, so neither begins where the
        // other stopped.
        const auto buffer = [&] {
            auto b = Buffer::instance(bytes.size());
            std::copy(bytes.begin(), bytes.end(), b->m_array);
            b->m_position = 0;
            return b;
        };
        // Both sides start with an entry that none of the records contains, which shows whether a
        // read keeps or drops what was there.
        std::map<int64_t, int64_t> reference{{1002, 5}};
        bool referenceRead = false;
        const auto refOut = capture([&] { referenceRead = Buffer::get_hash_i64_i64(reference, buffer()); });
        Connection_IdMap ours = {{1002, 5}};
        std::vector<std::pair<int64_t, int64_t>> pairs(ours.begin(), ours.end());
        bool read = false;
        const auto out = capture([&] { read = Buffer::get_hash_i64_i64(pairs, buffer()); });
        // After a failed read the pairs are thrown away and the map keeps its old entry, as the
        // reference must too.
        if (read)
            ours.assign_stored(std::move(pairs));
        EXPECT_EQ(read, referenceRead);
        EXPECT_EQ(out.messages(), refOut.messages());
        EXPECT_EQ(ours, reference);
    }
}

// A child or parent without a point index column, with more rows than the join reads ahead:
// the keys are read at each row's turn, giving the reference's parent bytes and maps.
TEST(Program_Connection_Table, JoinMatchesTheReferenceWithoutAPointIndexColumn)
{
    const auto withoutIndex = [](const std::string& name, int64_t firstId, int64_t rows, int64_t pointStep) {
        auto t = Table::instance(name);
        const auto ci = t->column_index(name + "ID", DataType::Int32);
        const auto cl = t->column_index("LineNumber", DataType::Int32);
        const auto cp = t->column_index("PointNumber", DataType::Int32);
        const auto ce = t->column_index("Easting", DataType::Float64);
        for (int64_t i = 0; i < rows; ++i) {
            const auto k = static_cast<size_t>(t->row_add());
            t->putInt64(k, ci, firstId + i);
            t->putInt64(k, cl, 1 + i % 2);
            t->putInt64(k, cp, i * pointStep);
            // The same 12.5 per point number as in the full rows, 25 for a step of two points:
            // point 6 lies at 75 in both tables.
            t->putDouble(k, ce, 12.5 * double(i * pointStep));
        }
        return t;
    };
    std::vector<Point> full;
    for (int64_t i = 0; i < 30; ++i)
        full.push_back({1000 + i, 1 + i % 2, 2 * i, 0, 25.0 * i, 0, 1});
    // The first pass leaves the column out of the child, the second out of the parent.
    for (int pass = 0; pass < 2; ++pass) {
        auto child = pass == 0 ? withoutIndex("Station", 1, 40, 1) : points("Station", full);
        // Builds a new parent at each call, because each of the two joins changes the one it is
        // given.
        const auto parentOf = [&] { return pass == 0 ? points("Station", full) : withoutIndex("Station", 1000, 30, 2); };
        auto ours = parentOf();
        auto theirs = parentOf();
        std::shared_ptr<Program_Connection_Table> c;
        capture([&] { c = Program_Connection_Table::instance(ours, child, 0); });
        ReferenceJoin ref;
        capture([&] { ref.merge(theirs, child, 0); });
        EXPECT_EQ(asMap(c->m_child_to_row), ref.childToRow) << pass;
        EXPECT_EQ(asMap(c->m_parent_to_child), ref.parentToChild) << pass;
        EXPECT_EQ(asMap(c->m_child_to_parent), ref.childToParent) << pass;
        EXPECT_EQ(c->m_next_id, ref.nextId) << pass;
        EXPECT_EQ(tableBytes(ours), tableBytes(theirs)) << pass;
    }
}
