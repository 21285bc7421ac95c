/*
 * Runs TomoVNS::gather_PredictedPicks_VNS on short station lines over a model of constant
 * slowness, where the time is simply distance times slowness. The first run gives the reference
 * times; the next two use fresh gathers with residual headers and are compared with that
 * reference. The last gather run goes back to the first gather with the fast-marching flag on and
 * is checked against a profile populated between the same two points.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/VNS_Profile_Base.h"
#include "VNS/TomoVNS.h"

#include "../Gather/GatherFixtures.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One trace per station easting; shot at (50, 50) on the surface (elevation 100).
std::shared_ptr<Gather> line(const std::vector<double>& stations, double stationResidual, double shotResidual)
{
    // The order of the ten values must match the header list below, since a value belongs to its
    // header by position.
    std::vector<std::vector<double>> rows;
    for (double x : stations)
        rows.push_back({50, 50, 100, 0, x, 50, 100, 0, stationResidual, shotResidual});
    return headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Shot", "Elevation"}, {"Shot", "Depth"},
                         {"Station", "Easting"}, {"Station", "Northing"}, {"Station", "Elevation"},
                         {"Station", "Depth"}, {"Station", "VNS_Residual"}, {"Shot", "VNS_Residual"}},
                        rows);
}

} // namespace

TEST(VnsPredictedPicks, ResidualsFailuresAndTheFastMarchingBranch)
{
    auto m = vnsModel("", 20, 20, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    m->threeD_Get("Slowness")->clear(0.5f);

    // Station 150 lies 100 from the shot, so its time is about 100 · 0.5 = 50.
    auto plain = line({150, 400}, 0, 0);
    capture([&] { m->gather_PredictedPicks_VNS(plain, "P", false, false, false, false, false, false); });
    const auto base = column(*plain, "Trace", "P");
    ASSERT_EQ(base.size(), 2u);
    EXPECT_NEAR(base[0], 50.0, 2.0);
    EXPECT_EQ(base[1], 0.0) << "a receiver outside the coverage";
    EXPECT_EQ(column(*plain, "Trace", "MaxDepth")[1], 0.0);

    // Both residuals are subtracted: about 50 − 150 − (−20) = −80, so a predicted time can be
    // negative.
    auto residuals = line({150}, 150, -20);
    capture([&] { m->gather_PredictedPicks_VNS(residuals, "P", false, false, true, true, true, false); });
    EXPECT_NEAR(column(*residuals, "Trace", "P")[0], base[0] - 150 + 20, 1e-9) << "VNS_Residual serves Gauss-Seidel too";

    // Two things differ from the run before, the station residual of 200 and the fifth flag, now
    // off. The station term drops out, while the shot's −20 is still subtracted.
    auto ignored = line({150}, 200, -20);
    capture([&] { m->gather_PredictedPicks_VNS(ignored, "P", false, false, true, true, false, false); });
    EXPECT_NEAR(column(*ignored, "Trace", "P")[0], base[0] + 20, 1e-9);

    // A second call overwrites; the fast-marching branch writes its own time and no depth.
    capture([&] { m->gather_PredictedPicks_VNS(plain, "P", true, false, false, false, false, false); });
    const auto eikonal = column(*plain, "Trace", "P");
    // The solver truncates the column spacing: along the surface the time is that many
    // truncated spacings at slowness 0.5.
    auto profile = m->profile_VNS_Create(2);
    ASSERT_TRUE(m->profile_VNS_Populate(profile, 50, 50, 150, 50, false, false));
    // The truncation matters: a length of 100 in 22 columns has spacing 4.545, cut to 4, and 4 ·
    // 22 · 0.5 gives 44 instead of 50.
    EXPECT_NEAR(eikonal[0], std::trunc(profile->ColumnSpacing) * profile->MaxValidX * 0.5, 0.01 * base[0]);
    EXPECT_EQ(column(*plain, "Trace", "MaxDepth")[0], -9999.0);
    EXPECT_EQ(eikonal[1], 0.0);

    m->gather_PredictedPicks_VNS(nullptr, "P", false, false, false, false, false, false);
}
