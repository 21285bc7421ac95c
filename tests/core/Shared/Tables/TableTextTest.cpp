/*
 * Checks how a Table turns into text or bytes and back: built from delimited lines, written as
 * CSV, packed into a fixed-size pick block, and printed to the console. The tests fill a small
 * table or list of lines, make one call, and compare the result with literal text or bytes, so a
 * change of format shows up as a mismatch. Small helpers flatten a table, a file or a buffer into
 * strings for that comparison. Calls that may report an error or print run inside capture, which
 * hands back the report count, the messages and the output.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include "TestSupport.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// "name:type" per column, joined by "|".
std::string columnsOf(Table& t)
{
    std::string s;
    for (size_t c = 0; c < t.column_count(); ++c) {
        if (c)
            s += '|';
        // The type is the raw numeric code, so "ShotID:3|Easting:6" pins the code of a column as
        // well as its name and position.
        s += t.column_name(c) + ":" + std::to_string(t.column_datatype(c));
    }
    return s;
}

// Every row as its cells' text forms joined by ",".
std::vector<std::string> rowsOf(Table& t)
{
    std::vector<std::string> rows;
    for (uint64_t r = 0; r < t.row_count(); ++r) {
        std::string s;
        for (size_t c = 0; c < t.column_count(); ++c) {
            if (c)
                s += ',';
            // Doubles come out with six decimals ("1.000000") and integer columns without any,
            // which is why the expected rows differ in form from column to column.
            s += t.getString(r, c);
        }
        rows.push_back(s);
    }
    return rows;
}

// Binary mode keeps line ends as they are on disk, so the result can be compared byte for byte. A
// file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The newline is dropped from each line, and one at the very end adds no empty line: "a\nb\n"
// gives two entries.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::string hexOf(const Buffer& b, uint64_t from, uint64_t n)
{
    std::string s;
    char two[4];
    // The second bound stops at the end of the buffer's array, so asking for too many bytes gives
    // a shorter string and a failed comparison instead of a read out of range.
    for (uint64_t i = from; i < from + n && i < b.m_arrayLength; ++i) {
        std::snprintf(two, sizeof two, "%02x", b.m_array[i]);
        if (i != from)
            s += ' ';
        s += two;
    }
    return s;
}

// The expected bytes come from Buffer's own putDouble, so comparisons made with it check which
// value sits at which offset and not the encoding itself.
std::string hexOfDouble(double v)
{
    Buffer b(8);
    b.putDouble(v);
    return hexOf(b, 0, 8);
}

} // namespace

// ------------------------------------------------------------------------------------------------
// Import from text lines
// ------------------------------------------------------------------------------------------------

TEST(TableText, ImportCases)
{
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool space;
        // When set, columns take the text type 7 and cells keep their spelling: "0005" stays
        // "0005" even under ShotID, and " abc " loses its outer blanks.
        bool allText;
        std::string columns;
        // Cells after conversion. Integer columns clamp at 2000000000 either way and cut fractions
        // (7.9 becomes 7); doubles clamp at 1e20, so 1e400 and -inf give plus and minus that
        // limit. Parsing stops at trailing characters, so "1.5e-3x" gives 0.001500.
        std::vector<std::string> rows;
        std::vector<std::string> reports; // messages expected, in any order; none when empty
        std::string printed;              // a text that must appear on standard output
    };
    // Two fill values must stay distinct: an empty or unparsable field becomes -9999, while a
    // field the line does not reach becomes -999999. With blanks as separators a tab does not
    // split, so "3\t4" is one field read as 3 and the second column is missing. An empty header
    // field makes no column and does not skip data: "a,,b" over "1,2,3" puts 2 under b.
    const std::vector<Case> cases = {
        {"header alone", {"ShotID,Easting"}, false, false, "ShotID:3|Easting:6", {}, {}, ""},
        {"only commas, empty middle",
         {"a,b,c", ",,,", "1,,3"},
         false,
         false,
         "a:6|b:6|c:6",
         {"1.000000,-9999.000000,3.000000"},
         {},
         ""},
        {"empty middle in text", {"a,b,c", "1,,3"}, false, true, "a:7|b:7|c:7", {"1,-9999,3"}, {}, ""},
        {"blanks and tabs",
         {"a b", "1  2", "3\t4"},
         true,
         false,
         "a:6|b:6",
         {"1.000000,2.000000", "3.000000,-999999.000000"},
         {},
         ""},
        {"extra and missing fields",
         {"a,b", "1,2,3", "4"},
         false,
         false,
         "a:6|b:6",
         {"1.000000,2.000000", "4.000000,-999999.000000"},
         {},
         ""},
        {"typing and clamps",
         {"lineNUMBER,Easting,receiverid,PointIndex", "3000000000,1e400,7.9,-3000000000"},
         false,
         false,
         "lineNUMBER:3|Easting:6|receiverid:3|PointIndex:3",
         {"2000000000,100000000000000000000.000000,7,-2000000000"},
         {},
         ""},
        {"number forms",
         {"A,B,C,ShotID,D", "+5,0x10,-inf,+12,1.5e-3x"},
         false,
         false,
         "A:6|B:6|C:6|ShotID:3|D:6",
         {"5.000000,16.000000,-100000000000000000000.000000,12,0.001500"},
         {},
         ""},
        {"all text keeps ShotID as text", {"ShotID,x", "0005, abc "}, false, true, "ShotID:7|x:7",
         {"0005,abc"}, {}, ""},
        {"empty header field", {"a,,b", "1,2,3"}, false, false, "a:6|b:6", {"1.000000,2.000000"}, {}, ""},
        {"names equal but for case", {"x,X", "1,2"}, false, false, "x:6", {"1.000000"}, {"bad col count"},
         ""},
        {"bad number and true",
         {"Easting,Northing,ShotID", "abc,true,x9"},
         false,
         false,
         "Easting:6|Northing:6|ShotID:3",
         {"-9999.000000,1.000000,-9999"},
         {},
         "Tools_Strings::toDouble EXCEPTION abc\n"},
        {"no lines", {}, false, false, "", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Table> t;
        // The constructor itself reports and prints, so it has to run inside the capture; the
        // pointer is declared outside so the table can be examined afterwards.
        const Captured got = capture([&] { t = std::make_shared<Table>("Shot", c.lines, c.space, c.allText); });
        EXPECT_EQ(t->name(), "Shot");
        EXPECT_EQ(columnsOf(*t), c.columns);
        EXPECT_EQ(rowsOf(*t), c.rows);
        // Comparing the exact count makes an unexpected report fail the case too, including where
        // the list of messages is empty.
        EXPECT_EQ(got.reports, int64_t(c.reports.size()));
        for (const auto& m : c.reports)
            EXPECT_TRUE(got.reported(m)) << m;
        if (!c.printed.empty()) {
            EXPECT_NE(got.out.find(c.printed), std::string::npos) << got.out;
        }
    }
}

// ------------------------------------------------------------------------------------------------
// CSV export
// ------------------------------------------------------------------------------------------------

TEST(TableText, ExportWholeTableBytes)
{
    QuandorTest::TempDir dir;
    auto t = Table::instance("Shot", 1);
    // column_index adds the column when the table lacks it and returns its position, so the order
    // of these calls fixes the column order in the file.
    t->putInt64(0, size_t(t->column_index("ShotID", DataType::Int64)), 7);
    t->putDouble(0, size_t(t->column_index("Easting", DataType::Float64)), 12.5);
    t->putString(0, size_t(t->column_index("Name", DataType::Text)), "a");
    const auto path = dir / "shot.csv";
    EXPECT_TRUE(Table::exportCSV(t, path.string()));
    EXPECT_EQ(readFile(path), "ShotID,Easting,Name\n7,12.500000,a\n");

    // A second export truncates the first file.
    t->rows_clear();
    EXPECT_TRUE(Table::exportCSV(t, path.string()));
    // Clearing the rows keeps the columns, so the header line is still written.
    EXPECT_EQ(readFile(path), "ShotID,Easting,Name\n");
}

// A comma, a double quote or a line break makes a field quoted, and an inner double quote is
// doubled. Blanks and apostrophes do not trigger quoting.
TEST(TableText, ExportQuotesOnlyFieldsThatNeedIt)
{
    QuandorTest::TempDir dir;
    auto t = Table::instance("T", 4);
    const size_t name = size_t(t->column_index("Name", DataType::Text));
    // The comma in the column name shows that header fields go through the same quoting as cells.
    const size_t odd = size_t(t->column_index("x,y", DataType::Int32));
    const char* cells[] = {"a,b", "say \"hi\"", "two\nlines", "plain 'text'"};
    for (size_t r = 0; r < 4; ++r) {
        t->putString(r, name, cells[r]);
        t->putInt32(r, odd, int32_t(r));
    }
    const auto path = dir / "q.csv";
    ASSERT_TRUE(Table::exportCSV(t, path.string()));
    EXPECT_EQ(readFile(path), "Name,\"x,y\"\n"
                              "\"a,b\",0\n"
                              "\"say \"\"hi\"\"\",1\n"
                              "\"two\nlines\",2\n"
                              "plain 'text',3\n");
}

TEST(TableText, ExportFiltersOnInsideGrid)
{
    QuandorTest::TempDir dir;
    auto t = Table::instance("T", 4);
    const size_t v = size_t(t->column_index("V", DataType::Int32));
    const size_t g = size_t(t->column_index("insideGRID", DataType::Float64));
    // Values around the threshold: 0.5 itself is dropped and 0.6 kept. NAN is dropped as well, so
    // only rows 1 and 3 reach the file.
    const double inside[] = {0.5, 0.6, NAN, 1.0};
    for (size_t r = 0; r < 4; ++r) {
        t->putInt32(r, v, int32_t(r));
        t->putDouble(r, g, inside[r]);
    }
    const auto path = dir / "g.csv";
    ASSERT_TRUE(Table::exportCSV(t, path.string()));
    EXPECT_EQ(readFile(path), "V,insideGRID\n1,0.600000\n3,1.000000\n");

    // The chosen-columns form has no such filter.
    ASSERT_TRUE(Table::exportCSV(t, {"v"}, path.string()));
    // The header repeats the caller's "v", not the table's "V", and row 0, 2 and the others are
    // all there.
    EXPECT_EQ(readFile(path), "v\n0\n1\n2\n3\n");
}

TEST(TableText, ExportChosenColumns)
{
    QuandorTest::TempDir dir;
    auto t = Table::instance("Station", 2);
    const size_t id = size_t(t->column_index("StationID", DataType::Int64));
    const size_t x = size_t(t->column_index("Easting", DataType::Float64));
    for (size_t r = 0; r < 2; ++r) {
        t->putInt64(r, id, int64_t(r) + 100);
        t->putDouble(r, x, 0.25 * double(r));
    }
    const auto path = dir / "c.csv";
    // List order and list spelling; a name the table lacks is left out.
    EXPECT_TRUE(Table::exportCSV(t, {"EASTING", "nope", "stationid"}, path.string()));
    // Columns follow the order of the request, the reverse of the table's, and the header takes
    // the request's spelling.
    EXPECT_EQ(readFile(path), "EASTING,stationid\n0.000000,100\n0.250000,101\n");

    const auto none = dir / "none.csv";
    // With no requested name found, the call returns false without a report. No file may appear,
    // so names have to be resolved before the output is opened.
    Captured got = capture([&] { EXPECT_FALSE(Table::exportCSV(t, {"nope", "other"}, none.string())); });
    EXPECT_EQ(got.reports, 0);
    EXPECT_FALSE(std::filesystem::exists(none));
}

TEST(TableText, ExportToUnwritablePathReportsAndFails)
{
    QuandorTest::TempDir dir;
    auto t = Table::instance("T", 1);
    t->column_index("A", DataType::Float64);
    // The directory "missing" is not created, which makes opening the file fail.
    const std::string path = (dir / "missing" / "a.csv").string();
    // Form 0 is the whole-table export and form 1 the chosen-columns export; both must fail in the
    // same way.
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form);
        // Starting from true means the false checked below must come from the call.
        bool ok = true;
        const Captured got = capture([&] {
            ok = form == 0 ? Table::exportCSV(t, path) : Table::exportCSV(t, {"A"}, path);
        });
        EXPECT_FALSE(ok);
        EXPECT_EQ(got.reports, 1);
        EXPECT_TRUE(got.reported("could not open " + path)) << got.out;
    }
    // A null table is rejected before the output is opened, hence the check that no file was left
    // behind.
    const Captured got = capture([&] { EXPECT_FALSE(Table::exportCSV(nullptr, (dir / "n.csv").string())); });
    EXPECT_TRUE(got.reported("bad table"));
    EXPECT_FALSE(std::filesystem::exists(dir / "n.csv"));
}

TEST(TableText, ExportThenImportRoundTrip)
{
    QuandorTest::TempDir dir;
    auto t = Table::instance("Station", 3);
    const size_t id = size_t(t->column_index("StationID", DataType::Int64));
    const size_t line = size_t(t->column_index("LineNumber", DataType::Int64));
    const size_t x = size_t(t->column_index("Easting", DataType::Float64));
    const size_t z = size_t(t->column_index("Elevation", DataType::Float64));
    // These values have exact binary forms and need at most three decimals, so they survive the
    // six-decimal text unchanged and can be compared with plain equality.
    const double xs[] = {1234567.125, -0.5, 0.0};
    for (size_t r = 0; r < 3; ++r) {
        t->putInt64(r, id, 1000 + int64_t(r));
        t->putInt64(r, line, -int64_t(r));
        t->putDouble(r, x, xs[r]);
        // 10/3 has no finite decimal form: row 1 is written as 3.333333, about 3.3e-7 off, so this
        // column is compared within half a unit of the sixth decimal.
        t->putDouble(r, z, 10.0 / 3.0 * double(r));
    }
    const auto path = dir / "station.csv";
    ASSERT_TRUE(Table::exportCSV(t, path.string()));

    Table back("Station", linesOf(readFile(path)), false, false);
    // This must stop the test on a mismatch, because the column positions taken from the first
    // table are used on the second one below.
    ASSERT_EQ(columnsOf(back), columnsOf(*t));
    ASSERT_EQ(back.row_count(), 3u);
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(back.getInt64(r, id), t->getInt64(r, id));
        EXPECT_EQ(back.getInt64(r, line), t->getInt64(r, line));
        EXPECT_EQ(back.getDouble(r, x), xs[r]);
        // Six decimals are what the text form keeps.
        EXPECT_NEAR(back.getDouble(r, z), t->getDouble(r, z), 5e-7);
    }
}

// ------------------------------------------------------------------------------------------------
// Pick-file block
// ------------------------------------------------------------------------------------------------

TEST(TableText, PickBlockBytes)
{
    auto t = Table::instance("Shot", 1);
    // Listed in the order the block stores them. Values go in through putDouble whatever the
    // column's type, leaving the conversion to the table.
    const struct {
        const char* name;
        int type;
        double value;
    } cells[] = {{"ShotID", 3, 7},        {"LineNumber", 3, 1},     {"PointNumber", 3, 2},
                 {"PointIndex", 3, 1},    {"Killed", 1, 0},         {"Easting", 6, 100.5},
                 {"Northing", 6, 200.25}, {"Elevation", 6, 10}};
    for (const auto& c : cells)
        t->putDouble(0, size_t(t->column_index(c.name, c.type)), c.value);

    auto b = t->buffer_pickFileFormat();
    // One row takes 72 bytes: six 4-byte integers (a marker and five columns) make 24, and six
    // 8-byte doubles make 48.
    ASSERT_EQ(b->m_position, 72u);
    // Little-endian integers: the marker 90909 is 0x0001631d, followed by 7, 1, 2, 1 and 0 from
    // the cells above.
    EXPECT_EQ(hexOf(*b, 0, 24), "1d 63 01 00 07 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00");
    // The last three slots have no column behind them in this table and are written as 0.
    const double doubles[] = {100.5, 200.25, 10, 0, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(hexOf(*b, 24 + 8 * i, 8), hexOfDouble(doubles[i])) << i;
}

// A row is written even when the table has no columns. The five integers and the first three
// doubles fall back to -9999, the last three doubles to 0.
TEST(TableText, PickBlockDefaultsForMissingColumns)
{
    auto t = Table::instance("Station", 1);
    auto b = t->buffer_pickFileFormat();
    ASSERT_EQ(b->m_position, 72u);
    std::string expected = "1d 63 01 00";
    // f1 d8 ff ff is -9999 as a little-endian 32-bit integer.
    for (int i = 0; i < 5; ++i)
        expected += " f1 d8 ff ff";
    // The same -9999, now as a little-endian double.
    for (int i = 0; i < 3; ++i)
        expected += " 00 00 00 00 80 87 c3 c0";
    for (int i = 0; i < 24; ++i)
        expected += " 00";
    EXPECT_EQ(hexOf(*b, 0, 72), expected);

    // A "ShotID" column does not serve a table named "Station"; the lookup ignores case.
    t->column_index("ShotID", DataType::Int64);
    t->putInt64(0, 0, 5);
    t->column_index("stationid", DataType::Int64);
    t->putInt64(0, 1, 9);
    b = t->buffer_pickFileFormat();
    // Bytes 4 to 7 hold the ID, which comes from the column named after the table plus "ID"; 9
    // from "stationid" wins over 5 from "ShotID".
    EXPECT_EQ(hexOf(*b, 4, 4), "09 00 00 00");
}

TEST(TableText, PickBlockRoundTripOverRows)
{
    auto empty = Table::instance("Shot", 0);
    empty->column_index("ShotID", DataType::Int64);
    // Without rows nothing is written, not even the marker.
    EXPECT_EQ(empty->buffer_pickFileFormat()->m_position, 0u);

    auto t = Table::instance("Shot", 3);
    const size_t id = size_t(t->column_index("ShotID", DataType::Int64));
    const size_t x = size_t(t->column_index("Easting", DataType::Float64));
    const size_t up = size_t(t->column_index("Uphole", DataType::Float64));
    const size_t wd = size_t(t->column_index("WaterDepth", DataType::FloatIEEE));
    for (size_t r = 0; r < 3; ++r) {
        // 4294967296 is 2 to the 32nd, so the low half of row 2's value is just 2.
        t->putInt64(r, id, 4294967296LL + int64_t(r)); // cut to its low 32 bits
        t->putDouble(r, x, 1.5 * double(r));
        t->putDouble(r, up, -2.0 * double(r));
        t->putDouble(r, wd, 0.25 * double(r));
    }
    auto b = t->buffer_pickFileFormat();
    ASSERT_EQ(b->m_position, 216u);
    // Writing leaves the position at the end, so it must be set back to 0 before the values can be
    // read.
    b->m_position = 0;
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        EXPECT_EQ(b->getInt32(), 90909);
        EXPECT_EQ(b->getInt32(), r);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(b->getInt32(), -9999);
        EXPECT_EQ(b->getDouble(), 1.5 * r);
        EXPECT_EQ(b->getDouble(), -9999.0);
        EXPECT_EQ(b->getDouble(), -9999.0);
        // This slot is 0 although Uphole and WaterDepth, the two after it, are filled, which pins
        // their places in the block.
        EXPECT_EQ(b->getDouble(), 0.0);
        EXPECT_EQ(b->getDouble(), -2.0 * r);
        EXPECT_EQ(b->getDouble(), 0.25 * r);
    }
}

// ------------------------------------------------------------------------------------------------
// Console printers
// ------------------------------------------------------------------------------------------------

TEST(TableText, PrintXY)
{
    auto t = Table::instance("Shot", 3);
    const size_t id = size_t(t->column_index("ShotID", DataType::Int64));
    const size_t x = size_t(t->column_index("Easting", DataType::Float64));
    const size_t y = size_t(t->column_index("Northing", DataType::Float64));
    for (size_t r = 0; r < 3; ++r) {
        t->putInt64(r, id, 10 * int64_t(r + 1));
        t->putDouble(r, x, 0.5 + double(r));
        t->putDouble(r, y, 100.0 * double(r));
    }
    Captured got = capture([&] { t->printXY("L", 2); });
    // The limit of 2 leaves out the third row. Numbers print in short form here (0.5, 100), unlike
    // the six decimals of the CSV text.
    EXPECT_EQ(got.out, "Table::printXY L ID 10 X 0.5 Y 0\nTable::printXY L ID 20 X 1.5 Y 100\n");
    EXPECT_EQ(got.reports, 0);
    EXPECT_EQ(capture([&] { t->printXY("L", 0); }).out, "");
    // A limit beyond the row count is capped: asking for 9 of 3 rows prints as much as asking for
    // 3.
    EXPECT_EQ(capture([&] { t->printXY("L", 9); }).out.size(),
              capture([&] { t->printXY("L", 3); }).out.size());
}

TEST(TableText, PrintXYMissingColumnReportsOnce)
{
    // More rows than the report limit allows: one report per call, not one per row.
    auto t = Table::instance("Station", 150);
    t->column_index("Easting", DataType::Float64);
    const Captured got = capture([&] { t->printXY("M", 150); });
    EXPECT_EQ(got.reports, 1);
    EXPECT_TRUE(got.reported("bad col"));
    // The columns for ID and Y are both missing and print as -999999, yet they share a single
    // report; X exists but was not filled and prints 0.
    EXPECT_NE(got.out.find("Table::printXY M ID -999999 X 0 Y -999999\n"), std::string::npos);
}

TEST(TableText, RangePrint)
{
    auto a = Table::instance("Shot", 2);
    auto b = Table::instance("Station", 1);
    const size_t ca = size_t(a->column_index("Offset", DataType::Float64));
    a->putDouble(0, ca, 1.5);
    a->putDouble(1, ca, 5);
    // The column differs from the first table's in type and in case, and still joins the same
    // range: the minimum -2 comes from here, the maximum 5 from the other table.
    b->putDouble(0, size_t(b->column_index("offset", DataType::Int32)), -2);
    EXPECT_EQ(capture([&] { Table::range_print(a, b, "Offset", "lbl"); }).out,
              "Table::range_print  lbl column Offset min -2 max 5\n");
    // A null table is skipped, leaving the range of the other one, 1.5 to 5.
    EXPECT_EQ(capture([&] { Table::range_print(a, nullptr, "Offset", "x"); }).out,
              "Table::range_print  x column Offset min 1.5 max 5\n");
}
