/*
 * Checks how Table finds rows by ID and by line, point and index, and how it hands its columns out
 * as typed arrays and vectors. The lookups rest on maps built from key columns, so the tests
 * change rows after a map exists and look at when it is renewed or refused. The array tests fill a
 * getter's cache, change the table through another call and read again, since a stale array would
 * show the old numbers.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A table with one Int64 ID column named after the table.
std::shared_ptr<Table> withIDs(const std::string& name, const std::vector<int64_t>& ids)
{
    auto table = Table::instance(name, ids.size());
    const int64_t c = table->column_index(name + "ID", DataType::Int64);
    for (size_t r = 0; r < ids.size(); ++r)
        table->putInt64(r, c, ids[r]);
    return table;
}

std::shared_ptr<Table> withDoubles(const std::string& column, const std::vector<double>& values)
{
    // The table is fresh, so the column made here gets index 0, which tests using this helper pass
    // directly to putDouble and getDouble.
    auto table = Table::instance("T", values.size());
    const int64_t c = table->column_index(column, DataType::Float64);
    for (size_t r = 0; r < values.size(); ++r)
        table->putDouble(r, c, values[r]);
    return table;
}

} // namespace

// ---- ID map ------------------------------------------------------------------------------------

TEST(TableLookup, RowsByID)
{
    auto table = withIDs("Shot", {10, 20, 30});
    ASSERT_TRUE(table->prepMapID());
    EXPECT_EQ(table->getRow(10), 0);
    EXPECT_EQ(table->getRow(20), 1);
    EXPECT_EQ(table->getRow(30), 2);

    // Starting at -1 proves that the 0 comes from getRow. An unknown ID thus gives the same value
    // as the ID in row 0, and the report is what tells the two apart.
    int64_t row = -1;
    const Captured out = capture([&] { row = table->getRow(25); });
    EXPECT_EQ(row, 0);
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(reported(out, "Bad ID"));
    EXPECT_NE(out.out.find("Table::getRow BAD ID 25\n"), std::string::npos) << out.out;
}

TEST(TableLookup, MissingIDColumnLeavesNoMap)
{
    auto table = Table::instance("Station", 2);
    table->column_index("ShotID", DataType::Int64);
    // The table is called Station but holds ShotID, so the column StationID is missing. made
    // starts true so that the false must come from the call; this failure prints a line without
    // raising a report.
    bool made = true;
    const Captured out = capture([&] { made = table->prepMapID(); });
    EXPECT_FALSE(made);
    EXPECT_EQ(out.out, "Table::prepMapID() ERROR Station  StationID\n");
    EXPECT_EQ(out.reports, 0);
    EXPECT_TRUE(table->m_mapID.empty());
}

// A repeated ID refuses the lookup: the process goes on, the map stays empty and one report
// names the table, the ID and the two rows that hold it (the first repeat in row order).
TEST(TableLookup, RepeatedIDsRefuseTheLookup)
{
    struct Case {
        std::vector<int64_t> ids;
        std::string refusal;
    };
    // The smallest or first ID is not what decides: in {7, 9, 5, 9, 7, 7} the second 9 stands in
    // row 3 and the second 7 in row 4, so 9 is named.
    const std::vector<Case> cases{
        {{10, 20, 20}, "table Shot repeats ShotID 20 (rows 1 and 2)"},
        // Of two repeats, the one whose second row comes first; an ID held three times names its
        // first two rows.
        {{7, 9, 5, 9, 7, 7}, "table Shot repeats ShotID 9 (rows 1 and 3)"},
        {{-3, 4, 4, 4, -3}, "table Shot repeats ShotID 4 (rows 1 and 2)"},
        {{30, 10, 20, 10}, "table Shot repeats ShotID 10 (rows 1 and 3)"},
    };
    for (const Case& c : cases) {
        auto table = withIDs("Shot", c.ids);
        bool made = true;
        const Captured out = capture([&] { made = table->prepMapID(); });
        EXPECT_FALSE(made);
        EXPECT_TRUE(table->m_mapID.empty());
        EXPECT_EQ(out.messages(), std::vector<std::string>{"mismatch: " + c.refusal});
        // The printed lines stay as they were: the size line and the first rows.
        const size_t distinct = std::set<int64_t>(c.ids.begin(), c.ids.end()).size();
        // The size printed counts the distinct IDs although m_mapID ends empty: {7, 9, 5, 9, 7, 7}
        // gives 3 against a row count of 6.
        EXPECT_TRUE(out.printed("Table::prepMapID() ERROR  m_mapID.size() " + std::to_string(distinct) + " row_count() "
                                + std::to_string(c.ids.size()) + " colName ShotID"))
            << out.out;
        EXPECT_EQ(out.linesStartingWith("Table::prepMapID()  r "), static_cast<int>(c.ids.size()));

        // The checked form gives the same text; rebuilding on the same table reports no more.
        std::string refusal;
        const Captured again = capture([&] { made = table->prepMapID_checked(refusal); });
        EXPECT_FALSE(made);
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(again.reports, 0);
        // The repeat was reported by the first call on this table, so 200 more failing calls must
        // stay silent; otherwise a lookup in a loop would flood the reports.
        const Captured more = capture([&] {
            for (int i = 0; i < 200; ++i)
                table->prepMapID();
        });
        EXPECT_EQ(more.reports, 0);

        // Mended, the table maps again; a new repeat is reported anew.
        const int64_t idc = table->column_index("ShotID", DataType::Int64);
        for (size_t r = 0; r < c.ids.size(); ++r)
            table->putInt64(r, static_cast<size_t>(idc), 100 + static_cast<int64_t>(r));
        EXPECT_TRUE(table->prepMapID_checked(refusal));
        EXPECT_EQ(refusal, "");
        EXPECT_EQ(table->getRow(101), 1);
        table->putInt64(0, static_cast<size_t>(idc), 101);
        const Captured anew = capture([&] { made = table->prepMapID(); });
        EXPECT_FALSE(made);
        EXPECT_EQ(anew.messages(), std::vector<std::string>{"mismatch: table Shot repeats ShotID 101 (rows 0 and 1)"});
    }

    // A table without its ID column is not refused by the checked form: it stays unmapped.
    auto noID = Table::instance("Station", 2);
    // The x must be gone afterwards: the checked form clears refusal even when it has nothing to
    // refuse.
    std::string refusal = "x";
    bool passed = false;
    const Captured out = capture([&] { passed = noID->prepMapID_checked(refusal); });
    // True means not refused, which is less than mapped: prepMapID returns false for the same lack
    // of an ID column, and m_mapID is still empty here.
    EXPECT_TRUE(passed);
    EXPECT_EQ(refusal, "");
    EXPECT_EQ(out.reports, 0);
    EXPECT_TRUE(noID->m_mapID.empty());
}

TEST(TableLookup, PutDoubleByID)
{
    auto table = withIDs("Shot", {7, 8});
    const int64_t v = table->column_index("V", DataType::Float64);
    // The 8 is an ID and not a row number, so the value lands in row 1. Column names match without
    // regard to case, which is why "v" finds "V".
    table->putDouble(int64_t{8}, "v", 3.5); // the map is built on demand
    EXPECT_EQ(table->getDouble(1, v), 3.5);
    // Nothing in this test calls prepMapID, so the two entries show that putDouble built the map
    // itself.
    EXPECT_EQ(table->m_mapID.size(), 2u);

    const Captured quiet = capture([&] {
        table->putDouble(int64_t{9}, "V", 1.0);       // unknown ID
        table->putDouble(int64_t{7}, "missing", 1.0); // unknown column
    });
    EXPECT_EQ(quiet.reports, 0);
    EXPECT_FALSE(table->column_exists("missing"));
    // getRow answers 0 for an unknown ID. Had putDouble used such an answer unchecked, the 1.0
    // meant for ID 9 would now sit in row 0.
    EXPECT_EQ(table->getDouble(0, v), 0.0);
}

// ---- line-point-index map ----------------------------------------------------------------------

TEST(TableLookup, LinePointIndex)
{
    // Each triple is the line, point and index of one row. The columns are made in that order and
    // so take indexes 0 to 2, which the loop over c below relies on.
    auto make = [](const std::vector<std::array<int64_t, 3>>& triples) {
        auto table = Table::instance("Station", triples.size());
        const int64_t l = table->column_index("LineNumber", DataType::Int64);
        const int64_t p = table->column_index("PointNumber", DataType::Int64);
        const int64_t i = table->column_index("PointIndex", DataType::Int32);
        for (size_t r = 0; r < triples.size(); ++r) {
            table->putInt64(r, l, triples[r][0]);
            table->putInt64(r, p, triples[r][1]);
            table->putInt64(r, i, triples[r][2]);
        }
        return table;
    };

    auto unique = make({{1, 100, 1}, {1, 101, 1}});
    EXPECT_TRUE(unique->lpi_valid());
    EXPECT_EQ(unique->lpi_get(1, 100, 1), 0);
    EXPECT_EQ(unique->lpi_get(1, 101, 1), 1);
    EXPECT_TRUE(unique->lpi_exists(1, 101, 1));
    EXPECT_FALSE(unique->lpi_exists(1, 101, 2));
    // 0 would be a real row, so lpi_get marks a miss with -9999 and a report; callers must test
    // for it before using the result as a row.
    int64_t missing = 0;
    const Captured out = capture([&] { missing = unique->lpi_get(2, 100, 1); });
    EXPECT_EQ(missing, -9999);
    EXPECT_TRUE(reported(out, "bad key"));

    // The map is built once: later rows are not seen until it is rebuilt.
    unique->row_add();
    for (size_t c = 0; c < 3; ++c)
        unique->putInt64(2, c, 5);
    EXPECT_FALSE(unique->lpi_exists(5, 5, 5));
    unique->lpi_prep();
    EXPECT_TRUE(unique->lpi_exists(5, 5, 5));

    // Rows 0 and 2 share a key, and that spoils the whole map: even the key 2, 100, 1, held once
    // in row 1, is not found.
    auto repeated = make({{1, 100, 1}, {2, 100, 1}, {1, 100, 1}});
    EXPECT_FALSE(repeated->lpi_valid());
    EXPECT_FALSE(repeated->lpi_exists(2, 100, 1));

    auto keyless = Table::instance("Station", 2);
    keyless->column_index("LineNumber", DataType::Int64);
    keyless->column_index("PointNumber", DataType::Int64);
    EXPECT_FALSE(keyless->lpi_valid());
}

// ---- arrays ------------------------------------------------------------------------------------

TEST(TableArrays, GetterCachesUntilTheRowCountChanges)
{
    auto table = withDoubles("Easting", {1.0, 2.0, 3.0});
    // The getter keeps the array it returns and gives the same object again while the row count
    // stands. The write to a single cell below does not refresh it, so the 9.0 shows up only in a
    // fill or after row_add.
    auto first = table->array_float64_get("Easting");
    table->putDouble(0, 0, 9.0);
    auto second = table->array_float64_get("Easting");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->get(0), 1.0); // the snapshot, as cached

    // The uncached fill sees the present values.
    EXPECT_EQ(table->array_float64_fill("Easting")->get(0), 9.0);

    table->row_add();
    auto third = table->array_float64_get("Easting");
    EXPECT_NE(third, first);
    EXPECT_EQ(third->length(), 4u);
    EXPECT_EQ(third->get(0), 9.0);
}

TEST(TableArrays, ColumnChangesDropTheCachedArrays)
{
    struct Case {
        const char* what;
        std::function<void(Table&)> change;
    };
    const std::vector<Case> cases = {
        {"drop", [](Table& t) { t.column_drop("Easting"); }},
        {"prefix delete", [](Table& t) { t.column_deleteWithPrefix("East"); }},
        {"prefix drop", [](Table& t) { t.column_drop_prefix("East"); }},
        {"rename away", [](Table& t) { t.column_rename("Easting", "Old"); }},
        {"insert", [](Table& t) { t.column_insert(std::make_shared<Column_Double>("Easting")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = withDoubles("Easting", {1.0, 2.0, 3.0});
        // This call also fills the cache; without it no stale array could exist and the check
        // after the change would prove nothing.
        ASSERT_EQ(table->array_float64_get("Easting")->get(0), 1.0);
        c.change(*table);
        // The name now stands for another column (or a new one of zeros).
        table->column_cleardouble("Easting", 5.0);
        EXPECT_EQ(table->array_float64_get("Easting")->get(0), 5.0);
    }

    // Renaming another column onto a cached name drops that name's array too.
    auto table = withDoubles("Easting", {1.0, 2.0, 3.0});
    // The getter creates a missing column, so this leaves a Northing column of zeros and a cached
    // array of them. After the rename, row 1 must give Easting's 2.0 and not the cached 0.
    table->array_float64_get("Northing");
    table->column_rename("Easting", "Northing");
    EXPECT_EQ(table->array_float64_get("Northing")->get(1), 2.0);
}

TEST(TableArrays, ArraysAreExactlyRowCountLong)
{
    auto table = Table::instance("T", 3);
    table->column_index("n", DataType::Int32);
    EXPECT_EQ(table->array_int32_get("n")->length(), 3u);
    // The columns m, f and d do not exist yet; each getter creates its column in its own type, as
    // the datatype checks confirm.
    EXPECT_EQ(table->array_int64_get("m")->length(), 3u);
    EXPECT_EQ(table->array_float32_get("f")->length(), 3u);
    EXPECT_EQ(table->array_float64_get("d")->length(), 3u);
    EXPECT_EQ(table->column_datatype("m"), DataType::Int64);
    EXPECT_EQ(table->column_datatype("f"), DataType::FloatIEEE);

    // Putting the arrays straight back must leave three rows. A put grows the table to the array's
    // length, so any padding at the end of an array would add rows.
    table->array_int32_put("n", table->array_int32_get("n"));
    table->array_int64_put("m", table->array_int64_get("m"));
    table->array_float32_put("f", table->array_float32_get("f"));
    table->array_float64_put("d", table->array_float64_get("d"));
    EXPECT_EQ(table->row_count(), 3u);

    // Without rows: the class's smallest array, all zeros.
    auto empty = Table::instance("T", 0);
    // An empty table still yields an array with elements, so a caller must take the number of rows
    // from row_count and not from length.
    auto ints = empty->array_int32_get("n");
    EXPECT_EQ(ints->length(), Array_I32_1D::MinimumLength);
    EXPECT_EQ(ints->get(9), 0);
    auto floats = empty->array_float32_get("f");
    EXPECT_EQ(floats->length(), Array_Float_1D::MinimumLength);
    EXPECT_EQ(floats->get(9), 0.0f);
}

TEST(TableArrays, PutGrowsTheTableAndTheGetterSeesIt)
{
    auto table = withDoubles("Other", {1.0, 2.0, 3.0});
    table->array_int32_get("N"); // a cached array the put must not leave behind
    auto values = Array_I32_1D::instance(5);
    // The temporary vector lives until the end of this statement, so its pointer is good just for
    // the call; the later reads need values to hold its own copy.
    values->insertArray(5, std::vector<int32_t>{5, 4, 3, 2, 1}.data());
    table->array_int32_put("n", values);

    EXPECT_EQ(table->row_count(), 5u);
    std::vector<int> read;
    table->column_fill_vector_int32("N", read);
    EXPECT_EQ(read, (std::vector<int>{5, 4, 3, 2, 1}));
    // Existing columns are not resized: the new rows hold the missing-value marker.
    EXPECT_EQ(table->getDouble(4, 0), -999999.0);

    auto cached = table->array_int32_get("N");
    EXPECT_EQ(cached->length(), 5u);
    EXPECT_EQ(cached->get(0), 5);

    table->array_int32_put("n", nullptr);
    EXPECT_EQ(table->row_count(), 5u);
}

TEST(TableArrays, EveryPutDropsStaleArraysOfThatName)
{
    auto table = Table::instance("T", 3);
    struct Case {
        std::string label;
        std::function<void()> put;
        std::function<double()> read;
    };
    // Each put starts from a fill, which does not come from the cache, so changing that array
    // cannot by itself alter what a getter returns. The values 11 to 14 are whole numbers and
    // survive conversion to any of the four types.
    const std::vector<Case> cases = {
        {"int32",
         [&] {
             auto a = table->array_int32_fill("v");
             a->put(1, 11);
             table->array_int32_put("v", a);
         },
         [&] { return table->array_int32_get("v")->get(1); }},
        {"int64",
         [&] {
             auto a = table->array_int64_fill("v");
             a->put(1, 12);
             table->array_int64_put("v", a);
         },
         [&] { return static_cast<double>(table->array_int64_get("v")->get(1)); }},
        {"float32",
         [&] {
             auto a = table->array_float32_fill("v");
             a->put(1, 13.0f);
             table->array_float32_put("v", a);
         },
         [&] { return table->array_float32_get("v")->get(1); }},
        {"float64",
         [&] {
             auto a = table->array_float64_fill("v");
             a->put(1, 14.0);
             table->array_float64_put("v", a);
         },
         [&] { return table->array_float64_get("v")->get(1); }},
    };
    // Fill every cache first, so each put has stale arrays of all four kinds to drop.
    table->array_int32_get("v");
    table->array_int64_get("v");
    table->array_float32_get("v");
    table->array_float64_get("v");
    // The reads of one round fill the four caches again, which sets up the stale arrays for the
    // next put.
    for (const auto& put : cases) {
        put.put();
        for (const auto& read : cases) {
            SCOPED_TRACE(put.label + " then " + read.label);
            // The place of a case in the list gives the expected value: 11 for the first, up to 14
            // for the fourth. A case that is added or moved must keep its put value in step with
            // its place.
            EXPECT_DOUBLE_EQ(read.read(), 11.0 + static_cast<double>(&put - &cases[0]));
        }
    }
}

// ---- fills and additions -----------------------------------------------------------------------

TEST(TableArrays, VectorsAndFills)
{
    auto table = Table::instance("T", 2);
    table->setColumn_Int32("i", -3);
    table->setColumn_Int64("l", 5000000000LL);
    table->setColumn_Float("f", 0.5f);
    table->setColumn_Double("d", 0.25);

    std::vector<int> i;
    std::vector<long> l;
    std::vector<float> f;
    // The leftover 9.0 must vanish: a fill replaces the vector's contents and does not append to
    // them.
    std::vector<double> d{9.0};
    table->column_fill_vector_int32("i", i);
    table->column_fill_vector_int64("l", l);
    table->column_fill_vector_float("f", f);
    table->column_fill_vector_double("d", d);
    EXPECT_EQ(i, (std::vector<int>{-3, -3}));
    EXPECT_EQ(l, (std::vector<long>{5000000000L, 5000000000L}));
    EXPECT_EQ(f, (std::vector<float>{0.5f, 0.5f}));
    EXPECT_EQ(d, (std::vector<double>{0.25, 0.25}));
    EXPECT_EQ(table->column_datatype("i"), DataType::Int32);
    EXPECT_EQ(table->column_datatype("l"), DataType::Int64);
    EXPECT_EQ(table->column_datatype("f"), DataType::FloatIEEE);

    const float add[] = {1.0f, 2.0f};
    table->column_add_float_array("d", add);
    table->column_add_float_array("missing", add);
    table->column_fill_vector_double("d", d);
    EXPECT_EQ(d, (std::vector<double>{1.25, 2.25}));
    EXPECT_FALSE(table->column_exists("missing"));
}

TEST(TableArrays, AddColumnOfAnotherTable)
{
    auto table = withDoubles("v", {1.0, 2.0, 3.0});
    auto shorter = withDoubles("V", {10.0, 20.0});

    // Rows pair by position, 1 + 10 and 2 + 20, while the 3 in row 2 has no partner. The other
    // table's column is found as "V" although the call says "v".
    const Captured out = capture([&] { table->column_addcolumn("v", shorter); });
    std::vector<double> values;
    table->column_fill_vector_double("v", values);
    // The row the other table lacks is left alone, with one report for the call.
    EXPECT_EQ(values, (std::vector<double>{11.0, 22.0, 3.0}));
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(reported(out, "bad row"));

    // Three calls that must change nothing: no other table, a column neither table has, and a
    // column the other table lacks.
    const Captured quiet = capture([&] {
        table->column_addcolumn("v", nullptr);
        table->column_addcolumn("w", shorter);
        table->column_addcolumn("v", withDoubles("w", {1.0, 1.0, 1.0}));
    });
    EXPECT_EQ(quiet.reports, 0);
    table->column_fill_vector_double("v", values);
    EXPECT_EQ(values, (std::vector<double>{11.0, 22.0, 3.0}));
}
