/*
 * Checks Eikonal_2D, which computes times along a vertical section between two end points, and
 * Eikonal_2D_1D, which fits a slowness that varies with depth alone to time picks by running an
 * Eikonal_2D, its Profile. The order of calls matters: setEndPoints lays out the columns and may
 * renew the arrays, so slowness is filled after it; fireShot then fills Time, and setStation
 * returns the time at the far end and leaves the path. Arrays are fetched by name, so the tests
 * read and alter the ones the solver uses. The rounds of update are followed through its printed
 * lines.
 */
#include "VNS/Eikonal_2D.h"
#include "VNS/Eikonal_2D_1D.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include "Capture.h"
#include "OlderSolvers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

TEST(Eikonal2D, GeometryAndArrays)
{
    Eikonal_2D grid(2000, 50, 40);
    // The lowest of the 40 nodes: 2000 - 39 * 50 = 50.
    EXPECT_DOUBLE_EQ(grid.m_minZ, 50);
    EXPECT_TRUE(grid.m_valid);
    EXPECT_EQ(grid.m_lastColumn, 2001);
    // The capacity is 50 above the last column, here 2001 + 50; the line of 200000 below needs
    // column 4001 and so gets 4051.
    EXPECT_EQ(grid.m_columnCapacity, 2051);

    const auto slowness = grid.data_2d("Slowness");
    EXPECT_EQ(slowness, grid.data_2d("Slowness"));
    EXPECT_EQ(grid.data_1d("Extra"), grid.data_1d("Extra"));
    grid.setEndPoints(0, 0, 300, 400);
    EXPECT_DOUBLE_EQ(grid.m_angle, std::atan2(400, 300));
    // The length is hypot(300, 400) = 500, ten spacings, and the last column is one past that.
    // Coordinates grow by 50 * 300 / 500 = 30 and 50 * 400 / 500 = 40 a column.
    EXPECT_EQ(grid.m_lastColumn, 11);
    EXPECT_EQ(grid.data_2d("Slowness"), slowness) << "a shorter line keeps the arrays";
    for (int i = 0; i <= 11; ++i) {
        EXPECT_NEAR(grid.data_1d("CdpX")->m_data[i], 30.0 * i, 1e-9);
        EXPECT_NEAR(grid.data_1d("CdpY")->m_data[i], 40.0 * i, 1e-9);
    }

    // A line beyond the capacity renews every array: a zero slowness.
    slowness->clear(0.2);
    grid.setEndPoints(0, 0, 200000, 0);
    EXPECT_EQ(grid.m_columnCapacity, 4051);
    EXPECT_NE(grid.data_2d("Slowness"), slowness);
    EXPECT_EQ(grid.data_2d("Slowness")->m_data[5][5], 0);

    // A line this short marks the grid invalid, and setStation then answers -9999 instead of a
    // time.
    grid.setEndPoints(0, 0, 4.9, 0);
    EXPECT_FALSE(grid.m_valid);
    EXPECT_EQ(grid.setStation(1000), -9999);
}

TEST(Eikonal2D, ConstantSlownessNearStraightRays)
{
    Eikonal_2D grid(2000, 50, 40);
    grid.setEndPoints(0, 0, 5025, 0);
    grid.data_2d("Slowness")->clear(0.1);
    grid.fireShot(1875);
    // (2000 - 1875) / 50 = 2.5, so the shot lies halfway between rows 2 and 3.
    EXPECT_EQ(grid.m_upperShotIndexZ, 2);
    EXPECT_EQ(grid.m_lowerShotIndexZ, 3);
    const auto T = grid.data_2d("Time");
    for (int i = 0; i < grid.m_lastColumn; ++i)
        for (int j = 0; j < 40; ++j) {
            const double z = 2000 - 50.0 * j;
            const double straight = 0.1 * std::hypot(1875 - z, 50.0 * i);
            // The bound is absolute: 1.0 is a fifth of the 5 that one spacing costs at slowness
            // 0.1.
            EXPECT_NEAR(T->m_data[i][j], straight, 1.0) << i << " " << j;
        }
    // Column 0 grows linearly away from the shot's two nodes.
    for (int j = 4; j < 40; ++j)
        EXPECT_NEAR(T->m_data[0][j] - T->m_data[0][j - 1], 5, 1e-9);
    // Above the shot the times grow upward, so the difference is taken the other way round.
    EXPECT_NEAR(T->m_data[0][0] - T->m_data[0][1], 5, 1e-9);

    const double t = grid.setStation(1875);
    EXPECT_NEAR(t, 0.1 * 5025, 5);
    EXPECT_GT(grid.m_pathNodeCount, 1);
    EXPECT_LE(grid.m_pathNodeCount, 6 * grid.m_lastColumn);
    // The path is stored from the station back to the shot, so its last node must lie beside
    // column 0 on one of the shot's two rows.
    const auto& last = *grid.m_pathNodes[grid.m_pathNodeCount - 1];
    EXPECT_TRUE(last.ix <= 1);
    EXPECT_TRUE(last.iz == grid.m_upperShotIndexZ || last.iz == grid.m_lowerShotIndexZ);
    EXPECT_LE(grid.PathMinZ, 1875);
    EXPECT_GE(grid.PathMaxZ, 1875);
    for (int n = 0; n < grid.m_pathNodeCount; ++n) {
        EXPECT_GE(grid.m_pathNodes[n]->z, grid.PathMinZ);
        EXPECT_LE(grid.m_pathNodes[n]->z, grid.PathMaxZ);
    }
}

TEST(Eikonal2D, ClampsStationsAndShortLines)
{
    Eikonal_2D grid(2000, 50, 40);
    grid.setEndPoints(0, 0, 1000, 0);
    grid.data_2d("Slowness")->clear(0.1);
    grid.fireShot(5000);
    // A shot outside the grid is moved to 0.001 inside it, so it still lies between two rows: row
    // 0 is the upper one at the top, row 39 the lower one at the bottom.
    EXPECT_DOUBLE_EQ(grid.m_shotZ, 2000 - 0.001);
    EXPECT_EQ(grid.m_upperShotIndexZ, 0);
    grid.fireShot(-5000);
    EXPECT_DOUBLE_EQ(grid.m_shotZ, 50 + 0.001);
    EXPECT_EQ(grid.m_lowerShotIndexZ, 39);
    const double t = grid.setStation(-1);
    EXPECT_DOUBLE_EQ(grid.m_stationZ, 50.001);
    EXPECT_GT(t, 0);
    const int count = grid.m_pathNodeCount;

    grid.setEndPoints(0, 0, 90, 0); // column 1
    grid.fireShot(1000);
    EXPECT_EQ(grid.setStation(1000), -9999);
    // The -9999 is stored as well as returned, so a later reader of m_stationTime does not find
    // the time of the line before.
    EXPECT_EQ(grid.m_stationTime, -9999);
    EXPECT_EQ(grid.m_pathNodeCount, count) << "the previous path stays";
}

TEST(Eikonal2D, VerticalStencilGoesToTheColumnMinima)
{
    Eikonal_2D grid(1000, 10, 6);
    grid.setEndPoints(0, 0, 100, 0);
    grid.data_2d("Slowness")->clear(0.1);
    const auto T = grid.data_2d("Time");
    for (int rising = 0; rising < 2; ++rising) {
        for (int j = 0; j < 6; ++j) {
            // The first pass falls from 20 to 15 with its minimum at row 5, the second rises from
            // 10 to 15 with its minimum at row 0. The 1e6 in column 2 lies far above what an
            // update from these times gives.
            T->m_data[1][j] = rising ? 10 + j : 20 - j;
            T->m_data[2][j] = 1e6;
        }
        grid.updateColumn(2);
        for (int j = 0; j < 6; ++j)
            EXPECT_EQ(grid.m_vertical->get(j), rising ? j == 0 : j == 5) << j;
    }
}

TEST(Eikonal2D, StationAtANodeSamplesItsThreeEdges)
{
    Eikonal_2D grid(1000, 10, 20);
    grid.setEndPoints(0, 0, 100, 0);
    const auto S = grid.data_2d("Slowness");
    S->clear(0.1);
    grid.fireShot(1000);
    // The station exactly at node 5 of column 10: the upper node is 5.
    const double t = grid.setStation(950);
    EXPECT_EQ(grid.m_upperStationIndexZ, 5);
    const auto& station = *grid.m_pathNodes[0];
    EXPECT_EQ(station.ix, 10);
    EXPECT_TRUE(station.iz == 5 || station.iz == 6);
    // Samples sit at the middles of nine equal parts of an edge, from 0.5 / 9 to 8.5 / 9. k is
    // worked back from frac and put in again to show that frac is one of them.
    const double k = std::round(station.frac * 9 - 0.5);
    EXPECT_NEAR(station.frac, (k + 0.5) / 9, 1e-12);

    // Equal candidates everywhere: the first sample (the vertical edge's top) wins.
    Eikonal_2D flat(1000, 10, 20);
    flat.setEndPoints(0, 0, 100, 0);
    flat.data_2d("Slowness")->clear(0);
    flat.fireShot(1000);
    // This must follow fireShot, which writes the times itself. With zero slowness a candidate
    // costs exactly 7 wherever it lies, so only the order of sampling decides.
    flat.data_2d("Time")->clear(7);
    EXPECT_EQ(flat.setStation(950), 7);
    EXPECT_TRUE(flat.m_pathNodes[0]->vert);
    EXPECT_NEAR(flat.m_pathNodes[0]->frac, 0.5 / 9, 1e-12);
    EXPECT_GT(t, 0);
}

TEST(Eikonal2D, SelfTestsPrintTheirFigures)
{
    const auto c = capture([] { Eikonal_2D::testConstantVelocity(); });
    // The search texts must match the printed wording, which says Eikonal_Profile here although
    // the method belongs to Eikonal_2D.
    const auto highs = printedValues(c.out, "Eikonal_Profile::testConstantVelocity() ", " maxError ");
    const auto lows = printedValues(c.out, "Eikonal_Profile::testConstantVelocity() ", " minError ");
    ASSERT_EQ(highs.size(), 11u);
    for (size_t n = 0; n < highs.size(); ++n) {
        EXPECT_LT(highs[n], 1.0);
        EXPECT_GT(lows[n], -1.0);
    }
    EXPECT_EQ(c.linesStartingWith("Eikonal_Profile::testConstantVelocity()  x "), 5 * 40 + 11);
    EXPECT_GT(c.linesStartingWith("Eikonal_2D::testLinearVelocity() "), 1);
    EXPECT_EQ(c.reports, 0);
    const auto l = capture([] { Eikonal_2D::testLinearVelocity(); });
    EXPECT_GT(l.linesStartingWith("Eikonal_2D::testLinearVelocity()  n "), 1);
    EXPECT_EQ(l.reports, 0);
}

namespace {

// Picks of a shot line computed by the solver itself from a velocity ramp.
void solverPicks(Eikonal_2D_1D& one, double top, double bottom, int count)
{
    // The velocity is set once and serves the whole loop; offsets run 100, 150, 200 and so on, up
    // to 1550 for 30 picks. The callers then set a different ramp, so update starts with an error
    // to reduce.
    one.setInitialVelocity(top, bottom);
    for (int k = 0; k < count; ++k) {
        const double L = 100.0 + 50 * k;
        one.Profile->setEndPoints(0, 0, L, 0);
        one.Profile->fireShot(0);
        one.m_pickOffsets.push_back(L);
        one.m_pickTimes.push_back(one.Profile->setStation(0));
    }
}

} // namespace

TEST(Eikonal2D1D, FewPicksAccumulateNothing)
{
    Eikonal_2D_1D one(10, 50);
    EXPECT_FALSE(one.m_useSlopeUpdate);
    one.setInitialVelocity(1000, 3000);
    one.m_pickOffsets = {100, 200, 300};
    one.m_pickTimes = {100, 200, 300};
    const auto c = capture([&] { one.update(); });
    // Three picks are too few to use: the counts and average error stay 0 and maxValidZ ends at
    // -1, yet update still prints its 100 rounds and lists the ten nodes once.
    EXPECT_EQ(one.m_avgError, 0);
    for (int j = 0; j < 10; ++j)
        EXPECT_EQ(one.m_pickCount->m_data[j], 0);
    const auto valid = printedValues(c.out, "Eikonal_2D_1D::update()  ", " maxValidZ ");
    ASSERT_EQ(valid.size(), 100u);
    EXPECT_EQ(valid.back(), -1);
    EXPECT_EQ(printedValues(c.out, "TomoCellProfile_1D::update()  ", " v ").size(), 10u);
}

TEST(Eikonal2D1D, UpdateComesCloserToThePicks)
{
    Eikonal_2D_1D one(16, 50);
    solverPicks(one, 1500, 4000, 30);
    // A far pick the solver's columns cannot hold is skipped, not allowed to renew the slowness.
    one.m_pickOffsets.push_back(1e6);
    // At spacing 50 an offset of 1e6 needs 20,000 columns. Laying out such a line would renew the
    // arrays and leave the slowness at zero for the other picks.
    one.m_pickTimes.push_back(1000);
    one.setInitialVelocity(1000, 6000);
    const auto c = capture([&] { one.update(); });
    EXPECT_EQ(c.linesStartingWith("Eikonal_2D_1D::update() skipped 1 picks"), 1);
    const auto errors = printedValues(c.out, "Eikonal_2D_1D::update()  ", " avgerror ");
    ASSERT_EQ(errors.size(), 100u);
    EXPECT_LT(errors.back(), errors.front());
    // The error must at least halve between the first round and the last, a stronger demand than
    // the fall checked before it.
    EXPECT_LT(errors.back(), 0.5 * errors.front());
    EXPECT_EQ(c.out.find(" currentVel "), std::string::npos) << "no slope update";
    // The printed figure is read back from text, so the tolerance leaves room for the digits lost
    // in printing.
    EXPECT_NEAR(one.m_avgError, errors.back(), 1e-3 * (1 + errors.back()));
    const auto S = one.Profile->data_2d("Slowness");
    // The model varies with depth alone, so a column must equal column 0 exactly; the step of 97
    // takes a sample of the columns.
    for (int c2 = 1; c2 < S->m_length1; c2 += 97)
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(S->m_data[c2][j], S->m_data[0][j]);
}

TEST(Eikonal2D1D, RatioIsClamped)
{
    // One usable pick predicted far above its time in every iteration: node 0 (hit by the shot
    // end and the path) sums the clamped ratio 1.3333.
    Eikonal_2D_1D one(10, 50);
    one.setInitialVelocity(2000, 2000);
    one.Profile->setEndPoints(0, 0, 500, 0);
    one.Profile->fireShot(0);
    const double t = one.Profile->setStation(0);
    // Three picks at offset 0 bring the number to four, one more than the three that accumulate
    // nothing above. The time of 1e-30 makes the ratio of predicted to picked time huge, so the
    // clamp must act.
    one.m_pickOffsets = {0, 0, 0, 500};
    one.m_pickTimes = {1, 1, 1, 1e-30};
    EXPECT_GT(t, 0);
    capture([&] { one.update(); });
    EXPECT_GE(one.m_pickCount->m_data[0], 2);
    // When each term is a weight times 1.3333, dividing by the sum of the weights gives 1.3333
    // whatever the weights are.
    EXPECT_NEAR(one.m_sumRatio->m_data[0] / one.m_sumWeight->m_data[0], 1.3333, 1e-9);
}

TEST(Eikonal2D1D, SlopeUpdateRunsWhenAsked)
{
    Eikonal_2D_1D one(16, 50);
    solverPicks(one, 1500, 4000, 30);
    one.setInitialVelocity(1000, 6000);
    // The flag is off after construction, as FewPicksAccumulateNothing checks, and has to be set
    // before update.
    one.m_useSlopeUpdate = true;
    const auto c = capture([&] { one.update(); });
    EXPECT_NE(c.out.find(" currentVel "), std::string::npos);
    const auto errors = printedValues(c.out, "Eikonal_2D_1D::update()  ", " avgerror ");
    ASSERT_EQ(errors.size(), 100u);
    // With the slope update the error has to fall, but it need not halve as in the run without it.
    EXPECT_LT(errors.back(), errors.front());
    EXPECT_EQ(c.reports, 0);
}
