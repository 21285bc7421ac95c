/*
 * Exercises ModelGrid from its byte record to its geometry: records are built by hand and compared
 * with what serialize writes, then read back whole, in older form or damaged. Further tests
 * convert between positions and node indices, export and import corner files, and fit a grid to
 * table points. Many expectations lean on the default grid, which has its origin at 0, spacing
 * 100, angle 0 and 2 x 2 nodes. Failing calls run inside capture, which collects the reports and
 * printed text that the tests then count.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const double kPi = 3.14159265358979323846;

Bytes emptyMap(int32_t magic)
{
    Bytes b;
    put<int32_t>(b, magic);
    put<int32_t>(b, 1000);
    put<int32_t>(b, 0);
    return b;
}

// Builds the 48 bytes that the record forms share: two int32, four doubles (origin, spacing,
// angle) and two int32 node counts. What follows depends on the version: 1001 goes on with the
// inline and crossline fields and two array maps, 1000 with the maps alone, and 8888 ends here.
Bytes geometryBytes(int32_t version, double x0, double y0, double s, double a, int32_t nx, int32_t ny)
{
    Bytes b;
    put<int32_t>(b, 19364777);
    put<int32_t>(b, version);
    put<double>(b, x0);
    put<double>(b, y0);
    put<double>(b, s);
    put<double>(b, a);
    put<int32_t>(b, nx);
    put<int32_t>(b, ny);
    return b;
}

std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    return std::make_shared<Buffer>(bytes);
}

// One killed value goes into every row, so a caller gets either a fully live table or a fully dead
// one.
std::shared_ptr<Table> pointTable(const std::vector<std::pair<double, double>>& points, int32_t killed = 0)
{
    auto t = Table::instance("Station");
    const auto cx = t->column_index("Easting", DataType::Float64);
    const auto cy = t->column_index("Northing", DataType::Float64);
    const auto ck = t->column_index("Killed", DataType::Int32);
    for (const auto& [x, y] : points) {
        const auto r = t->row_add();
        t->putDouble(r, cx, x);
        t->putDouble(r, cy, y);
        t->putInt32(r, ck, killed);
    }
    return t;
}

} // namespace

TEST(ModelGridRecord, DefaultRecordBytes)
{
    ModelGrid grid;
    // The total is 48 bytes of geometry, 8 for inline and crossline, and 12 for each empty map,
    // which makes 80. The Bool map comes first at offset 56 and the Float map second at offset 68;
    // swapping them would break existing records.
    Bytes expected = geometryBytes(1001, 0, 0, 100, 0, 2, 2);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 1000);
    append(expected, emptyMap(9344422));
    append(expected, emptyMap(7373701));
    const Bytes record = recordOf(grid);
    ASSERT_EQ(record.size(), 80u);
    EXPECT_EQ(record, expected);
    // Spot checks of the layout as written out by hand.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), (Bytes{0xa9, 0x7b, 0x27, 0x01, 0xe9, 0x03, 0x00, 0x00}));
    // Offset 24 is past two int32 and the two origin doubles, so these eight bytes are the
    // spacing, 100.0 as a little-endian double.
    EXPECT_EQ(Bytes(record.begin() + 24, record.begin() + 32), (Bytes{0, 0, 0, 0, 0, 0, 0x59, 0x40}));
    EXPECT_EQ(Bytes(record.begin() + 56, record.begin() + 60), (Bytes{0xa6, 0x95, 0x8e, 0x00}));
    EXPECT_EQ(Bytes(record.begin() + 68, record.begin() + 72), (Bytes{0x85, 0x83, 0x70, 0x00}));

    auto buffer = Buffer::instance(8);
    grid.serialize_no_arrays(buffer);
    const Bytes geometry = written(buffer);
    ASSERT_EQ(geometry.size(), 48u);
    EXPECT_EQ(geometry, geometryBytes(8888, 0, 0, 100, 0, 2, 2));
    EXPECT_EQ(Bytes(geometry.begin() + 4, geometry.begin() + 8), (Bytes{0xb8, 0x22, 0x00, 0x00}));
}

TEST(ModelGridRecord, RoundTripsArraysAndVersions)
{
    ModelGrid grid;
    grid.set(10, 20, 25, 0.3, 4, 3);
    grid.m_inlineAtOrigin = 7;
    grid.m_crosslineAtOrigin = 9;
    // The arrays are requested after set, because they take their 4 x 3 size from the node counts
    // at that moment.
    auto a = grid.arrayFloat2D_get("A", 0);
    auto m = grid.arrayBool2D_get("M", false);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            a->put(i, j, i * 10.5f + j);
            m->put(i, j, (i + j) % 2 == 0);
        }
    auto buffer = Buffer::instance(16);
    grid.serialize(buffer);
    // Writing leaves the position behind the record, so it must go back to 0 before the same
    // buffer can be read.
    buffer->m_position = 0;
    ModelGrid back(buffer);
    EXPECT_EQ(back.m_originX, 10);
    EXPECT_EQ(back.m_originY, 20);
    EXPECT_EQ(back.m_nodeSpacingH, 25);
    EXPECT_EQ(back.m_angle, 0.3);
    EXPECT_EQ(back.m_nodeCountX, 4);
    EXPECT_EQ(back.m_nodeCountY, 3);
    EXPECT_EQ(back.m_inlineAtOrigin, 7);
    EXPECT_EQ(back.m_crosslineAtOrigin, 9);
    ASSERT_EQ(back.m_arraysFloat.count("A"), 1u);
    ASSERT_EQ(back.m_arraysBool.count("M"), 1u);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) {
            // Exact comparison works because each value is a multiple of 0.5 no larger than 33.5,
            // which a float holds without rounding.
            EXPECT_EQ(back.m_arraysFloat["A"]->get(i, j), i * 10.5f + j);
            EXPECT_EQ(back.m_arraysBool["M"]->get(i, j), (i + j) % 2 == 0);
        }

    // Version 1000 has no inline and crossline fields: a grid read from it holds 0 there.
    Bytes old = geometryBytes(1000, 1, 2, 30, 0, 5, 6);
    append(old, emptyMap(9344422));
    append(old, emptyMap(7373701));
    ModelGrid fromOld(bufferOf(old));
    EXPECT_EQ(fromOld.m_nodeCountX, 5);
    EXPECT_EQ(fromOld.m_nodeSpacingH, 30);
    EXPECT_EQ(fromOld.m_inlineAtOrigin, 0);
    EXPECT_EQ(fromOld.m_crosslineAtOrigin, 0);

    // A geometry record read into a grid that holds arrays keeps them.
    grid.deserialize(bufferOf(geometryBytes(8888, 5, 6, 50, 0, 4, 3)));
    EXPECT_EQ(grid.m_originX, 5);
    EXPECT_EQ(grid.m_nodeSpacingH, 50);
    EXPECT_EQ(grid.m_arraysFloat.size(), 1u);
    EXPECT_EQ(grid.m_arraysBool.size(), 1u);

    auto copy = grid.clone_no_arrays();
    EXPECT_EQ(copy->m_originX, 5);
    EXPECT_EQ(copy->m_nodeSpacingH, 50);
    EXPECT_EQ(copy->m_nodeCountX, 4);
    EXPECT_TRUE(copy->m_arraysFloat.empty());
    EXPECT_TRUE(copy->m_arraysBool.empty());
    // The copy carries geometry only: inline and crossline start again at 0 even though this grid
    // was given 7 and 9.
    EXPECT_EQ(copy->m_inlineAtOrigin, 0);
    EXPECT_EQ(copy->m_crosslineAtOrigin, 0);
}

TEST(ModelGridRecord, SaveAndRead)
{
    TempDir dir;
    ModelGrid grid;
    grid.set(100, 200, 12.5, 0.2, 6, 7);
    grid.arrayFloat2D_get("Fold", 3);
    const std::string path = (dir / "ModelGrid").string();
    grid.save(path);
    ModelGrid back;
    // With no Float arrays left in the target, "Fold" can only have come from the file.
    back.m_arraysFloat.clear();
    back.read(path);
    EXPECT_EQ(back.m_originX, 100);
    EXPECT_EQ(back.m_nodeCountY, 7);
    ASSERT_EQ(back.m_arraysFloat.count("Fold"), 1u);
    EXPECT_EQ(back.m_arraysFloat["Fold"]->get(5, 6), 3);
}

TEST(ModelGridRecord, BadRecordsAreReportedAndTheProcessGoesOn)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    // The geometry in these records (origin 1, spacing 10, 3 x 3 nodes) differs from the defaults
    // on purpose. Finding 0, 100 and 2 x 2 afterwards shows that a refused header changes no
    // field, and the single report shows that reading stopped there instead of running on into the
    // missing maps.
    Bytes badMagic = geometryBytes(1001, 1, 1, 10, 0, 3, 3);
    badMagic[0] ^= 0xff;
    const std::vector<Case> cases = {
        {"wrong magic", badMagic, "Bad magic"},
        {"version 1234", geometryBytes(1234, 1, 1, 10, 0, 3, 3), "bad version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<ModelGrid> grid;
        const auto cap = capture([&] { grid = std::make_shared<ModelGrid>(bufferOf(c.bytes)); });
        EXPECT_EQ(cap.reports, 1);
        EXPECT_EQ(cap.fileMessages(), std::vector<std::string>{std::string("Shared/grids: ") + c.message});
        EXPECT_EQ(grid->m_originX, 0);
        EXPECT_EQ(grid->m_nodeSpacingH, 100);
        EXPECT_EQ(grid->m_nodeCountX, 2);
        EXPECT_EQ(grid->m_nodeCountY, 2);
        EXPECT_EQ(grid->m_inlineAtOrigin, 0);
    }

    // A damaged Float map inside the record: one report, no Float arrays, geometry read.
    ModelGrid grid;
    grid.set(3, 4, 10, 0, 3, 3);
    grid.arrayFloat2D_get("A", 1);
    auto buffer = Buffer::instance(16);
    grid.serialize(buffer);
    // The grid has no Bool arrays, so that map keeps its 12 bytes and the Float map starts at 48 +
    // 8 + 12 = 68. The assertion confirms the offset before the bytes there are overwritten; a
    // layout change would otherwise damage some other field.
    ASSERT_EQ(buffer->getInt32(68), 7373701);
    poke(*buffer, 68, 1234567);
    buffer->m_position = 0;
    std::shared_ptr<ModelGrid> back;
    const auto cap = capture([&] { back = std::make_shared<ModelGrid>(buffer); });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_TRUE(cap.has("Bad magic"));
    EXPECT_TRUE(back->m_arraysFloat.empty());
    // The geometry stands before the maps in the record, so it has already been read when the
    // Float map is refused.
    EXPECT_EQ(back->m_originX, 3);
}

TEST(ModelGridConversion, Cases)
{
    // Spacing below 0.5 is raised.
    ModelGrid small;
    small.set(0, 0, 0.2, 0, 3, 3);
    EXPECT_EQ(small.m_nodeSpacingH, 0.5);

    // Round trip through the rotated grid.
    ModelGrid rotated;
    rotated.set(1000, 2000, 25, 30 * kPi / 180, 10, 10);
    const double x = rotated.nodeX(3, 4);
    const double y = rotated.nodeY(3, 4);
    // The position of node (3, 4) is turned back into indices through the inverse rotation. The
    // fractional indices may be off by rounding, while the nearest ones must be exact.
    rotated.setNearestIndices(x, y);
    EXPECT_NEAR(rotated.m_floatIndexX, 3, 1e-9);
    EXPECT_NEAR(rotated.m_floatIndexY, 4, 1e-9);
    EXPECT_EQ(rotated.m_nearestIndexX, 3);
    EXPECT_EQ(rotated.m_nearestIndexY, 4);

    // Corner extremes are those of the four corner nodes.
    std::vector<double> xs;
    // With a rotated grid the smallest X and the smallest Y belong to different corners, so all
    // four are collected and each extreme is searched on its own.
    std::vector<double> ys;
    for (int i : {0, 9})
        for (int j : {0, 9}) {
            xs.push_back(rotated.nodeX(i, j));
            ys.push_back(rotated.nodeY(i, j));
        }
    EXPECT_DOUBLE_EQ(rotated.minimumX(), *std::min_element(xs.begin(), xs.end()));
    EXPECT_DOUBLE_EQ(rotated.maximumX(), *std::max_element(xs.begin(), xs.end()));
    EXPECT_DOUBLE_EQ(rotated.minimumY(), *std::min_element(ys.begin(), ys.end()));
    EXPECT_DOUBLE_EQ(rotated.maximumY(), *std::max_element(ys.begin(), ys.end()));

    struct Near {
        double x, y;
        bool inside;
        int i, j;
    };
    ModelGrid grid;
    // With spacing 100, (60, 140) is 0.6 and 1.4 spacings out and lands on node (1, 1). At X 160
    // the index becomes 2, past the last node 1, so the point is outside. X -40 still gives index
    // 0 but is outside because it lies before the origin, and the origin itself is outside too: a
    // position must be greater than 0.
    for (const Near& n : {Near{0, 0, false, 0, 0}, Near{40, 40, true, 0, 0}, Near{60, 140, true, 1, 1},
                          Near{160, 50, false, 2, 1}, Near{-40, 50, false, 0, 1}}) {
        SCOPED_TRACE(std::to_string(n.x) + "," + std::to_string(n.y));
        EXPECT_EQ(grid.setNearestIndices(n.x, n.y), n.inside);
        EXPECT_EQ(grid.m_nearestIndexX, n.i);
        EXPECT_EQ(grid.m_nearestIndexY, n.j);
    }

    bool inside = true;
    // X 250 is 2.5 spacings out, beyond the last node. Both the lower and the fractional index are
    // then held at 1, the last index, and the call returns false after printing each of the four
    // values once. A point inside prints nothing.
    const auto cap = capture([&] { inside = grid.setLowerIndices(250, 50); });
    EXPECT_FALSE(inside);
    EXPECT_EQ(cap.linesStartingWith("ModelGrid::setLowerIndices FloatIndexX "), 1);
    EXPECT_EQ(cap.linesStartingWith("ModelGrid::setLowerIndices FloatIndexY "), 1);
    EXPECT_EQ(cap.linesStartingWith("ModelGrid::setLowerIndices LowerIndexX "), 1);
    EXPECT_EQ(cap.linesStartingWith("ModelGrid::setLowerIndices LowerIndexY "), 1);
    EXPECT_EQ(grid.m_lowerIndexX, 1);
    EXPECT_EQ(grid.m_floatIndexX, 1);
    EXPECT_EQ(grid.m_lowerIndexY, 0);
    const auto quiet = capture([&] { inside = grid.setLowerIndices(50, 50); });
    EXPECT_TRUE(inside);
    EXPECT_TRUE(quiet.out.empty());

    ModelGrid withArrays;
    withArrays.arrayFloat2D_get("F", 0);
    withArrays.arrayBool2D_get("B", false);
    EXPECT_EQ(withArrays.memory(), 1024);
}

TEST(ModelGridCorners, ExportCSV)
{
    TempDir dir;
    ModelGrid grid;
    const std::string path = (dir / "grid.csv").string();
    EXPECT_TRUE(grid.exportCSV(path));
    // Each line holds inline, crossline, X and Y, with crossline running fastest. Numbering starts
    // at 1000 here while the grid's own inline and crossline at the origin are 0. One inline step
    // moves X by 100 and one crossline step moves Y by 100.
    EXPECT_EQ(readFile(path), "1000,1000,0,0\n1000,1001,0,100\n1001,1000,100,0\n1001,1001,100,100\n");

    bool ok = true;
    // The parent directory does not exist and is not created, so the export returns false with one
    // report.
    const auto cap = capture([&] { ok = grid.exportCSV((dir / "missing" / "grid.csv").string()); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(cap.reports, 1);
}

TEST(ModelGridCorners, ThreeCornerImport)
{
    TempDir dir;
    const std::string path = (dir / "corners.csv").string();
    const std::string comments = path + "_comments";

    // The lines are the origin, a point further along the inline numbers and one further along the
    // crossline numbers. Ten inlines over 100 and twenty crosslines over 200 both give a bin of
    // 10, and the node counts are the steps plus one: 11 and 21.
    writeText(path, "1000,1000,500,500\n1010,1000,600,500\n1000,1020,500,700\n");
    ModelGrid grid;
    EXPECT_TRUE(grid.importThreeCornerCSV(path));
    EXPECT_NEAR(grid.m_nodeSpacingH, 10, 1e-12);
    EXPECT_EQ(grid.m_angle, 0);
    EXPECT_EQ(grid.m_nodeCountX, 11);
    EXPECT_EQ(grid.m_nodeCountY, 21);
    EXPECT_EQ(grid.m_originX, 500);
    // The notes file appears when a check on the corners fails, so a good import must leave none
    // behind.
    EXPECT_FALSE(std::filesystem::exists(comments));

    // The same corners turned by 30 degrees about the first.
    const double a = 30 * kPi / 180;
    auto turned = [&](double dx, double dy) {
        return std::to_string(500 + dx * std::cos(a) - dy * std::sin(a)) + "," +
               std::to_string(500 + dx * std::sin(a) + dy * std::cos(a));
    };
    writeText(path, "1000,1000,500,500\n1010,1000," + turned(100, 0) + "\n1000,1020," + turned(0, 200) + "\n");
    ModelGrid turnedGrid;
    EXPECT_TRUE(turnedGrid.importThreeCornerCSV(path));
    EXPECT_NEAR(turnedGrid.m_angle, 0.5235988, 1e-6);
    // The tolerance is wider than in the unrotated case because std::to_string keeps six decimals,
    // so the turned corners reach the file slightly rounded.
    EXPECT_NEAR(turnedGrid.m_nodeSpacingH, 10, 1e-5);

    // Gives a point at the chosen angle and distance from the first corner (500, 500). Used for
    // the third corner, 90 degrees would be a right angle, so 89 and 91 test one degree of error
    // on either side.
    auto axis = [](double degrees, double length) {
        const double r = degrees * kPi / 180;
        return std::to_string(500 + length * std::cos(r)) + "," + std::to_string(500 + length * std::sin(r));
    };
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    // Each text breaks one rule and is meant to pass the checks before it. For the crossline bin,
    // 210 / 20 = 10.5 does not match 100 / 10 = 10. For the small bin, both axes give 0.05 (0.5 /
    // 10 and 1 / 20), so the sizes agree and the import gets as far as the minimum size.
    const std::vector<Case> cases = {
        {"three fields", "1000,1000,500\n1010,1000,600,500\n1000,1020,500,700\n",
         "First line does not have four comma separated values"},
        {"second crossline", "1000,1000,500,500\n1010,1001,600,500\n1000,1020,500,700\n",
         "First and second lines must have same crossline and increasing inline"},
        {"crossline bin", "1000,1000,500,500\n1010,1000,600,500\n1000,1020,500,710\n",
         "Iline/crossline bin sizes must be the same"},
        {"89 degrees", "1000,1000,500,500\n1010,1000,600,500\n1000,1020," + axis(89, 200) + "\n", "Axes not orthogonal"},
        {"91 degrees", "1000,1000,500,500\n1010,1000,600,500\n1000,1020," + axis(91, 200) + "\n", "Axes not orthogonal"},
        {"left-handed", "1000,1000,500,500\n1010,1000,600,500\n1000,1020,500,300\n", "Must have right-hand axes"},
        {"bin too small", "1000,1000,500,500\n1010,1000,500.5,500\n1000,1020,500,501\n", "Bin size too small"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Notes from the previous case must go first, or a case that wrote none would be compared
        // with old text.
        std::filesystem::remove(comments);
        writeText(path, c.text);
        ModelGrid g;
        bool ok = true;
        capture([&] { ok = g.importThreeCornerCSV(path); });
        EXPECT_FALSE(ok);
        // The notes repeat the input text unchanged, then add a line with a single space, a
        // heading and the reason for the refusal.
        std::string expected = c.text + " \nThree corner import notes....\n" + c.message + "\n";
        EXPECT_EQ(readFile(comments), expected);
    }

    // Fields of earlier lines stay set after a later failure.
    writeText(path, "1000,1000,500,500\n1010,1000,600,500\n1000,1020,500,710\n");
    ModelGrid partial;
    capture([&] { partial.importThreeCornerCSV(path); });
    // The bins disagree (10 against 10.5), but the origin and both node counts were stored before
    // that comparison. A caller that needs the old geometry after a failed import has to keep its
    // own copy.
    EXPECT_EQ(partial.m_originX, 500);
    EXPECT_EQ(partial.m_nodeCountX, 11);
    EXPECT_EQ(partial.m_nodeCountY, 21);

    std::filesystem::remove(comments);
    writeText(path, "1000,1000,500,500\n1010,1000,600,500\n");
    ModelGrid two;
    // Two lines are too few for the corner checks to start, so the import returns false without
    // writing notes.
    EXPECT_FALSE(two.importThreeCornerCSV(path));
    EXPECT_FALSE(std::filesystem::exists(comments));
}

TEST(ModelGridFit, AutofitAndGeometryCheck)
{
    std::vector<std::pair<double, double>> diagonal;
    for (int k = 0; k <= 10; ++k)
        diagonal.emplace_back(100.0 * k, 100.0 * k);
    auto table = pointTable(diagonal);
    // The null entry checks that autofit passes over missing tables and still uses the others.
    std::vector<std::shared_ptr<Table>> tables = {table, nullptr};
    ModelGrid grid;
    grid.autofit(tables);
    // The angle is compared exactly, although it is about 1e-8 short of a quarter of pi, so even a
    // tiny change in how autofit arrives at it shows up here.
    EXPECT_EQ(grid.m_angle, 0.78539815);
    // The points span about 1414, or 14 whole spacings, along the diagonal and have no width
    // across it. The counts of 19 and 5 are therefore both five more than the whole spacings
    // covered, which leaves room around the points.
    EXPECT_EQ(grid.m_nodeCountX, 19);
    EXPECT_EQ(grid.m_nodeCountY, 5);
    EXPECT_EQ(grid.m_nodeSpacingH, 100);
    const auto quiet = capture([&] { grid.checkGeometryTable(table); });
    EXPECT_TRUE(quiet.out.empty()) << quiet.out;

    // Every row killed: the grid stays as it was, with one report.
    std::vector<std::shared_ptr<Table>> dead = {pointTable(diagonal, 1)};
    ModelGrid unchanged;
    const auto cap = capture([&] { unchanged.autofit(dead); });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_TRUE(cap.has("No points"));
    EXPECT_EQ(unchanged.m_angle, 0);
    EXPECT_EQ(unchanged.m_nodeCountX, 2);

    // Rows 0.7 and 1.6 spacings before the first column: only the second is outside.
    ModelGrid plain;
    // A position of -0.7 spacings still ends at index 0 and is accepted, while -1.6 ends at -1 and
    // is counted as bad. The point at (50, 50) is an ordinary inside point, so the printed count
    // is 1.
    const auto bad = capture([&] { plain.checkGeometryTable(pointTable({{-70, 50}, {-160, 50}, {50, 50}})); });
    EXPECT_EQ(bad.out, "ModelGrid::checkGeometryTable numBad 1\n");
}
