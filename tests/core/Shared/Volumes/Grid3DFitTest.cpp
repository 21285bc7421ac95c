/*
 * Checks how Grid3D turns traces into bins and a linear transform between line numbers and world
 * coordinates. Traces from a known placement go in through addToHasher, finishedAddingHasher then
 * fits them, and the coefficients, counts and arrays are compared with the numbers that produced
 * the traces. The fit has to come after the last trace and before results are read. Further tests
 * cover inputs that cannot be fitted, refitting over existing arrays, position queries, the byte
 * count and SEG-Y trace headers as the source.
 */
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Grid3D_Cell.h"
#include "Shared/Base/KeyNames.h"

#include "../../Seismic/SegyTestFiles.h"
#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const double kPi = 3.14159265358979323846;

using Place = std::function<void(int il, int xl, double& x, double& y)>;

// x depends on the inline alone and y on the crossline alone, so both cross terms of a fit must
// come out as zero. Bin (2, 2) lands at (1050, 5025).
void affine(int il, int xl, double& x, double& y)
{
    x = 1000 + 25.0 * il;
    y = 5000 + 12.5 * xl;
}

// The same spacings turned by 30 degrees: all four slopes become nonzero while the axes stay
// perpendicular, so the bin sizes must still be 25 and 12.5.
void rotated(int il, int xl, double& x, double& y)
{
    const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
    x = 1000 + 25.0 * il * c - 12.5 * xl * s;
    y = 5000 + 25.0 * il * s + 12.5 * xl * c;
}

void fill(Grid3D& grid, const Place& place, int il0, int il1, int xl0, int xl1)
{
    for (int il = il0; il <= il1; ++il)
        for (int xl = xl0; xl <= xl1; ++xl) {
            double x, y;
            place(il, xl, x, y);
            grid.addToHasher(il, xl, 0, 0, x, y, 0, 0);
        }
}

// ASSERT leaves this helper at the first mismatch but not the calling test, which carries on with
// its next statement.
void expectRoundTrip(const Grid3D& grid, const Place& place, int il0, int il1, int xl0, int xl1)
{
    for (int il = il0; il <= il1; ++il)
        for (int xl = xl0; xl <= xl1; ++xl) {
            double x, y;
            place(il, xl, x, y);
            ASSERT_EQ(grid.inlineAt(x, y), il) << il << " " << xl;
            ASSERT_EQ(grid.crosslineAt(x, y), xl) << il << " " << xl;
        }
}

// A fit that divides by a zero pair count or determinant would leave NaN or infinity in one of
// these fields.
bool coefficientsFinite(const Grid3D& g)
{
    for (double v : {g.m_binSizeInline, g.m_binSizeCrossline, g.m_xPerInline, g.m_xPerCrossline, g.m_xOrigin,
                     g.m_yPerInline, g.m_yPerCrossline, g.m_yOrigin, g.m_inlineOrigin, g.m_crosslineOrigin,
                     g.m_inlinePerX, g.m_inlinePerY, g.m_crosslinePerX, g.m_crosslinePerY})
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

TEST(Grid3DFit, AffineTracesGiveTheirTransform)
{
    Grid3D grid;
    fill(grid, affine, 10, 30, 100, 140);
    capture([&] { grid.finishedAddingHasher(); });
    ASSERT_TRUE(grid.m_valid);
    EXPECT_NEAR(grid.m_xPerInline, 25, 1e-9);
    EXPECT_NEAR(grid.m_yPerCrossline, 12.5, 1e-9);
    EXPECT_NEAR(grid.m_xPerCrossline, 0, 1e-9);
    EXPECT_NEAR(grid.m_yPerInline, 0, 1e-9);
    // The origin is the position of line pair (0, 0), extrapolated from inlines 10 to 30 and
    // crosslines 100 to 140. Slope errors grow with that distance, hence the wider tolerance.
    EXPECT_NEAR(grid.m_xOrigin, 1000, 1e-6);
    EXPECT_NEAR(grid.m_yOrigin, 5000, 1e-6);
    EXPECT_NEAR(grid.m_binSizeInline, 25, 1e-9);
    EXPECT_NEAR(grid.m_binSizeCrossline, 12.5, 1e-9);
    EXPECT_EQ(grid.m_inlineCount, 21);
    EXPECT_EQ(grid.m_crosslineCount, 41);
    expectRoundTrip(grid, affine, 10, 30, 100, 140);
}

TEST(Grid3DFit, RotatedGridKeepsBinSizesAndRoundTrip)
{
    Grid3D grid;
    fill(grid, rotated, 1, 20, 3, 30);
    grid.finishedAddingHasher();
    ASSERT_TRUE(grid.m_valid);
    EXPECT_NEAR(grid.m_binSizeInline, 25, 1e-9);
    EXPECT_NEAR(grid.m_binSizeCrossline, 12.5, 1e-9);
    expectRoundTrip(grid, rotated, 1, 20, 3, 30);
}

TEST(Grid3DFit, BinMeansFoldAndSparsePairs)
{
    Grid3D grid;
    fill(grid, affine, 1, 3, 1, 3);
    // Two more traces in bin (2, 2), placed symmetrically: the mean stays on the grid.
    grid.addToHasher(2, 2, 0, 0, 1050 + 4, 5025 - 2, 0, 0);
    grid.addToHasher(2, 2, 0, 0, 1050 - 4, 5025 + 2, 0, 0);
    grid.finishedAddingHasher();
    ASSERT_TRUE(grid.m_valid);
    // Cells are keyed by line numbers, while the arrays below are indexed from the range minimum:
    // with both minima at 1, cell (2, 2) is element (1, 1).
    const auto& cell = grid.m_cells.at({2, 2});
    EXPECT_EQ(cell->m_count, 3);
    // (1050 + 1054 + 1046) / 3 = 1050 for x, and (5025 + 5023 + 5027) / 3 = 5025 for y.
    EXPECT_NEAR(cell->m_first, 1050, 1e-9);
    EXPECT_NEAR(cell->m_second, 5025, 1e-9);
    EXPECT_EQ(grid.arrayInt2D_get("Fold", 0)->get(1, 1), 3);
    EXPECT_EQ(grid.arrayInt2D_get("Fold", 0)->get(0, 0), 1);
    EXPECT_TRUE(grid.arrayBool2D_get("Valid", false)->get(1, 1));

    // Inlines 10 and 12 only, in two crosslines: one pair per column, divided by 2.
    Grid3D sparse;
    for (int xl : {1, 2})
        for (int il : {10, 12}) {
            double x, y;
            affine(il, xl, x, y);
            sparse.addToHasher(il, xl, 0, 0, x, y, 0, 0);
        }
    sparse.finishedAddingHasher();
    ASSERT_TRUE(sparse.m_valid);
    // x runs from 1250 to 1300 between the two inlines, and 50 over a gap of 2 gives 25.
    EXPECT_NEAR(sparse.m_xPerInline, 25, 1e-9);
    // Element (1, 0) is inline 11, inside the range but without a trace.
    EXPECT_FALSE(sparse.arrayBool2D_get("Valid", false)->get(1, 0));
}

// Each case lacks two different line numbers on at least one axis, so no step along it can be
// derived. Failure must leave finite coefficients behind, not just a cleared flag.
TEST(Grid3DFit, DegenerateFitsStayNotValidWithOneReport)
{
    struct Case {
        const char* name;
        std::function<void(Grid3D&)> add;
    };
    const Case cases[] = {
        {"no trace", [](Grid3D&) {}},
        {"one inline", [](Grid3D& g) { fill(g, affine, 5, 5, 1, 10); }},
        {"one crossline", [](Grid3D& g) { fill(g, affine, 1, 10, 7, 7); }},
        {"one bin", [](Grid3D& g) {
             for (int i = 0; i < 10; ++i)
                 g.addToHasher(0, 0, 0, 0, 0, 0, 0, 0);
         }},
    };
    for (const auto& c : cases) {
        Grid3D grid;
        c.add(grid);
        const auto got = capture([&] { grid.finishedAddingHasher(); });
        EXPECT_FALSE(grid.m_valid) << c.name;
        EXPECT_EQ(got.reports, 1) << c.name;
        EXPECT_TRUE(coefficientsFinite(grid)) << c.name;
    }
}

// The arrays go in under the names the fit fills, with sizes unlike the fitted 21 by 41. Writing
// through them would run past their ends, so they have to be replaced, and the test looks them up
// by name again afterwards.
TEST(Grid3DFit, RefitReplacesArraysOfOtherSizes)
{
    Grid3D grid;
    grid.arrayInt2D_put("Fold", Array_I32_2D::instance(3, 2));
    grid.arrayBool2D_put("Valid", Array_Bool_2D::instance(2, 3));
    fill(grid, affine, 10, 30, 100, 140);
    const auto got = capture([&] { grid.finishedAddingHasher(); });
    EXPECT_EQ(got.reports, 0);
    EXPECT_FALSE(got.has("Bad index"));
    ASSERT_TRUE(grid.m_valid);
    EXPECT_EQ(grid.arrayInt2D_get("Fold", 0)->m_length1, 21);
    EXPECT_EQ(grid.arrayBool2D_get("Valid", false)->m_length2, 41);
    EXPECT_EQ(grid.arrayInt2D_get("Fold", 0)->get(20, 40), 1);
}

TEST(Grid3DFit, CoordsOKAndMemory)
{
    Grid3D grid;
    fill(grid, affine, 10, 30, 100, 140);
    // An empty bin inside the ranges.
    grid.m_cells.erase({20, 120});
    // The erase has to precede this call, because the fit marks the filled bins from the cells.
    // The ranges stay 10 to 30 and 100 to 140, as other bins reach those limits.
    grid.finishedAddingHasher();
    ASSERT_TRUE(grid.m_valid);

    double x, y;
    affine(30, 140, x, y);
    EXPECT_TRUE(grid.coordsOK(x, y, 0, false));
    EXPECT_TRUE(grid.coordsOK(x + 12.4, y + 6.2, 0, false)); // still rounds into the last bin
    affine(31, 120, x, y);
    EXPECT_FALSE(grid.coordsOK(x, y, 0, false));
    // The third argument widens the accepted range by whole bins, so inline 31 passes against a
    // maximum of 30.
    EXPECT_TRUE(grid.coordsOK(x, y, 1, false));
    EXPECT_FALSE(grid.coordsOK(x, y, -1, false));
    affine(9, 99, x, y);
    EXPECT_FALSE(grid.coordsOK(x, y, 0, false));
    EXPECT_TRUE(grid.coordsOK(x, y, 1, false));
    affine(20, 120, x, y);
    EXPECT_TRUE(grid.coordsOK(x, y, 0, false));
    EXPECT_FALSE(grid.coordsOK(x, y, 0, true));
    // With the last argument set, empty bin (20, 120) fails on its own but passes with a margin of
    // 1, which brings filled neighbours within reach.
    EXPECT_TRUE(grid.coordsOK(x, y, 1, true));

    auto buffer = Buffer::instance(0);
    grid.serialize(buffer);
    EXPECT_EQ(grid.memory(), static_cast<int64_t>(buffer->m_position));
    // The geometry fields, then the three map records (Int holding "Fold", Bool holding "Valid").
    auto maps = Buffer::instance(0);
    Buffer::putMap_I_2(grid.m_arraysInt, maps);
    Buffer::putMap_B_2(grid.m_arraysBool, maps);
    Buffer::putMap_F_2(grid.m_arraysFloat, maps);
    // 136 bytes are two 32-bit header integers, fourteen doubles and four 32-bit range limits: 8 +
    // 112 + 16.
    EXPECT_EQ(grid.memory(), static_cast<int64_t>(136 + maps->m_position));
    EXPECT_LT(grid.memory(), static_cast<int64_t>(buffer->length()) + 1);
}

TEST(Grid3DFit, FromSegyHeadersAcrossBatches)
{
    TempDir dir;
    SegyFixture file;
    file.samplesWord = 0;
    file.traces = 25000;
    file.header = [](int t, std::vector<unsigned char>& h) {
        SegyFixture w;
        // Trace 0 gives (1, 1) and trace 24999 gives (250, 100), so the file holds 250 by 100 bins
        // of one trace each.
        const int il = 1 + t / 100, xl = 1 + t % 100;
        w.put32(h, 188, il);
        w.put32(h, 192, xl);
        w.put32(h, 180, 1000 + 25 * il);
        w.put32(h, 184, 5000 + 12 * xl);
    };
    const std::string segyPath = (dir / "headers.sgy").string();
    file.write(segyPath);
    auto map = SegyDictionary::instance();
    // These zero-based header offsets must match the ones the fixture writes above; change both
    // together.
    map->add(WG::Trace, WG::Inline, 188, DataType::Int32, DataType::Int32, 1, 0);
    map->add(WG::Trace, WG::Crossline, 192, DataType::Int32, DataType::Int32, 1, 0);
    map->add(WG::Trace, WG::CdpX, 180, DataType::Int32, DataType::Float64, 1, 0);
    map->add(WG::Trace, WG::CdpY, 184, DataType::Int32, DataType::Float64, 1, 0);
    const std::string mapPath = (dir / "map.csv").string();
    ASSERT_TRUE(map->saveCSV(mapPath));

    std::shared_ptr<Grid3D> grid;
    const auto got = capture([&] { grid = Grid3D::create_from_segy(mapPath, segyPath); });
    ASSERT_TRUE(grid);
    EXPECT_EQ(got.reports, 0);
    ASSERT_TRUE(grid->m_valid);
    EXPECT_EQ(grid->m_inlineCount, 250);
    EXPECT_EQ(grid->m_crosslineCount, 100);
    EXPECT_NEAR(grid->m_xPerInline, 25, 1e-9);
    EXPECT_NEAR(grid->m_yPerCrossline, 12, 1e-9);
    EXPECT_NEAR(grid->m_xOrigin, 1000, 1e-6);
    EXPECT_NEAR(grid->m_yOrigin, 5000, 1e-6);
    EXPECT_EQ(grid->arrayInt2D_get("Fold", 0)->get(249, 99), 1);

    // A map without the four words: every trace lands in one bin and the fit refuses.
    auto other = SegyDictionary::instance();
    other->add(WG::Trace, "Unrelated", 0, DataType::Int32, DataType::Int32, 1, 0);
    auto segy = Segy::instance();
    segy->setFileName(segyPath);
    const auto none = capture([&] { grid = Grid3D::create_from_segy(segy, other); });
    // A refused fit still returns a grid, so a non-null pointer alone does not mean success;
    // m_valid does.
    EXPECT_FALSE(grid->m_valid);
    EXPECT_EQ(none.reports, 1);
}
