/*
 * Checks the column statistics and row operations of Table: averages and ranges with or without
 * killed rows, unique values, the search by line and point, weighted sums and polarity flips.
 * makeTable builds the input from column names, type codes and rows of doubles, and capture holds
 * what a call prints and reports, so a test can demand silence as well as exact text. Some calls
 * add a column they miss and others must not, which the tests check through column counts and
 * lookups by name.
 */
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A table of the named columns (name, type code) filled row by row with the values given.
std::shared_ptr<Table> makeTable(const std::string& name,
                                 const std::vector<std::pair<std::string, int>>& columns,
                                 const std::vector<std::vector<double>>& rows)
{
    auto t = Table::instance(name, rows.size());
    for (const auto& c : columns)
        t->column_index(c.first, c.second);
    // Columns are made in list order, so c is also the column's index in the table. Each row must
    // hold at least one value per column, as rows[r][c] is not range checked.
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < columns.size(); ++c)
            t->putDouble(r, c, rows[r][c]);
    return t;
}

} // namespace

TEST(TableStats, AverageAndRange)
{
    // A new table per call keeps the two cases apart. With row 1 killed the average is (10 + 60) /
    // 2 = 35; over all rows it is 90 / 3 = 30.
    const auto killedTable = [] {
        return makeTable("Shot", {{"Offset", 6}, {"KILLED", 1}}, {{10, 0}, {20, 1}, {60, 0}});
    };
    struct Case {
        const char* what;
        std::shared_ptr<Table> table;
        bool skip;
        double average;
        bool valid;
        double minimum, maximum;
    };
    // In the last case Killed holds 2 and -1: a row counts as killed when the value is not 0, and
    // not just at 1.
    const std::vector<Case> cases = {
        {"skipping killed rows", killedTable(), true, 35, true, 10, 60},
        {"every row", killedTable(), false, 30, true, 10, 60},
        {"no Killed column", makeTable("Shot", {{"offset", 1}}, {{4}, {-2}}), true, 1, true, -2, 4},
        {"no rows", makeTable("Shot", {{"Offset", 6}}, {}), false, 0, false, 0, 0},
        {"every row killed", makeTable("Shot", {{"Offset", 6}, {"Killed", 1}}, {{1, 2}, {3, -1}}), true, 0,
         false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Captured got = capture([&] {
            EXPECT_DOUBLE_EQ(c.table->column_average("Offset", c.skip), c.average);
            auto b = c.table->column_range("Offset", c.skip);
            ASSERT_TRUE(b);
            EXPECT_EQ(b->m_valid, c.valid);
            if (c.valid) {
                EXPECT_EQ(b->m_min, c.minimum);
                EXPECT_EQ(b->m_max, c.maximum);
            }
        });
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.reports, 0);
    }
}

TEST(TableStats, MissingColumnPrintsAndCreatesNothing)
{
    auto t = makeTable("Shot", {{"A", 6}}, {{1}});
    // column_average prints under the name column_range, so the first two lines are alike though
    // they come from different calls.
    Captured got = capture([&] {
        EXPECT_EQ(t->column_average("Offset", true), 0.0);
        EXPECT_FALSE(t->column_range("Offset", false)->m_valid);
        t->column_printrange("Offset");
    });
    EXPECT_EQ(got.out, "Table::column_range ERROR no column Offset\n"
                       "Table::column_range ERROR no column Offset\n"
                       "Table::column_printrange ERROR no column Offset\n");
    EXPECT_EQ(got.reports, 0);
    EXPECT_EQ(t->column_count(), 1u);

    got = capture([&] { EXPECT_TRUE(t->uniqueValuesList("Offset").empty()); });
    EXPECT_EQ(got.reports, 1);
    EXPECT_TRUE(got.reported("No column"));
}

TEST(TableStats, PrintRanges)
{
    auto empty = makeTable("Shot", {{"Offset", 6}}, {});
    // With no rows the printed minimum, 1e+40, lies above the maximum, -1e+40, which marks the
    // range as empty. The column name is printed as the caller wrote it, not as the table holds
    // it.
    EXPECT_EQ(capture([&] { empty->column_printrange("offset"); }).out,
              "Table::column_printrange   Shot  offset    1e+40    -1e+40\n");

    // Killed rows count here, and every column prints under its own name.
    auto t = makeTable("Station", {{"Elevation", 6}, {"Killed", 1}}, {{12.5, 0}, {-3, 1}});
    EXPECT_EQ(capture([&] { t->column_printranges(); }).out,
              "Table::column_printrange   Station  Elevation    -3    12.5\n"
              "Table::column_printrange   Station  Killed    0    1\n");
}

TEST(TableStats, UniqueValues)
{
    // In Value, 2.6 becomes 3, -0.6 becomes -1 and 2.4 becomes 2. The lists come back sorted with
    // repeats removed, so the two 5s of Group give one entry.
    auto t = makeTable("Shot", {{"Group", 3}, {"Value", 6}}, {{5, 2.6}, {3, -0.6}, {5, 2.4}, {1, 7}});
    EXPECT_EQ(t->uniqueValuesList("group"), (std::vector<int64_t>{1, 3, 5}));
    // Doubles are read as int64 through the column: rounded half away from zero.
    EXPECT_EQ(t->uniqueValuesList("Value"), (std::vector<int64_t>{-1, 2, 3, 7}));
}

TEST(TableStats, SearchLinePoint)
{
    auto t = makeTable("Shot", {{"ShotID", 3}, {"LineNumber", 3}, {"PointNumber", 3}},
                       {{1, 10, 100}, {2, 10, 105}, {3, 12, 100}, {4, 20, 100}, {5, 10, 91},
                        {6, 1, 100}});
    std::vector<int> ids = {99};
    std::vector<std::string> texts = {"stale"};
    t->searchLinePoint(10, 100, ids, texts);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 5, 6}));
    EXPECT_EQ(texts, (std::vector<std::string>{"1 (exact) 10 100 0", "2 (close) 10 105 0",
                                               "3 (close) 12 100 0", "5 (close) 10 91 0",
                                               "6 (close) 1 100 0"}));
    // PointIndex was missing: the search adds it, filled with 0.
    EXPECT_TRUE(t->column_exists("PointIndex"));

    // Exact matches come first whatever their row.
    t->putInt64(5, size_t(t->column_indexIfValid("PointIndex", -1)), 2);
    t->searchLinePoint(1, 100, ids, texts);
    EXPECT_EQ(texts, (std::vector<std::string>{"6 (exact) 1 100 2", "1 (close) 10 100 0",
                                               "2 (close) 10 105 0", "5 (close) 10 91 0"}));
}

TEST(TableStats, SearchLinePointEdges)
{
    // Values at the two ends of the int32 range are far apart, not neighbours.
    const double lo = std::numeric_limits<int32_t>::min();
    auto t = makeTable("Station", {{"StationID", 3}, {"LineNumber", 1}, {"PointNumber", 1}},
                       {{7, lo, 100}, {8, lo + 5, lo}});
    std::vector<int> ids;
    std::vector<std::string> texts;
    // The true gap between the lines is 4294967295; taken in 32 bits it would wrap to -1 and look
    // like a neighbour.
    t->searchLinePoint(std::numeric_limits<int32_t>::max(), 100, ids, texts);
    EXPECT_TRUE(ids.empty());
    t->searchLinePoint(int32_t(lo), int32_t(lo) + 9, ids, texts);
    EXPECT_EQ(ids, (std::vector<int>{8}));

    // Without its ID column the search finds nothing and changes nothing.
    auto noID = makeTable("Shot", {{"LineNumber", 3}, {"PointNumber", 3}}, {{10, 100}});
    // ids still holds 8 from the search above, so the empty vector shows that old results are
    // cleared even when the search gives up. No PointIndex is added either.
    const Captured got = capture([&] { noID->searchLinePoint(10, 100, ids, texts); });
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(noID->column_count(), 2u);
}

TEST(TableStats, SimpleAdd)
{
    auto t = makeTable("Shot", {{"A", 6}, {"B", 1}}, {{1.5, 2}, {-1, 4}});
    // The factor applies to the second column: 1.5 + 2 * -0.5 = 0.5 and -1 + 4 * -0.5 = -3.
    t->column_simpleadd("a", "b", -0.5, "Out");
    const size_t out = size_t(t->column_indexIfValid("Out", -1));
    EXPECT_EQ(t->column_datatype(out), DataType::Float64);
    EXPECT_EQ(t->getDouble(0, out), 0.5);
    EXPECT_EQ(t->getDouble(1, out), -3.0);

    // A missing addend is created filled with 0; the result may be one of the inputs.
    t->column_simpleadd("A", "Missing", 3, "A");
    EXPECT_EQ(t->getDouble(0, 0), 1.5);
    EXPECT_TRUE(t->column_exists("Missing"));
}

TEST(TableStats, PolarityFlip)
{
    auto t = makeTable("Shot", {{"ShotID", 3}, {"Polarity", 1}}, {{10, 0}, {20, -1}, {30, 1}});
    struct Case {
        int64_t id;
        int32_t result;
        std::vector<int32_t> after;
    };
    // The cases share one table, so their order matters: each starts from the state the one before
    // left. A polarity of 0 flips to 1 just as -1 does, and the unknown ID 99 returns 1 and
    // changes nothing.
    const std::vector<Case> cases = {
        {10, 1, {1, -1, 1}},
        {20, 1, {1, 1, 1}},
        {30, -1, {1, 1, -1}},
        {99, 1, {1, 1, -1}},
        {30, 1, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const Captured got = capture([&] { EXPECT_EQ(t->polarity_flip_id(c.id), c.result); });
        EXPECT_EQ(got.reports, 0);
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(t->getInt32(r, 1), c.after[r]) << r;
    }

    // Without "Polarity" every row starts at 1.
    auto fresh = makeTable("Station", {{"StationID", 3}}, {{1}, {2}});
    EXPECT_EQ(fresh->polarity_flip_id(2), -1);
    const size_t p = size_t(fresh->column_indexIfValid("Polarity", -1));
    EXPECT_EQ(fresh->column_datatype(p), DataType::Int32);
    EXPECT_EQ(fresh->getInt32(0, p), 1);
    EXPECT_EQ(fresh->getInt32(1, p), -1);

    // A row added since the map was built is found: the map is rebuilt when its size is off.
    const int64_t row = fresh->row_add();
    fresh->putInt64(size_t(row), 0, 3);
    fresh->putInt32(size_t(row), p, 1);
    EXPECT_EQ(fresh->polarity_flip_id(3), -1);
}

// Repeated IDs leave the table without lookup: no row is flipped, one report however often asked.
TEST(TableStats, PolarityFlipWithRepeatedIDsFlipsNothing)
{
    auto t = makeTable("Shot", {{"ShotID", 3}}, {{10}, {10}});
    // Starting at 0 shows that the 1 comes from the call. An unknown ID gets the same answer, so
    // the value alone does not tell a refusal from a flip to 1.
    int32_t flipped = 0;
    const auto out = QuandorTest::capture([&] {
        for (int i = 0; i < 3; ++i)
            flipped = t->polarity_flip_id(10);
    });
    EXPECT_EQ(flipped, 1);
    EXPECT_EQ(out.messages(), std::vector<std::string>{"mismatch: table Shot repeats ShotID 10 (rows 0 and 1)"});
    // The Polarity column is still created and filled with 1, although no flip takes place.
    const size_t p = size_t(t->column_indexIfValid("Polarity", -1));
    EXPECT_EQ(t->getInt32(0, p), 1);
    EXPECT_EQ(t->getInt32(1, p), 1);
}
