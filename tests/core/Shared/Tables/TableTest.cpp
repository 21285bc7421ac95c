/*
 * Checks how a Table stores named, typed columns and how it is written to and read back from a
 * binary record. Record tests serialize a table into a Buffer, compare or damage the bytes, and
 * load them again through Table::instance. The remaining tests drive cell access, column lookup
 * and whole-column transfers, often reading m_columns and the caches directly to see state the
 * methods hide. Calls expected to complain run inside capture, which counts the reports and keeps
 * the printed text. Reading a record starts at the buffer's cursor, so a buffer just written must
 * be rewound first.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"
#include "Capture.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A buffer holding exactly the given bytes, cursor at 0.
std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    return std::make_shared<Buffer>(bytes);
}

// Reads m_columns directly so that position and duplicates stay visible. column_names would not do
// here, because it returns the names sorted.
std::vector<std::string> listColumns(const Table& table)
{
    std::vector<std::string> names;
    for (const auto& column : table.m_columns)
        names.push_back(column->m_name);
    return names;
}

} // namespace

// ---- record ------------------------------------------------------------------------------------

TEST(TableRecord, EmptyTableBytes)
{
    Table table("T", 0);
    auto buffer = Buffer::instance(10);
    table.serialize(buffer);
    // The twelve zero bytes after the one-letter name are the int64 row count followed by the
    // int32 column count. A table without columns ends there.
    const Bytes expected = {0x2d, 0x24, 0x64, 0x01, 0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x01, 0x00,
                            0x00, 0x00, 0x54, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(written(buffer), expected);
}

TEST(TableRecord, ColumnsFollowTheirTypeCodes)
{
    auto table = Table::instance("Ab", 2);
    table->column_index("x", DataType::Float64);
    table->column_index("s", DataType::Text);
    // Cell calls take the row first and the column second, so this writes row 1 of column 0 and
    // the next line writes row 0 of column 1.
    table->putDouble(1, 0, 2.5);
    table->putString(0, 1, "hi");
    auto buffer = Buffer::instance(10);
    table->serialize(buffer);

    // Header, then per column its type code and the column's own record.
    Bytes expected = {0x2d, 0x24, 0x64, 0x01, 0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x02, 0x00, 0x00, 0x00,
                      'A', 'b'};
    // The row count is an int64 while the column count after it is an int32. Swapping the widths
    // would shift everything that follows by four bytes.
    append(expected, le<int64_t>(2));
    append(expected, le<int32_t>(2));
    // Written as a plain number instead of DataType::Float64, so renumbering the constants, which
    // would make stored records unreadable, fails here. The 7 further down pins Text in the same
    // way.
    append(expected, le<int32_t>(6));
    // Serializing the column alone gives the bytes it must contribute inside the table's record,
    // so this test does not depend on the column's own layout.
    auto column0 = Buffer::instance(10);
    table->m_columns[0]->serialize(column0);
    append(expected, written(column0));
    append(expected, le<int32_t>(7));
    auto column1 = Buffer::instance(10);
    table->m_columns[1]->serialize(column1);
    append(expected, written(column1));
    EXPECT_EQ(written(buffer), expected);

    // The column records themselves start with their magics.
    const Bytes doubleMagic = le<int32_t>(Column_Double::Magic);
    // Compares four bytes, the length of doubleMagic, against the start of the column record. The
    // bytes after them are not looked at.
    EXPECT_TRUE(std::equal(doubleMagic.begin(), doubleMagic.end(), written(column0).begin()));
}

TEST(TableRecord, RoundTripKeepsColumnsCellsAndLeavesCachesEmpty)
{
    auto table = Table::instance("Shot", 3);
    const int64_t i32 = table->column_index("I32", DataType::Int32);
    const int64_t i64 = table->column_index("ShotID", DataType::Int64);
    const int64_t f32 = table->column_index("F32", DataType::FloatIEEE);
    const int64_t f64 = table->column_index("F64", DataType::Float64);
    const int64_t txt = table->column_index("Txt", DataType::Text);
    for (size_t r = 0; r < 3; ++r) {
        table->putInt32(r, i32, -7 * static_cast<int32_t>(r));
        // Five billion is above the int32 maximum of 2147483647, so a path that narrows int64
        // cells to 32 bits would show up in the comparison below.
        table->putInt64(r, i64, 5000000000LL + static_cast<int64_t>(r));
        // Multiples of 0.1f and of one third have no exact binary form. The exact comparisons
        // below therefore fail if a value takes a detour through text or a narrower type.
        table->putFloat(r, f32, 0.1f * static_cast<float>(r));
        table->putDouble(r, f64, 1.0 / 3.0 + static_cast<double>(r));
        table->putString(r, txt, "t," + std::to_string(r));
    }
    // Caches, maps and selection that a record does not carry.
    table->prepMapID();
    table->array_float64_get("F64");
    table->lpi_valid();
    // This creates the standard columns that are still absent, so it has to run before serialize.
    // Otherwise the source would have more columns than its copy.
    table->prep_convenience();

    auto buffer = Buffer::instance(100);
    table->serialize(buffer);
    // Writing leaves the cursor behind the last byte, and reading begins at the cursor. Without
    // the rewind the load would find no record.
    buffer->m_position = 0;
    auto copy = Table::instance(buffer);

    EXPECT_EQ(copy->name(), "Shot");
    EXPECT_EQ(copy->row_count(), 3u);
    // Stops the test on a mismatch, because the loops below use the source's column indices on the
    // copy.
    ASSERT_EQ(listColumns(*copy), listColumns(*table));
    for (size_t c = 0; c < table->column_count(); ++c)
        EXPECT_EQ(copy->column_datatype(c), table->column_datatype(c));
    for (size_t r = 0; r < 3; ++r) {
        EXPECT_EQ(copy->getInt32(r, i32), table->getInt32(r, i32));
        EXPECT_EQ(copy->getInt64(r, i64), table->getInt64(r, i64));
        EXPECT_EQ(copy->getFloat(r, f32), table->getFloat(r, f32));
        EXPECT_EQ(copy->getDouble(r, f64), table->getDouble(r, f64));
        EXPECT_EQ(copy->getString(r, txt), table->getString(r, txt));
    }
    // The source had its ID map, LPI map, array cache and water depth index filled before it was
    // written. Finding them empty in the copy shows that loading neither restores nor builds them.
    EXPECT_TRUE(copy->m_mapID.empty());
    EXPECT_FALSE(copy->m_mapLPI);
    EXPECT_TRUE(copy->m_arrays_float64.empty());
    EXPECT_EQ(copy->m_colWaterDepth, Table::NoIndex);
    EXPECT_FALSE(copy->m_selected);
    EXPECT_EQ(buffer->m_position, written(buffer).size());
}

TEST(TableRecord, BadRecordsGiveAnEmptyTable)
{
    Bytes badVersion = le<int32_t>(Table::Magic);
    append(badVersion, le<int32_t>(999));
    // The table name's string record claims more bytes than follow.
    Bytes badName = le<int32_t>(Table::Magic);
    append(badName, le<int32_t>(Table::Version));
    append(badName, le<int32_t>(Buffer::StringMagic));
    // Claims 4000 characters although just the eight bytes of the int64 below follow, so the
    // length has to be checked against what remains in the buffer before the name is read.
    append(badName, le<int32_t>(4000));
    append(badName, le<int64_t>(2));
    struct Case {
        std::string label;
        std::shared_ptr<Buffer> buffer;
        std::string message;
        // Text that must be printed in addition to the report. It is empty where the case expects
        // no particular line.
        std::string line;
    };
    const std::vector<Case> cases = {
        {"null buffer", nullptr, "bad buffer", ""},
        {"first int32 7", bufferOf(le<int32_t>(7)), "bad magic", "Table::Table BAD MAGIC!!! 7\n"},
        {"version 999", bufferOf(badVersion), "bad version", "Table::Table BAD VERSION!!! 999\n"},
        {"damaged name", bufferOf(badName), "bad length", ""},
    };
    for (const auto& c : cases) {
        std::shared_ptr<Table> table;
        // The table is declared outside the lambda so that it outlives the capture and can be
        // inspected afterwards.
        const Captured out = capture([&] { table = Table::instance(c.buffer); });
        SCOPED_TRACE(c.label);
        EXPECT_EQ(out.reports, 1);
        EXPECT_TRUE(reported(out, c.message)) << out.out;
        // Searching for an empty string succeeds at position 0, so cases without a line pass here
        // without a separate branch.
        EXPECT_NE(out.out.find(c.line), std::string::npos) << out.out;
        // A failed load still returns a usable object, not null. Callers recognise the failure by
        // the name "Error" together with zero rows and zero columns.
        EXPECT_EQ(table->name(), "Error");
        EXPECT_EQ(table->row_count(), 0u);
        EXPECT_EQ(table->column_count(), 0u);
    }
}

TEST(TableRecord, ImpossibleRowCountsAreRefused)
{
    auto source = Table::instance("Shot", 2);
    source->column_index("a", DataType::Float64);
    auto buffer = Buffer::instance(10);
    source->serialize(buffer);
    const Bytes good = written(buffer);
    // The name takes 8 bytes for its string magic and length plus 4 for the characters, so the row
    // count starts at offset 20. Changing the name or the header moves this offset.
    const size_t rowsAt = 4 + 4 + 8 + 4; // magic, version, name "Shot"

    // Covers a small negative count, the most negative one, and a positive one far beyond what the
    // record could hold. A check for negative values alone would let 2^40 through.
    for (const int64_t rows : {int64_t{-1}, INT64_MIN, int64_t{1} << 40}) {
        SCOPED_TRACE(rows);
        Bytes bytes = good;
        // Overwrites the eight row count bytes in a copy of the good record, so the rest stays
        // valid and the refusal can come from the count alone.
        std::memcpy(&bytes[rowsAt], le<int64_t>(rows).data(), 8);
        std::shared_ptr<Table> table;
        const Captured out = capture([&] { table = Table::instance(bufferOf(bytes)); });
        EXPECT_EQ(out.reports, 1) << out.out;
        EXPECT_TRUE(reported(out, "bad length")) << out.out;
        // Unlike damage in the column list, a bad row count discards the whole table, including
        // the name that had already been read correctly.
        EXPECT_EQ(table->name(), "Error");
        EXPECT_EQ(table->row_count(), 0u);
        EXPECT_EQ(table->column_count(), 0u);
    }

    // A row count the columns hold is kept, as is a small one beyond them.
    for (const int64_t rows : {int64_t{1000}, int64_t{5000}}) {
        Bytes bytes = good;
        std::memcpy(&bytes[rowsAt], le<int64_t>(rows).data(), 8);
        std::shared_ptr<Table> table;
        const Captured out = capture([&] { table = Table::instance(bufferOf(bytes)); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(table->row_count(), static_cast<uint64_t>(rows));
    }
}

TEST(TableRecord, DamagedColumnListsKeepWhatWasRead)
{
    auto source = Table::instance("Shot", 2);
    source->column_index("a", DataType::Float64);
    source->column_index("b", DataType::Int32);
    auto buffer = Buffer::instance(10);
    source->serialize(buffer);
    const Bytes good = written(buffer);
    const size_t countAt = 4 + 4 + 8 + 4 + 8; // magic, version, name "Shot", row count
    // Skips the column count, the first column's type code and the first column's record to reach
    // the second type code. The record's size is measured by serializing that column alone, so it
    // follows changes in the column format.
    const size_t secondTypeAt = countAt + 4 + 4 + [&] {
        auto one = Buffer::instance(10);
        source->m_columns[0]->serialize(one);
        return written(one).size();
    }();

    Bytes unknownType = good;
    // The codes accepted elsewhere in these tests run from 1 to 7, so 9 selects no column class.
    // Column "a" lies before the damage and must survive.
    std::memcpy(&unknownType[secondTypeAt], le<int32_t>(9).data(), 4);

    Bytes hugeCount = good;
    // About a billion columns cannot fit in the remaining bytes. The count is refused before the
    // first column is read, which is why the expected list is empty and not "a".
    std::memcpy(&hugeCount[countAt], le<int32_t>(1 << 30).data(), 4);

    Bytes negativeCount = good;
    std::memcpy(&negativeCount[countAt], le<int32_t>(-1).data(), 4);

    // The second column's capacity (after its magic, version, name "b" and row count) is 2^40.
    Bytes hugeCapacity = good;
    // From the second type code this skips the code itself, the column's magic and version, 9
    // bytes of name record (8 of header plus the letter "b") and the int64 row count.
    const size_t capacityAt = secondTypeAt + 4 + 4 + 4 + 9 + 8;
    std::memcpy(&hugeCapacity[capacityAt], le<int64_t>(int64_t{1} << 40).data(), 8);

    // The second column's name record loses its magic.
    Bytes damagedName = good;
    // Off by one from the real string magic, so the name record is rejected although its length
    // and character are intact.
    std::memcpy(&damagedName[secondTypeAt + 4 + 4 + 4], le<int32_t>(Buffer::StringMagic + 1).data(), 4);

    struct Case {
        std::string label;
        Bytes bytes;
        std::string message;
        // Names of the columns that must remain: those read completely before the damage.
        std::vector<std::string> columns;
    };
    const std::vector<Case> cases = {
        {"unknown type code", unknownType, "Bad data type", {"a"}},
        {"column count beyond the record", hugeCount, "bad length", {}},
        {"negative column count", negativeCount, "bad length", {}},
        {"column capacity beyond the record", hugeCapacity, "bad length", {"a"}},
        {"damaged column name", damagedName, "bad length", {"a"}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<Table> table;
        const Captured out = capture([&] { table = Table::instance(bufferOf(c.bytes)); });
        SCOPED_TRACE(c.label);
        EXPECT_TRUE(reported(out, c.message)) << out.out;
        // Damage inside the column list keeps the header values, so name and row count are those
        // of the source even when no column could be read.
        EXPECT_EQ(table->name(), "Shot");
        EXPECT_EQ(table->row_count(), 2u);
        EXPECT_EQ(listColumns(*table), c.columns);
    }
}

// ---- construction ------------------------------------------------------------------------------

TEST(Table, ConstructionAndRowOperations)
{
    Table plain("Station");
    EXPECT_EQ(plain.row_count(), 0u);
    EXPECT_EQ(plain.column_count(), 0u);
    EXPECT_EQ(Table::instance("S")->row_count(), 0u);

    auto table = Table::instance("Shot", 2);
    const int64_t id = table->column_index("ShotID", DataType::Int64);
    table->putInt64(0, id, 4);
    table->putInt64(1, id, 5);
    ASSERT_TRUE(table->prepMapID());
    ASSERT_EQ(table->m_mapID.size(), 2u);

    // A new row shows what the column held there before the rows were cleared.
    EXPECT_EQ(table->row_add(), 2);
    EXPECT_TRUE(table->m_mapID.empty());
    EXPECT_EQ(table->row_count(), 3u);
    table->prepMapID();
    // Sets the row count to zero but leaves the column's storage alone. That is why the row added
    // next shows the 4 written to row 0 at the start.
    table->rows_clear();
    EXPECT_EQ(table->row_count(), 0u);
    EXPECT_TRUE(table->m_mapID.empty());
    EXPECT_EQ(table->row_add(), 0);
    EXPECT_EQ(table->getInt64(0, id), 4);
}

TEST(Table, PrepConvenienceFindsOrCreatesTheNineColumns)
{
    auto table = Table::instance("Shot", 2);
    table->column_index("easting", DataType::Int32); // an existing column keeps its type
    const int32_t water = table->prep_convenience();

    // The return value is the index of the water depth column, the same one kept in
    // m_colWaterDepth.
    EXPECT_EQ(water, table->m_colWaterDepth);
    EXPECT_EQ(table->m_colEasting, 0);
    EXPECT_EQ(table->column_datatype(size_t{0}), DataType::Int32);
    // The eight columns that must be created, each with its type code. Easting is missing from the
    // list because it already exists as "easting" and is checked separately above.
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"ShotID", 3},   {"LineNumber", 3}, {"PointNumber", 3}, {"PointIndex", 3}, {"Northing", 6},
        {"Elevation", 6}, {"Depth", 6},     {"WaterDepth", 6}};
    for (const auto& [name, type] : expected) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(table->column_exists(name));
        EXPECT_EQ(table->column_datatype(name), type);
        EXPECT_EQ(table->getDouble(1, table->column_indexIfValid(name, -1)), 0.0);
    }
    // Must stay in the same order as the expected list, since the loop below pairs both by
    // position.
    const int32_t cached[] = {table->m_colID,        table->m_colLineNumber, table->m_colPointNumber,
                              table->m_colPointIndex, table->m_colNorthing,   table->m_colElevation,
                              table->m_colDepth,     table->m_colWaterDepth};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(cached[i], table->column_indexIfValid(expected[i].first, -1));
}

// ---- cells and column lookup -------------------------------------------------------------------

TEST(Table, ColumnIndexFindsIgnoringCaseOrCreatesZeroFilled)
{
    auto table = Table::instance("T", 3);
    table->column_index("Easting", DataType::Int32);
    table->column_index("B", DataType::Float64);

    // The requested type matters only when a column is created. Here the name matches "Easting",
    // so index 0 comes back and the column stays Int32 although Float64 was asked for.
    EXPECT_EQ(table->column_index("easting", DataType::Float64), 0);
    EXPECT_EQ(table->column_count(), 2u);
    EXPECT_EQ(table->column_datatype(size_t{0}), DataType::Int32);

    struct Case {
        int32_t type;
        int32_t made;
    };
    // Pairs of requested code and resulting code. Codes 2 and 5 have no column class of their own
    // and fall back to 1 and 4, while the other five are kept.
    const std::vector<Case> cases = {{1, 1}, {2, 1}, {3, 3}, {4, 4}, {5, 4}, {6, 6}, {7, 7}};
    for (const auto& c : cases) {
        const std::string name = "new" + std::to_string(c.type);
        const int64_t index = table->column_index(name, c.type);
        SCOPED_TRACE(name);
        // New columns are appended, so existing indices held by callers stay valid.
        EXPECT_EQ(index, static_cast<int64_t>(table->column_count()) - 1);
        EXPECT_EQ(table->column_datatype(static_cast<size_t>(index)), c.made);
        for (size_t r = 0; r < 3; ++r)
            EXPECT_EQ(table->getString(r, index), c.made == 7 ? "0" : (c.made >= 4 ? "0.000000" : "0"));
    }

    const int64_t before = table->column_count();
    // An unsupported type is reported, yet a column is still created at the next free index, and
    // it is a Text column. Callers therefore get a usable index even on this path.
    const Captured bad = capture([&] { EXPECT_EQ(table->column_index("zero", DataType::Bool), before); });
    EXPECT_TRUE(reported(bad, "Bad data type"));
    EXPECT_EQ(table->column_datatype(static_cast<size_t>(before)), DataType::Text);
}

TEST(Table, CellAccessFallbacks)
{
    auto table = Table::instance("T", 3);
    table->column_index("A", DataType::Float64);
    table->column_index("B", DataType::Int64);
    const int64_t fresh = table->column_index("C", DataType::Float64);
    // The cases below use column index 2 as a literal, so the test stops if the column landed
    // elsewhere.
    ASSERT_EQ(fresh, 2);

    struct Case {
        std::string label;
        std::function<std::string()> call;
        std::string result;
        std::string message; // empty: no report
    };
    // The table has rows 0 to 2 and columns 0 to 2, so row 2 is the last good one and row 3 the
    // first bad one. Plain getters report and return -999999 or "Error". The _ifValid getters
    // return the caller's default without a report.
    const std::vector<Case> cases = {
        {"getDouble row 2", [&] { return std::to_string(table->getDouble(2, 2)); }, "0.000000", ""},
        {"getDouble row 3", [&] { return std::to_string(table->getDouble(3, 2)); }, "-999999.000000", "bad row"},
        {"getDouble col 9", [&] { return std::to_string(table->getDouble(0, 9)); }, "-999999.000000", "bad col"},
        {"getFloat col 9", [&] { return std::to_string(table->getFloat(0, 9)); }, "-999999.000000", "bad col"},
        {"getInt32 row 3", [&] { return std::to_string(table->getInt32(3, 0)); }, "-999999", "bad row"},
        {"getInt64 col 9", [&] { return std::to_string(table->getInt64(0, 9)); }, "-999999", "bad col"},
        {"getString col 9", [&] { return table->getString(0, 9); }, "Error", "bad col"},
        {"getInt32_ifValid", [&] { return std::to_string(table->getInt32_ifValid(0, 99, 7)); }, "7", ""},
        {"getInt32_ifValid row", [&] { return std::to_string(table->getInt32_ifValid(3, 0, 7)); }, "7", ""},
        {"getDouble_ifValid", [&] { return std::to_string(table->getDouble_ifValid(9, 0, 1.5)); }, "1.500000", ""},
    };
    for (const auto& c : cases) {
        std::string result;
        const Captured out = capture([&] { result = c.call(); });
        SCOPED_TRACE(c.label);
        EXPECT_EQ(result, c.result);
        // Requires exactly one report for a failing call, so a check repeated in a nested call
        // would be noticed.
        EXPECT_EQ(out.reports, c.message.empty() ? 0 : 1);
        EXPECT_TRUE(c.message.empty() || reported(out, c.message)) << out.out;
    }
}

TEST(Table, BadWritesChangeNothing)
{
    auto table = Table::instance("T", 5);
    table->column_index("A", DataType::Float64);
    table->column_index("B", DataType::Int32);

    // Row 5 is one past the end of a five-row table. A write there must not extend the column,
    // because its length would then disagree with the table's row count.
    const Captured row = capture([&] { table->putDouble(5, 0, 1.0); });
    EXPECT_TRUE(reported(row, "bad row"));
    EXPECT_EQ(table->m_columns[0]->rowCount(), 5); // the column was not grown by the write

    const Captured col = capture([&] { table->putInt32(0, 9, 1); });
    // The two numbers in the line are the requested column index and the number of columns in the
    // table.
    const size_t line = col.out.find("Table::putInt32 BAD COL 9 2\n");
    ASSERT_NE(line, std::string::npos) << col.out;
    EXPECT_LT(line, col.out.find("MESSAGE: bad col"));

    const Captured adds = capture([&] {
        table->addDouble(0, 9, 1.0);
        table->addFloat(9, 0, 1.0f);
        table->putString(0, 9, "x");
    });
    // One report per call: addDouble and putString fail on the column, addFloat on the row.
    EXPECT_EQ(adds.reports, 3);
    for (size_t r = 0; r < 5; ++r)
        EXPECT_EQ(table->getDouble(r, 0), 0.0);
}

TEST(Table, AddsUseTheColumnsOwnPrecision)
{
    auto table = Table::instance("T", 1);
    table->column_index("F", DataType::FloatIEEE);
    table->column_index("I", DataType::Int32);
    table->addFloat(0, 0, 0.1f);
    table->addFloat(0, 0, 0.2f);
    // The expected sum is computed in float too. Adding in double and narrowing at the end could
    // give a different last bit.
    EXPECT_EQ(table->getFloat(0, 0), 0.1f + 0.2f);
    table->addDouble(0, 1, 2.5); // rounds half away from zero when stored
    // The first add stores 2.5 as 3, and the second makes 5.5, stored as 6. Truncation would leave
    // 4, and so would rounding halves to even.
    table->addDouble(0, 1, 2.5);
    EXPECT_EQ(table->getInt32(0, 1), 6);
}

TEST(Table, ColumnInformation)
{
    auto table = Table::instance("T", 1);
    table->column_index("b", DataType::Int32);
    table->column_index("A", DataType::Int64);
    table->column_index("a", DataType::FloatIEEE); // found as "A": names compare without case
    // Pushed straight into m_columns because column_index would have returned "A" instead. This is
    // how the test gets two names that differ only in case.
    table->m_columns.push_back(std::make_shared<Column_Double>("a"));

    // Sorted by character code, so upper case comes before lower case. The table itself holds the
    // columns in the order b, A, a.
    EXPECT_EQ(table->column_names(), (std::vector<std::string>{"A", "a", "b"}));
    // An unknown name yields Float64, while an index out of range, tested below, yields Int32 with
    // a report. The two lookups do not share a fallback.
    EXPECT_EQ(table->column_datatype("nope"), DataType::Float64);
    EXPECT_EQ(table->column_datatype("B"), DataType::Int32);
    EXPECT_TRUE(table->column_exists("B"));
    EXPECT_TRUE(table->column_exists_ignore_case("b"));
    EXPECT_EQ(table->column_indexIfValid("zz", -5), -5);
    EXPECT_EQ(table->column_index_ignore_case("A", DataType::Float64), 1);
    EXPECT_EQ(table->column_get(0), table->m_columns[0]);

    const Captured out = capture([&] {
        // The size_t argument selects the overload that takes an index instead of a name.
        EXPECT_EQ(table->column_datatype(size_t{99}), DataType::Int32);
        EXPECT_EQ(table->column_name(99), "Error");
        EXPECT_EQ(table->column_get(99), nullptr);
    });
    EXPECT_EQ(out.reports, 3);
    EXPECT_TRUE(reported(out, "bad col"));
}

TEST(Table, ColumnManagement)
{
    // Builds tables by pushing columns directly, so that names differing only in case can coexist.
    // Going through column_index would merge them into one.
    auto make = [](const std::vector<std::string>& names) {
        auto table = Table::instance("T", 1);
        for (const auto& name : names)
            table->m_columns.push_back(std::make_shared<Column_Double>(name));
        return table;
    };
    struct Case {
        std::string label;
        std::vector<std::string> before;
        std::function<bool(Table&)> action; // returns the operation's result
        bool result;
        std::vector<std::string> after;
    };
    // Rename, drop and insert match names without regard to case, and rename and drop touch the
    // first match alone. Both prefix operations are case-sensitive, so "tmp2" and "pick_c" stay.
    const std::vector<Case> cases = {
        {"rename first match", {"x", "Ab", "ab"}, [](Table& t) { return t.column_rename("AB", "c"); }, true,
         {"x", "c", "ab"}},
        {"rename missing", {"x"}, [](Table& t) { return t.column_rename("y", "z"); }, false, {"x"}},
        {"drop first match", {"Ab", "ab"}, [](Table& t) { return t.column_drop("aB"); }, true, {"ab"}},
        {"drop missing", {"x"}, [](Table& t) { return t.column_drop("y"); }, false, {"x"}},
        {"insert replaces and appends",
         {"Easting", "N"},
         [](Table& t) {
             // The old "Easting" is removed and the new column goes to the end, so "N" moves from
             // index 1 to 0. Column indices kept from before an insert may be stale.
             t.column_insert(std::make_shared<Column_Int32>("easting"));
             // The operation has no result of its own to test, so the lambda returns true to fit
             // the common signature.
             return true;
         },
         true,
         {"N", "easting"}},
        {"insert null",
         {"x"},
         [](Table& t) {
             t.column_insert(nullptr);
             return true;
         },
         true,
         {"x"}},
        {"delete with prefix",
         {"Tmp1", "tmp2", "a", "TmpX"},
         [](Table& t) {
             t.column_deleteWithPrefix("Tmp");
             return true;
         },
         true,
         {"tmp2", "a"}},
        {"drop prefix", {"Pick_A", "x", "Pick_B", "pick_c"}, [](Table& t) { return t.column_drop_prefix("Pick_"); },
         true, {"x", "pick_c"}},
        {"standard names",
         {"uphole", "UPHOLETIME", "RECEIVERID", "Elev"},
         [](Table& t) {
             // Conversion does not check for collisions: both uphole spellings end up as "Uphole".
             // A name without a known standard form, such as "Elev", is left as it is.
             t.column_convert_to_standard_name();
             return true;
         },
         true,
         {"Uphole", "Uphole", "StationID", "Elev"}},
    };
    for (const auto& c : cases) {
        // A fresh table per case, since the actions modify it.
        auto table = make(c.before);
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.action(*table), c.result);
        EXPECT_EQ(listColumns(*table), c.after);
    }

    // Two columns of one standard name: the lookup finds the first.
    auto table = make({"uphole", "UPHOLETIME"});
    table->column_convert_to_standard_name();
    EXPECT_EQ(table->column_index("Uphole", DataType::Float64), 0);

    // An inserted column is shared, not copied.
    auto column = std::make_shared<Column_Int32>("Shared");
    auto other = make({});
    other->column_insert(column);
    // Written through the table and read back through the caller's own pointer, which works
    // because both refer to one column object.
    other->putInt32(0, 0, 42);
    EXPECT_EQ(column->getInt32(0), 42);
}

TEST(Table, GeometryColumnsAreConfirmed)
{
    auto table = Table::instance("Station", 2);
    const int64_t e = table->column_index("Easting", DataType::Float64);
    table->putDouble(0, e, 10.0);
    table->putDouble(1, e, 20.0);

    // True means that at least one column had to be created. The second call finds everything in
    // place and returns false.
    EXPECT_TRUE(table->confirmGeometryColumns());
    EXPECT_EQ(listColumns(*table),
              (std::vector<std::string>{"Easting", "Polarity", "GeometryError_Distance", "GeometryError_Azimuth",
                                        "Easting_Initial", "Northing", "Northing_Initial", "Elevation",
                                        "Elevation_Initial"}));
    EXPECT_EQ(table->column_datatype("Polarity"), DataType::Int32);
    EXPECT_EQ(table->getInt32(1, table->column_indexIfValid("Polarity", -1)), 1);
    // The _Initial column starts as a copy of the values already in its base column, not as zeros,
    // so the original coordinates are preserved.
    EXPECT_EQ(table->getDouble(1, table->column_indexIfValid("Easting_Initial", -1)), 20.0);
    EXPECT_FALSE(table->confirmGeometryColumns());
    EXPECT_FALSE(table->polarity_confirm_exists());

    auto bare = Table::instance("Shot", 3);
    EXPECT_TRUE(bare->polarity_confirm_exists());
    // Polarity is filled with 1 for the existing rows, unlike columns made by column_index, which
    // start at zero.
    EXPECT_EQ(bare->getInt32(2, 0), 1);
}

// ---- column-wide operations --------------------------------------------------------------------

TEST(Table, ColumnWideOperations)
{
    auto table = Table::instance("T", 4);
    const int64_t v = table->column_index("v", DataType::Float64);
    const double values[] = {-1.0, 0.0, 10.0, 11.0};
    for (size_t r = 0; r < 4; ++r)
        table->putDouble(r, v, values[r]);

    // Values outside the range are replaced by the third number instead of being moved to the
    // nearer bound: -1 and 11 both become 5. The bounds belong to the range, so 0 and 10 stay.
    table->column_clip("V", 0.0, 10.0, 5.0);
    std::vector<double> clipped;
    table->column_fill_vector_double("v", clipped);
    EXPECT_EQ(clipped, (std::vector<double>{5.0, 0.0, 10.0, 5.0}));
    // Clipping an unknown column does nothing. It must not create the column as a side effect,
    // which the copy and clear calls below do.
    table->column_clip("missing", 0.0, 1.0, 0.0);
    EXPECT_FALSE(table->column_exists("missing"));

    table->column_shiftdouble("v", 0.5);
    table->column_copydouble("v", "w");
    table->column_copydouble("w", "W"); // onto itself: unchanged
    std::vector<double> copied;
    table->column_fill_vector_double("w", copied);
    EXPECT_EQ(copied, (std::vector<double>{5.5, 0.5, 10.5, 5.5}));

    table->column_cleardouble("w", 2.0);
    // Copies row 1 alone, so w holds 0.5 there and keeps the 2.0 from the clear in the other rows.
    table->column_copydouble_row("v", "w", 1);
    table->column_fill_vector_double("w", copied);
    EXPECT_EQ(copied, (std::vector<double>{2.0, 0.5, 2.0, 2.0}));

    table->column_clearint("i", std::numeric_limits<int32_t>::max());
    // Integer shifts wrap around at the type's limit: the maximum plus 1 becomes the minimum. This
    // differs from storing an oversized double in an Int32 column, which saturates.
    table->column_shiftint("i", 1);
    EXPECT_EQ(table->getInt32(0, table->column_indexIfValid("i", -1)), std::numeric_limits<int32_t>::min());

    table->column_copyint32("v", "j"); // 5.5 rounds to 6
    table->column_copyint64("j", "k");
    EXPECT_EQ(table->column_datatype("j"), DataType::Int32);
    EXPECT_EQ(table->column_datatype("k"), DataType::Int64);
    EXPECT_EQ(table->getInt64(0, table->column_indexIfValid("k", -1)), 6);
}

TEST(Table, ColumnPrintReportsRowsBeyondTheTableOnce)
{
    auto table = Table::instance("T", 2);
    const int64_t c = table->column_index("v", DataType::Float64);
    table->putDouble(1, c, 1.25);
    // Asks for four rows of a two-row table. Rows 2 and 3 are both out of range and are printed as
    // -999999, but they share one report.
    const Captured out = capture([&] { table->column_print("v", 4); });
    EXPECT_NE(out.out.find("Table::column_print  name v r 1 v 1.25\n"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("Table::column_print  name v r 3 v -999999\n"), std::string::npos) << out.out;
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(reported(out, "bad row"));
}

// ---- whole-column transfers ---------------------------------------------------------------------

namespace {

Bytes recordOf(Table& table)
{
    // Starts with no capacity, so the final array length reflects the space requested by serialize
    // itself.
    auto b = Buffer::instance(0);
    table.serialize(b);
    // The record is allocated in one piece, exactly.
    EXPECT_EQ(b->m_arrayLength, b->m_position);
    // Returning raw bytes lets whole tables be compared in one step, including NaN cells, which
    // would compare unequal as numbers.
    return Bytes(b->m_array, b->m_array + b->m_position);
}

} // namespace

TEST(Table, ArrayPutsLeaveWhatCellPutsLeave)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Twelve values, chosen to fit inside the 20-row table and to overrun the 3-row one. The first
    // three are -4, -2.5 and -1.
    std::vector<double> doubles(12);
    for (size_t i = 0; i < doubles.size(); ++i)
        doubles[i] = 1.5 * static_cast<double>(i) - 4.0;
    doubles[3] = nan;
    doubles[4] = 1e30;
    auto doubleArray = Array_Double_1D::instance(doubles.size());
    std::copy(doubles.begin(), doubles.end(), doubleArray->data());

    // A new column in a table longer than the array: zeros after the array's rows.
    auto table = Table::instance("T", 20);
    table->array_float64_put("x", doubleArray);
    // The reference table is filled cell by cell, so the array put is held to the same conversions
    // and leaves the same stored bytes.
    auto expected = Table::instance("T", 20);
    const size_t x = static_cast<size_t>(expected->column_index("x", DataType::Float64));
    for (size_t r = 0; r < doubles.size(); ++r)
        expected->putDouble(r, x, doubles[r]);
    EXPECT_EQ(table->row_count(), 20u);
    EXPECT_EQ(table->getDouble(19, 0), 0.0);
    EXPECT_EQ(recordOf(*table), recordOf(*expected));

    // A new column in a shorter table: the table grows; an existing integer column converts
    // (NaN → missing-value marker, saturation, rounding half away from zero).
    table = Table::instance("T", 3);
    table->column_index("n", DataType::Int32);
    // "N" finds the existing Int32 column "n", so the doubles are converted and no second column
    // appears. The put also grows the table from 3 to 12 rows, before "m" is created.
    table->array_float64_put("N", doubleArray);
    std::vector<int32_t> ints(12);
    for (size_t i = 0; i < ints.size(); ++i)
        ints[i] = static_cast<int32_t>(i * 1000);
    auto intArray = Array_I32_1D::instance(ints.size());
    std::copy(ints.begin(), ints.end(), intArray->data());
    table->array_int32_put("m", intArray);

    expected = Table::instance("T", 3);
    const size_t n = static_cast<size_t>(expected->column_index("n", DataType::Int32));
    // Cell puts refuse rows beyond the end, so the reference needs its nine extra rows first.
    // Column "m" is created after that, as in the table under test.
    for (int r = 0; r < 9; ++r)
        expected->row_add();
    for (size_t r = 0; r < doubles.size(); ++r)
        expected->putDouble(r, n, doubles[r]);
    const size_t m = static_cast<size_t>(expected->column_index("m", DataType::Int32));
    for (size_t r = 0; r < ints.size(); ++r)
        expected->putInt32(r, m, ints[r]);
    EXPECT_EQ(table->row_count(), 12u);
    EXPECT_EQ(table->getInt32(3, 0), -999999);
    EXPECT_EQ(table->getInt32(4, 0), std::numeric_limits<int32_t>::max());
    // The half is rounded away from zero, giving -3. Rounding to even or truncating would give -2.
    EXPECT_EQ(table->getInt32(1, 0), -3); // -2.5
    EXPECT_EQ(recordOf(*table), recordOf(*expected));

    // Fills convert the other way and hold exactly the rows, below and above the arrays'
    // minimum length.
    for (uint64_t rows : {uint64_t{4}, uint64_t{12}}) {
        auto t = Table::instance("T", rows);
        const size_t d = static_cast<size_t>(t->column_index("d", DataType::Float64));
        t->putDouble(1, d, 2.5);
        t->putDouble(2, d, nan);
        auto filled = t->array_int32_fill("d");
        // Checked before the reads below, which need at least three elements.
        ASSERT_EQ(filled->length(), rows);
        EXPECT_EQ(filled->get(0), 0);
        EXPECT_EQ(filled->get(1), 3);
        EXPECT_EQ(filled->get(2), -999999);
        EXPECT_EQ(t->array_float32_fill("d")->get(1), 2.5f);
    }
}

TEST(Table, RunPutsLeaveWhatArrayPutsLeave)
{
    std::vector<int32_t> ints(12);
    std::vector<int64_t> longs(12);
    std::vector<float> floats(12);
    std::vector<double> doubles(12);
    for (size_t i = 0; i < 12; ++i) {
        ints[i] = static_cast<int32_t>(i * 7) - 20;
        longs[i] = 5000000000LL + static_cast<int64_t>(i);
        floats[i] = 0.5f * static_cast<float>(i) - 1.0f;
        // Values of 1e10 and more lie beyond the int32 range, so they must survive exactly in the
        // Float64 column "d" and saturate in the Int32 column "x".
        doubles[i] = 1e10 + 0.25 * static_cast<double>(i);
    }
    auto intArray = Array_I32_1D::instance(ints.size());
    std::copy(ints.begin(), ints.end(), intArray->data());
    auto floatArray = Array_Float_1D::instance(floats.size());
    std::copy(floats.begin(), floats.end(), floatArray->data());
    auto doubleArray = Array_Double_1D::instance(doubles.size());
    std::copy(doubles.begin(), doubles.end(), doubleArray->data());
    auto longArray = std::make_shared<Array_I64_1D>(longs.size());
    std::copy(longs.begin(), longs.end(), longArray->data());

    // New columns of each type in a longer and a shorter table, and an existing Int32 column
    // that takes doubles (converted as the cell puts convert).
    for (uint64_t rows : {uint64_t{3}, uint64_t{20}}) {
        auto byRuns = Table::instance("T", rows);
        auto byArrays = Table::instance("T", rows);
        // Both tables get this column first and the others in the same order, because the records
        // list columns by position and would differ otherwise.
        byRuns->column_index("x", DataType::Int32);
        byArrays->column_index("x", DataType::Int32);
        byRuns->column_put_run("a", ints.data(), ints.size());
        byRuns->column_put_run("b", longs.data(), longs.size());
        byRuns->column_put_run("c", floats.data(), floats.size());
        byRuns->column_put_run("d", doubles.data(), doubles.size());
        // Matches the existing "x" without regard to case, so this run is converted to Int32
        // instead of adding a Float64 column.
        byRuns->column_put_run("X", doubles.data(), doubles.size());
        byArrays->array_int32_put("a", intArray);
        byArrays->array_int64_put("b", longArray);
        byArrays->array_float32_put("c", floatArray);
        byArrays->array_float64_put("d", doubleArray);
        byArrays->array_float64_put("X", doubleArray);
        // Twelve values grow the 3-row table to 12 rows, while the 20-row table keeps its length.
        // A put never shortens a table.
        EXPECT_EQ(byRuns->row_count(), std::max<uint64_t>(rows, 12));
        EXPECT_EQ(byRuns->column_datatype("b"), DataType::Int64);
        EXPECT_EQ(byRuns->column_datatype("x"), DataType::Int32);
        EXPECT_EQ(recordOf(*byRuns), recordOf(*byArrays));
    }

    // The column's cached arrays are dropped, so the next get reads what was put; a null run
    // changes nothing and makes no column.
    auto table = Table::instance("T", 12);
    auto cached = table->array_float64_get("d");
    table->column_put_run("D", doubles.data(), doubles.size());
    auto fresh = table->array_float64_get("d");
    // Compares the pointers, not the contents. Holding on to the earlier array keeps its address
    // in use, so a new array cannot appear to be the old one.
    EXPECT_NE(fresh, cached);
    EXPECT_EQ(fresh->get(5), doubles[5]);
    // The cast selects the overload for doubles, since a bare nullptr has no element type. The
    // count of 40 exceeds the 12 rows, so growing the table before the null check would be
    // noticed.
    table->column_put_run("e", static_cast<const double*>(nullptr), 40);
    EXPECT_FALSE(table->column_exists("e"));
    EXPECT_EQ(table->row_count(), 12u);
}
