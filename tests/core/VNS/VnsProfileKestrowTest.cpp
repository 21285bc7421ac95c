/*
 * Tests fireShot_Kestrow and setReceiver_Kestrow of VNS_Profile_Base, which work on the node rows
 * of the model and not on the finer sample rows. A flat section is set up first, the shot then
 * fills the "Time" array, and the receiver call reads that array and follows BackRow from the last
 * column towards the shot to fill the path fields. Between these steps the tests overwrite
 * slowness or BackRow to force a certain outcome.
 */
#include "VNS/VNS_Profile_Base.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I32_2D.h"

#include "Capture.h"
#include "VnsProfileSection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Flat node rows every 10 below elevation 0 on a profile of the given length, constant slowness.
void flatProfile(VNS_Profile_Base& p, double length, float slowness)
{
    // A failed ASSERT leaves just this helper; the calling test carries on with a profile that was
    // not filled.
    ASSERT_TRUE(vnsFlatSection(p, length, 10, [slowness](double) { return slowness; }));
}

} // namespace

TEST(VnsProfileKestrow, FiresOnTheModelGridFromTheTopNode)
{
    VNS_Profile_Base p(10, 21, 2);
    flatProfile(p, 400, 0.5f);
    p.TimesValid = true;
    p.ReceiverTime = 123;
    auto c = capture([&] { p.fireShot_Kestrow(-999999); });
    EXPECT_EQ(c.out, "");
    float** T = p.model_get("Time")->m_data;
    // Times along a row follow the spacing with its fraction cut off, times down a column the node
    // distance: three nodes of 10 at slowness 0.5 give 15.
    const double g = std::trunc(p.ColumnSpacing);
    EXPECT_FLOAT_EQ(T[0][0], 0.0f);
    EXPECT_FLOAT_EQ(T[0][3], 15.0f);
    EXPECT_FLOAT_EQ(T[1][0], static_cast<float>(0.5 * g));
    // The tolerance is 1% of the time; the added 1e-6 keeps it above zero at column 0.
    for (int col = 0; col <= p.MaxValidX; ++col)
        EXPECT_NEAR(T[col][0], 0.5 * g * col, 0.5 * g * col * 0.01 + 1e-6) << col;
    // The profile's own state is left to the column scheme.
    EXPECT_TRUE(p.TimesValid);
    EXPECT_EQ(p.ReceiverTime, 123);
}

TEST(VnsProfileKestrow, NonFiniteTimesAreReportedPerNode)
{
    VNS_Profile_Base p(10, 11, 1);
    flatProfile(p, 300, 1.0f);
    p.model_get("Slowness")->m_data[6][5] = std::numeric_limits<float>::quiet_NaN();
    auto c = capture([&] { p.fireShot_Kestrow(-5); });
    float** T = p.model_get("Time")->m_data;
    // The test does not fix which nodes go bad. It counts them in the array and expects one
    // printed line for each.
    int inf = 0, nan = 0;
    for (int col = 0; col <= p.MaxValidX; ++col)
        for (int k = 0; k < p.NumNodeZ; ++k) {
            inf += std::isinf(T[col][k]) ? 1 : 0;
            nan += std::isnan(T[col][k]) ? 1 : 0;
        }
    EXPECT_GE(inf + nan, 1);
    EXPECT_EQ(c.linesStartingWith("VNS_Profile_Base::fireShot_Kestrow isinf "), inf);
    EXPECT_EQ(c.linesStartingWith("VNS_Profile_Base::fireShot_Kestrow isnan "), nan);
    EXPECT_TRUE(std::isfinite(T[0][0]));
}

TEST(VnsProfileKestrow, ReceiverOnTheLastColumnAndAWalkThatLeavesTheNodeRows)
{
    VNS_Profile_Base p(10, 11, 2);
    flatProfile(p, 300, 1.0f);
    p.fireShot_Kestrow(-999999);
    const int M = p.MaxValidX;
    int32_t** back = p.BackRow->m_data;
    for (int col = 0; col <= M; ++col)
        for (int r = 0; r < p.NumSampleZ; ++r)
            back[col][r] = 2;
    // Row 11 exists among the 21 sample rows but not among the 11 node rows. The walk meets it
    // after it has recorded row 2 for column 5.
    back[5][2] = p.NumNodeZ; // a sample row beyond the node rows
    p.ShotWorldZ = -1.5;
    p.setReceiver_Kestrow(-999999);
    // The expected value is computed in float and then widened, because −0.0001 as a double would
    // fail the exact comparison.
    EXPECT_DOUBLE_EQ(p.ReceiverWorldZ, static_cast<double>(0.0f - 0.0001f));
    EXPECT_EQ(p.ReceiverTime, p.model_get("Time")->m_data[M][0]);
    EXPECT_NEAR(p.ReceiverDepth, 0.0001, 1e-7);
    EXPECT_EQ(p.PathRow->m_data[M], 0);
    EXPECT_EQ(p.PathRow->m_data[M - 1], 2);
    EXPECT_EQ(p.PathRow->m_data[5], 2);
    EXPECT_EQ(p.MaxPathRow, 2);
    // Two node rows of 10 make 20; read as sample rows they would make 10.
    EXPECT_DOUBLE_EQ(p.MaxPathDepth, 20.0);
    EXPECT_DOUBLE_EQ(p.PathZ->m_data[0], -1.5);

    p.setReceiver_Kestrow(-35);
    EXPECT_NEAR(p.ReceiverWorldZ, -35.0, 1e-9);
    // The node rows end at −100, so this receiver is held just inside the bottom, while −35 was
    // kept as given.
    p.setReceiver_Kestrow(-1000);
    EXPECT_DOUBLE_EQ(p.ReceiverWorldZ, static_cast<double>(-100.0f + 0.0001f));
}
