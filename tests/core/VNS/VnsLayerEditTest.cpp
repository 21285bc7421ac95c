/*
 * Checks the edits that overwrite slowness by level or by elevation, on a small model built afresh
 * for each test. Within a test the calls build on one another: a later call that must write
 * nothing is checked against the values an earlier one left, so their order matters.
 */
#include "VNS/Tools_VNS.h"

#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"
#include "VNS/TomoVNS.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

TEST(VnsLayerEdit, SetLayerFromVelocitiesAndInsideAPolygon)
{
    auto m = vnsModel("");
    Tools_VNS::update_SetLayer(m.get(), false, nullptr, "Velocity", 0, 2000, 2, 4000);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 0), 0.5f);
    // Velocities are turned into slowness before interpolating: halfway between 0.5 and 0.25 is
    // 0.375, whereas halfway in velocity, 3000, would give 0.333.
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 1), 0.375f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 2), 0.25f);

    // Equal levels take the mean; the polygon holds node (1, 1) only (world (10, 10)).
    auto square = std::make_shared<Polygon>();
    square->add(5, 5);
    square->add(15, 5);
    square->add(15, 15);
    square->add(5, 15);
    Tools_VNS::update_SetLayer(m.get(), true, square, "Slowness", 1, 2.0, 1, 4.0);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 1), 3.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 0), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 1), 0.375f);

    // Without a polygon the inside flag is dropped; bottom above top writes nothing.
    Tools_VNS::update_SetLayer(m.get(), true, nullptr, "Slowness", 1, 7.0, 1, 7.0);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 1), 7.0f);
    Tools_VNS::update_SetLayer(m.get(), false, nullptr, "Slowness", 2, 9.0, 1, 9.0);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 1), 7.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 2), 0.25f);

    // Velocity 0 has no finite slowness, so the call is reported once and level 0 keeps its 0.5.
    auto c = capture([&] { Tools_VNS::update_SetLayer(m.get(), false, nullptr, "Velocity", 0, 0, 2, 4000); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 3, 0), 0.5f);
}

TEST(VnsLayerEdit, SetLayerVelGoesLinearInSlowness)
{
    auto m = vnsModel("");
    Tools_VNS::update_SetLayerVel(m.get(), 0, 2000, 2, 4000);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 0), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 1), 0.375f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 2), 0.25f);
    // With equal levels the first velocity wins, 1000 / 1000 = 1, unlike update_SetLayer, which
    // takes the mean.
    Tools_VNS::update_SetLayerVel(m.get(), 1, 1000, 1, 4000);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 1), 1.0f);
    Tools_VNS::update_SetLayerVel(m.get(), 2, 1000, 0, 4000);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 0), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 2, 2), 0.25f);
}

TEST(VnsLayerEdit, SetVelocityFromElevation)
{
    auto m = vnsModel("");
    // Elevations are read from the model because the gridded surface varies in its last bits. The
    // midpoints below then put one node above the range, one inside and one beneath it.
    const float z0 = at(*m, "NodeZ", 2, 2, 0);
    const float z1 = at(*m, "NodeZ", 2, 2, 1);
    const float z2 = at(*m, "NodeZ", 2, 2, 2);
    ASSERT_GT(z0, z1);
    ASSERT_GT(z1, z2);
    const double top = (z0 + z1) / 2.0, bottom = (z1 + z2) / 2.0;
    capture([&] { Tools_VNS::update_SetVel_Elev(m.get(), top, 1000, bottom, 3000); });
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 0), 1.0f) << "above the range: the top velocity";
    // Here the interpolation is linear in velocity, not slowness. With elevations 100, 90 and 70,
    // the range is 95 to 80 and v1 = 10 * (-2000) / 15 + 3000 = 1666.7, a slowness of 0.6.
    const double v1 = (z1 - bottom) * (1000.0 - 3000.0) / (top - bottom) + 3000.0;
    EXPECT_NEAR(at(*m, "Slowness", 2, 2, 1), 1000.0 / v1, 1e-6);
    EXPECT_NEAR(at(*m, "Slowness", 2, 2, 2), 1.0 / 3.0, 1e-6) << "below the range: the bottom velocity";

    capture([&] { Tools_VNS::update_SetVel_Elev(m.get(), top, 50, bottom, 3000); });
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 0), 10.0f) << "velocity floored at 100";

    // Equal elevations would make the interpolation divide by zero; the call is reported and the
    // 10 from the floored run stays.
    auto c = capture([&] { Tools_VNS::update_SetVel_Elev(m.get(), top, 1000, top, 3000); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 0), 10.0f);
}
