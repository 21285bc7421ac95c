/*
 * Exercises the ways a Grid3D gets its geometry other than from traces: importing corner lines
 * from text, creating it from coordinate bounds, and reading a serialized record. Each route must
 * leave m_valid true on success, and false with finite or zero coefficients on refusal. Results
 * are checked by going back out again, through exported text, exact record bytes, clones and a
 * second read. The last test covers the per-bin cell, whose sums turn into means once adding is
 * finished.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Grid3D_Cell.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const double kPi = 3.14159265358979323846;
// Each line is inline, crossline, x, y. 100 inlines span 2500 in x and 100 crosslines span 2500 in
// y, so both steps are 25.
const char* const kFourCorners = "1000,1000,1000,5000\n1000,1100,1000,7500\n1100,1000,3500,5000\n1100,1100,3500,7500\n";

// A new Bounds is empty until it is expanded; passing one as it comes is among the refused inputs
// further down.
std::shared_ptr<Bounds> range(double lo, double hi)
{
    auto b = Bounds::instance();
    b->expand(lo);
    b->expand(hi);
    return b;
}

// Each call overwrites the same corners.txt in dir, so the grid must have finished with the file
// before the next import. Captured reports are dropped; tests that need them call importCSV
// themselves.
bool importText(Grid3D& grid, const TempDir& dir, const std::string& text, bool commas = true)
{
    const std::string path = (dir / "corners.txt").string();
    writeText(path, text);
    bool ok = false;
    capture([&] { ok = grid.importCSV(path, commas); });
    return ok;
}

} // namespace

TEST(Grid3DImport, FourCornersFitAndExportBack)
{
    TempDir dir;
    Grid3D grid;
    ASSERT_TRUE(importText(grid, dir, kFourCorners));
    EXPECT_TRUE(grid.m_valid);
    EXPECT_NEAR(grid.m_xPerInline, 25, 1e-6);
    EXPECT_NEAR(grid.m_yPerCrossline, 25, 1e-6);
    EXPECT_NEAR(grid.m_xPerCrossline, 0, 1e-6);
    EXPECT_NEAR(grid.m_yPerInline, 0, 1e-6);
    EXPECT_NEAR(grid.m_inlinePerY, 0, 1e-6);
    EXPECT_NEAR(grid.m_crosslinePerX, 0, 1e-6);
    EXPECT_NEAR(grid.m_binSizeInline, 25, 1e-6);
    EXPECT_NEAR(grid.m_binSizeCrossline, 25, 1e-6);
    EXPECT_EQ(grid.m_inlineMin, 1000);
    EXPECT_EQ(grid.m_inlineMax, 1100);
    EXPECT_EQ(grid.m_crosslineMin, 1000);
    EXPECT_EQ(grid.m_crosslineMax, 1100);
    EXPECT_EQ(grid.m_inlineCount, 101);
    EXPECT_EQ(grid.m_crosslineCount, 101);
    EXPECT_EQ(grid.m_importLines.size(), 4u);
    ASSERT_TRUE(grid.m_fitTable);
    EXPECT_EQ(grid.m_fitTable->name(), "Grid");
    ASSERT_EQ(grid.m_fitTable->row_count(), 4u);
    const auto colError = grid.m_fitTable->column_index("Error", DataType::Float64);
    // Four lines give eight equations for six coefficients. These corners agree exactly, so the
    // leftover error per line is only rounding.
    for (uint64_t r = 0; r < 4; ++r)
        EXPECT_LT(grid.m_fitTable->getDouble(r, colError), 1e-6);
    EXPECT_EQ(grid.inlineAt(3500, 5000), 1100);
    EXPECT_EQ(grid.crosslineAt(1000, 7500), 1100);

    const std::string out = (dir / "export.csv").string();
    EXPECT_TRUE(grid.exportCSV(out, false));
    // The exported order has the crossline changing fastest, and coordinates carry three decimals
    // whatever the input had.
    EXPECT_EQ(readFile(out), "1000,1000,1000.000,5000.000\n1000,1100,1000.000,7500.000\n"
                             "1100,1000,3500.000,5000.000\n1100,1100,3500.000,7500.000\n");
    bool ok = true;
    // The directory "no" does not exist under the temporary one, so opening the file fails. That
    // must give false and one report.
    const auto cap = capture([&] { ok = grid.exportCSV((dir / "no" / "x.csv").string(), false); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(cap.reports, 1);
}

TEST(Grid3DImport, LineFormsAndRotation)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string text;
        bool commas;
    };
    // Three corners are enough for six coefficients. The fifth line would spoil the fit if it were
    // read, since line pair (1050, 1050) belongs at (2250, 6250) and not at (0, 0).
    const std::vector<Case> cases = {
        {"three lines", "1000,1000,1000,5000\n1000,1100,1000,7500\n1100,1000,3500,5000\n", true},
        {"fifth ignored", std::string(kFourCorners) + "1050,1050,0,0\n", true},
        {"blank-separated", "1000 1000 1000 5000\n1000 1100 1000 7500\n1100 1000 3500 5000\n", false},
        {"quoted", "\"1000\",\"1000\",\"1000\",\"5000\"\n1000,1100,1000,7500\n1100,1000,3500,5000\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid3D grid;
        ASSERT_TRUE(importText(grid, dir, c.text, c.commas));
        EXPECT_NEAR(grid.m_xPerInline, 25, 1e-6);
        EXPECT_NEAR(grid.m_yPerCrossline, 25, 1e-6);
        // The origin is x at inline 0, far outside the corners: 1000 - 25 * 1000 = -24000.
        EXPECT_NEAR(grid.m_xOrigin, 1000 - 25 * 1000, 1e-5);
        EXPECT_EQ(grid.m_inlineCount, 101);
    }

    // Inline axis at 30 degrees to east, bin 25.
    const double a = 30 * kPi / 180;
    std::string text;
    for (int il : {0, 10})
        for (int xl : {0, 10}) {
            const double x = 1000 + 25 * (il * std::cos(a) - xl * std::sin(a));
            const double y = 2000 + 25 * (il * std::sin(a) + xl * std::cos(a));
            char line[128];
            // Line numbers are shifted by 500 and 700 while x and y use the unshifted values, so
            // the fit has to find the offset itself. Six decimals keep the text rounding well
            // below the 1e-6 tolerances.
            std::snprintf(line, sizeof line, "%d,%d,%.6f,%.6f\n", 500 + il, 700 + xl, x, y);
            text += line;
        }
    Grid3D rotated;
    ASSERT_TRUE(importText(rotated, dir, text));
    // 25 * cos 30° = 21.650635 and 25 * sin 30° = 12.5; together they give back the bin size, the
    // root of the sum of their squares.
    EXPECT_NEAR(rotated.m_xPerInline, 21.650635, 1e-6);
    EXPECT_NEAR(rotated.m_yPerInline, 12.5, 1e-6);
    EXPECT_NEAR(rotated.m_binSizeInline, 25, 1e-6);
    EXPECT_NEAR(rotated.m_binSizeCrossline, 25, 1e-6);

    // Corners at negative coordinates survive their own corner file.
    Grid3D negative;
    ASSERT_TRUE(importText(negative, dir, "10,20,-500,-800\n10,30,-500,-550\n20,20,-250,-800\n"));
    const std::string exported = (dir / "negative.csv").string();
    ASSERT_TRUE(negative.exportCSV(exported, true));
    const std::string first = readFile(exported);
    // Only three corners went in. The fourth comes from the fit: one step of 10 inlines adds 250
    // to x and 10 crosslines add 250 to y, giving (-250, -550) for (20, 30).
    EXPECT_EQ(first, "10,20,-500.000,-800.000\n10,30,-500.000,-550.000\n20,20,-250.000,-800.000\n"
                     "20,30,-250.000,-550.000\n");
    Grid3D again;
    ASSERT_TRUE(importText(again, dir, first));
    ASSERT_TRUE(again.exportCSV(exported, true));
    // A second pass through import and export must not drift by even one digit.
    EXPECT_EQ(readFile(exported), first);
}

// Bad corner files must be turned down with exactly one report each, whether the reading, the
// parsing or the fit fails. The collinear case parses well, but all its lines are on inline 1000,
// so no inline step exists.
TEST(Grid3DImport, Refusals)
{
    TempDir dir;
    struct Case {
        const char* name;
        std::string text; // empty: no file at all
        // Null means that just the number of reports is checked, not the wording.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"missing file", "", "Failed to read file"},
        {"two lines", "1000,1000,0,0\n1000,1100,0,2500\n", "list.size() < 3"},
        {"three fields", "1000,1000,0,0\n1000,1100,2500\n1100,1000,2500,0\n", "list.size != 4"},
        {"no digit", "1000,1000,0,0\n1000,1100,0,2500\n1100,abc,2500,0\n", nullptr},
        {"collinear", "1000,1000,0,0\n1000,1100,0,2500\n1000,1050,0,1250\n", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets a path of its own, so "missing file" cannot pick up text written by
        // another case.
        const std::string path = (dir / c.name).string();
        if (!c.text.empty())
            writeText(path, c.text);
        Grid3D grid;
        bool ok = true;
        const auto cap = capture([&] { ok = grid.importCSV(path, true); });
        EXPECT_FALSE(ok);
        EXPECT_FALSE(grid.m_valid);
        EXPECT_EQ(cap.reports, 1) << cap.out;
        if (c.message) {
            EXPECT_EQ(cap.fileMessages(), std::vector<std::string>{std::string("Shared/grids: ") + c.message});
        }
        for (double v : {grid.m_xPerInline, grid.m_xPerCrossline, grid.m_xOrigin, grid.m_yPerInline,
                         grid.m_yPerCrossline, grid.m_yOrigin, grid.m_inlinePerX, grid.m_inlinePerY,
                         grid.m_inlineOrigin, grid.m_crosslinePerX, grid.m_crosslinePerY, grid.m_crosslineOrigin})
            EXPECT_TRUE(std::isfinite(v));
    }
}

TEST(Grid3DRecord, CreateAndGeometryBytes)
{
    Grid3D grid;
    grid.create(10, range(0, 100), range(0, 50));
    EXPECT_TRUE(grid.m_valid);
    // The grid starts two bins before the lower bound: 0 - 2 * 10 = -20, at line pair (1000,
    // 1000).
    EXPECT_EQ(grid.worldX(1000, 1000), -20);
    EXPECT_EQ(grid.m_inlineMax, 1014);
    EXPECT_EQ(grid.m_crosslineMax, 1009);
    // Two bins of margin lie at the upper end as well: x runs from -20 to 120 and y from -20 to 70
    // in steps of 10, which makes 15 and 10 lines.
    EXPECT_EQ(grid.m_inlineCount, 15);
    EXPECT_EQ(grid.m_crosslineCount, 10);

    auto buffer = Buffer::instance(8);
    grid.serialize_no_arrays(buffer);
    Bytes expected;
    put<int32_t>(expected, 1007709);
    put<int32_t>(expected, 2000);
    // The two directions must undo each other: x -20 gives 0.1 * -20 + 1002 = 1000, and inline
    // 1000 gives 10 * 1000 - 10020 = -20.
    for (double v : {10.0, 10.0, 0.1, 0.0, 1002.0, 0.0, 0.1, 1002.0, 10.0, 0.0, -10020.0, 0.0, 10.0, -10020.0})
        put<double>(expected, v);
    for (int32_t v : {1000, 1014, 1000, 1009})
        put<int32_t>(expected, v);
    ASSERT_EQ(expected.size(), 136u);
    EXPECT_EQ(written(buffer), expected);
    // Spelling out the leading bytes pins the low byte first order: 1007709 is 0x0F605D and 2000
    // is 0x07D0.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 8), (Bytes{0x5d, 0x60, 0x0f, 0x00, 0xd0, 0x07, 0x00, 0x00}));

    // Refused definitions change nothing.
    Grid3D refused;
    const auto cap = capture([&] {
        // The three refusals are a zero bin size, null bounds and bounds that were never expanded.
        refused.create(0, range(0, 1), range(0, 1));
        refused.create(10, nullptr, range(0, 1));
        refused.create(10, Bounds::instance(), range(0, 1));
    });
    EXPECT_EQ(cap.reports, 3);
    EXPECT_FALSE(refused.m_valid);
    EXPECT_EQ(refused.m_binSizeInline, 0);
}

TEST(Grid3DRecord, ArraysCopiesAndBadRecords)
{
    Grid3D grid;
    grid.create(10, range(0, 100), range(0, 50));
    // The first get under a name creates an array of the grid's size filled with the given
    // default; later gets return the same array and ignore their default.
    auto fold = grid.arrayInt2D_get("Fold", 0);
    auto validFlags = grid.arrayBool2D_get("Valid", false);
    auto v = grid.arrayFloat2D_get("V", 1.5f);
    EXPECT_EQ(fold->m_length1, 15);
    EXPECT_EQ(fold->m_length2, 10);
    fold->put(3, 4, 7);
    validFlags->put(14, 9, true);
    v->put(0, 0, -2);
    grid.arrayFloat2D_get("B", 0);
    grid.arrayFloat2D_get("a", 0);
    // Names sort by character code, which puts capitals before "a".
    EXPECT_EQ(grid.arrayFloat2D_list(), (std::vector<std::string>{"B", "V", "a"}));
    grid.arrayFloat2D_put("", v);
    grid.arrayFloat2D_put("W", nullptr);
    // Neither an empty name nor a null array adds an entry.
    EXPECT_EQ(grid.m_arraysFloat.size(), 3u);

    auto buffer = Buffer::instance(8);
    grid.serialize(buffer);
    // Serializing leaves the position at the end of the record, so it goes back to the start
    // before reading.
    buffer->m_position = 0;
    Grid3D back;
    back.deserialize(buffer);
    EXPECT_TRUE(back.m_valid);
    EXPECT_EQ(back.m_inlineCount, 15);
    EXPECT_EQ(back.arrayInt2D_get("Fold", 0)->get(3, 4), 7);
    EXPECT_TRUE(back.arrayBool2D_get("Valid", false)->get(14, 9));
    EXPECT_EQ(back.arrayFloat2D_get("V", 0)->get(0, 0), -2);
    // The stored 1.5 comes back although this get passes 0, which shows that the array was read
    // and not newly created.
    EXPECT_EQ(back.arrayFloat2D_get("V", 0)->get(5, 5), 1.5f);

    auto deep = grid.clone();
    EXPECT_TRUE(deep->m_valid);
    deep->arrayFloat2D_get("V", 0)->put(0, 0, 99);
    EXPECT_EQ(v->get(0, 0), -2);
    EXPECT_EQ(deep->m_arraysInt.size(), 1u);
    auto bare = grid.clone_no_arrays();
    EXPECT_TRUE(bare->m_valid);
    EXPECT_EQ(bare->m_inlineMax, 1014);
    EXPECT_TRUE(bare->m_arraysFloat.empty());
    EXPECT_TRUE(bare->m_arraysInt.empty());
    EXPECT_TRUE(bare->m_arraysBool.empty());

    struct Case {
        const char* name;
        std::shared_ptr<Buffer> buffer;
        const char* message;
    };
    // Builds a good record, overwrites one 32-bit value at a byte position and rewinds. Position 0
    // holds the magic, 4 the version, and 136 is the first value after the geometry, where the int
    // map begins.
    auto recordWith = [&](uint64_t position, int32_t value) {
        auto b = Buffer::instance(8);
        grid.serialize(b);
        poke(*b, position, value);
        b->m_position = 0;
        return b;
    };
    const std::vector<Case> cases = {
        {"version 1001", recordWith(4, 1001), "Bad version"},
        {"wrong magic", recordWith(0, 1007708), "bad magic"},
        {"null", nullptr, "null"},
        {"damaged int map", recordWith(136, 5), "bad magic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Grid3D g;
        // The grid is valid before the read, so a failed read has to clear the flag. With the
        // damaged map this holds even though the geometry ahead of it is intact.
        g.create(5, range(0, 10), range(0, 10));
        const auto cap = capture([&] { g.deserialize(c.buffer); });
        EXPECT_FALSE(g.m_valid);
        EXPECT_EQ(cap.fileMessages(), std::vector<std::string>{std::string("Shared/grids: ") + c.message});
    }
}

TEST(Grid3DRecord, NewGridAndText)
{
    Grid3D fresh;
    EXPECT_FALSE(fresh.m_valid);
    EXPECT_EQ(fresh.m_binSizeInline, 0);
    EXPECT_EQ(fresh.m_xPerInline, 0);
    EXPECT_EQ(fresh.m_inlineCount, 0);
    // The limits start reversed, so the first line number added replaces both. Their difference
    // does not fit in 32 bits, so the count must be 0 here and not max - min + 1, also after the
    // record is read back.
    EXPECT_EQ(fresh.m_inlineMin, 2000000000);
    EXPECT_EQ(fresh.m_crosslineMax, -2000000000);
    EXPECT_TRUE(fresh.m_cells.empty());
    auto buffer = Buffer::instance(8);
    fresh.serialize(buffer);
    buffer->m_position = 0;
    Grid3D back;
    const auto cap = capture([&] { back.deserialize(buffer); });
    EXPECT_FALSE(back.m_valid);
    EXPECT_EQ(back.m_inlineCount, 0);
    EXPECT_EQ(cap.reports, 0);

    TempDir dir;
    Grid3D grid;
    ASSERT_TRUE(importText(grid, dir, kFourCorners));
    const auto lines = grid.description();
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "   1000      1000        1000.0        5000.0");
    EXPECT_EQ(lines[3], "   1100      1100        3500.0        7500.0");
    EXPECT_EQ(lines[4], "Inline bin size 25.000");
    EXPECT_EQ(lines[5], "Crossline bin size 25.000");
}

TEST(Grid3D_Cell, SumsBecomeMeans)
{
    Grid3D_Cell cell(5, 6, 1, 2);
    EXPECT_EQ(cell.m_inline, 5);
    EXPECT_EQ(cell.m_crossline, 6);
    EXPECT_EQ(cell.m_firstTag, 1);
    EXPECT_EQ(cell.m_secondTag, 2);
    cell.add(1, 2, 3, -5);
    cell.add(3, 4, 5, -1);
    cell.finishedAdding();
    EXPECT_EQ(cell.m_count, 2);
    EXPECT_EQ(cell.m_first, 2);
    EXPECT_EQ(cell.m_second, 3);
    EXPECT_EQ(cell.m_third, 4);
    // The fourth value is kept as a maximum and not a mean; it starts at 0, so -5 and -1 do not
    // change it.
    EXPECT_EQ(cell.m_largestFourth, 0);

    Grid3D_Cell empty(0, 0, 0, 0);
    // Finishing without any add must not divide by the zero count: the means stay 0 instead of
    // turning into NaN.
    empty.finishedAdding();
    EXPECT_EQ(empty.m_count, 0);
    EXPECT_EQ(empty.m_first, 0);
    EXPECT_EQ(empty.m_third, 0);
}
