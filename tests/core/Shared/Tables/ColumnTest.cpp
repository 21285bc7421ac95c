/*
 * Checks the five column types, Int32, Int64, Float, Double and Text, through their typed puts and
 * gets, their growth, their records and their whole-run calls. Growth tests fix the row count and
 * capacity that the record tests build on, since a numeric record carries its spare cells too.
 * Record tests serialize into a Buffer, set its m_position back to 0 and construct a column from
 * it; calls expected to fail run inside capture so that their reports can be counted. Run tests
 * take the single-cell calls as the reference and compare serialized bytes.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/IColumn.h"

#include "Capture.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Copies the bytes into a vector that gtest can compare and print. The range is not checked here,
// so callers first assert m_position, for example 4033 before taking bytes 4029 to 4032.
Bytes bytesOf(const Buffer& buffer, uint64_t from, uint64_t count)
{
    return Bytes(buffer.m_array + from, buffer.m_array + from + count);
}

// NaN is unequal even to itself, so tests that store it look at the marker it converts to or
// compare raw bytes with memcmp.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// ---- Conversions ------------------------------------------------------------------------------

TEST(Column, ConversionsIntoIntegerColumns)
{
    // Each run builds its own column when it is called, so cases cannot affect one another.
    // Results are widened to int64_t so that 32-bit and 64-bit reads share one table.
    struct Case {
        const char* what;
        std::function<int64_t()> run;
        int64_t expected;
    };
    // Halves round away from zero, NaN becomes -999999, and a double beyond the integer type's
    // range stops at the nearest limit. Integers that are too wide keep their low 32 bits instead:
    // 5000000000 - 4294967296 = 705032704. Text is read as an integer up to the first character
    // that does not fit, so "12.9" gives 12 and not 13.
    const std::vector<Case> cases = {
        {"Int32 putDouble 2.5", [] { Column_Int32 c("c"); c.putDouble(0, 2.5); return int64_t(c.getInt32(0)); }, 3},
        {"Int32 putDouble -2.5", [] { Column_Int32 c("c"); c.putDouble(0, -2.5); return int64_t(c.getInt32(0)); }, -3},
        {"Int32 putDouble -0.4", [] { Column_Int32 c("c"); c.putDouble(0, -0.4); return int64_t(c.getInt32(0)); }, 0},
        {"Int32 putDouble NaN", [] { Column_Int32 c("c"); c.putDouble(0, kNaN); return int64_t(c.getInt32(0)); }, -999999},
        {"Int32 putDouble 1e30", [] { Column_Int32 c("c"); c.putDouble(0, 1e30); return int64_t(c.getInt32(0)); }, 2147483647},
        {"Int32 putDouble -1e30", [] { Column_Int32 c("c"); c.putDouble(0, -1e30); return int64_t(c.getInt32(0)); }, -2147483648LL},
        {"Int32 putFloat -2.5f", [] { Column_Int32 c("c"); c.putFloat(0, -2.5f); return int64_t(c.getInt32(0)); }, -3},
        {"Int32 putString 12.9", [] { Column_Int32 c("c"); c.putString(0, "12.9"); return int64_t(c.getInt32(0)); }, 12},
        {"Int32 putString abc", [] { Column_Int32 c("c"); c.putString(0, "abc"); return int64_t(c.getInt32(0)); }, 0},
        {"Int32 putInt64 2^32+1", [] { Column_Int32 c("c"); c.putInt64(0, 4294967297LL); return int64_t(c.getInt32(0)); }, 1},
        {"Int32 getInt64 widens sign", [] { Column_Int32 c("c"); c.putInt32(0, -5); return c.getInt64(0); }, -5},
        {"Int64 putInt64 5e9", [] { Column_Int64 c("c"); c.putInt64(0, 5000000000LL); return c.getInt64(0); }, 5000000000LL},
        {"Int64 putString 5e9", [] { Column_Int64 c("c"); c.putString(0, "5000000000"); return c.getInt64(0); }, 5000000000LL},
        {"Int64 getInt32 low bits", [] { Column_Int64 c("c"); c.putInt64(0, 5000000000LL); return int64_t(c.getInt32(0)); }, 705032704},
        {"Int64 putDouble NaN", [] { Column_Int64 c("c"); c.putDouble(0, kNaN); return c.getInt64(0); }, -999999},
        {"Int64 putDouble 1e30", [] { Column_Int64 c("c"); c.putDouble(0, 1e30); return c.getInt64(0); }, std::numeric_limits<int64_t>::max()},
        {"Int64 putDouble -2.5", [] { Column_Int64 c("c"); c.putDouble(0, -2.5); return c.getInt64(0); }, -3},
        {"Double 12.5 getInt32", [] { Column_Double c("c"); c.putDouble(0, 12.5); return int64_t(c.getInt32(0)); }, 13},
        {"Double -1.5 getInt32", [] { Column_Double c("c"); c.putDouble(0, -1.5); return int64_t(c.getInt32(0)); }, -2},
        {"Double NaN getInt64", [] { Column_Double c("c"); c.putDouble(0, kNaN); return c.getInt64(0); }, -999999},
        {"Float 2.5 getInt32", [] { Column_Float c("c"); c.putFloat(0, 2.5f); return int64_t(c.getInt32(0)); }, 3},
        {"Text getInt32 low bits", [] { Column_Text c("c"); c.putString(0, "4294967297"); return int64_t(c.getInt32(0)); }, 1},
        {"Text getInt64 of 12abc", [] { Column_Text c("c"); c.putString(0, " 12abc"); return c.getInt64(0); }, 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;
}

TEST(Column, ConversionsToTextAndFloatingValues)
{
    struct Case {
        const char* what;
        std::function<std::string()> run;
        std::string expected;
    };
    // Floating values become text with six decimals: 12.5 gives "12.500000", and 0.1f, which is
    // really about 0.1000000015, gives "0.100000". Integers keep their plain digits.
    const std::vector<Case> cases = {
        {"Double 12.5 getString", [] { Column_Double c("c"); c.putDouble(0, 12.5); return c.getString(0); }, "12.500000"},
        {"Float getString", [] { Column_Float c("c"); c.putDouble(0, 0.25); return c.getString(0); }, "0.250000"},
        {"Int32 getString", [] { Column_Int32 c("c"); c.putInt32(0, -42); return c.getString(0); }, "-42"},
        {"Int64 getString", [] { Column_Int64 c("c"); c.putInt64(0, 5000000000LL); return c.getString(0); }, "5000000000"},
        {"Text putInt64 -7", [] { Column_Text c("c"); c.putInt64(0, -7); return c.getString(0); }, "-7"},
        {"Text putDouble 1", [] { Column_Text c("c"); c.putDouble(0, 1.0); return c.getString(0); }, "1.000000"},
        {"Text putFloat 0.1f", [] { Column_Text c("c"); c.putFloat(0, 0.1f); return c.getString(0); }, "0.100000"},
        {"Text putInt32", [] { Column_Text c("c"); c.putInt32(0, 2147483647); return c.getString(0); }, "2147483647"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;

    Column_Float f("f");
    // The double is narrowed to float when stored, so what comes back is 0.1f widened again.
    // Comparing with the double 0.1 would fail by about 1.5e-9.
    f.putDouble(0, 0.1);
    EXPECT_EQ(f.getDouble(0), static_cast<double>(0.1f));
    EXPECT_NEAR(f.getDouble(0), 0.100000001490116, 1e-15);

    Column_Double d("d");
    // Leading blanks are skipped and parsing stops at the first character outside the number:
    // -3.25e2 is taken and xyz ignored, giving -325.
    d.putString(0, "  -3.25e2xyz");
    EXPECT_EQ(d.getDouble(0), -325.0);
    // Text without any number reads as 0, not as the missing-value marker -999999.
    d.putString(1, "abc");
    EXPECT_EQ(d.getDouble(1), 0.0);

    Column_Text t("t");
    // A Text column keeps the string and parses it on each typed read, with the same tolerance for
    // blanks and trailing letters.
    t.putString(0, " 12.5abc");
    EXPECT_EQ(t.getDouble(0), 12.5);
    EXPECT_EQ(t.getFloat(0), 12.5f);
}

// ---- Growth -----------------------------------------------------------------------------------

TEST(Column, NumericGrowthAndRowCount)
{
    // A new numeric column already holds 1000 cells, 4 bytes each here, yet counts no rows.
    // Capacity and row count are separate values, and memory() follows the capacity.
    Column_Int32 c("a");
    EXPECT_EQ(c.rowCount(), 0);
    EXPECT_EQ(c.memory(), 4000);
    EXPECT_EQ(c.dataType(), DataType::Int32);

    // Reads count as touching a row.
    EXPECT_EQ(c.getInt32(5), -999999);
    // Row 5 was the highest row touched, so the count is 5 + 1 = 6, although nothing has been put
    // yet.
    EXPECT_EQ(c.rowCount(), 6);

    // Row 1000 is the first one outside the 1000 cells. The new capacity is the old one plus a
    // quarter plus 100: 1000 + 250 + 100 = 1350 cells, or 5400 bytes.
    c.putInt32(1000, 7);
    EXPECT_EQ(c.m_capacity, 1350u);
    EXPECT_EQ(c.memory(), 5400);
    EXPECT_EQ(c.rowCount(), 1001);
    // The cells are read through m_data because getInt32 would touch each row and raise the count
    // to 1350, breaking the later check for 1001. Cells gained by growth must hold the marker, or
    // rows skipped by a put would read as garbage.
    for (uint64_t r = 1001; r < 1350; ++r)
        ASSERT_EQ(c.m_data[r], -999999) << r;
    EXPECT_EQ(c.getInt32(1000), 7);
    EXPECT_EQ(c.getInt32(5), -999999);

    // The row count never shrinks and resize only grows.
    c.resize(10);
    // Asking for 10 cells when 1350 exist changes neither the capacity nor the rows.
    EXPECT_EQ(c.m_capacity, 1350u);
    EXPECT_EQ(c.rowCount(), 1001);

    EXPECT_EQ(Column_Int64("b").memory(), 8000);
    EXPECT_EQ(Column_Float("b").memory(), 4000);
    EXPECT_EQ(Column_Double("b").memory(), 8000);
    // An untouched cell gives the marker in the column's own type. The value is small enough to be
    // exact in a float too.
    EXPECT_EQ(Column_Double("b").getDouble(0), -999999.0);
    EXPECT_EQ(Column_Float("b").getFloat(0), -999999.0f);
}

TEST(Column, RowByRowFillReallocatesGeometrically)
{
    Column_Double c("d");
    // The capacity is watched from outside: a change after a put means that this put reallocated
    // the cells.
    uint64_t lastCapacity = c.m_capacity;
    // Growing by a fixed 100 cells would need nearly 10000 reallocations for this fill, each
    // copying what is already there. The limit of 32 therefore fails if the quarter is ever
    // dropped from the growth step.
    int reallocations = 0;
    const uint64_t n = 1000000;
    for (uint64_t r = 0; r < n; ++r) {
        c.putDouble(r, static_cast<double>(r));
        if (c.m_capacity != lastCapacity) {
            ++reallocations;
            lastCapacity = c.m_capacity;
        }
    }
    // Each step adds a quarter: about log1.25(1000) = 31 steps from 1000 to 10^6 cells.
    EXPECT_LE(reallocations, 32);
    EXPECT_EQ(c.rowCount(), static_cast<int64_t>(n));
    // One late and one early value are read back, which shows that cells survive being moved by
    // the reallocations.
    EXPECT_EQ(c.getDouble(n - 1), static_cast<double>(n - 1));
    EXPECT_EQ(c.getDouble(12345), 12345.0);
}

TEST(Column, TextGrowth)
{
    // Unlike a numeric column, a Text column has no spare cells to tell apart from rows: the size
    // of m_texts is its row count.
    Column_Text t("t");
    EXPECT_EQ(t.rowCount(), 0);
    EXPECT_EQ(t.dataType(), DataType::Text);
    // Reading row 3 of an empty column creates rows 0 to 3. New texts are "0", so they read as the
    // number 0 and not as the -999999 of numeric columns.
    EXPECT_EQ(t.getString(3), "0");
    EXPECT_EQ(t.rowCount(), 4);
    EXPECT_EQ(t.m_texts, std::vector<std::string>(4, "0"));
    EXPECT_EQ(t.memory(), 80);
    // A numeric read touches rows as well, so row 9 brings the count to 10.
    EXPECT_EQ(t.getDouble(9), 0.0);
    EXPECT_EQ(t.rowCount(), 10);
}

TEST(Column, RowBeyondAnyStorageIsRefusedWithoutCrash)
{
    // 2^62 cells of 8 bytes are 2^65 bytes, which wraps to 0 in 64 bits. A size check made after
    // the multiplication would let this row through.
    const uint64_t huge = uint64_t(1) << 62;
    Column_Double d("d");
    d.putDouble(2, 1.5);
    Column_Text t("t");
    const Captured o = capture([&] {
        // The refused put must leave the column as it was. The read of the same row has no cell to
        // give, so it answers with the marker.
        d.putDouble(huge, 1.0);
        EXPECT_EQ(d.getDouble(huge), -999999.0);
        t.putString(huge, "x");
    });
    // One report comes from each of the three calls: the put and the get on d, and the put on t.
    EXPECT_EQ(o.reports, 3);
    EXPECT_TRUE(o.has("out of memory"));
    EXPECT_EQ(d.m_capacity, 1000u);
    // Row 2 was the last row really touched, so the count stays 3. Counting a refused row would
    // make later loops run over cells that do not exist.
    EXPECT_EQ(d.rowCount(), 3);
    EXPECT_EQ(d.getDouble(2), 1.5);
    EXPECT_EQ(t.rowCount(), 0);
}

// ---- Records ----------------------------------------------------------------------------------

TEST(Column, Int32RecordLayout)
{
    Column_Int32 c("a");
    c.putInt32(2, 0x01020304);
    auto buffer = Buffer::instance(0);
    c.serialize(buffer);
    // The size adds up as 8 bytes of magic and version, 9 of name record (4 magic, 4 length, 1
    // letter), 8 of row count, 8 of capacity and 1000 cells of 4 bytes: 33 + 4000 = 4033.
    ASSERT_EQ(buffer->m_position, 4033u);

    // Integers are little-endian: 0x0d2b472d is the column magic 220940077 and 0x03e9 the version
    // 1001. The name's own magic and length follow, then its single letter.
    const Bytes head = {0x2d, 0x47, 0x2b, 0x0d, 0xe9, 0x03, 0x00, 0x00, 0x49,
                                             0xc7, 0x0c, 0x00, 0x01, 0x00, 0x00, 0x00, 0x61};
    EXPECT_EQ(bytesOf(*buffer, 0, 17), head);
    EXPECT_EQ(bytesOf(*buffer, 17, 8), le<int64_t>(3));
    const Bytes capacity = {0xe8, 0x03, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(bytesOf(*buffer, 25, 8), capacity);
    // Cells in memory order, spare cells included.
    const Bytes marker = {0xc1, 0xbd, 0xf0, 0xff}; // -999999
    EXPECT_EQ(bytesOf(*buffer, 33, 4), marker);
    const Bytes cell2 = {0x04, 0x03, 0x02, 0x01};
    // Cells start at byte 33, so row 2 lies 2 * 4 = 8 bytes further on. Its value has four
    // different bytes, which makes a wrong byte order visible.
    EXPECT_EQ(bytesOf(*buffer, 33 + 8, 4), cell2);
    // The last of the 1000 cells starts at 33 + 999 * 4 = 4029. It was never used and is written
    // all the same.
    EXPECT_EQ(bytesOf(*buffer, 4029, 4), marker);
}

TEST(Column, TextRecordLayout)
{
    Column_Text t("n");
    t.putString(0, "xy");
    // The empty text matters here: it still takes 8 bytes, a string magic and a length of 0, so
    // the number of string records equals the count.
    t.putString(1, "");
    auto buffer = Buffer::instance(0);
    t.serialize(buffer);
    // A text record has a single count and no capacity, since it has no spare cells to describe.
    // Its version is 1000, whereas numeric records are written as 1001.
    const Bytes expected = {
        0xa7, 0xb6, 0x57, 0x00, 0xe8, 0x03, 0x00, 0x00,             // magic, version
        0x49, 0xc7, 0x0c, 0x00, 0x01, 0x00, 0x00, 0x00, 'n',        // name
        0x02, 0, 0, 0, 0, 0, 0, 0,                                  // count
        0x49, 0xc7, 0x0c, 0x00, 0x02, 0x00, 0x00, 0x00, 'x', 'y',   // "xy"
        0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00};            // ""
    ASSERT_EQ(buffer->m_position, expected.size());
    EXPECT_EQ(bytesOf(*buffer, 0, expected.size()), expected);

    buffer->m_position = 0;
    Column_Text back(buffer);
    EXPECT_EQ(back.m_name, "n");
    EXPECT_EQ(back.m_texts, (std::vector<std::string>{"xy", ""}));
    // Reading must end exactly where the record ends, because whatever follows in the same buffer
    // is read from that position.
    EXPECT_EQ(buffer->m_position, expected.size());
}

namespace {

// Writes a column with values at rows 0 and 1500 (so it has grown) and reads it back.
template <class C> void expectNumericRoundTrip(int32_t magic)
{
    C c("Col Name");
    c.putDouble(0, 42.0);
    c.putDouble(1500, -7.0);
    // Going back to row 3 after row 1500 must not lower the row count, which stays 1501.
    c.putDouble(3, 2.0);
    // Ten bytes are far too few for the record, so serializing also relies on the buffer growing
    // while it is written.
    auto buffer = Buffer::instance(10);
    c.serialize(buffer);
    const uint64_t end = buffer->m_position;
    // The magic is copied out with memcpy because m_array is a byte array, and reading it through
    // an int32_t pointer would break the aliasing rules.
    int32_t magicRead = 0;
    std::memcpy(&magicRead, buffer->m_array, 4);
    EXPECT_EQ(magicRead, magic);

    buffer->m_position = 0;
    C back(buffer);
    EXPECT_EQ(buffer->m_position, end);
    EXPECT_EQ(back.m_name, "Col Name");
    EXPECT_EQ(back.rowCount(), c.rowCount());
    ASSERT_EQ(back.m_capacity, c.m_capacity);
    // The whole capacity is compared, not just the rows, so the markers in the spare cells must
    // survive too. The ASSERT on the capacity before it keeps memcmp inside both arrays.
    EXPECT_EQ(std::memcmp(back.m_data, c.m_data, c.m_capacity * sizeof(*c.m_data)), 0);
    EXPECT_EQ(back.getDouble(1500), -7.0);
}

// A version-1000 record: magic, version, name, int64 count, then the values.
template <class C, class T> void expectOldRecord(int32_t magic, const std::vector<T>& values)
{
    // Version 1000 has one count that serves for both rows and cells, where version 1001 stores
    // the two separately. The record is put together by hand because serialize writes only the
    // newer form.
    auto buffer = Buffer::instance(0);
    buffer->putInt32(magic);
    buffer->putInt32(1000);
    buffer->putStdString("old");
    buffer->putInt64(static_cast<int64_t>(values.size()));
    buffer->putBytes(values.data(), values.size() * sizeof(T));
    buffer->m_position = 0;
    C back(buffer);
    EXPECT_EQ(back.m_name, "old");
    // Callers must pass exactly three values, as the expected row count, the capacity and the
    // growth below are written for three.
    EXPECT_EQ(back.rowCount(), 3);
    EXPECT_EQ(back.m_capacity, 3u);
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(back.getDouble(i), static_cast<double>(values[i]));
    // A touch past the end grows it like any column.
    back.putDouble(3, 9.0);
    // The cells are full after reading, so row 3 forces growth: 3 + 3 / 4 + 100 = 103, with the
    // quarter rounded down to 0.
    EXPECT_EQ(back.m_capacity, 103u);
}

} // namespace

TEST(Column, NumericRecordsRoundTrip)
{
    expectNumericRoundTrip<Column_Int32>(220940077);
    expectNumericRoundTrip<Column_Int64>(57575777);
    expectNumericRoundTrip<Column_Float>(4564566);
    expectNumericRoundTrip<Column_Double>(220940444);

    // The values are exactly representable in their column type and in double, so reading them
    // back as doubles can be compared without a tolerance.
    expectOldRecord<Column_Int32, int32_t>(220940077, {1, -2, 3});
    expectOldRecord<Column_Int64, int64_t>(57575777, {5, 6, -7});
    expectOldRecord<Column_Float, float>(4564566, {0.5f, 1.5f, 2.5f});
    expectOldRecord<Column_Double, double>(220940444, {0.25, -1.0, 8.0});
}

TEST(Column, RecordRowCountsStayWithinTheCells)
{
    // A row count read from a record is held to 0 … the cells it brings; one outside them comes
    // from a damaged record (columns count only rows they hold cells for), which is said.
    for (const auto& [stored, expected] : std::vector<std::pair<int64_t, int64_t>>{
             {-1, 0}, {INT64_MIN, 0}, {int64_t{1} << 62, 4}, {5, 4}, {4, 4}, {2, 2}}) {
        SCOPED_TRACE(stored);
        auto b = Buffer::instance(0);
        b->putInt32(220940444);
        b->putInt32(1001);
        b->putStdString("x");
        b->putInt64(stored);
        // The second integer is the number of cells, which is sound in every case. Only the stored
        // row count before it varies.
        b->putInt64(4);
        for (int i = 0; i < 4; ++i)
            b->putDouble(i);
        b->m_position = 0;
        std::shared_ptr<Column_Double> column;
        // The column is constructed inside capture because the reading, and so the report, happens
        // in the constructor.
        const Captured out = capture([&] { column = std::make_shared<Column_Double>(b); });
        const bool fits = stored >= 0 && stored <= 4;
        EXPECT_EQ(out.reports, fits ? 0 : 1);
        EXPECT_EQ(out.has("bad row count"), !fits);
        // A bad row count is milder than a bad length. The column keeps its name and its four
        // cells, and m_readOk alone marks the record as damaged.
        EXPECT_EQ(column->m_readOk, fits);
        EXPECT_EQ(column->m_name, "x");
        EXPECT_EQ(column->rowCount(), expected);
        EXPECT_EQ(column->m_capacity, 4u);
    }
}

TEST(Column, RawConstructorsAddSpareCells)
{
    const std::vector<int64_t> ints = {4, 5, 6};
    // The constructor takes a number of values and their raw bytes, which must already be in the
    // column's own cell type. Three values get 100 spare cells, giving 103.
    Column_Int64 i("i", ints.size(), reinterpret_cast<const unsigned char*>(ints.data()));
    EXPECT_EQ(i.rowCount(), 3);
    EXPECT_EQ(i.m_capacity, 103u);
    EXPECT_EQ(i.getInt64(2), 6);
    // Row 3 is the first spare cell. It must hold the marker and not leftover memory, because a
    // later read of that row returns it as it is.
    EXPECT_EQ(i.m_data[3], -999999);

    const std::vector<double> doubles = {1.5, 2.5};
    Column_Double d("d", doubles.size(), reinterpret_cast<const unsigned char*>(doubles.data()));
    EXPECT_EQ(d.rowCount(), 2);
    EXPECT_EQ(d.m_capacity, 102u);
    EXPECT_EQ(d.getDouble(1), 2.5);
    // Index 101 is the last of 102 cells, so the filling reaches the very end.
    EXPECT_EQ(d.m_data[101], -999999.0);
}

TEST(Column, BadRecordsGiveAnEmptyErrorColumn)
{
    // Writes the part common to numeric and text records. The position is left after the name, so
    // a case can append its own counts, and it must be set back to 0 before reading.
    auto header = [](int32_t magic, int32_t version) {
        auto b = Buffer::instance(0);
        b->putInt32(magic);
        b->putInt32(version);
        b->putStdString("x");
        return b;
    };
    struct Case {
        const char* what;
        std::function<std::shared_ptr<Buffer>()> make;
        std::string message;
    };
    // The magic 220940444 belongs to Column_Double and is wrong for the Int32 column built below.
    // The cases that use header capture it by reference and run within this test, while it still
    // exists.
    const std::vector<Case> cases = {
        {"null buffer", [] { return std::shared_ptr<Buffer>(); }, "bad buffer"},
        {"wrong magic", [&] { return header(220940444, 1001); }, "bad magic"},
        {"wrong version", [&] { return header(220940077, 1002); }, "bad version"},
        {"capacity 2^40 in 100 bytes", [&] {
             auto b = header(220940077, 1001);
             b->putInt64(3);
             // 2^40 cells of 4 bytes would be 4 TiB. The claimed size has to be checked against
             // the buffer before anything is allocated.
             b->putInt64(int64_t(1) << 40);
             b->setMinimumLength(100);
             return b;
         }, "bad length"},
        {"negative capacity", [&] {
             auto b = header(220940077, 1001);
             b->putInt64(0);
             // Turned into an unsigned number, -1 would become the largest count there is, so the
             // sign has to be checked as well.
             b->putInt64(-1);
             return b;
         }, "bad length"},
        {"old count past the end", [&] {
             auto b = header(220940077, 1000);
             // Ten cells need 40 bytes, but a single 4-byte cell follows.
             b->putInt64(10);
             b->putInt32(1);
             return b;
         }, "bad length"},
    };
    for (const Case& c : cases) {
        auto buffer = c.make();
        if (buffer)
            buffer->m_position = 0;
        // The length is noted before reading because a failed read must not extend the buffer. The
        // null case has no buffer to ask, hence the guards here and below.
        const uint64_t length = buffer ? buffer->length() : 0;
        std::unique_ptr<Column_Int32> column;
        const Captured o = capture([&] { column = std::make_unique<Column_Int32>(buffer); });
        // Exactly one report shows that reading stops at the first fault instead of stumbling on
        // through the rest of the record.
        EXPECT_EQ(o.reports, 1) << c.what;
        EXPECT_TRUE(o.has(c.message)) << c.what << "\n" << o.out;
        EXPECT_EQ(column->m_name, "Error") << c.what;
        EXPECT_EQ(column->rowCount(), 0) << c.what;
        EXPECT_EQ(column->m_capacity, 0u) << c.what;
        // A failed column owns no cells at all, unlike a new one with its 1000.
        EXPECT_EQ(column->m_data, nullptr) << c.what;
        if (buffer) {
            EXPECT_EQ(buffer->length(), length) << c.what;
        }
        // Still usable: it grows on first use.
        column->putInt32(0, 5);
        // Growth from nothing gives 0 + 0 + 100 = 100 cells. The constant part of the growth step
        // is what lets an empty column grow.
        EXPECT_EQ(column->getInt32(0), 5) << c.what;
        EXPECT_EQ(column->m_capacity, 100u) << c.what;
    }

    // The text reader checks its count the same way.
    auto text = header(5748391, 1000);
    // The count is the only thing after the name, so not even one string of the claimed 2^40 is
    // there.
    text->putInt64(int64_t(1) << 40);
    text->m_position = 0;
    std::unique_ptr<Column_Text> t;
    const Captured o = capture([&] { t = std::make_unique<Column_Text>(text); });
    EXPECT_EQ(o.reports, 1);
    EXPECT_TRUE(o.has("bad length"));
    EXPECT_EQ(t->m_name, "Error");
    EXPECT_EQ(t->rowCount(), 0);

    // This magic is the text magic plus one. The column from the case before is replaced by the
    // new one.
    auto wrong = header(5748392, 1000);
    wrong->m_position = 0;
    const Captured m = capture([&] { t = std::make_unique<Column_Text>(wrong); });
    EXPECT_TRUE(m.has("bad magic"));
    EXPECT_EQ(t->m_name, "Error");
}

TEST(Column, DamagedStringsAreBadRecords)
{
    // A string record whose magic or length is damaged: the reader must stop there rather than
    // take a "bad magic" or short text as a name or cell and read on from a misaligned cursor.
    enum class Damage { Magic, LengthPastEnd, NegativeLength };
    // Writes a string record with one fault and 20 bytes after its length. With Damage::Magic the
    // length is 1, which fits, so the magic is the only thing wrong. The zeros at the end give a
    // reader that wrongly went on something to read, so it would not stop merely for lack of
    // bytes.
    auto putDamaged = [](Buffer& b, Damage damage) {
        b.putInt32(damage == Damage::Magic ? Buffer::StringMagic + 1 : Buffer::StringMagic);
        b.putInt32(damage == Damage::LengthPastEnd ? 1000 : damage == Damage::NegativeLength ? -4 : 1);
        b.putInt32(0x41414141);
        b.putInt64(0);
        b.putInt64(0);
    };
    struct Case {
        const char* what;
        bool text;
        bool damagedCell; // else the name is damaged
        Damage damage;
    };
    const std::vector<Case> cases = {
        {"numeric name, magic", false, false, Damage::Magic},
        {"numeric name, length", false, false, Damage::LengthPastEnd},
        {"numeric name, negative length", false, false, Damage::NegativeLength},
        {"text name, magic", true, false, Damage::Magic},
        {"text cell, magic", true, true, Damage::Magic},
        {"text cell, length", true, true, Damage::LengthPastEnd},
        {"text cell, negative length", true, true, Damage::NegativeLength},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto b = Buffer::instance(0);
        b->putInt32(c.text ? Column_Text::Magic : Column_Double::Magic);
        // Each type gets the version it writes itself, 1000 for Text and 1001 for Double, so the
        // version cannot be what causes the report.
        b->putInt32(c.text ? 1000 : 1001);
        if (c.damagedCell) {
            b->putStdString("Name");
            b->putInt64(2);
            // A sound first cell comes before the damaged one. The failure must therefore also
            // drop texts already read, which the row count of 0 checks below.
            b->putStdString("first");
            putDamaged(*b, c.damage);
        } else {
            putDamaged(*b, c.damage);
        }
        b->m_position = 0;
        std::shared_ptr<IColumn> column;
        const Captured o = capture([&] {
            if (c.text)
                column = std::make_shared<Column_Text>(b);
            else
                column = std::make_shared<Column_Double>(b);
        });
        EXPECT_EQ(o.reports, 1) << o.out;
        // A damaged string is reported as "bad length" even when its magic is what is wrong; "bad
        // magic" is kept for the column's own magic.
        EXPECT_TRUE(o.has("bad length")) << o.out;
        EXPECT_FALSE(column->m_readOk);
        EXPECT_EQ(column->m_name, "Error");
        EXPECT_EQ(column->rowCount(), 0);
    }

    // An empty string is sound.
    auto b = Buffer::instance(0);
    // A length of 0 must not be mistaken for a fault. Here the name is empty and there are no
    // cells, so the record holds just its fixed parts.
    Column_Text("").serialize(b);
    b->m_position = 0;
    Column_Text empty(b);
    EXPECT_TRUE(empty.m_readOk);
    EXPECT_EQ(empty.m_name, "");
}

TEST(Column, SerializeToNullBufferReports)
{
    Column_Double d("d");
    Column_Text t("t");
    const Captured o = capture([&] {
        d.serialize(nullptr);
        t.serialize(nullptr);
    });
    // One report per column, and no crash: there is nowhere to write, so each call gives up.
    EXPECT_EQ(o.reports, 2);
    EXPECT_TRUE(o.has("bad buffer"));
}

TEST(Column, StandardNames)
{
    // Known names are recognised in upper, lower or mixed case, and some are replaced by another
    // word, as RECEIVERID by StationID. The whole name has to match: "easting " with its trailing
    // blank stays as it is, and so does an empty name.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"RECEIVERID", "StationID"}, {"UpholeTime", "Uphole"}, {"Elev", "Elev"},
        {"pointdepth", "Depth"},     {"WATERDEPTH", "WaterDepth"}, {"shotid", "ShotID"},
        {"easting ", "easting "},    {"LINENUMBER", "LineNumber"}, {"", ""},
    };
    for (const auto& [from, to] : cases) {
        Column_Text c(from);
        c.convert_to_standard_name();
        EXPECT_EQ(c.m_name, to) << from;
    }
}

TEST(Column, UsedThroughTheInterface)
{
    std::vector<std::shared_ptr<IColumn>> columns = {
        std::make_shared<Column_Int32>("a"), std::make_shared<Column_Int64>("b"),
        std::make_shared<Column_Float>("c"), std::make_shared<Column_Double>("d"),
        std::make_shared<Column_Text>("e")};
    // These are the numbers dataType() returns, in the order of the columns above. They are
    // spelled out so that a change to the constants shows up here.
    const std::vector<int32_t> types = {1, 3, 4, 6, 7};
    for (size_t i = 0; i < columns.size(); ++i) {
        // Row 1 is put first, so row 0 comes into being without a value and the count is 2.
        columns[i]->putString(1, "17");
        EXPECT_EQ(columns[i]->dataType(), types[i]);
        EXPECT_EQ(columns[i]->getInt32(1), 17) << i;
        EXPECT_EQ(columns[i]->getDouble(1), 17.0) << i;
        EXPECT_EQ(columns[i]->rowCount(), 2) << i;
    }
}

// ---- Whole runs -------------------------------------------------------------------------------

namespace {

std::vector<std::function<std::shared_ptr<IColumn>()>> everyColumnType()
{
    // Factories are returned instead of columns, so each comparison can start from several fresh
    // columns of the same type.
    return {[] { return std::make_shared<Column_Int32>("c"); }, [] { return std::make_shared<Column_Int64>("c"); },
            [] { return std::make_shared<Column_Float>("c"); }, [] { return std::make_shared<Column_Double>("c"); },
            [] { return std::make_shared<Column_Text>("c"); }};
}

// The value type picks the overload, which lets the templates below use the matching typed call
// without naming it.
void putCell(IColumn& c, uint64_t row, int32_t v) { c.putInt32(row, v); }
void putCell(IColumn& c, uint64_t row, int64_t v) { c.putInt64(row, v); }
void putCell(IColumn& c, uint64_t row, float v) { c.putFloat(row, v); }
void putCell(IColumn& c, uint64_t row, double v) { c.putDouble(row, v); }
// The result goes through a reference parameter because C++ cannot choose an overload by return
// type alone.
void getCell(IColumn& c, uint64_t row, int32_t& v) { v = c.getInt32(row); }
void getCell(IColumn& c, uint64_t row, int64_t& v) { v = c.getInt64(row); }
void getCell(IColumn& c, uint64_t row, float& v) { v = c.getFloat(row); }
void getCell(IColumn& c, uint64_t row, double& v) { v = c.getDouble(row); }

// Values repeated past the first growth steps (1000 → 1350 → 1787 → 2333 → 3016 cells).
template <class U> std::vector<U> longRun(const std::vector<U>& pattern)
{
    // 2600 values lie between the capacities 2333 and 3016, so filling them in order passes
    // through all four growth steps.
    std::vector<U> values(2600);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = pattern[i % pattern.size()];
    return values;
}

// A run put must leave exactly what the same values put cell by cell leave; a run read of more
// rows than the column holds must give, and leave, what reading cell by cell does.
template <class U> void expectRunsMatchCells(const std::vector<U>& pattern)
{
    const std::vector<U> values = longRun(pattern);
    int type = 0;
    for (const auto& make : everyColumnType()) {
        SCOPED_TRACE("column type " + std::to_string(type++));
        auto byCell = make();
        auto byRun = make();
        // Row 2900 lies beyond the 2600 rows of the run. Comparing the records then shows whether
        // the run cut the column short or wrote over rows 2600 to 2899.
        byCell->putString(2900, "5"); // rows beyond the run keep their cells
        byRun->putString(2900, "5");
        for (uint64_t i = 0; i < values.size(); ++i)
            putCell(*byCell, i, values[i]);
        byRun->putRun(values.data(), values.size());
        EXPECT_EQ(recordOf(*byRun), recordOf(*byCell));

        auto shortCell = make();
        auto shortRun = make();
        // With just 10 rows filled, the reads of 2600 rows below have to create the others, as
        // single reads do.
        shortCell->putRun(values.data(), 10);
        shortRun->putRun(values.data(), 10);
        std::vector<U> cells(values.size());
        std::vector<U> run(values.size());
        for (uint64_t i = 0; i < cells.size(); ++i)
            getCell(*shortCell, i, cells[i]);
        shortRun->getRun(run.data(), run.size());
        // Bytes are compared because the float patterns contain NaN, which would make equal
        // results look different.
        EXPECT_EQ(std::memcmp(cells.data(), run.data(), cells.size() * sizeof(U)), 0);
        EXPECT_EQ(shortRun->rowCount(), static_cast<int64_t>(values.size()));
        // Equal records after reading mean that the run read left the same capacity, spare cells
        // and row count behind as the single reads.
        EXPECT_EQ(recordOf(*shortRun), recordOf(*shortCell));
    }
}

} // namespace

TEST(Column, RunsConvertAndGrowAsSingleCells)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The patterns are chosen for the edges of the conversions: the integer limits, values that
    // lose high bits in 32 bits, halves, NaN and infinities. 9.3e18 is just past the int64 limit
    // of about 9.22e18, so it must saturate.
    expectRunsMatchCells<int32_t>({0, -5, 7, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()});
    expectRunsMatchCells<int64_t>({5000000000LL, -1, 4294967297LL, std::numeric_limits<int64_t>::max(),
                                   std::numeric_limits<int64_t>::min()});
    expectRunsMatchCells<float>({2.5f, -2.5f, -0.4f, std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::infinity(), -1e30f, 3e9f, 0.1f});
    expectRunsMatchCells<double>({2.5, -2.5, kNaN, inf, -inf, 1e30, -1e300, 0.1, 9.3e18, -9.3e18, 1234.5});
}

TEST(Column, RunsKeepTheConversionRules)
{
    // Rounding half away from zero, saturation and NaN as the missing-value marker.
    Column_Int32 ints("i");
    const std::vector<double> doubles = {2.5, -2.5, kNaN, 1e30, -1e30};
    ints.putRun(doubles.data(), doubles.size());
    std::vector<int32_t> got(doubles.size());
    ints.getRun(got.data(), got.size());
    // The smallest int32 is written as -2147483647 - 1 because 2147483648 on its own does not fit
    // an int.
    EXPECT_EQ(got, (std::vector<int32_t>{3, -3, -999999, 2147483647, -2147483647 - 1}));

    Column_Int64 longs("l");
    longs.putRun(doubles.data(), doubles.size());
    std::vector<int64_t> wide(doubles.size());
    longs.getRun(wide.data(), wide.size());
    EXPECT_EQ(wide, (std::vector<int64_t>{3, -3, -999999, std::numeric_limits<int64_t>::max(),
                                          std::numeric_limits<int64_t>::min()}));

    // Same types are copied as they are; a Text column takes and gives its texts' values.
    Column_Double d("d");
    d.putRun(doubles.data(), doubles.size());
    std::vector<double> back(doubles.size());
    d.getRun(back.data(), back.size());
    // The third value is NaN, so the comparison is made on bytes. It also shows that NaN stays NaN
    // in a column of its own type and does not become the marker.
    EXPECT_EQ(std::memcmp(back.data(), doubles.data(), sizeof(double) * doubles.size()), 0);
    EXPECT_EQ(d.rowCount(), 5);
    EXPECT_EQ(d.m_capacity, 1000u);

    Column_Text t("t");
    const std::vector<int32_t> small = {4, -2};
    t.putRun(small.data(), small.size());
    EXPECT_EQ(t.m_texts, (std::vector<std::string>{"4", "-2"}));
    std::vector<float> asFloat(3);
    // Two texts are stored and three values asked for. The third row is created as "0" and reads
    // as 0.0f, which raises the count to 3.
    t.getRun(asFloat.data(), asFloat.size());
    EXPECT_EQ(asFloat, (std::vector<float>{4.0f, -2.0f, 0.0f}));
    EXPECT_EQ(t.rowCount(), 3);

    // An empty run touches nothing.
    Column_Float f("f");
    // A null pointer is allowed because a count of 0 means that it is never followed.
    f.putRun(static_cast<const float*>(nullptr), 0);
    f.getRun(static_cast<double*>(nullptr), 0);
    EXPECT_EQ(f.rowCount(), 0);
}

TEST(Column, ClearRunZeroesAsSingleCellPuts)
{
    int type = 0;
    for (const auto& make : everyColumnType()) {
        SCOPED_TRACE("column type " + std::to_string(type++));
        auto byCell = make();
        auto byRun = make();
        // 1500 rows exceed the first 1000 cells, so clearing has to grow the column the same way.
        // It stores real zeros, not markers.
        for (uint64_t i = 0; i < 1500; ++i)
            byCell->putInt32(i, 0);
        byRun->clearRun(1500);
        EXPECT_EQ(recordOf(*byRun), recordOf(*byCell));
    }
}

TEST(Column, RecordLengthIsWhatSerializeWrites)
{
    int type = 0;
    for (const auto& make : everyColumnType()) {
        SCOPED_TRACE("column type " + std::to_string(type++));
        auto c = make();
        // recordLength() must agree with the bytes written both for a new column and after the
        // name, the capacity and the texts have changed.
        EXPECT_EQ(recordOf(*c).size(), c->recordLength());
        c->m_name = "a longer name";
        c->putString(1400, "12345.5");
        // An empty text still costs its magic and its length, which a sum over the letters alone
        // would miss.
        c->putString(3, "");
        EXPECT_EQ(recordOf(*c).size(), c->recordLength());
    }
}

// Through a byte-swapping buffer the cells are one raw run, reversed as a whole: the last cell
// comes first, each cell big-endian.
TEST(Column, CellsThroughASwappingBufferAreOneReversedRun)
{
    // Numbers in the name record are swapped one by one, but its letters keep their order.
    const Bytes name = {0x00, 0x0c, 0xc7, 0x49, 0x00, 0x00, 0x00, 0x03, 'o', 'l', 'd'};
    // Reversing all 12 bytes at once puts cell 2 first and also reverses the bytes within each
    // cell. Swapping cell by cell would instead give 1, -2, 3 in big-endian form.
    const Bytes cells = {0x00, 0x00, 0x00, 0x03, 0xff, 0xff, 0xff, 0xfe, 0x00, 0x00, 0x00, 0x01}; // 1, -2, 3
    Bytes old = {0x0d, 0x2b, 0x47, 0x2d, 0x00, 0x00, 0x03, 0xe8}; // magic, version 1000
    old.insert(old.end(), name.begin(), name.end());
    old.insert(old.end(), {0, 0, 0, 0, 0, 0, 0, 3});
    old.insert(old.end(), cells.begin(), cells.end());

    auto in = std::make_shared<Buffer>(old);
    in->m_swap = true;
    Column_Int32 back(in);
    ASSERT_TRUE(back.m_readOk);
    // A version-1000 record leaves no spare cells, so serializing it again writes just these
    // three.
    ASSERT_EQ(back.m_capacity, 3u);
    EXPECT_EQ(back.getInt32(0), 1);
    EXPECT_EQ(back.getInt32(1), -2);
    EXPECT_EQ(back.getInt32(2), 3);

    auto out = Buffer::instance(0);
    out->m_swap = true;
    back.serialize(out);
    Bytes written = {0x0d, 0x2b, 0x47, 0x2d, 0x00, 0x00, 0x03, 0xe9}; // magic, version 1001
    // The newer version adds a second count, so the record written is 8 bytes longer than the one
    // read.
    written.insert(written.end(), name.begin(), name.end());
    written.insert(written.end(), {0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 3}); // rows, cells
    written.insert(written.end(), cells.begin(), cells.end());
    ASSERT_EQ(out->m_position, written.size());
    EXPECT_EQ(bytesOf(*out, 0, written.size()), written);
}
