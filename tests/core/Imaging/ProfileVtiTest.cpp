// VTI ray profiles: phase velocity, connectors, sampling and the ray against geometry.

#include "Imaging/Profile_VTI.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "VtiSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using QuandorTest::capture;
using ImagingTest::axisGrid;
using Source = ImagingTest::VtiSource;

namespace {

constexpr double kPi = 3.14159265358979;

} // namespace

TEST(ProfileVti, VelocityConnectorsAndSampling)
{
    const double cell = 10;
    Source src(40, 3, 30, [](int) { return 2000.0; }, 0.1, 0.05);
    auto p = Profile_VTI::instance(0, 0, cell, 30, 20, axisGrid(cell), false);
    src.attach(*p, 0, 1);
    p->populate();
    EXPECT_EQ(p->m_lastUsable, 19);
    EXPECT_NEAR(p->velocity(3, 4, 0), 2000, 1e-3);
    // At a right angle the sine is 1 and the cosine 0, so 0.1 acts alone and 2000 becomes 2200; at
    // 0.6 below, 0.05 contributes too.
    EXPECT_NEAR(p->velocity(3, 4, kPi / 2), 2000 * 1.1, 1e-2);
    const double a = 0.6;
    EXPECT_NEAR(p->velocity(3, 4, a),
                2000 * (1 + 0.05 * std::pow(std::sin(a) * std::cos(a), 2) + 0.1 * std::pow(std::sin(a), 4)), 1e-2);

    // A negative inline offset of -0.3 at step 1.
    auto grid = axisGrid(cell);
    // Step 1 lies 10 m along the section, and 10 · -0.03 = -0.3. Inline 0 is nearer and keeps 0.7;
    // the other neighbour must be -1, not 1, with 0.3.
    grid->m_inlinePerX = -0.03;
    Profile_VTI q(0, 0, cell, 10, 5, grid, false);
    const auto& c = *q.m_connectors[1];
    EXPECT_EQ(c.m_i0, 0);
    EXPECT_EQ(c.m_i1, -1);
    EXPECT_NEAR(c.m_wi0, 0.7, 1e-12);
    EXPECT_NEAR(c.m_wi1, 0.3, 1e-12);
    EXPECT_EQ(c.m_j0, 0);
    EXPECT_EQ(c.m_j1, 1);
    EXPECT_NEAR(c.m_wj0, 1, 1e-12);

    // A slowness of 0 in a covered column gives 1e10; an uncovered column ends the section.
    src.slowness->put(5, 1, 7, 0.0f);
    src.coverage->m_data[12][1] = false;
    p->populate();
    EXPECT_EQ(p->array_get("Velocity")->get(5, 7), 1e10f);
    // Step 11 needs inlines 11 and 12.
    EXPECT_EQ(p->m_lastUsable, 10);
    EXPECT_FALSE(p->m_connectors[11]->m_usable);
    // Cells past the last usable step hold the same 1e10 as a zero slowness, so the value alone
    // cannot tell the two apart; m_usable does.
    EXPECT_EQ(p->array_get("Velocity")->get(11, 3), 1e10f);
    EXPECT_EQ(p->memory(), 300 + 96 * 100 + 80 * 20 + 3 * 4 * 20 * 30);
}

TEST(ProfileVti, RayStartsAndStops)
{
    const double cell = 10;
    Source src(40, 3, 30, [](int) { return 2000.0; });
    Profile_VTI p(0, 0, cell, 30, 20, axisGrid(cell), false);
    src.attach(p, 0, 1);
    p.populate();

    // In the top row: nothing to trace.
    p.m_startAngle = 0.3;
    // Rows are centred on multiples of the cell size, so row 0 reaches down to 5 m and already
    // holds a start at 2 m.
    p.m_depthOffset = 2;
    p.fire();
    EXPECT_TRUE(p.m_done);
    EXPECT_EQ(p.m_totalTime, 0);
    EXPECT_EQ(p.m_totalLength, 0);

    // Vertical: clamped to 1e-6 and straight up the column of step 0.
    p.m_startAngle = 0;
    p.m_depthOffset = 100;
    p.fire();
    EXPECT_TRUE(p.m_done);
    EXPECT_EQ(p.m_maxStep, 0);
    EXPECT_EQ(p.m_segments[0]->m_angle, 1e-6);
    // The climb ends at the lower face of row 0, at 5 m: 100 - 5 = 95 m, which takes 47.5 ms at
    // 2000 m/s.
    EXPECT_NEAR(p.m_totalLength, 95, 1e-6);
    EXPECT_NEAR(p.m_totalTime, 95.0 / 2000 * 1000, 1e-6);

    // At or below the last cell: its centre.
    p.m_depthOffset = 5000;
    p.fire();
    EXPECT_EQ(p.m_segments[0]->m_iz, 29);
    // m_entryZ is measured from the cell's centre.
    EXPECT_EQ(p.m_segments[0]->m_entryZ, 0);

    // Nearly horizontal from deep: the ray must leave past step nx - 1.
    p.m_startAngle = 80 * kPi / 180;
    p.m_depthOffset = 280;
    p.fire();
    // The top row would need 275 · tan 80°, about 1560 m sideways, and the section has 20 steps of
    // 10 m. m_done marks arrival in the top row, so it stays false here.
    EXPECT_FALSE(p.m_done);
    EXPECT_TRUE(p.m_leftSection);
    EXPECT_EQ(p.m_maxStep, 19);
}

TEST(ProfileVti, HomogeneousTravelTimes)
{
    const double cell = 10;
    const double v = 2500;
    Source src(200, 3, 60, [&](int) { return v; });
    // At 50° the ray drifts 395 · tan 50°, about 471 m, so 150 steps of 10 m let each angle reach
    // the top row.
    Profile_VTI p(0, 0, cell, 60, 150, axisGrid(cell), false);
    src.attach(p, 0, 1);
    p.populate();
    for (double degrees : {5.0, 20.0, 35.0, 50.0}) {
        const double theta = degrees * kPi / 180;
        p.m_startAngle = theta;
        p.m_depthOffset = 400;
        p.fire();
        ASSERT_TRUE(p.m_done) << degrees;
        // The ray ends entering the top row: 400 − cell/2 of depth climbed.
        const double expected = (400 - cell / 2) / (std::cos(theta) * v) * 1000;
        EXPECT_NEAR(p.m_totalTime, expected, cell / (std::cos(theta) * v) * 1000) << degrees;
        EXPECT_NEAR(p.m_totalLength, (400 - cell / 2) / std::cos(theta), 1e-6) << degrees;
    }
}

TEST(ProfileVti, SnellAcrossHorizontalFaces)
{
    const double cell = 10;
    Source src(200, 3, 60, [](int k) { return k < 25 ? 1800.0 : 3000.0; });
    Profile_VTI p(0, 0, cell, 60, 150, axisGrid(cell), false);
    src.attach(p, 0, 1);
    p.populate();
    p.m_startAngle = 40 * kPi / 180;
    p.m_depthOffset = 450;
    p.fire();
    ASSERT_TRUE(p.m_done);
    int crossings = 0;
    for (int s = 0; s < p.m_segmentIndex; ++s) {
        const auto& a = *p.m_segments[size_t(s)];
        const auto& b = *p.m_segments[size_t(s) + 1];
        // Only a climb through a horizontal face keeps sin(angle) / velocity, so moves within a
        // row are passed over. Here 40° at 3000 turns to about 22.7° at 1800.
        if (b.m_iz == a.m_iz - 1 && a.m_velocity != b.m_velocity) {
            ++crossings;
            EXPECT_NEAR(std::sin(a.m_angle) / a.m_velocity, std::sin(b.m_angle) / b.m_velocity, 1e-9);
        }
    }
    // The velocity changes once, between rows 25 and 24. Without this count the test would also
    // pass if no pair had been compared.
    EXPECT_EQ(crossings, 1);
}

TEST(ProfileVti, DeepSourceIsSampledOverTheSectionsCells)
{
    const double cell = 10;
    Source src(30, 3, 50, [](int k) { return 2000.0 + k; });
    Profile_VTI p(0, 0, cell, 20, 10, axisGrid(cell), false);
    src.attach(p, 0, 1);
    auto out = capture([&] { p.populate(); });
    EXPECT_EQ(out.reports, 1);
    // Cell 19 takes the source's cell 19, 2000 + 19: the 50 source cells are cut off at 20, not
    // squeezed into them. The mismatch is reported once and the section is still filled.
    EXPECT_NEAR(p.array_get("Velocity")->get(2, 19), 2019.0, 1e-2);
    p.m_startAngle = 0.2;
    p.m_depthOffset = 150;
    p.fire();
    EXPECT_TRUE(p.m_done);
}
