/*
 * Checks GravityGrid by building small grids, from point tables or node by node, and comparing the
 * results of its operations with values worked out by hand or from a formula. Table-built grids
 * are also written to a temporary file, reopened and compared with what is in memory. Values and
 * validity marks live in two parallel arrays, and many checks look at both, because an operation
 * can invalidate nodes or clear a whole grid when its inputs do not fit. Several operations change
 * the grid they are called on, so tests build a new grid wherever the old content is still needed.
 */
#include "Gravity/GravityGrid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>

using namespace Velmora;
using QuandorTest::capture;
using QuandorTest::TempDir;

namespace {

// Each triple is easting, northing, value. The column indices are looked up once, before the first
// row is added, and reused for all rows.
std::shared_ptr<Table> pointTable(const std::vector<std::array<double, 3>>& points)
{
    auto table = Table::instance("t", 0);
    const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto v = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    for (const auto& p : points) {
        const auto r = static_cast<size_t>(table->row_add());
        table->putDouble(r, e, p[0]);
        table->putDouble(r, n, p[1]);
        table->putDouble(r, v, p[2]);
    }
    return table;
}

// A grid of nx × ny nodes at spacing 10 from (0, 0), every node valid with f(i, j).
std::shared_ptr<GravityGrid> filled(int nx, int ny, const std::function<double(int, int)>& f, double origin = 0)
{
    // The origin applies to both axes; passing another one is how the tests get a grid that fails
    // the coordinate check of a two-grid operation. Values and marks are written straight into the
    // arrays, so nothing is saved.
    auto g = std::make_shared<GravityGrid>(origin, origin, 10.0, nx, ny, "g");
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            g->m_array->m_data[i][j] = f(i, j);
            g->m_valid->m_data[i][j] = true;
        }
    return g;
}

} // namespace

TEST(GravityGrid, PointOnNodeSpreadsWithClampedFractions)
{
    TempDir dir;
    const std::string path = dir.str() + "/grid";
    std::shared_ptr<GravityGrid> grid;
    const auto c = capture([&] {
        grid = std::make_shared<GravityGrid>(0, 0, 100, 6, 6, pointTable({{300, 400, 8.0}, {-1, 100, 50.0}}), path,
                                             "tzz");
    });
    EXPECT_TRUE(c.printed("GravityGrid::GravityGrid 6 6"));
    // The point (300, 400) falls exactly on node (3, 4), yet (4, 4) and (3, 5) also become valid.
    // That fits fractions kept 0.025 away from the node: the side nodes get 0.975 × 0.025 =
    // 0.024375 and pass, the diagonal one gets 0.025 × 0.025. Values are weighted means, so a
    // single point gives 8 wherever it counts. The point at easting -1 lies outside and adds no
    // node.
    EXPECT_TRUE(grid->valueOK(3, 4));
    EXPECT_TRUE(grid->valueOK(4, 4));
    EXPECT_TRUE(grid->valueOK(3, 5));
    EXPECT_FALSE(grid->valueOK(4, 5)); // 0.000625 is below the threshold
    EXPECT_EQ(grid->totalNodesOK(), 3);
    EXPECT_FLOAT_EQ(grid->value(3, 4), 8.0f);
    EXPECT_FLOAT_EQ(grid->value(4, 4), 8.0f);
    EXPECT_EQ(grid->value(4, 5), 0.0);

    // The file holds the six keys; the arrays reopen equal.
    GravityGrid reopened(path);
    EXPECT_EQ(reopened.m_tree->value_get("Name"), "tzz");
    // The bin size is kept as text with six decimals, so the comparison is with a string.
    EXPECT_EQ(reopened.m_tree->value_get("BinSize"), "100.000000");
    EXPECT_EQ(reopened.m_tree->buffer_get("Array")->getInt32(0), 8009833);
    EXPECT_EQ(reopened.m_tree->buffer_get("Valid")->getInt32(0), 543789);
    ASSERT_EQ(reopened.nx(), 6);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            EXPECT_EQ(reopened.value(i, j), grid->value(i, j));
            EXPECT_EQ(reopened.valueOK(i, j), grid->valueOK(i, j));
        }
    EXPECT_EQ(reopened.m_name, ""); // the name is not read back

    // clone() gives the saved state, not later edits.
    grid->setConstant(1.0);
    auto copy = grid->clone();
    EXPECT_FLOAT_EQ(copy->value(3, 4), 8.0f);
    EXPECT_EQ(copy->m_name, "");
    EXPECT_EQ(copy->m_path, "");
}

TEST(GravityGrid, ExtentSizedBinning)
{
    TempDir dir;
    std::shared_ptr<GravityGrid> grid;
    capture([&] { grid = std::make_shared<GravityGrid>(0, 0, 10, pointTable({{5, 5, 1.0}, {25, 15, 3.0}}),
                                                       dir.str() + "/g", "g"); });
    // Indices 0..2 and 0..1 give lengths (2 + 1) + 1 - 0 and (1 + 1) + 1 - 0.
    EXPECT_EQ(grid->nx(), 4);
    EXPECT_EQ(grid->ny(), 3);
    EXPECT_TRUE(grid->valueOK(0, 0));
    // The point (25, 15) sits at 2.5, 1.5 in bins and spreads over nodes 2 to 3 and 1 to 2.
    // Without the extra node in each direction, (3, 2) would lie outside the grid.
    EXPECT_TRUE(grid->valueOK(3, 2));
}

TEST(GravityGrid, Operations)
{
    // sameCoord
    auto a = filled(5, 5, [](int i, int j) { return i * 3.0 + j; });
    // The node counts are not compared: a 2 × 2 grid matches a 5 × 5 one. An origin shifted by 0.9
    // still matches while 1.5 does not, and a bin size off by 0.002 is already refused.
    EXPECT_TRUE(a->sameCoord(filled(2, 2, [](int, int) { return 0.0; }, 0.9)));
    EXPECT_FALSE(a->sameCoord(filled(5, 5, [](int, int) { return 0.0; }, 1.5)));
    auto wider = filled(5, 5, [](int, int) { return 0.0; });
    wider->m_binSize = 10.002;
    EXPECT_FALSE(a->sameCoord(wider));
    EXPECT_FALSE(a->sameCoord(nullptr));

    // computeDX / computeDY on a ramp
    auto dx = filled(5, 4, [](int i, int j) { return 2.5 * i + 7.0 * j; });
    // The derivative is the forward difference times the argument over the bin size, 2.5 × 4 / 10
    // = 1 here and 7 × 4 / 10 = 2.8 for computeDY. It is written in place, and the last column
    // (last row for computeDY) has no next node, so it becomes invalid.
    dx->computeDX(4.0);
    auto dy = filled(5, 4, [](int i, int j) { return 2.5 * i + 7.0 * j; });
    dy->computeDY(4.0);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(dx->valueOK(i, j), i < 4);
            if (i < 4) {
                EXPECT_DOUBLE_EQ(dx->value(i, j), 2.5 * 4.0 / 10.0);
            }
            EXPECT_EQ(dy->valueOK(i, j), j < 3);
            if (j < 3) {
                EXPECT_DOUBLE_EQ(dy->value(i, j), 7.0 * 4.0 / 10.0);
            }
        }

    // crossCorr with 2a + 1
    auto b = filled(5, 5, [](int i, int j) { return 2 * (i * 3.0 + j) + 1; });
    auto xc = filled(5, 5, [](int, int) { return 0.0; });
    EXPECT_TRUE(xc->crossCorr(a, b, 1));
    EXPECT_EQ(xc->totalNodesOK(), 25);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            EXPECT_NEAR(xc->value(i, j), 1.0, 1e-12);
    // On mismatched coordinates the call returns false and also clears the 25 marks left by the
    // successful call before it.
    EXPECT_FALSE(xc->crossCorr(a, filled(5, 5, [](int, int) { return 0.0; }, 50), 1));
    EXPECT_EQ(xc->totalNodesOK(), 0);

    // error measures
    EXPECT_NEAR(a->error_L1(a), 0, 1e-12);
    EXPECT_NEAR(a->error_L2(a), 0, 1e-12);
    EXPECT_EQ(a->error_L2(nullptr), 0);
    // b - a equals a + 1, which is positive at each node, so the mean absolute difference is the
    // mean of 3i + j + 1, that is 9.
    EXPECT_NEAR(a->error_L1(b), [&] {
        double s = 0;
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                s += std::fabs(i * 3.0 + j + 1);
        return s / 25;
    }(), 1e-6);

    // empty grid
    GravityGrid empty(0, 0, 10, 3, 3, "e");
    EXPECT_EQ(empty.average(), 0);
    empty.resetAverage(5);
    EXPECT_EQ(empty.value(1, 1), 0);
    EXPECT_EQ(empty.totalNodesInvalid(), 9);
    auto rx = Bounds::instance(), ry = Bounds::instance();
    EXPECT_FALSE(empty.worldValidRange(rx, ry));
    EXPECT_FALSE(empty.worldValidRange(nullptr, ry));

    // worldValid 1.4 bins before the origin tests column 0 (truncated toward zero)
    auto edge = std::make_shared<GravityGrid>(0, 0, 10, 3, 3, "edge");
    edge->m_valid->m_data[0][1] = true;
    // Half a bin is added before truncating: -14 gives -1.4 + 0.5 = -0.9, which becomes column 0,
    // while -16 gives -1.1, which becomes -1 and is outside.
    EXPECT_TRUE(edge->worldValid(-14, 10));
    EXPECT_FALSE(edge->worldValid(-16, 10));
    edge->setMouseMove(-14, 10);
    EXPECT_EQ(edge->m_mouseMoveI, 0);
    EXPECT_EQ(edge->m_mouseMoveX, 0);
    edge->setMouseClick(27, 13);
    EXPECT_EQ(edge->m_mouseClickI, 2);
    EXPECT_EQ(edge->m_mouseClickJ, 1);
    EXPECT_EQ(edge->m_mouseClickX, 27);

    // resetAverage and addTwoGrids
    auto r = filled(3, 3, [](int i, int) { return static_cast<double>(i); });
    r->resetAverage(5);
    EXPECT_NEAR(r->average(), 5, 1e-8);
    auto sum = filled(5, 5, [](int, int) { return 9.0; });
    // a - 0.5 × (2a + 1) is -0.5 at each node. The target starts filled with 9, so leftovers of
    // its old content would show.
    EXPECT_TRUE(sum->addTwoGrids(a, b, 1.0, -0.5));
    EXPECT_DOUBLE_EQ(sum->value(2, 3), (2 * 3.0 + 3) - 0.5 * (2 * (2 * 3.0 + 3) + 1));
    // A mismatch clears the values as well as the marks, so the -0.5 from the call above must be
    // gone.
    EXPECT_FALSE(sum->addTwoGrids(a, filled(5, 5, [](int, int) { return 0.0; }, 20), 1, 1));
    EXPECT_EQ(sum->totalNodesOK(), 0);
    EXPECT_EQ(sum->value(2, 3), 0);

    // computeValue and arrayRange
    bool found = false;
    EXPECT_NEAR(filled(5, 5, [](int, int) { return 4.0; })->computeValue(21, 19, found), 4.0, 1e-12);
    EXPECT_TRUE(found);
    empty.computeValue(10, 10, found);
    EXPECT_FALSE(found);
    auto range = a->arrayRange();
    EXPECT_EQ(range->m_min, 0);
    // The largest value of 3i + j on a 5 × 5 grid is 3 × 4 + 4 = 16.
    EXPECT_EQ(range->m_max, 16);
}

TEST(GravityGrid, InterpolateInvalidFillsFromNeighbours)
{
    auto g = filled(5, 5, [](int, int) { return 7.0; });
    g->m_valid->m_data[2][2] = false;
    // The value is zeroed along with the mark, so reading 7 afterwards proves that the node was
    // filled and not merely marked valid again.
    g->m_array->m_data[2][2] = 0;
    const auto one = capture([&] { g->interpolateInvalid(); });
    EXPECT_EQ(one.out, "GravityGrid::interpolateInvalid()  numFixed 1\n");
    EXPECT_EQ(one.reports, 0);
    EXPECT_EQ(g->value(2, 2), 7.0);

    // A node whose four neighbours are invalid waits for a later pass.
    auto h = filled(9, 9, [](int i, int j) { return i + j * 0.5; });
    for (int i = 3; i <= 5; ++i)
        for (int j = 3; j <= 5; ++j)
            h->m_valid->m_data[i][j] = false;
    const auto two = capture([&] { h->interpolateInvalid(); });
    // One line is printed per pass: the eight outer nodes of the 3 × 3 hole are filled first, and
    // the centre follows once they are valid.
    EXPECT_EQ(two.out, "GravityGrid::interpolateInvalid()  numFixed 8\nGravityGrid::interpolateInvalid()  numFixed 1\n");
    EXPECT_EQ(h->totalNodesInvalid(), 0);

    // Five valid nodes never reach a weight of 5: one report, the rest left invalid.
    auto sparse = std::make_shared<GravityGrid>(0, 0, 10, 12, 12, "s");
    for (int k = 0; k < 5; ++k)
        sparse->m_valid->m_data[k][0] = true;
    // A pass that fixes nothing ends the work with a report, so the call returns although invalid
    // nodes remain.
    const auto none = capture([&] { sparse->interpolateInvalid(); });
    EXPECT_EQ(none.reports, 1);
    EXPECT_EQ(none.count("Failed to interpolate a single bad value"), 1);
    EXPECT_EQ(sparse->totalNodesOK(), 5);

    // A grid without a valid node is left alone.
    GravityGrid blank(0, 0, 10, 3, 3, "b");
    EXPECT_EQ(capture([&] { blank.interpolateInvalid(); }).out, "");
}

TEST(GravityGrid, IntegrationFromConstantDerivativesGivesThePlane)
{
    const double gx = 1.5, gy = -0.75;
    auto dx = filled(9, 7, [&](int, int) { return gx; });
    auto dy = filled(9, 7, [&](int, int) { return gy; });
    auto t = std::make_shared<GravityGrid>(0, 0, 10, 9, 7, "t");
    const auto c = capture([&] { EXPECT_TRUE(t->computeTzMethod1(dx, dy, 2, 2)); });
    // The integration starts from the middle node, 9 / 2 = 4 and 7 / 2 = 3, with the value 0. The
    // derivatives count as change per node step, not per unit of distance: node (8, 0) gets 4 ×
    // 1.5 + (-3) × (-0.75) = 8.25.
    const int ci = 4, cj = 3;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 7; ++j) {
            ASSERT_TRUE(t->valueOK(i, j)) << i << " " << j;
            EXPECT_NEAR(t->value(i, j), (i - ci) * gx + (j - cj) * gy, 1e-9);
        }
    // Constant derivatives agree along any path, so the later iterations have nothing to adjust
    // and report a change of 0.
    EXPECT_TRUE(c.printed("GravityProject_Grid::computeTzMethod1 iter = 0 change = 0"));
    EXPECT_TRUE(c.printed("GravityProject_Grid::computeTzMethod1 iter = 1 change = 0"));
    EXPECT_GE(c.linesStartingWith("numVotesX "), 1); // ring 2 prints its votes

    // A 1 × 1 grid is the seed alone.
    auto single = std::make_shared<GravityGrid>(0, 0, 10, 1, 1, "s");
    EXPECT_TRUE(single->computeTzMethod1(filled(1, 1, [](int, int) { return 1.0; }),
                                         filled(1, 1, [](int, int) { return 1.0; }), 2, 0));
    EXPECT_TRUE(single->valueOK(0, 0));
    EXPECT_EQ(single->value(0, 0), 0);

    // Derivatives on other coordinates: false and a cleared grid.
    EXPECT_FALSE(t->computeTzMethod1(filled(9, 7, [](int, int) { return 1.0; }, 30), dy, 2, 0));
    EXPECT_EQ(t->totalNodesOK(), 0);

    // ker on a valid node while filling invalid ones
    auto plane = filled(9, 7, [](int, int) { return 1.0; });
    // ok starts out true so that the check below shows ker itself setting it to false, along with
    // the return value -9999.
    bool ok = true;
    EXPECT_EQ(plane->ker(2, true, ok, true, 3, 3, dx, dy), -9999);
    EXPECT_FALSE(ok);
}

TEST(GravityGrid, RingSweepRecoversASmoothSurface)
{
    const int n = 41;
    const double bin = 50;
    auto truth = [&](int i, int j) {
        const double plane = 3.0 * i - 2.0 * j;
        // The bump is centred on (25, 15), away from the middle node (20, 20) where the
        // integration starts, so the surface is not symmetric about the starting point.
        const double di = i - 25.0, dj = j - 15.0;
        return plane + 20.0 * std::exp(-(di * di + dj * dj) / (2 * 10.0 * 10.0));
    };
    auto make = [&] {
        auto g = std::make_shared<GravityGrid>(0, 0, bin, n, n, "g");
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                g->m_array->m_data[i][j] = truth(i, j);
                g->m_valid->m_data[i][j] = true;
            }
        return g;
    };
    // Each derivative needs its own copy of the surface because computeDX and computeDY overwrite
    // the grid. Passing the bin size as the factor cancels the division by it and leaves plain
    // differences between neighbouring nodes, which is what the integration adds up.
    auto gx = make();
    gx->computeDX(bin);
    auto gy = make();
    gy->computeDY(bin);
    auto t = std::make_shared<GravityGrid>(0, 0, bin, n, n, "t");
    capture([&] { EXPECT_TRUE(t->computeTzMethod1(gx, gy, 2, 0)); });
    double lo = 1e30, hi = -1e30;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            lo = std::min(lo, truth(i, j));
            hi = std::max(hi, truth(i, j));
        }
    const double centre = truth(n / 2, n / 2);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            ASSERT_TRUE(t->valueOK(i, j));
            // The result is relative to the middle node, so the true value there, about 35.6, is
            // added back. The surface spans about 202, which makes the tolerance about 10. Nodes
            // in the last row and column must be filled too, although one derivative is invalid
            // there.
            EXPECT_NEAR(t->value(i, j) + centre, truth(i, j), 0.05 * (hi - lo)) << i << " " << j;
        }
}

// A grid file whose value array the store rejects (one byte short): a save of the grid read from
// it writes that record back as it came, not the empty array standing in for it.
TEST(GravityGrid, SaveAfterARejectedArrayKeepsItsRecord)
{
    TempDir dir;
    const std::string path = dir.str() + "/grid";
    capture([&] { GravityGrid(0, 0, 10, 3, 2, pointTable({{5, 5, 1}}), path, "g"); });
    auto& fs = QuandorFileSystem::singleton();
    auto tree = fs.dataStore_read(path);
    auto whole = tree->buffer_get("Array");
    // The new buffer refers to the same bytes but is declared one shorter, which is enough for the
    // array to be rejected on reading.
    tree->buffer_put("Array", std::make_shared<Buffer>(whole->m_array, whole->length() - 1));
    fs.dataStore_save(path, tree);
    const auto damaged = QuandorTest::readBytes(path);

    std::shared_ptr<GravityGrid> grid;
    const auto c = capture([&] {
        grid = std::make_shared<GravityGrid>(path);
        // An empty name would be written into the file and change its bytes, so it is set again
        // before the byte-for-byte comparison.
        grid->m_name = "g"; // not read back
        grid->save();
    });
    EXPECT_GE(c.reports, 1);
    EXPECT_EQ(QuandorTest::readBytes(path), damaged);

    // New arrays are saved again.
    capture([&] {
        // Loading from an empty tree replaces the arrays, so the next save must write the grid's
        // own data and no longer the record kept from the file.
        grid->m_tree = DataStore::instance();
        grid->getFromTree();
    });
    grid->m_path = path;
    capture([&] { grid->save(); });
    EXPECT_NE(QuandorTest::readBytes(path), damaged);
}
