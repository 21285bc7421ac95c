/*
 * Checks the 2-D eikonal solver by marching its whole grid and comparing printed states, counter,
 * arrival times and parents, then by calling the local update on neighbours set by hand. The grid,
 * the narrow band and the counter belong to the solver's namespace and are shared by both tests,
 * so each test begins with Initialize and leaves the band empty.
 */
#include "AANS/eikonal2D.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Velmora;
namespace E = Velmora::eikonal2D;

namespace {

// The text expected of FreezePrint: 30 lines of 30 cells with (0, 0) as 0; for state 2 the first
// line begins 0--2--2--.
std::string corner(char state)
{
    std::string lines;
    for (int i = 0; i < 30; ++i) {
        for (int j = 0; j < 30; ++j)
            lines += (i == 0 && j == 0 ? '0' : state) + std::string("--");
        lines += "\n";
    }
    return lines;
}

} // namespace

TEST(Eikonal2D, MarchesTheWholeGrid)
{
    auto r = QuandorTest::capture([] { E::Initialize(); });
    EXPECT_EQ(r.out, "Initializing...\nfinished init\n");
    EXPECT_EQ(E::NarrowBand.Count, 2);
    r = QuandorTest::capture([] { E::FreezePrint(); });
    EXPECT_EQ(r.out, corner('2'));

    // Taken as a difference, so that the 10200 steps hold whatever the counter stood at before.
    const int32_t before = E::counter;
    r = QuandorTest::capture([] { E::MainLoop(); });
    EXPECT_EQ(E::counter - before, 10200);
    EXPECT_TRUE(E::NarrowBand.empty());
    EXPECT_EQ(r.out, "Running main loop...\nMain loop finished, counter is: " + std::to_string(E::counter) + "\n");
    EXPECT_DOUBLE_EQ(E::vectorsByCoordinate[0][2].Time, 2.2);
    EXPECT_DOUBLE_EQ(E::vectorsByCoordinate[2][0].Time, 2.3);
    // Fits neighbours at 1.2 and 1.3 with slowness 1: (T - 1.2)² + (T - 1.3)² = 1 gives about
    // 1.9553.
    EXPECT_DOUBLE_EQ(E::vectorsByCoordinate[1][1].Time, (2.5 + std::sqrt(1.99)) / 2);
    EXPECT_EQ(E::vectorsByCoordinate[0][2].parent, &E::vectorsByCoordinate[0][1]);
    r = QuandorTest::capture([] { E::FreezePrint(); });
    EXPECT_EQ(r.out, corner('0'));
    // Copied out now, because the next Initialize and march overwrite the shared grid.
    const double slow = E::vectorsByCoordinate[12][12].Time;
    const double behind = E::vectorsByCoordinate[20][20].Time;

    // The same run without the disk reaches its centre far earlier.
    QuandorTest::capture([] { E::Initialize(); });
    for (auto& column : E::vectorsByCoordinate)
        for (auto& v : column)
            v.slowness = 1.0;
    QuandorTest::capture([] { E::MainLoop(); });
    EXPECT_GT(slow, E::vectorsByCoordinate[12][12].Time + 100);
    EXPECT_LT(behind, E::vectorsByCoordinate[20][20].Time * 1.5);
    EXPECT_GT(behind, E::vectorsByCoordinate[20][20].Time);
}

TEST(Eikonal2D, TheLocalUpdate)
{
    QuandorTest::capture([] { E::Initialize(); });
    auto& v = E::vectorsByCoordinate;
    // (1, 1) first sees (0, 1) alone, then both first neighbours.
    v[0][1].state = 0;
    EXPECT_DOUBLE_EQ(E::EikonalTimeSolver(v[1][1]), 2.2);
    EXPECT_EQ(v[1][1].parent, &v[0][1]);
    v[1][0].state = 0;
    EXPECT_NEAR(E::EikonalTimeSolver(v[1][1]), 1.9553, 1e-4);
    EXPECT_EQ(v[1][1].parent, &v[0][1]);
    // The band still holds the two first neighbours: drain it for the next run.
    v[0][1].state = 2;
    // State 0 was set by hand; both go back to the 2 that Initialize gave them before the march
    // takes them.
    v[1][0].state = 2;
    QuandorTest::capture([] { E::MainLoop(); });
    EXPECT_TRUE(E::NarrowBand.empty());
}
