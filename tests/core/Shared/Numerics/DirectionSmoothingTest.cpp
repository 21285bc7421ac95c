/*
 * Checks averaging of directions, singly and on a grid, along with a line interpolator for
 * unsorted points and two numeric helpers. Directions are axial, so angles 180 degrees apart mean
 * the same thing, and entries that disagree reduce the averaged magnitude. AnisotropySmoother
 * collects entries until compute() is called and needs clear() before an unrelated set. Several
 * tests fill public members directly and must then maintain the related flags themselves.
 */
#include "Shared/Numerics/AnisotropySmoother.h"
#include "Shared/Numerics/AnisotropySmoother_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Numerics/Random_Spacing_Interpolator.h"
#include "Shared/Numerics/Tools_Math.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {
// Pi is cut to seven decimals here. At 150 degrees the full value would differ by about 4.5e-8
// rad, more than the 1e-9 allowed in the angle checks below.
const double kDegree = 3.1415926 / 180;
}

TEST(AnisotropySmoother, AxialAverages)
{
    AnisotropySmoother s;
    s.add_degrees(10, 1, 1);
    s.add_degrees(190, 1, 1);
    s.compute();
    EXPECT_NEAR(s.m_angle, 10 * kDegree, 1e-9);
    EXPECT_NEAR(s.m_magnitude, 1, 1e-9);
    EXPECT_EQ(s.m_weight, 0);

    s.clear();
    // Averaging works on doubled angles: unit vectors at 0 and 120 degrees have a mean of length
    // 0.5 at 60 degrees, which halves to 30.
    s.add_degrees(0, 1, 1);
    s.add_degrees(60, 1, 1);
    s.compute();
    EXPECT_NEAR(s.m_angle, 30 * kDegree, 1e-9);
    EXPECT_NEAR(s.m_magnitude, 0.5, 1e-6);

    s.clear();
    // Results are folded into the range from 0 to 180 degrees, so -30 comes back as 150.
    s.add_degrees(-30, 2, 0.7);
    s.compute();
    EXPECT_NEAR(s.m_angle, 150 * kDegree, 1e-9);
    EXPECT_NEAR(s.m_magnitude, 2, 1e-6);
    EXPECT_EQ(s.m_weight, 0.7);

    s.clear();
    s.compute();
    EXPECT_EQ(s.m_angle, 0);
    EXPECT_EQ(s.m_magnitude, 0);
    s.test();
    EXPECT_TRUE(s.m_entries.empty());
}

TEST(AnisotropySmoother, GridFillAndSmooth)
{
    AnisotropySmoother_Grid g(7, 5);
    // A single known cell has to fill the whole grid. Its direction reaches each cell unchanged,
    // while the magnitude stays 2 at the diagonal neighbours checked and drops at (0,0) and (1,0).
    g.set_radians(3, 2, 40 * kDegree, 2, 1);
    Captured c = capture([&] { g.interpolate(); });
    EXPECT_TRUE(c.printed("AnisotropySmoother_Grid::interpolate   2  2"));
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j) {
            EXPECT_TRUE(g.m_valid->get(i, j));
            EXPECT_NEAR(g.m_angle->m_data[i][j], 40 * kDegree, 1e-6);
        }
    EXPECT_NEAR(g.m_magnitude->m_data[2][1], 2, 1e-5);
    EXPECT_NEAR(g.m_magnitude->m_data[4][3], 2, 1e-5);
    EXPECT_LT(g.m_magnitude->m_data[0][0], g.m_magnitude->m_data[2][1] - 1e-3);
    EXPECT_LT(g.m_magnitude->m_data[1][0], 2 - 1e-3);

    AnisotropySmoother_Grid whole(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            whole.set_radians(i, j, (10 + 20 * i + 50 * j) * kDegree, (i + j) % 2 ? -1.0 : 1.5, 1);
    // A smoothing of 0 keeps each cell's own direction. The largest angle is 10 + 40 + 100 = 150
    // degrees, so none is folded, and negative magnitudes become 0.
    whole.smooth(0);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(whole.m_angle->m_data[i][j], (10 + 20 * i + 50 * j) * kDegree, 1e-6);
            EXPECT_NEAR(whole.m_magnitude->m_data[i][j], (i + j) % 2 ? 0.0 : 1.5, 1e-6);
        }

    c = capture([&] { whole.set_radians(3, 0, 0, 1, 1); });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"bad index"});
    // Without a known cell there is nothing to spread, and interpolate() returns without printing.
    AnisotropySmoother_Grid empty(3, 3);
    c = capture([&] { empty.interpolate(); });
    EXPECT_TRUE(c.out.empty());
}

TEST(Random_Spacing_Interpolator, Lines)
{
    Random_Spacing_Interpolator r;
    EXPECT_EQ(r.interpolate(1), -9999);
    EXPECT_EQ(r.distance_to_nearest_x(1), -9999);
    r.m_pairs.push_back({10, 10});
    EXPECT_EQ(r.interpolate(123), 10);
    r.m_pairs.push_back({0, 0});
    // Points pushed straight into m_pairs bypass any bookkeeping, so the flag must be cleared by
    // hand for the next query to sort them.
    r.m_sorted = false;
    EXPECT_DOUBLE_EQ(r.interpolate(-5), -5); // sorted on first use
    EXPECT_DOUBLE_EQ(r.interpolate(15), 15);
    EXPECT_TRUE(r.m_sorted);
    EXPECT_EQ(r.m_pairs[0].first, 0);
    r.m_pairs.push_back({20, 0});
    r.m_pairs.push_back({30, 10});
    r.m_sorted = false;
    // On the segment from (10, 10) to (20, 0), x = 12 gives 8.
    EXPECT_DOUBLE_EQ(r.interpolate(12), 8);
    EXPECT_DOUBLE_EQ(r.distance_to_nearest_x(17), 3);

    Random_Spacing_Interpolator same;
    // The last two points coincide, so extending their segment to 15 would divide 0 by 0. The
    // shared value 4 is expected instead.
    same.m_pairs = {{0, 1}, {10, 4}, {10, 4}};
    const double v = same.interpolate(15);
    EXPECT_EQ(v, 4);
    EXPECT_TRUE(std::isfinite(v));
}

TEST(Tools_Math, BlocksAndTravelTime)
{
    // The number of blocks is the square root rounded up, and sizes differ by at most one: 10
    // gives 4 blocks of 3, 3, 2 and 2.
    const std::vector<std::pair<int, std::vector<int>>> cases = {
        {1, {1}}, {2, {1, 1}}, {9, {3, 3, 3}}, {10, {3, 3, 2, 2}}, {15, {4, 4, 4, 3}}, {0, {0}}, {-3, {-1}}};
    for (const auto& [count, expected] : cases) {
        std::vector<int> got;
        Captured c = capture([&] { got = Tools_Math::block_size(count); });
        EXPECT_EQ(got, expected) << count;
        if (count == 9 || count == 1) {
            EXPECT_TRUE(c.out.empty());
        }
    }
    Captured c = capture([&] { Tools_Math::block_size(10); });
    EXPECT_TRUE(c.printed("Tools_Math::block_size  node_count 10 count 10 n 3 list[n] 2"));

    for (double k : {0.1, 0.7, 2.0}) {
        for (double x : {10.0, 500.0, 3000.0}) {
            const double v0 = 1500;
            // Travel time in ms between two points at the same level, a distance x apart, when
            // velocity grows as v0 + k * z.
            const double reference = 1000 * std::acosh(1 + k * k * x * x / (2 * v0 * v0)) / k;
            EXPECT_NEAR(Tools_Math::travelTime_V0_PlusKZ(x, v0, k, false), reference, 1e-9 * reference);
        }
    }
    // For such a small k the added term is about 2e-20 and vanishes beside 1, so the formula above
    // would give 0. The straight-path time 1000 * 300 / 1500 = 200 is required instead.
    EXPECT_NEAR(Tools_Math::travelTime_V0_PlusKZ(300, 1500, 1e-9, false), 200, 1e-9);
    EXPECT_EQ(Tools_Math::travelTime_V0_PlusKZ(300, 1500, 0, false), 1000 * 300 / 1500.0);
    // A zero velocity has no travel time; it is reported once and returns -9999.
    c = capture([&] { EXPECT_EQ(Tools_Math::travelTime_V0_PlusKZ(300, 0, 1, false), -9999); });
    EXPECT_EQ(c.reports, 1);
    c = capture([&] { Tools_Math::travelTime_V0_PlusKZ(300, 1500, 0.5, true); });
    EXPECT_EQ(c.linesStartingWith("Tools_Math::travelTime_V0_PlusKZ  offset 300 Xc 150"), 1);
}
