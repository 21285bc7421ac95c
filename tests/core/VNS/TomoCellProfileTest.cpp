/*
 * Checks travel times and ray paths on a cell grid whose edges carry evenly spaced nodes, then the
 * one-dimensional model fitted with it. The profile tests follow one order: setWorldEndPoints
 * places the receiver column and resizes the grid if needed, prepEdgeZ turns changed column
 * surfaces into edge nodes, fireShot fills the times, and setReceiver traces the path back. Rows
 * count upwards from the bottom, and a time of 1e10 stands for not reached.
 */
#include "VNS/TomoCellProfile.h"
#include "VNS/TomoCellProfile_1D.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include "Capture.h"
#include "OlderSolvers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

TEST(TomoCellProfile, SelfTestStaysNearTheStraightRayTimes)
{
    const auto c = capture([] { TomoCellProfile::test(); });
    const auto lines = printedValues(c.out, "TomoCellProfile::checkStraightLine ", " x ");
    const auto nodes = printedValues(c.out, "TomoCellProfile::checkStraightLine ", " maxz ");
    const auto errors = printedValues(c.out, "TomoCellProfile::checkStraightLine ", " max ");
    ASSERT_EQ(lines.size(), 10u); // lines 1, 11, …, 91 up to the receiver column 100
    ASSERT_EQ(nodes.size(), lines.size());
    ASSERT_EQ(errors.size(), lines.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        // BottomZ 0, so node i of a vertical line lies at −50 + (i + 0.5)·25; the shot at 2500.
        const double x = (lines[n] - 0.5) * 100;
        const double z = -50 + (nodes[n] + 0.5) * 25;
        // The expected time is the straight distance at slowness 0.1; a distance of 1000 gives 100
        // and allows an error of 1.5.
        const double straight = 0.1 * std::hypot(x, z - 2500);
        EXPECT_LE(errors[n], 0.015 * straight) << "line " << lines[n];
    }
    EXPECT_EQ(c.linesStartingWith("TomoCellProfile::printcell "), 4);
    EXPECT_EQ(c.reports, 0);
}

TEST(TomoCellProfile, LookupTablesAndArrays)
{
    TomoCellProfile p(10, 5, 1000, 100, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_DOUBLE_EQ(p.Lookup_LeftRight->m_data[i][j], std::hypot(100.0, (j - i) * 25.0));
    // Nodes sit in the middle of their 25-unit share of an edge. Left node 0 is 12.5 above the
    // cell's bottom and top node 3 is 87.5 from its left side, so both legs are 87.5.
    EXPECT_DOUBLE_EQ(p.Lookup_LeftTop->m_data[0][3], std::hypot(87.5, 100 - 12.5));
    EXPECT_DOUBLE_EQ(p.Lookup_TopBottom->m_data[1][2], std::hypot(25.0, 100.0));
    // BottomZ is the centre of the lowest row: 1000 less four cells of 100.
    EXPECT_DOUBLE_EQ(p.BottomZ, 600);

    p.data_2d_get("Slowness")->m_data[2][3] = 0.25;
    // Velocity is computed from slowness as 1000 / 0.25 = 4000 into a new array at each request,
    // while other names return the same array each time.
    const auto v1 = p.data_2d_get("Velocity");
    const auto v2 = p.data_2d_get("Velocity");
    EXPECT_NE(v1, v2);
    EXPECT_DOUBLE_EQ(v1->m_data[2][3], 4000);
    EXPECT_DOUBLE_EQ(v1->m_data[0][0], 10000);
    EXPECT_EQ(p.data_2d_get("Other"), p.data_2d_get("Other"));

    // The size differs from the grid's 10 by 5, which data_clear reports, yet it still fills the
    // array it finds.
    p.Data2D["Odd"] = Array_Double_2D::instance(3, 3);
    const auto c = capture([&] { p.data_clear("Odd", 7); });
    EXPECT_EQ(c.fileMessages(), std::vector<std::string>{"VNS/tomocellprofile: err"});
    EXPECT_EQ(p.Data2D["Odd"]->m_data[2][2], 7);
}

TEST(TomoCellProfile, EndPointsSurfaceLinesAndGrowth)
{
    TomoCellProfile p(40, 10, 1000, 100, 4);
    p.setWorldEndPoints(0, 0, 0, 1000);
    EXPECT_DOUBLE_EQ(p.ProfileAzimuth, M_PI / 2);
    EXPECT_DOUBLE_EQ(p.Offset, 1000);
    EXPECT_EQ(p.ReceiverCellIndexX, 10);
    // One past the last node, so until prepEdgeZ runs no node counts as above the surface.
    EXPECT_EQ(p.LineSurfaceNode->m_data[3], p.NodeCountZ);
    EXPECT_EQ(p.ColumnSurfaceZ->m_data[3], 1000);

    p.setWorldEndPoints(0, 0, 100, 0);
    ASSERT_EQ(p.ReceiverCellIndexX, 1);
    p.ColumnSurfaceZ->m_data[0] = 1000;
    p.ColumnSurfaceZ->m_data[1] = 1020;
    p.prepEdgeZ();
    EXPECT_DOUBLE_EQ(p.LineSurfaceZ->m_data[0], 1000);
    EXPECT_DOUBLE_EQ(p.LineSurfaceZ->m_data[1], 1010);
    EXPECT_DOUBLE_EQ(p.LineSurfaceZ->m_data[2], 1020);
    // BottomZ 100: the lowest node lies at 100 − 50 + 12.5.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p.LineSurfaceNode->m_data[i],
                  static_cast<int>((p.LineSurfaceZ->m_data[i] - (100 - 50 + 12.5)) / 25));
    // A surface far below the grid is held at node 0 instead of giving a negative index.
    p.ColumnSurfaceZ->m_data[0] = -5000;
    p.prepEdgeZ();
    EXPECT_EQ(p.LineSurfaceNode->m_data[0], 0);

    // An offset that needs more than CellCountX − 5 columns enlarges the grid.
    p.data_clear("Slowness", 0.3);
    // 3600 / 100 = 36 columns exceed 40 - 5 = 35, so the grid grows to 61. Column 60 holds the
    // default 0.1, not the 0.3 set before, and there is one more line than cells.
    p.setWorldEndPoints(0, 0, 3600, 0);
    EXPECT_EQ(p.CellCountX, 36 + 25);
    EXPECT_EQ(p.NodeCountX, 61 * 4);
    EXPECT_EQ(p.data_2d_get("Slowness")->m_length1, 61);
    EXPECT_EQ(p.data_2d_get("Slowness")->m_data[60][9], 0.1);
    EXPECT_EQ(p.TimeV->m_length1, 62);
}

TEST(TomoCellProfile, ReceiverInTheShotCellHasOneEntry)
{
    TomoCellProfile p(20, 10, 1000, 100, 4);
    // An offset of 20 stays within half a cell of the shot, and elevations 500 and 520 both fall
    // in row 4, which spans 450 to 550.
    p.setWorldEndPoints(0, 0, 20, 0);
    p.fireShot(500);
    p.setReceiver(520, 4, false);
    EXPECT_EQ(p.PathLast, 0);
    EXPECT_TRUE(p.PathEntries[0]->AtShot);
    EXPECT_TRUE(p.PathEntries[0]->AtReceiver);
    EXPECT_LT(p.PredictedTime, 1e10);
    // The entries are allocated ahead, at least 180 here. PathLast is the index of the last one in
    // use, so the vector's size says nothing about the path length.
    EXPECT_GE(p.PathEntries.size(), 4u * 20 + 100);
}

TEST(TomoCellProfile, PathEntriesChainFromReceiverToShot)
{
    // Slow near the top, fast below: the ray dives.
    TomoCellProfile p(60, 12, 1100, 100, 4);
    p.setWorldEndPoints(0, 0, 3000, 0);
    const auto s = p.data_2d_get("Slowness");
    for (int i = 0; i < s->m_length1; ++i)
        for (int k = 0; k < s->m_length2; ++k)
            s->m_data[i][k] = k >= 8 ? 1.0 : 0.2;
    p.fireShot(1090);
    const auto c = capture([&] { p.setReceiver(1090, 500, true); });
    EXPECT_EQ(c.linesStartingWith("TomoCellProfile::setReceiver  "), 1);
    ASSERT_GT(p.PathLast, 5);
    const auto& first = *p.PathEntries[0];
    EXPECT_TRUE(first.AtReceiver);
    EXPECT_DOUBLE_EQ(first.TotalTime, p.PredictedTime);
    EXPECT_EQ(first.CellX, 30);
    int lowest = first.CellZ;
    for (int e = 1; e <= p.PathLast; ++e) {
        const auto& prev = *p.PathEntries[e - 1];
        const auto& cur = *p.PathEntries[e];
        // Entries are listed from the receiver back to the shot, so the ray leaves each cell where
        // it enters the cell of the entry before.
        EXPECT_EQ(cur.ExitType, prev.EntryType);
        EXPECT_EQ(cur.ExitNode, prev.EntryNode);
        EXPECT_EQ(cur.ExitLine, prev.EntryLine);
        EXPECT_FALSE(cur.AtReceiver);
        EXPECT_EQ(cur.AtShot, e == p.PathLast);
        lowest = std::min(lowest, cur.CellZ);
    }
    EXPECT_EQ(p.PathMinCellZ, lowest);
    // Below row 8 the slowness is 0.2 instead of 1.0, so this confirms that the ray dived into the
    // fast part.
    EXPECT_LT(lowest, 8);
    EXPECT_LT(p.PathMinZ, 1000);
    EXPECT_EQ(p.PathEntries[p.PathLast]->CellX, 0);
    EXPECT_EQ(p.PathEntries[p.PathLast]->CellZ, p.ShotCellIndexZ);
    // The entry type tells the edge: 1 for a left or right edge, 0 for a top or bottom edge.
    for (int e = 0; e < p.PathLast; ++e) {
        const auto& entry = *p.PathEntries[e];
        if (entry.EntryType == 1)
            EXPECT_TRUE(entry.EntryLine == entry.CellX || entry.EntryLine == entry.CellX + 1);
        else
            EXPECT_TRUE(entry.EntryLine == entry.CellZ || entry.EntryLine == entry.CellZ + 1);
    }
}

TEST(TomoCellProfile, NodesAboveTheSurfaceCarryAHundredMore)
{
    TomoCellProfile flat(30, 10, 1000, 100, 4);
    flat.setWorldEndPoints(0, 0, 1000, 0); // no node above the surface until prepEdgeZ
    flat.fireShot(950);
    TomoCellProfile low(30, 10, 1000, 100, 4);
    low.setWorldEndPoints(0, 0, 1000, 0);
    for (int i = 0; i < 30; ++i)
        low.ColumnSurfaceZ->m_data[i] = 700;
    // Must come after the surface change and before the shot, because the times depend on the
    // surface nodes. Surface 700 gives (700 - 62.5) / 25 = 25.5, so node 25, and nodes 26 and up
    // carry the extra 100.
    low.prepEdgeZ();
    low.fireShot(950);
    const int surface = low.LineSurfaceNode->m_data[1];
    // Without a node above the surface the loop below would never test the added 100.
    ASSERT_LT(surface, low.NodeCountZ - 1);
    for (int i = 0; i < low.NodeCountZ; ++i)
        EXPECT_NEAR(low.TimeV->m_data[1][i] - flat.TimeV->m_data[1][i], i > surface ? 100 : 0, 1e-9) << i;
}

TEST(TomoCellProfile, RowsOutsideTheGridAreRefused)
{
    TomoCellProfile p(20, 10, 1000, 100, 4);
    p.setWorldEndPoints(0, 0, 500, 0);
    // Refusal shows as a printed line, not a report, and the times stay at 1e10. A receiver set
    // afterwards finds no time either.
    auto c = capture([&] { p.fireShot(5000); });
    EXPECT_TRUE(c.printed("Bad shot index"));
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(p.TimeV->m_data[3][5], 1e10);
    capture([&] { p.setReceiver(900, 4, false); });
    EXPECT_EQ(p.PredictedTime, 1e10);
    // PathLast is also 0 for a valid path of one entry, so only PredictedTime tells the two apart.
    EXPECT_EQ(p.PathLast, 0);
    p.fireShot(900);
    c = capture([&] { p.setReceiver(-900, 4, false); });
    EXPECT_TRUE(c.printed("Bad rec index"));
    EXPECT_EQ(p.PredictedTime, 1e10);
    EXPECT_EQ(p.PathLast, 0);
}

TEST(TomoCellProfile1D, StartingModelAndUpdate)
{
    TomoCellProfile_1D one(20, 6, 100, 2);
    const auto s = one.Profile->data_2d_get("Slowness");
    // Row 0 is the deepest, so the starting velocity falls from 18000 there to 2000 in the top
    // row.
    EXPECT_DOUBLE_EQ(1000 / s->m_data[4][0], 18000);
    EXPECT_DOUBLE_EQ(1000 / s->m_data[4][5], 2000);
    EXPECT_EQ(one.Picks->length(), 20u);

    TomoCellProfile_1D single(10, 1, 100, 2);
    // With a single row there is nothing to grade between, and the second velocity is the one
    // used.
    single.setInitialVelocity(3000, 9000);
    EXPECT_DOUBLE_EQ(1000 / single.Profile->data_2d_get("Slowness")->m_data[0][0], 9000);

    // Four columns are too few for any pick to take part, yet update still prints its 20 error
    // lines and one count per row, all zero and none NaN.
    TomoCellProfile_1D few(4, 6, 100, 2);
    const auto c = capture([&] { few.update(); });
    const auto errors = printedValues(c.out, "TomoCellProfile_1D::update() ", " avgerror ");
    ASSERT_EQ(errors.size(), 20u);
    for (double e : errors)
        EXPECT_EQ(e, 0);
    const auto counts = printedValues(c.out, "TomoCellProfile_1D::update() ", " count ");
    ASSERT_EQ(counts.size(), 6u);
    for (double n : counts)
        EXPECT_EQ(n, 0);
}

TEST(TomoCellProfile1D, UpdateAccumulatesAlongThePaths)
{
    TomoCellProfile_1D one(16, 6, 100, 2);
    for (int i = 0; i < 16; ++i)
        one.Picks->m_data[i] = 0.5 * i * 100 / 4.0;
    const auto c = capture([&] { one.update(); });
    const auto errors = printedValues(c.out, "TomoCellProfile_1D::update() ", " avgerror ");
    ASSERT_EQ(errors.size(), 20u);
    EXPECT_GT(errors.front(), 0);
    const auto velocities = printedValues(c.out, "TomoCellProfile_1D::update() ", " v ");
    ASSERT_EQ(velocities.size(), 6u);
    // Row 0 is the lowest: every row at least 1.005 times as fast as the one above it.
    for (int k = 0; k + 1 < 6; ++k)
        EXPECT_GE(velocities[k], 1.005 * velocities[k + 1] * 0.9999);
    EXPECT_EQ(c.linesStartingWith("TomoCellProfile_1D::update()  nx") + 0, 0);
    EXPECT_EQ(c.linesStartingWith("TomoCellProfile_1D::update()   nx "), 13);
}
