/*
 * Pins down how GeometryTable reads named geometry columns row by row and what it answers when a
 * column, a row or the whole table is absent. A test builds a table, constructs a view over it,
 * then calls getters inside capture, which collects the printed text and counts the reports. The
 * view fixes its row count and column positions at construction, so columns must exist before it
 * is built, while cell values are still read from the table. Failures come in two kinds: some
 * getters answer 0 in silence, others answer -9999 and report.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Counts overlapping matches, because each search restarts one character after the last hit: "aa"
// occurs twice in "aaa". An empty part would match at every position including the end, giving the
// length plus one.
size_t countOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// A "Station" table of three rows with a full set of geometry columns.
std::shared_ptr<Table> stationTable()
{
    auto t = Table::instance("Station", 3);
    // Columns take positions in the order of these calls, and tests rely on that: StationID is 0,
    // Easting 1 and northing 2. Inserting a column earlier would break those expectations and the
    // printed text checked for Easting.
    const int64_t id = t->column_index("StationID", DataType::Int64);
    const int64_t east = t->column_index("Easting", DataType::Int32); // an Int32 column read as double
    // Spelled in lower case so that finding it at position 2 shows that the view ignores case in
    // column names.
    const int64_t north = t->column_index("northing", DataType::Float64);
    const int64_t elev = t->column_index("Elevation", DataType::Float64);
    const int64_t depth = t->column_index("Depth", DataType::Float64);
    const int64_t killed = t->column_index("Killed", DataType::Int32);
    const int64_t line = t->column_index("LineNumber", DataType::Int64);
    const int64_t point = t->column_index("PointNumber", DataType::Float64);
    const int64_t index = t->column_index("PointIndex", DataType::Int32);
    const int64_t water = t->column_index("WaterDepth", DataType::FloatIEEE);
    const int64_t uphole = t->column_index("Uphole", DataType::Float64);
    const int64_t fold = t->column_index("Fold", DataType::Float64);
    const int64_t minOff = t->column_index("MinOffset", DataType::Float64);
    const int64_t maxOff = t->column_index("MaxOffset", DataType::Float64);
    // One negative, one positive and one zero depth; a test later overwrites the zero in row 2
    // with NaN.
    const double depths[3] = {-3.5, 2.0, 0.0};
    const int32_t kills[3] = {0, 2, 1};
    for (size_t r = 0; r < 3; ++r) {
        // The ID of row 2 does not fit in 32 bits: 5000000000 - 4294967296 = 705032704, which is
        // what getID is expected to return.
        t->putInt64(r, id, r == 2 ? 5000000000LL : static_cast<int64_t>(100 + r));
        t->putInt32(r, east, 1000 + static_cast<int32_t>(r));
        t->putDouble(r, north, 2000.5 + static_cast<double>(r));
        t->putDouble(r, elev, 10.25);
        t->putDouble(r, depth, depths[r]);
        t->putInt32(r, killed, kills[r]);
        t->putInt64(r, line, 7);
        t->putDouble(r, point, 100.5 + static_cast<double>(r)); // rounds half away from zero
        t->putInt32(r, index, 1);
        t->putFloat(r, water, 1.5f);
        t->putDouble(r, uphole, 4.0);
        t->putDouble(r, fold, 12.0);
        t->putDouble(r, minOff, 5.0);
        t->putDouble(r, maxOff, 500.0);
    }
    return t;
}

} // namespace

TEST(GeometryTable, ReadsEveryColumnThroughTheTable)
{
    auto table = stationTable();
    // Taken before the view exists, since constructing a view can itself add a column to the
    // table.
    const size_t columns = table->column_count();
    auto view = GeometryTable::instance(table);
    EXPECT_EQ(table->column_count(), columns); // the ID column exists: nothing added
    EXPECT_EQ(view->m_rows, 3);
    EXPECT_EQ(view->ColID, 0);
    EXPECT_EQ(view->ColNorthing, 2);

    const Captured o = capture([&] {
        EXPECT_EQ(view->getEasting(1), 1001.0);
        EXPECT_EQ(view->getNorthing(2), 2002.5);
        EXPECT_EQ(view->getElevation(0), 10.25);
        EXPECT_EQ(view->getLine(0), 7);
        // The stored value is 100.5. Rounding half to even would give 100, so 101 settles the
        // direction.
        EXPECT_EQ(view->getPoint(0), 101);
        EXPECT_EQ(view->getIndex(1), 1);
        EXPECT_EQ(view->getID(1), 101);
        EXPECT_EQ(view->getID(2), 705032704); // 5000000000 cut to 32 bits
        EXPECT_EQ(view->getWaterDepth(0), 1.5);
        EXPECT_EQ(view->getUphole(0), 4.0);
        EXPECT_EQ(view->getFold(0), 12.0);
        EXPECT_EQ(view->getMinOffset(0), 5.0);
        EXPECT_EQ(view->getMaxOffset(0), 500.0);
        EXPECT_EQ(view->getDepth(0), 0.0); // -3.5 reads 0
        EXPECT_EQ(view->getDepth(1), 2.0);
        // Written after the view was built, so this also shows that the getter sees later cell
        // changes. Depth exists, so the fallback of -1 is not used.
        table->putDouble(2, table->column_indexIfValid("Depth", -1), std::nan(""));
        EXPECT_EQ(view->getDepth(2), 0.0); // NaN reads 0 as a negative depth does
        EXPECT_FALSE(view->getKilled(0));
        EXPECT_TRUE(view->getKilled(1)); // 2 counts as killed
        EXPECT_TRUE(view->getKilled(2));
    });
    // Wrong signs, NaN and the oversized ID are all absorbed without a report.
    EXPECT_EQ(o.reports, 0) << o.out;
}

TEST(GeometryTable, MissingIdColumnIsAddedAsInt64Zeros)
{
    auto table = Table::instance("Shot", 4);
    table->column_index("Easting", DataType::Float64);
    auto view = GeometryTable::instance(table);
    // Stops the test on a mismatch, because the next lines read column 1.
    ASSERT_EQ(table->column_count(), 2u);
    EXPECT_EQ(table->column_name(1), "ShotID");
    EXPECT_EQ(table->column_datatype(1), DataType::Int64);
    EXPECT_EQ(view->ColID, 1);
    for (int32_t r = 0; r < 4; ++r)
        EXPECT_EQ(view->getID(r), 0);

    // A differently cased ID column is found, not duplicated.
    auto other = Table::instance("Shot", 1);
    other->column_index("shotid", DataType::Int32);
    GeometryTable again(other);
    EXPECT_EQ(other->column_count(), 1u);
    EXPECT_EQ(again.ColID, 0);
}

TEST(GeometryTable, MissingColumnsAndBadRows)
{
    // Integer and bool getters are widened to double so that one table of cases can hold them all;
    // -9999 and the small values used here convert exactly.
    struct Case {
        const char* what;
        std::function<double(GeometryTable&)> run;
        double expected;
        int64_t reports;
    };
    // A 150-row table with only an ID column: per-row reports would end the process.
    const std::vector<Case> cases = {
        {"Fold missing", [](GeometryTable& v) { return v.getFold(0); }, 0.0, 0},
        {"WaterDepth missing", [](GeometryTable& v) { return v.getWaterDepth(5); }, 0.0, 0},
        {"Uphole missing", [](GeometryTable& v) { return v.getUphole(5); }, 0.0, 0},
        {"Depth missing", [](GeometryTable& v) { return v.getDepth(5); }, 0.0, 0},
        {"MinOffset missing", [](GeometryTable& v) { return v.getMinOffset(5); }, 0.0, 0},
        {"MaxOffset missing", [](GeometryTable& v) { return v.getMaxOffset(5); }, 0.0, 0},
        {"Killed missing", [](GeometryTable& v) { return double(v.getKilled(5)); }, 0.0, 0},
        {"Northing missing, every row",
         [](GeometryTable& v) {
             // 150 reads of the missing column must yield one report, while the last row still
             // gets -9999. A bad row differs: two calls with -1 give two reports.
             double last = 0;
             for (int32_t r = 0; r < 150; ++r)
                 last = v.getNorthing(r);
             return last;
         },
         -9999.0, 1},
        {"Elevation missing, twice", [](GeometryTable& v) { v.getElevation(0); return v.getElevation(1); }, -9999.0, 1},
        {"LineNumber missing", [](GeometryTable& v) { v.getLine(0); return double(v.getLine(1)); }, -9999.0, 1},
        {"PointNumber missing", [](GeometryTable& v) { return double(v.getPoint(3)); }, -9999.0, 1},
        {"PointIndex missing", [](GeometryTable& v) { return double(v.getIndex(3)); }, -9999.0, 1},
        {"bad row -1, twice", [](GeometryTable& v) { v.getID(-1); return double(v.getID(-1)); }, -9999.0, 2},
        {"bad row m_rows", [](GeometryTable& v) { return double(v.getID(150)); }, -9999.0, 1},
        {"Killed of row m_rows", [](GeometryTable& v) { return double(v.getKilled(150)); }, 0.0, 0},
    };
    for (const Case& c : cases) {
        // Each case gets its own table and view, so a missing column already reported in one case
        // cannot silence the next.
        auto table = Table::instance("Station", 150);
        table->column_index("StationID", DataType::Int64);
        GeometryTable view(table);
        double result = 0;
        const Captured o = capture([&] { result = c.run(view); });
        EXPECT_EQ(result, c.expected) << c.what;
        EXPECT_EQ(o.reports, c.reports) << c.what;
        if (c.reports > 0) {
            EXPECT_TRUE(o.has("invalid")) << c.what;
        }
    }
}

TEST(GeometryTable, EastingFailuresPrintAndGoOn)
{
    auto table = stationTable();
    auto view = GeometryTable::instance(table);
    double value = 0;
    // Row 3 is the first past the end and -1 lies below the start. Both are reported, as repeated
    // row errors are not merged.
    const Captured bad = capture([&] {
        value = view->getEasting(3);
        view->getEasting(-1);
    });
    EXPECT_EQ(value, -9999.0);
    EXPECT_EQ(bad.reports, 2);
    EXPECT_TRUE(bad.has("invalid"));
    // Column 1 in the text shows that Easting was found and the row is at fault; a missing column
    // prints -9999 there instead.
    EXPECT_NE(bad.out.find("GeometryTable::getEasting ERROR  r 3 m_rows 3 ColEasting 1\n"),
              std::string::npos)
        << bad.out;

    // Without an Easting column: one line and one report for the whole walk.
    auto bare = Table::instance("Shot", 120);
    GeometryTable noEasting(bare);
    const Captured missing = capture([&] {
        for (int32_t r = 0; r < 120; ++r)
            value = noEasting.getEasting(r);
    });
    EXPECT_EQ(value, -9999.0);
    EXPECT_EQ(missing.reports, 1);
    EXPECT_EQ(countOf(missing.out, "GeometryTable::getEasting ERROR  r 0 m_rows 120 ColEasting -9999\n"), 1u);
    // The check above matches only the line for row 0, so this shorter text catches a line printed
    // for any later row.
    EXPECT_EQ(countOf(missing.out, "GeometryTable::getEasting ERROR"), 1u);
}

TEST(GeometryTable, IsASnapshot)
{
    auto table = stationTable();
    auto view = GeometryTable::instance(table);
    // The table now has a row 3, but the view still holds m_rows 3 and so treats that row as out
    // of range.
    table->row_add();
    table->putInt32(3, static_cast<size_t>(view->ColEasting), 5);
    const int64_t northing = view->ColNorthing;
    table->column_index("Fold2", DataType::Float64);

    const Captured o = capture([&] {
        EXPECT_EQ(view->getNorthing(3), -9999.0);
        EXPECT_FALSE(view->getKilled(3));
    });
    // Only getNorthing reports the row; getKilled answers false silently.
    EXPECT_EQ(o.reports, 1);
    EXPECT_EQ(view->m_rows, 3);
    EXPECT_EQ(view->ColNorthing, northing);
}

TEST(GeometryTable, NullTable)
{
    // A null table is accepted and behaves as one with no rows and no columns.
    GeometryTable view(nullptr);
    EXPECT_EQ(view.m_rows, 0);
    EXPECT_EQ(view.ColID, -9999);
    EXPECT_EQ(view.ColEasting, -9999);
    const Captured o = capture([&] {
        EXPECT_EQ(view.getFold(0), 0.0);
        EXPECT_EQ(view.getLine(0), -9999);
        EXPECT_EQ(view.getEasting(0), -9999.0);
    });
    // One report each from getLine and getEasting, none from getFold.
    EXPECT_EQ(o.reports, 2);
}
