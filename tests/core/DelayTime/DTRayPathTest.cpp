/*
 * Tests the travel time along a straight path that is cut into equal segments. prepare() fixes the
 * segments and the grid nodes they sample, and setVelocity() then reads the velocity arrays at
 * those nodes and adds up the segment times, so it can be called again with other arrays without a
 * new prepare(). The tests choose fields whose times can be worked out by hand, and cover the
 * path's behaviour outside the arrays, at zero velocity and with a segment length that cannot be
 * used.
 */
#include "DelayTime/DT_RayPath.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<ModelGrid> grid10()
{
    auto g = std::make_shared<ModelGrid>();
    // Nodes 10 apart from 0 to 1000 in both directions, so a node index is the coordinate divided
    // by 10 and rounded.
    g->set(0, 0, 10, 0, 101, 101);
    return g;
}

std::shared_ptr<Array_Float_2D> filled(float value, int32_t n = 101)
{
    auto a = Array_Float_2D::instance(n, n);
    a->clear(value);
    return a;
}

} // namespace

TEST(DTRayPath, ShortPathIsOneSegmentSampledAtEighths)
{
    DT_RayPath path;
    path.prepare(0, 0, 80, 0, grid10(), 100);
    ASSERT_EQ(path.m_segmentCount, 1);
    EXPECT_DOUBLE_EQ(path.m_segmentLength, 80);
    // The list of segments is a pool that may hold more than the path uses. Loops have to stop at
    // m_segmentCount, not at the size of the list.
    EXPECT_GE(path.m_segments.size(), 5u);
    const auto& s = *path.m_segments[0];
    const double expected[4] = {10, 30, 50, 70};
    for (int k = 0; k < 4; ++k) {
        EXPECT_DOUBLE_EQ(s.m_sampleX[k], expected[k]);
        EXPECT_DOUBLE_EQ(s.m_sampleY[k], 0);
        // Adding 0.5 before cutting off picks the nearest node, with halves going up: 10 gives
        // node 1 and 70 gives node 7.
        EXPECT_EQ(s.m_sampleIX[k], static_cast<int32_t>(expected[k] / 10 + 0.5));
        EXPECT_EQ(s.m_sampleIY[k], 0);
    }
}

TEST(DTRayPath, PathOfTwoAndAHalfLengthsIsThreeEqualSegmentsAndTimesAdd)
{
    DT_RayPath path;
    path.prepare(0, 0, 0, 250, grid10(), 100);
    // The count fits the whole part of length / 100 plus one, so no segment is longer than asked:
    // 250 gives 3 segments of 83.33.
    ASSERT_EQ(path.m_segmentCount, 3);
    EXPECT_NEAR(path.m_segmentLength, 250.0 / 3, 1e-12);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(path.m_segments[k]->m_length, 250.0 / 3, 1e-9);
        EXPECT_NEAR(path.m_segments[k]->m_y1, k * 250.0 / 3, 1e-9);
        EXPECT_NEAR(path.m_segments[k]->m_y2, (k + 1) * 250.0 / 3, 1e-9);
    }
    // Velocity rising along the path, 1000 + 100 j at node row j. Each segment is timed at the
    // mean of its four samples' nearest-node velocities: the samples lie at the eighths of the
    // segment, each at the node nearest to it, so the times follow from the field alone.
    auto v = filled(2000);
    for (int32_t j = 0; j < 101; ++j)
        for (int32_t i = 0; i < 101; ++i)
            v->m_data[i][j] = 1000.0f + 100.0f * static_cast<float>(j);
    path.setVelocity(v, nullptr, nullptr);
    const double length = 250.0 / 3;
    double total = 0;
    for (int k = 0; k < 3; ++k) {
        const auto& s = *path.m_segments[k];
        double mean = 0;
        for (int n = 0; n < 4; ++n) {
            const double y = (k + (n + 0.5) / 4) * length;
            const double field = 1000.0 + 100.0 * std::floor(y / 10 + 0.5);
            EXPECT_DOUBLE_EQ(s.m_sampleVelocity[n], field) << k << " " << n;
            mean += field / 4;
        }
        EXPECT_NEAR(s.m_time, 1000.0 * length / mean, 1e-9) << k;
        total += 1000.0 * length / mean;
    }
    // Nodes 1, 3, 5, 7 | 9, 11, 14, 16 | 18, 20, 22, 24 by hand: means 1400, 2250, 3100.
    EXPECT_NEAR(total, 1000.0 * length * (1 / 1400.0 + 1 / 2250.0 + 1 / 3100.0), 1e-9);
    EXPECT_NEAR(path.m_time, total, 1e-9);
    // The pool only grows: a shorter path keeps the larger pool.
    const size_t pool = path.m_segments.size();
    path.prepare(0, 0, 10, 0, grid10(), 100);
    EXPECT_EQ(path.m_segmentCount, 1);
    EXPECT_EQ(path.m_segments.size(), pool);
}

TEST(DTRayPath, EffectiveVelocityFollowsAnisotropy)
{
    const double azimuth = 0.5;
    struct Case {
        const char* name;
        double angle;
        bool withAnisotropy;
        double factor;
    } cases[] = {
        {"along the fast direction", azimuth, true, 1.05},
        {"at right angles", azimuth + M_PI / 2, true, 0.95},
        {"without magnitude or azimuth", azimuth, false, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DT_RayPath path;
        const double L = 300;
        path.prepare(500, 500, 500 + L * std::cos(c.angle), 500 + L * std::sin(c.angle), grid10(), 100);
        auto mag = filled(5);
        auto azi = filled(static_cast<float>(azimuth));
        path.setVelocity(filled(2000), c.withAnisotropy ? mag : nullptr, c.withAnisotropy ? azi : nullptr);
        for (int32_t k = 0; k < path.m_segmentCount; ++k)
            for (int n = 0; n < 4; ++n)
                EXPECT_NEAR(path.m_segments[k]->m_sampleEffective[n], 2000 * c.factor, 1e-3);
        EXPECT_NEAR(path.m_time, 1000.0 * L / (2000 * c.factor), 1e-6);
    }
    // Only one of the two anisotropy arrays: the plain velocity.
    DT_RayPath path;
    path.prepare(0, 0, 300, 0, grid10(), 100);
    // A magnitude has no meaning without a direction, so it is ignored: 1000 * 300 / 2000 = 150.
    path.setVelocity(filled(2000), filled(5), nullptr);
    EXPECT_NEAR(path.m_time, 150, 1e-9);
}

TEST(DTRayPath, SamplesOutsideTheArraysReadTheEdgeSilently)
{
    DT_RayPath path;
    auto v = filled(0, 4);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 4; ++j)
            v->m_data[i][j] = 1000.0f * static_cast<float>(i + 1);
    // The whole path lies left of the array, so each sample index along x is negative and is held
    // at 0, where the velocity is 1000. The values rise with i so that reading any other column
    // would change the time.
    path.prepare(-500, 20, -100, 20, grid10(), 100);
    const auto c = capture([&] { path.setVelocity(v, nullptr, nullptr); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_TRUE(c.out.empty());
    EXPECT_NEAR(path.m_time, 1000.0 * 400 / 1000, 1e-9);
}

TEST(DTRayPath, ZeroVelocityGivesNoTimeAndZeroSegmentLengthIsRefused)
{
    DT_RayPath path;
    path.prepare(0, 0, 300, 0, grid10(), 100);
    auto v = filled(2000);
    // A length of exactly 300 gives four segments of 75. The second one samples x = 84.4, 103.1,
    // 121.9 and 140.6, which are nodes 8, 10, 12 and 14; its neighbours stop at node 7 and start
    // again at node 16.
    for (int32_t i = 8; i <= 14; ++i) // every sample of the second of four segments
        v->m_data[i][0] = 0;
    path.setVelocity(v, nullptr, nullptr);
    // One segment without a velocity makes the whole path untimed. The marker -9999 takes the
    // place of an infinite time, or of a sum that leaves the segment out.
    EXPECT_DOUBLE_EQ(path.m_time, -9999);
    EXPECT_TRUE(std::isfinite(path.m_time));

    path.setVelocity(filled(0), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(path.m_time, -9999);

    // A segment length of zero or less cannot divide the path. It is reported once and the
    // segments of the earlier prepare() are dropped.
    for (double length : {0.0, -5.0}) {
        SCOPED_TRACE(length);
        const auto c = capture([&] { path.prepare(0, 0, 300, 0, grid10(), length); });
        EXPECT_EQ(c.reports, 1);
        EXPECT_EQ(path.m_segmentCount, 0);
        path.setVelocity(filled(2000), nullptr, nullptr);
        // With no segments the sum is 0, not -9999, so callers cannot recognise a refused path by
        // the marker. It also shows that the time of the previous call is not kept.
        EXPECT_DOUBLE_EQ(path.m_time, 0);
    }
}
