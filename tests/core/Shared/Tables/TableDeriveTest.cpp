/*
 * Derives tables from small hand-made ones by filtering, copying, sorting, polygon selection,
 * cloning and merging, and checks the cells, column names, types and row order that come out. Most
 * tests follow one path: build fills a source, an operation runs, and names and values read the
 * result back for comparison. The source is often checked as well, because some operations add a
 * column to it while others must leave it alone. Calls expected to print or report run inside
 * capture, so their text can be compared. Literal column numbers in the tests follow the order in
 * which columns were handed to build.
 */
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"
#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Stands for a cell without a usable number. It fails both range comparisons, so filter drops it;
// sorting has to place it last by an explicit rule, since NaN is neither less than nor greater
// than anything.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// One column for build. The type is the integer code of a DataType; the assertions below tie 1 to
// Int32, 3 to Int64, 4 to FloatIEEE, 6 to Float64 and 7 to Text.
struct Col {
    std::string name;
    int32_t type;
    std::vector<double> values;
};

// A table whose columns are written as doubles (Text columns get "%f" texts).
std::shared_ptr<Table> build(const std::string& name, const std::vector<Col>& columns)
{
    // The first column alone sets the row count, so the other columns should have the same length.
    // An empty first column gives a table with names and types but no rows, which is what the name
    // set tests use.
    const size_t rows = columns.empty() ? 0 : columns[0].values.size();
    auto table = Table::instance(name, rows);
    for (const auto& column : columns) {
        // Asking for the index with a type creates the column in the new table, so columns end up
        // numbered in list order.
        const int64_t c = table->column_index(column.name, column.type);
        for (size_t r = 0; r < column.values.size(); ++r)
            table->putDouble(r, c, column.values[r]);
    }
    return table;
}

// Reads the stored columns directly, so the result shows their order and exact casing, which a
// lookup by name would hide.
std::vector<std::string> names(const Table& table)
{
    std::vector<std::string> list;
    for (const auto& column : table.m_columns)
        list.push_back(column->m_name);
    return list;
}

// Reads a column back as doubles whatever its type, Text included. An absent column and a table
// without rows both give an empty list, so tests that care about the difference check
// column_exists or the names too.
std::vector<double> values(Table& table, const std::string& column)
{
    std::vector<double> list;
    // This lookup does not create the column, unlike column_index in build; otherwise reading a
    // result could change the table under test.
    const int32_t c = table.column_indexIfValid(column, -1);
    if (c < 0)
        return list;
    for (uint64_t r = 0; r < table.row_count(); ++r)
        list.push_back(table.getDouble(r, c));
    return list;
}

// The vertices go in as listed, without repeating the first one at the end: three pairs make a
// triangle.
std::shared_ptr<Polygon> polygon(const std::vector<std::pair<double, double>>& vertices)
{
    auto p = std::make_shared<Polygon>();
    for (const auto& [x, y] : vertices)
        p->add(x, y);
    return p;
}

} // namespace

// ---- derived tables ----------------------------------------------------------------------------

TEST(TableDerive, FilterKeepsRowsInsideTheClosedRange)
{
    // Only rows 0 and 2 pass 0 to 100: 100.0 sits on the limit and is kept, 101.0 and -1.0 fall
    // outside, and NaN fails the comparison. The Int32 and float columns show that whole rows move
    // together.
    auto table = build("T", {{"Offset", 6, {50.0, kNaN, 100.0, 101.0, -1.0}},
                             {"I", 1, {1, 2, 3, 4, 5}},
                             {"F", 4, {0.5, 1.5, 2.5, 3.5, 4.5}}});
    // The lower-case name has to find the column called Offset.
    auto kept = table->filter("offset", 0.0, 100.0);
    EXPECT_EQ(kept->name(), "T");
    EXPECT_EQ(names(*kept), names(*table));
    EXPECT_EQ(kept->column_datatype("I"), DataType::Int32);
    EXPECT_EQ(values(*kept, "Offset"), (std::vector<double>{50.0, 100.0}));
    EXPECT_EQ(values(*kept, "I"), (std::vector<double>{1, 3}));
    EXPECT_EQ(values(*kept, "F"), (std::vector<double>{0.5, 2.5}));

    // Filtering on an unknown column keeps no rows, even with a huge range, yet the result still
    // has the full set of columns. The source must not gain the column through the lookup.
    auto none = table->filter("Missing", -1e30, 1e30);
    EXPECT_EQ(none->row_count(), 0u);
    EXPECT_EQ(names(*none), names(*table));
    EXPECT_FALSE(table->column_exists("Missing"));
}

TEST(TableDerive, ColumnCopies)
{
    auto table = build("Shot", {{"ShotID", 3, {1, 2, 3}},
                                {"Killed", 1, {0, 1, 0}},
                                {"easting", 6, {10, 20, 30}},
                                {"Northing", 6, {5, 6, 7}},
                                {"Offset", 4, {1.5, 2.5, 3.5}}});
    // Five billion does not fit in 32 bits, so the ID would be damaged if a copy passed it through
    // an Int32.
    table->putInt64(2, 0, 5000000000LL);

    // The copy follows the order of the list, not that of the source, so ShotID moves from column
    // 0 to column 2 and is read there below.
    auto listed = table->clone_columns({"Offset", "New", "ShotID"});
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"Offset", "New", "ShotID"}));
    EXPECT_EQ(listed->row_count(), 3u);
    EXPECT_EQ(listed->column_datatype("Offset"), DataType::FloatIEEE);
    EXPECT_EQ(listed->getInt64(2, 2), 5000000000LL);
    EXPECT_EQ(values(*listed, "Offset"), (std::vector<double>{1.5, 2.5, 3.5}));
    // The name the source lacked was added to it as well, Double and 0.
    ASSERT_TRUE(table->column_exists("New"));
    EXPECT_EQ(table->column_datatype("New"), DataType::Float64);
    EXPECT_EQ(values(*listed, "New"), (std::vector<double>{0, 0, 0}));

    // The source's lower-case easting is left out while Northing stays, so the geometry names are
    // matched with their casing here, unlike the lookup in filter. Offset and the added New column
    // are not geometry either.
    auto geometry = table->clone_justGeometry();
    EXPECT_EQ(names(*geometry), (std::vector<std::string>{"ShotID", "Killed", "Northing"}));
    EXPECT_EQ(values(*geometry, "Killed"), (std::vector<double>{0, 1, 0}));

    auto ids = table->clone_justID();
    EXPECT_EQ(names(*ids), (std::vector<std::string>{"ShotID"}));
    EXPECT_EQ(ids->getInt64(2, 0), 5000000000LL);

    // Without an ID column the result keeps the name and the row count but has no columns at all,
    // and the problem is reported rather than thrown.
    auto noID = build("Shot", {{"Other", 6, {1, 2}}});
    std::shared_ptr<Table> bare;
    const Captured out = capture([&] { bare = noID->clone_justID(); });
    EXPECT_TRUE(reported(out, "no ID col"));
    EXPECT_EQ(bare->name(), "Shot");
    EXPECT_EQ(bare->row_count(), 2u);
    EXPECT_EQ(bare->column_count(), 0u);

    // Keeps names, order and types but drops the rows, giving an empty table of the same shape.
    auto empty = table->clone_justColumns();
    EXPECT_EQ(empty->row_count(), 0u);
    EXPECT_EQ(names(*empty), names(*table));
    for (size_t c = 0; c < table->column_count(); ++c)
        EXPECT_EQ(empty->column_datatype(c), table->column_datatype(c));
}

TEST(TableDerive, RunsOfRows)
{
    std::vector<double> v(10);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<double>(i);
    // The same numbers are stored once as Float64 and once as Text, so the numeric and the text
    // copying paths are held to the same rows.
    auto table = build("T", {{"v", 6, v}, {"t", 7, v}});
    struct Case {
        size_t first;
        size_t count;
        std::vector<double> rows;
    };
    // A run is cut at the end of the table: 5 rows from row 8 of 10 give rows 8 and 9, and a start
    // at 10 gives none. In the last case first + count wraps around, 9 plus the largest size_t
    // being 8, so a limit computed by plain addition would yield nothing instead of row 9.
    const std::vector<Case> cases = {
        {8, 5, {8, 9}},
        {0, 2, {0, 1}},
        {10, 1, {}},
        {3, 0, {}},
        {9, std::numeric_limits<size_t>::max(), {9}},
    };
    for (const auto& c : cases) {
        auto run = table->clone_rows(c.first, c.count);
        SCOPED_TRACE(std::to_string(c.first) + "+" + std::to_string(c.count));
        EXPECT_EQ(values(*run, "v"), c.rows);
        EXPECT_EQ(values(*run, "t"), c.rows);
    }
}

TEST(TableDerive, PolygonSelections)
{
    auto table = build("Station", {{"Easting", 6, {1, 6, 20}}, {"Northing", 6, {1, 6, 20}}, {"v", 1, {7, 8, 9}}});
    // The slanted side runs along x + y = 10. Station (1, 1) is inside, (6, 6) is outside although
    // it lies in the triangle's bounding box, and (20, 20) is outside both.
    auto triangle = polygon({{0, 0}, {10, 0}, {0, 10}});
    struct Case {
        std::string label;
        std::shared_ptr<Polygon> shape;
        bool inside;
        bool outside;
        std::vector<double> rows;
    };
    // A null polygon or one with two vertices selects nothing in particular, so the rows all stay
    // even with both flags off. With a real polygon the flags decide: both on keeps everything,
    // both off keeps nothing.
    const std::vector<Case> cases = {
        {"no polygon", nullptr, false, false, {7, 8, 9}},
        {"two vertices", polygon({{0, 0}, {10, 0}}), false, false, {7, 8, 9}},
        {"both flags", triangle, true, true, {7, 8, 9}},
        {"no flags", triangle, false, false, {}},
        {"inside", triangle, true, false, {7}},
        {"outside", triangle, false, true, {8, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto all = table->clone_polygon(c.shape, c.inside, c.outside);
        // Compared with the source's columns at this moment, because the call below adds "absent"
        // to the source in the first case and later full copies then carry it too.
        EXPECT_EQ(names(*all), names(*table));
        EXPECT_EQ(values(*all, "v"), c.rows);
        auto some = table->clone_polygon_columns(c.shape, c.inside, c.outside, {"v", "absent"});
        EXPECT_EQ(values(*some, "v"), c.rows);
        EXPECT_EQ(some->column_datatype("v"), DataType::Int32);
    }
    // With a polygon, listed names the source lacks are left out; without one (as in the first
    // case above) they are made in both tables.
    auto fresh = build("Station", {{"v", 6, {1}}});
    EXPECT_EQ(names(*fresh->clone_polygon_columns(triangle, true, true, {"v", "absent"})),
              (std::vector<std::string>{"v"}));
    EXPECT_FALSE(fresh->column_exists("absent"));
    EXPECT_TRUE(table->column_exists("absent"));

    // A source without coordinates gains both.
    auto plain = build("Station", {{"v", 6, {1, 2}}});
    auto chosen = plain->clone_polygon(triangle, true, false);
    EXPECT_TRUE(plain->column_exists("Easting"));
    EXPECT_TRUE(plain->column_exists("Northing"));
    // Three columns are v plus the two coordinates, so the coordinates added to the source reach
    // the copy as well.
    EXPECT_EQ(chosen->column_count(), 3u);
}

TEST(TableDerive, CloneIsIndependent)
{
    // One numeric cell, one text cell and the row count are changed in the copy. If the two tables
    // shared column storage, one of these edits would show up in the source.
    auto table = build("Shot", {{"ShotID", 3, {1, 2}}, {"v", 6, {1.5, 2.5}}, {"t", 7, {0, 0}}});
    table->putString(1, 2, "a,b");
    auto copy = table->clone();
    copy->putDouble(0, 1, 99.0);
    copy->putString(1, 2, "z");
    copy->row_add();
    EXPECT_EQ(table->getDouble(0, 1), 1.5);
    EXPECT_EQ(table->getString(1, 2), "a,b");
    EXPECT_EQ(table->row_count(), 2u);
    // Row 1 of v was not edited, so it proves the copy started with the source's values.
    EXPECT_EQ(copy->getDouble(1, 1), 2.5);
}

TEST(TableDerive, CopiesReachCellsAColumnNeverHeld)
{
    // The array put makes the table 5 rows long; "a" keeps 3 written cells.
    auto table = build("T", {{"a", 6, {1, 2, 3}}, {"i", 1, {4, 5, 6}}});
    auto longer = Array_I32_1D::instance(5);
    // The temporary vector lives until the end of this statement, so its pointer may be used only
    // during the call.
    longer->insertArray(5, std::vector<int32_t>{9, 8, 7, 6, 5}.data());
    table->array_int32_put("n", longer);

    // Each way of copying must give the filler -999999 for rows 3 and 4 of "a" and "i", which have
    // no written cell, rather than read past what the column holds. The filter range 0 to 100
    // covers n from 5 to 9, so it keeps the full 5 rows.
    for (const auto& copy : {table->clone_rows(0, 5), table->clone_sorted("n", "a", true, {}),
                             table->filter("n", 0, 100), table->clone_columns({"a", "i", "n"})}) {
        std::vector<double> a = values(*copy, "a");
        // clone_sorted returns the rows in another order than the other three, so sorting the
        // values lets one expected list serve them all.
        std::sort(a.begin(), a.end());
        EXPECT_EQ(a, (std::vector<double>{-999999, -999999, 1, 2, 3}));
        std::vector<double> i = values(*copy, "i");
        std::sort(i.begin(), i.end());
        EXPECT_EQ(i, (std::vector<double>{-999999, -999999, 4, 5, 6}));
    }
    // The source holds n as 9 down to 5, so the ascending sort reverses it. The keys are distinct,
    // so "a" with its unwritten cells never has to break a tie.
    EXPECT_EQ(values(*table->clone_sorted("n", "a", true, {}), "n"), (std::vector<double>{5, 6, 7, 8, 9}));
}

TEST(TableDerive, TextCellsSurviveEveryDerivedTable)
{
    // Texts that read as numbers would come out as "0" or "0.000000" if passed as numbers.
    auto table = build("Station", {{"StationID", 3, {3, 1, 2}},
                                   {"LineNumber", 7, {0, 0, 0}},
                                   {"Easting", 6, {1, 2, 3}},
                                   {"Northing", 6, {1, 2, 3}},
                                   {"PointNumber", 6, {30, 10, 20}},
                                   {"Name", 7, {0, 0, 0}}});
    // The digit in each line name equals the StationID of its row, which makes the row order
    // readable in the expected lists. The names include a comma and an empty text, both of which
    // must survive.
    const std::vector<std::string> lines = {"L-3", "L-1", "L-2"};
    const std::vector<std::string> texts = {"gamma, c", "alpha", ""};
    // Replaces the numeric texts that build wrote into columns 1 and 5.
    for (uint64_t r = 0; r < 3; ++r) {
        table->putString(r, 1, lines[r]);
        table->putString(r, 5, texts[r]);
    }
    // Reads a Text column as strings and checks that its type is still Text. EXPECT is used
    // because ASSERT can only return from a function without a result; the early return then
    // prevents a read with index -1.
    auto textsOf = [](Table& t, const std::string& column) {
        std::vector<std::string> list;
        const int32_t c = t.column_indexIfValid(column, -1);
        EXPECT_GE(c, 0) << column;
        if (c < 0)
            return list;
        EXPECT_EQ(t.column_datatype(static_cast<size_t>(c)), DataType::Text) << column;
        for (uint64_t r = 0; r < t.row_count(); ++r)
            list.push_back(t.getString(r, c));
        return list;
    };
    using List = std::vector<std::string>;
    // Holds the three stations at (1, 1), (2, 2) and (3, 3), so an inside selection keeps every
    // row in source order.
    auto square = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    struct Case {
        std::string label;
        // Stored as a function so that the derivation runs in the loop, under the label of its
        // case, and not while the list is being built.
        std::function<std::shared_ptr<Table>()> derive;
        List names;
        List lines;
    };
    // Expected rows: clone_rows(1, 2) takes rows 1 and 2; the filter on 2 to 3 keeps IDs 3 and 2,
    // rows 0 and 2; sorting by PointNumber 30, 10, 20 gives rows 1, 2, 0.
    const std::vector<Case> cases = {
        {"clone_rows", [&] { return table->clone_rows(1, 2); }, {"alpha", ""}, {"L-1", "L-2"}},
        {"clone_polygon", [&] { return table->clone_polygon(square, true, false); }, texts, lines},
        {"clone_polygon_columns",
         [&] { return table->clone_polygon_columns(square, true, false, {"Name", "LineNumber"}); }, texts, lines},
        {"filter", [&] { return table->filter("StationID", 2, 3); }, {"gamma, c", ""}, {"L-3", "L-2"}},
        {"clone_columns", [&] { return table->clone_columns({"LineNumber", "Name"}); }, texts, lines},
        {"clone_sorted", [&] { return table->clone_sorted("PointNumber", "StationID", true, {}); },
         {"alpha", "", "gamma, c"}, {"L-1", "L-2", "L-3"}},
        {"clone_sorted listed",
         [&] { return table->clone_sorted("PointNumber", "StationID", true, {"Name", "LineNumber"}); },
         {"alpha", "", "gamma, c"}, {"L-1", "L-2", "L-3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto derived = c.derive();
        EXPECT_EQ(textsOf(*derived, "Name"), c.names);
        EXPECT_EQ(textsOf(*derived, "LineNumber"), c.lines);
    }
    // The geometry copy holds the Text line column (Name is not geometry).
    auto geometry = table->clone_justGeometry();
    EXPECT_FALSE(geometry->column_exists("Name"));
    EXPECT_EQ(textsOf(*geometry, "LineNumber"), lines);
    // Numeric columns keep their own values beside the texts.
    EXPECT_EQ(values(*table->clone_rows(0, 3), "PointNumber"), (std::vector<double>{30, 10, 20}));
}

// ---- sorting -----------------------------------------------------------------------------------

TEST(TableDerive, SortedByTwoColumns)
{
    // A case gives both sort keys row by row and the source rows in the order they should come
    // out.
    struct Case {
        std::string label;
        std::vector<double> lines;
        std::vector<double> points;
        std::vector<double> order; // source row numbers ("Row" column) in sorted order
    };
    const std::vector<Case> cases = {
        {"lines then points", {2, 1, 1}, {5, 9, 3}, {2, 1, 0}},
        {"points straddling zero", {1, 2}, {100, -100}, {0, 1}},
        {"wide point range", {2, 1}, {1, 1e9}, {1, 0}},
        {"NaN line last", {kNaN, 1, 2}, {0, 5, 5}, {1, 2, 0}},
        {"NaN point last", {1, 1, 1}, {kNaN, 2, 1}, {2, 1, 0}},
        {"equal keys keep source order", {1, 0, 1, 0}, {3, 3, 3, 3}, {1, 3, 0, 2}},
        {"two NaN keys keep source order", {kNaN, kNaN}, {kNaN, kNaN}, {0, 1}},
    };
    for (const auto& c : cases) {
        // Numbers the source rows, so the Row column of the sorted copy tells where each row came
        // from.
        std::vector<double> row(c.lines.size());
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<double>(i);
        auto table = build("T", {{"LineNumber", 6, c.lines}, {"PointNumber", 6, c.points}, {"Row", 1, row}});
        auto sorted = table->clone_sorted("LineNumber", "PointNumber", true, {});
        SCOPED_TRACE(c.label);
        EXPECT_EQ(values(*sorted, "Row"), c.order);
        EXPECT_EQ(names(*sorted), names(*table));
    }
}

TEST(TableDerive, SortedCopyDetails)
{
    auto table = build("Shot", {{"ShotID", 3, {30, 10, 20}},
                                {"LineNumber", 3, {2, 1, 1}},
                                {"PointNumber", 3, {5, 9, 3}},
                                {"Offset", 4, {0.5, 1.5, 2.5}}});

    auto listed = table->clone_sorted("LineNumber", "PointNumber", false, {"Offset", "ShotID", "Extra"});
    EXPECT_EQ(names(*listed), (std::vector<std::string>{"Offset", "ShotID", "Extra"}));
    EXPECT_EQ(listed->column_datatype("Offset"), DataType::FloatIEEE);
    EXPECT_EQ(listed->column_datatype("ShotID"), DataType::Int64);
    EXPECT_EQ(values(*listed, "ShotID"), (std::vector<double>{20, 10, 30}));
    EXPECT_EQ(table->column_datatype("Extra"), DataType::Float64);
    // The copy's ID map is built.
    EXPECT_EQ(listed->m_mapID.size(), 3u);
    // ID 30 was in row 0 of the source and is last in the copy, so the map must refer to the
    // sorted rows.
    EXPECT_EQ(listed->getRow(30), 2);

    std::shared_ptr<Table> unsorted;
    // If either sort column is absent, the call reports it and returns a copy in source order,
    // without adding the column to the source.
    const Captured out = capture([&] { unsorted = table->clone_sorted("LineNumber", "Missing", true, {}); });
    EXPECT_TRUE(reported(out, "sort columns not present"));
    EXPECT_EQ(values(*unsorted, "ShotID"), (std::vector<double>{30, 10, 20}));
    EXPECT_FALSE(table->column_exists("Missing"));
}

// ---- name sets ---------------------------------------------------------------------------------

TEST(TableDerive, ColumnNameSets)
{
    // The tables have no rows because these functions look at column names alone.
    auto a = build("Shot", {{"b", 6, {}}, {"A", 6, {}}, {"Pick_x", 6, {}}, {"ShotID", 3, {}}});
    auto b = build("Shot", {{"A", 6, {}}, {"c", 6, {}}, {"Pick_y", 6, {}}, {"LineNumber", 3, {}},
                            {"PointIndex", 3, {}}});
    using List = std::vector<std::string>;
    // Byte order puts upper-case names before lower-case ones, hence ShotID before b. The shared
    // name A appears once.
    EXPECT_EQ(Table::columns_union(a, b),
              (List{"A", "LineNumber", "Pick_x", "Pick_y", "PointIndex", "ShotID", "b", "c"}));
    EXPECT_EQ(Table::columns_intersection(a, b), (List{"A"}));
    EXPECT_EQ(Table::columns_intersection(b, a), (List{"A"}));
    // The leading text acts as a prefix filter on the union.
    EXPECT_EQ(Table::columns_union("Pick_", a, b), (List{"Pick_x", "Pick_y"}));
    EXPECT_EQ(Table::columns_union_editable(a, b), (List{"A", "Pick_x", "Pick_y", "b", "c"}));
    // A null table on either side gives an empty result, not the names of the other table.
    EXPECT_TRUE(Table::columns_union(a, nullptr).empty());
    EXPECT_TRUE(Table::columns_intersection(nullptr, b).empty());
    EXPECT_TRUE(Table::columns_union("P", nullptr, b).empty());
    EXPECT_TRUE(Table::columns_union_editable(a, nullptr).empty());

    // Shared names come out in byte order, whatever their order in either table.
    auto c = build("T", {{"alpha", 6, {}}, {"Zeta", 6, {}}, {"Beta", 6, {}}, {"only_c", 6, {}}});
    auto d = build("T", {{"Zeta", 6, {}}, {"only_d", 6, {}}, {"alpha", 6, {}}, {"Beta", 6, {}}});
    EXPECT_EQ(Table::columns_intersection(c, d), (List{"Beta", "Zeta", "alpha"}));
    EXPECT_EQ(Table::columns_intersection(d, c), (List{"Beta", "Zeta", "alpha"}));

    // All five fixed names are dropped, compared exactly: another casing stays.
    auto e = build("Shot", {{"ShotID", 3, {}}, {"StationID", 3, {}}, {"LineNumber", 3, {}}, {"v", 6, {}}});
    // Neither table holds all five fixed names, so both sides of the union have to be screened.
    auto f = build("Station", {{"PointNumber", 3, {}}, {"PointIndex", 3, {}}, {"shotid", 3, {}}});
    EXPECT_EQ(Table::columns_union_editable(e, f), (List{"shotid", "v"}));
}

// ---- values through IDs ------------------------------------------------------------------------

TEST(TableDerive, MergeColumnCountsAndPrintsRealChanges)
{
    // The type and shift describe the other table's v column; count is the expected return value
    // and lines the number of printed changes.
    struct Case {
        std::string label;
        int32_t type;
        double shift;
        int64_t count;
        size_t lines;
    };
    // The smallest change, 0.005, is neither counted nor printed, while 0.02 in either direction
    // is both, so the limit lies between them. An Int32 source counts its two changes but prints
    // no lines.
    const std::vector<Case> cases = {
        {"double by 0.005", 6, 0.005, 0, 0},
        {"double by 0.02", 6, 0.02, 2, 2},
        {"double by -0.02", 6, -0.02, 2, 2},
        {"int32 by 1", 1, 1.0, 2, 0},
        {"int64 unchanged", 3, 0.0, 0, 0},
    };
    for (const auto& c : cases) {
        auto own = build("Shot", {{"ShotID", 3, {1, 2, 3}}, {"v", 6, {10, 20, 30}}});
        // The IDs come in another order and ID 2 is left out, so matching by row number instead of
        // by ID would give wrong values.
        auto other = build("Shot", {{"ShotID", 3, {3, 1}}, {"v", c.type, {30 + c.shift, 10 + c.shift}}});
        // Starts at -1 so that a count that was never assigned cannot pass for an expected 0.
        int64_t count = -1;
        const Captured out = capture([&] { count = own->merge_column(other, "v"); });
        SCOPED_TRACE(c.label);
        EXPECT_EQ(count, c.count);
        size_t lines = 0;
        // Counts the printed changes by their common prefix, restarting one character past each
        // hit.
        for (size_t at = out.out.find("Table::merge_column  id "); at != std::string::npos;
             at = out.out.find("Table::merge_column  id ", at + 1))
            ++lines;
        EXPECT_EQ(lines, c.lines) << out.out;
        const double expect = c.type == DataType::Float64 ? c.shift : std::round(c.shift);
        const std::vector<double> merged = values(*own, "v");
        // The new value is written even when the change was too small to count: a shift of 0.005
        // must turn 10 into 10.005. The tolerance only allows for floating-point rounding.
        EXPECT_NEAR(merged[0], 10 + expect, 1e-12);
        EXPECT_EQ(merged[1], 20.0); // ID 2 is not in the other table
        EXPECT_NEAR(merged[2], 30 + expect, 1e-12);
    }

    auto own = build("Shot", {{"ShotID", 3, {1}}, {"v", 6, {10}}});
    auto printed = build("Shot", {{"ShotID", 3, {1}}, {"v", 6, {10.5}}});
    const Captured line = capture([&] { own->merge_column(printed, "v"); });
    // dv is the incoming value minus the old one: 10.5 - 10 = 0.5.
    EXPECT_EQ(line.out, "Table::merge_column  id 1 colName v v 10.5 dv 0.5\n");

    // The table being merged into needs IDs of its own; without them nothing is counted and the
    // problem is reported.
    auto noIDs = build("Shot", {{"v", 6, {1}}});
    int64_t count = -1;
    const Captured out = capture([&] { count = noIDs->merge_column(printed, "v"); });
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(reported(out, "cannot prep id"));
}

TEST(TableDerive, ColumnCopyThroughIDs)
{
    auto own = build("Station", {{"StationID", 3, {1, 2, 3}}, {"Kept", 1, {0, 0, 0}}});
    auto other = build("Station", {{"StationID", 3, {3, 1}}, {"Elevation", 6, {30.5, 10.5}}, {"Kept", 6, {3.6, 1.4}}});
    // The lower-case name has to find Elevation in the other table, and the column is new to this
    // one.
    own->column_copy("elevation", other);
    own->column_copy("Kept", other);
    // IDs 1 and 3 find their values although the other table lists them in reverse. ID 2 has no
    // partner and gets -9999, not the -999999 filler of unwritten cells.
    EXPECT_EQ(values(*own, "Elevation"), (std::vector<double>{10.5, -9999.0, 30.5}));
    EXPECT_EQ(own->column_datatype("Kept"), DataType::Int32); // an existing column keeps its type
    // Values are rounded into the Int32 column, 1.4 to 1 and 3.6 to 4. The row without a partner
    // loses its old 0 and becomes -9999.
    EXPECT_EQ(values(*own, "Kept"), (std::vector<double>{1, -9999, 4}));

    // If the receiving table has no ID column, the call reports it and leaves the existing values
    // as they were.
    auto lacking = build("Station", {{"Elevation", 6, {1, 2}}});
    const Captured noID = capture([&] { lacking->column_copy("Elevation", other); });
    EXPECT_TRUE(reported(noID, "No ID column"));
    EXPECT_EQ(values(*lacking, "Elevation"), (std::vector<double>{1, 2}));

    // Here the source is the one without IDs, which is reported with a different message.
    auto unmappable = build("Station", {{"Elevation", 6, {1}}});
    const Captured noMap = capture([&] { own->column_copy("Elevation", unmappable); });
    EXPECT_TRUE(reported(noMap, "Unable to prep map"));
}

TEST(TableDerive, CombinationsThroughIDs)
{
    // Makes a new table for each case, since the operations change v in place.
    auto make = [] { return build("Shot", {{"ShotID", 3, {1, 2, 3}}, {"v", 6, {10, 20, 30}}}); };
    auto other = build("Shot", {{"ShotID", 3, {2, 3}}, {"v", 6, {25, 5}}});
    struct Case {
        std::string label;
        std::function<void(Table&)> run;
        std::vector<double> result;
    };
    // ID 1 is not in the other table and keeps 10. For IDs 2 and 3, adding gives 20 + 25 = 45 and
    // 30 + 5 = 35, the minimum 20 and 5, the maximum 25 and 30. A column neither table has changes
    // nothing.
    const std::vector<Case> cases = {
        {"add", [&](Table& t) { t.column_id_add("ShotID", "v", other); }, {10, 45, 35}},
        {"min", [&](Table& t) { t.column_id_min("ShotID", "v", other); }, {10, 20, 5}},
        {"max", [&](Table& t) { t.column_id_max("ShotID", "v", other); }, {10, 25, 30}},
        {"missing column", [&](Table& t) { t.column_id_add("ShotID", "w", other); }, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        auto table = make();
        c.run(*table);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(values(*table, "v"), c.result);
    }

    auto table = make();
    table->generateDifferenceColumn(other, "d", "v", "v");
    // The difference is this table minus the other: 20 - 25 = -5 and 30 - 5 = 25, with 0 for the
    // ID that has no partner.
    EXPECT_EQ(values(*table, "d"), (std::vector<double>{0, -5, 25}));
    // This table is called Station, not Shot. Although it holds ShotID 2, where 20 - 1 would give
    // 19, the result is 0 throughout, and the earlier differences in d are overwritten.
    auto renamed = build("Station", {{"ShotID", 3, {2}}, {"v", 6, {1}}});
    table->generateDifferenceColumn(renamed, "d", "v", "v");
    EXPECT_EQ(values(*table, "d"), (std::vector<double>{0, 0, 0}));
}

TEST(TableDerive, CompareTableCoordsPrintsCounts)
{
    auto own = build("Shot", {{"ShotID", 3, {1, 2, 3}}, {"Easting", 6, {0, 0, 0}}, {"Northing", 6, {0, 0, 0}}});
    // ID 1 is 10 away and counts as close, ID 2 is 300 away and counts as far, and ID 3 has no
    // partner and counts as a bad ID.
    auto other = build("Shot", {{"ShotID", 3, {1, 2, 9}}, {"Easting", 6, {10, 300, 0}}, {"Northing", 6, {0, 0, 0}}});
    const Captured out = capture([&] { own->compareTableCoords("x", other); });
    EXPECT_EQ(out.out, "Table::compareTableCoords x maxRows 3 name Shot numbadid 1 numClose 1 numFar 1\n");
}

TEST(TableDerive, MergeAppendsRows)
{
    auto own = build("T", {{"a", 6, {1, 2, 3}}, {"b", 1, {4, 5, 6}}});
    // Upper-case A must land in the existing column a instead of making a second one, while c is
    // new to the receiving table.
    auto other = build("T", {{"A", 6, {7, 8}}, {"c", 7, {0, 0}}});
    other->putString(1, 1, "x y");
    own->merge(other);
    EXPECT_EQ(own->row_count(), 5u);
    EXPECT_EQ(values(*own, "a"), (std::vector<double>{1, 2, 3, 7, 8}));
    // The other table has no b, so its two appended rows get the filler.
    EXPECT_EQ(values(*own, "b"), (std::vector<double>{4, 5, 6, -999999, -999999}));
    EXPECT_EQ(own->column_datatype("c"), DataType::Text);
    EXPECT_EQ(own->getString(4, 2), "x y");
    // Row 3 carries the "%f" text that build wrote in the other table. The receiving table's own
    // rows had no c before, and such cells read as "0".
    EXPECT_EQ(own->getString(3, 2), "0.000000");
    EXPECT_EQ(own->getString(0, 2), "0");
    own->merge(nullptr);
    EXPECT_EQ(own->row_count(), 5u);
}

// ---- selection and ranges ----------------------------------------------------------------------

TEST(TableDerive, NearestRow)
{
    auto table = build("Shot", {{"ShotID", 3, {11, 12, 13}},
                                {"Easting", 6, {0, 10, 10}},
                                {"Northing", 6, {0, 0, kNaN}}});
    // Both rows are 5 away, and the tie goes to the lower row number.
    table->selectNearest(5, 0); // rows 0 and 1 are equally near
    EXPECT_TRUE(table->m_selected);
    EXPECT_EQ(table->m_selectedRow, 0);
    EXPECT_EQ(table->m_selectedID, 11);
    EXPECT_EQ(table->m_selectedEasting, 0.0);

    // A false entry excludes its row: row 0 lies exactly on the point asked for, yet row 1 is
    // chosen.
    auto mask = Array_Bool_1D::instance(3);
    mask->put(0, false);
    mask->put(1, true);
    mask->put(2, true);
    table->selectNearest(0, 0, mask);
    EXPECT_EQ(table->m_selectedRow, 1);
    EXPECT_EQ(table->m_selectedID, 12);
    EXPECT_EQ(table->m_selectedNorthing, 0.0);

    mask->put(1, false);
    table->selectNearest(0, 0, mask); // only the NaN row is left: nothing is selected
    EXPECT_FALSE(table->m_selected);
    // A search that finds nothing clears the earlier selection, so the ID goes back from 12 to 0.
    EXPECT_EQ(table->m_selectedID, 0);

    auto noNorthing = build("Shot", {{"ShotID", 3, {1}}, {"Easting", 6, {0}}});
    noNorthing->selectNearest(0, 0);
    EXPECT_FALSE(noNorthing->m_selected);

    // A table without an ID column can still have a row selected; the ID is then 0, and the search
    // must not add an ID column to obtain one.
    auto noID = build("Station", {{"Easting", 6, {3}}, {"Northing", 6, {4}}});
    noID->selectNearest(0, 0, nullptr);
    EXPECT_TRUE(noID->m_selected);
    EXPECT_EQ(noID->m_selectedID, 0);
    EXPECT_FALSE(noID->column_exists("StationID"));
}

TEST(TableDerive, RangesSkipKilledRowsAndMissingCoordinates)
{
    auto table = build("Shot", {{"Easting", 6, {1, 50, 3}}, {"Northing", 6, {-1, 50, 4}}, {"Killed", 1, {0, 1, 0}}});
    auto x = Bounds::instance();
    auto y = Bounds::instance();
    // Row 1 is killed, so its 50 stays out of both ranges: x covers 1 to 3 and y covers -1 to 4.
    Table::ranges(table, x, y);
    EXPECT_TRUE(x->m_valid);
    EXPECT_EQ(x->m_min, 1.0);
    EXPECT_EQ(x->m_max, 3.0);
    EXPECT_EQ(y->m_min, -1.0);
    EXPECT_EQ(y->m_max, 4.0);

    auto column = Bounds::instance();
    Table::range_column(table, column, "easting"); // killed rows included
    EXPECT_EQ(column->m_max, 50.0);
    // An unknown column and a null table leave the bounds as the previous call set them.
    Table::range_column(table, column, "missing");
    Table::range_column(nullptr, column, "Easting");
    EXPECT_EQ(column->m_min, 1.0);

    auto noEasting = build("Shot", {{"Northing", 6, {1, 2}}});
    auto x2 = Bounds::instance();
    auto y2 = Bounds::instance();
    const Captured out = capture([&] { Table::ranges(noEasting, x2, y2); });
    // One absent coordinate column leaves both bounds invalid, even though Northing has values,
    // and nothing is reported.
    EXPECT_EQ(out.reports, 0);
    EXPECT_FALSE(x2->m_valid);
    EXPECT_FALSE(y2->m_valid);
}

// ---- locking -----------------------------------------------------------------------------------

TEST(TableDerive, LockIsRecursiveAndExcludesOtherThreads)
{
    auto table = build("Shot", {{"ShotID", 3, {1, 2}}, {"Easting", 6, {0, 5}}, {"Northing", 6, {0, 5}}});
    {
        // Held on this thread, the operations that take it again must not deadlock.
        std::lock_guard<std::recursive_mutex> held(table->m_mutex);
        EXPECT_EQ(table->filter("ShotID", 2, 2)->row_count(), 1u);
        EXPECT_EQ(table->clone_sorted("Easting", "Northing", true, {})->row_count(), 2u);
        std::shared_ptr<Table> copy; // a missing sort column goes through clone
        const Captured out = capture([&] { copy = table->clone_sorted("Easting", "Missing", true, {}); });
        EXPECT_TRUE(reported(out, "sort columns not present"));
        EXPECT_EQ(copy->row_count(), 2u);
        table->selectNearest(4, 4, nullptr); // no mask: through the plain form
        // Row 1 at (5, 5) is nearest to (4, 4), so its ID 2 is selected.
        EXPECT_EQ(table->m_selectedID, 2);
    }

    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    std::atomic<pid_t> tid{0};
    // Taken before the thread starts, so the filter over there cannot get the lock first and
    // finish.
    std::unique_lock<std::recursive_mutex> held(table->m_mutex);
    std::thread other([&] {
        // The kernel's thread ID is needed for the path under /proc. It is stored before started
        // is set, so it is valid once the main thread sees the flag.
        tid = gettid();
        started = true;
        table->filter("ShotID", 0, 10);
        done = true;
    });
    EXPECT_TRUE(QuandorTest::waitUntil([&] { return started.load(); }));
    // The thread is asleep in the kernel on a futex once it waits for the lock; a filter that
    // does not take the lock is done instead.
    const std::string syscallFile = "/proc/self/task/" + std::to_string(tid.load()) + "/syscall";
    // The first field of the file is the number of the system call the thread is in. While the
    // thread is running the file holds a word instead, so the read does not produce the futex
    // number and the wait goes on. Finishing early also ends the wait, and the check after it
    // tells the two outcomes apart.
    const bool blocked = QuandorTest::waitUntil([&] {
        long number = -1;
        std::ifstream(syscallFile) >> number;
        return done || number == SYS_futex;
    }) && !done;
    // EXPECT lets the test carry on to unlock and join after a failure. Returning here would
    // destroy a thread that is still joinable, which ends the whole process.
    EXPECT_TRUE(blocked);
    EXPECT_FALSE(done.load()); // waits for the lock
    // Must come before join: the other thread needs this lock to finish, so joining while holding
    // it would wait forever.
    held.unlock();
    other.join();
    EXPECT_TRUE(done.load());
}
