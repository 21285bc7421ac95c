/*
 * Tests the column scheme of VNS_Profile_Base from its geometry to its travel times. setEndPoints
 * fixes the number of columns and their spacing, the model arrays hold values on node rows, and
 * interpolation carries them to the finer sample rows. fireShot then fills times and back pointers
 * column by column, and setReceiver_Z follows the pointers back to give the path and the receiver
 * time. Results are compared with hand-computed values, with a constant model and with the
 * analytic time of a linear velocity gradient.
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
#include <functional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The flat section of VnsProfileSection.h, its end points checked.
void populate(VNS_Profile_Base& p, double length, double dz, const std::function<float(double)>& slowness)
{
    ASSERT_TRUE(vnsFlatSection(p, length, dz, slowness));
}

} // namespace

TEST(VnsProfile, EndPointsSpacingAndGrowth)
{
    VNS_Profile_Base p(10, 11, 2);
    // A length of 4.9 is refused, and the profile keeps zero columns.
    EXPECT_FALSE(p.setEndPoints(0, 0, 4.9, 0, 10));
    EXPECT_EQ(p.MaxValidX, 0);
    ASSERT_TRUE(p.setEndPoints(0, 0, 100, 0, 10));
    // The counts here fit length / spacing + 12: 100 / 10 + 12 = 22. A spacing of 0.5 gives 112,
    // as if it were 1, and 1000 / 1000 gives 15, as if at least 3 columns were asked for.
    EXPECT_EQ(p.MaxValidX, 22);
    EXPECT_NEAR(p.ColumnSpacing, 100.0 / 22, 1e-6);
    ASSERT_TRUE(p.setEndPoints(0, 0, 100, 0, 0.5));
    EXPECT_EQ(p.MaxValidX, 112);
    ASSERT_TRUE(p.setEndPoints(0, 0, 1000, 0, 1000));
    EXPECT_EQ(p.MaxValidX, 15);

    // Growing the capacity replaces the model arrays, so a pointer fetched before setEndPoints may
    // be stale and has to be fetched again.
    auto before = p.model_get("Slowness");
    EXPECT_FALSE(p.model_exists("Other"));
    ASSERT_TRUE(p.setEndPoints(0, 0, 988, 0, 1));
    EXPECT_EQ(p.MaxValidX, 1000);
    EXPECT_EQ(p.ColumnCapacity, 1050);
    EXPECT_NE(p.model_get("Slowness"), before);
    EXPECT_EQ(p.model_get("Slowness")->m_length1, 1050);
}

TEST(VnsProfile, SampleGridWeightsAndAnisotropy)
{
    VNS_Profile_Base p(10, 11, 2);
    // Ten node intervals cut in two give 21 sample rows. Sample 3 lies halfway between node 1
    // (sample 2) and node 2 (sample 4).
    EXPECT_EQ(p.NumSampleZ, 21);
    EXPECT_EQ(p.SampleUpperNode->m_data[3], 1);
    EXPECT_EQ(p.SampleLowerNode->m_data[3], 2);
    EXPECT_FLOAT_EQ(p.SampleUpperWeight->m_data[3], 0.5f);
    EXPECT_FLOAT_EQ(p.SampleLowerWeight->m_data[3], 0.5f);
    // Row n of the two weight tables is used up to index n. Its weights must add up to 1, or a
    // constant slowness would give wrong times.
    for (int n = 0; n < p.WeightCur->m_length1; ++n) {
        double sum = 0;
        for (int l = 0; l <= n; ++l)
            sum += p.WeightPrev->m_data[n][l] + p.WeightCur->m_data[n][l];
        EXPECT_NEAR(sum, 1.0, 1e-5) << n;
    }
    VNS_Profile_Base q(10, 11, 2);
    // The subsample is held between 1 and 5; at 1 the sample rows are the node rows.
    q.setSubSample(9);
    EXPECT_EQ(q.SubSample, 5);
    q.setSubSample(0);
    EXPECT_EQ(q.SubSample, 1);
    EXPECT_EQ(q.NumSampleZ, 11);

    populate(p, 100, 10, [](double d) { return static_cast<float>(1 + d); });
    auto model = p.model_get("Slowness");
    auto sample = p.sampleData("S");
    auto back = p.model_get("Back");
    // Both calls take the model array first and the sample array second; the name tells the
    // direction. The round trip is exact because every second sample row lies on a node row.
    p.interpolateFromModelToSample(model, sample);
    p.interpolateFromSampleToModel(back, sample);
    for (int c = 0; c <= p.MaxValidX; ++c)
        for (int k = 0; k < p.NumNodeZ; ++k)
            EXPECT_FLOAT_EQ(back->m_data[c][k], model->m_data[c][k]);

    // The profile runs along x. With 10 percent, azimuth 0 divides the slowness by 1.1 (0.4545)
    // and a right angle by 0.9 (0.5556). The conversion works in place, so the slowness is filled
    // afresh for each angle.
    for (const auto& [angle, factor] : {std::pair<double, double>{0, 1.1}, {M_PI / 2, 0.9}}) {
        populate(p, 100, 10, [](double) { return 0.5f; });
        auto az = p.model_get("Anisotropy_Azimuth");
        auto pc = p.model_get("Anisotropy_Percent");
        for (int c = 0; c <= p.MaxValidX; ++c)
            for (int k = 0; k < p.NumNodeZ; ++k) {
                az->m_data[c][k] = static_cast<float>(angle);
                pc->m_data[c][k] = 10;
            }
        p.anisotropy_convert_model_slowness();
        EXPECT_NEAR(p.model_get("Slowness")->m_data[3][4], 0.5 / factor, 1e-6);
    }
}

TEST(VnsProfile, ConstantSlownessRunsAlongTheTopRowInBothSchemes)
{
    for (bool accurate : {true, false}) {
        VNS_Profile_Base p(10, 11, 2);
        const float s = 0.5f;
        populate(p, 200, 10, [&](double) { return s; });
        p.fireShot(-999999, false, accurate);
        ASSERT_TRUE(p.TimesValid);
        EXPECT_DOUBLE_EQ(p.ShotDepth, 0);
        auto T = p.sampleData("Time");
        for (int k = 0; k <= p.MaxValidX; ++k) {
            // The shot sits 0.0001 below the top row, which adds 0.00005 to the time. With 32
            // columns of 6.25, each step then adds 3.125, and the last column is reached at about
            // 100.
            EXPECT_NEAR(T->m_data[k][0], 0.0001 * s + k * p.ColumnSpacing * s, 1e-4) << k;
            // Column 0 holds the shot and has no column before it, so its back pointers are not
            // checked.
            if (k >= 1) {
                EXPECT_EQ(p.BackRow->m_data[k][0], 0);
            }
        }
        p.setReceiver_Z(-999999);
        for (int i = 1; i < p.MaxValidX; ++i)
            EXPECT_EQ(p.PathRow->m_data[i], 0);
        EXPECT_EQ(p.MaxPathRow, 0);
        EXPECT_DOUBLE_EQ(p.MaxPathDepth, 0);
        EXPECT_NEAR(p.ReceiverTime, 0.0001 * s + p.MaxValidX * p.ColumnSpacing * s, 1e-4);
        EXPECT_NEAR(p.ReceiverWorldZ, -0.0001, 1e-6);
        EXPECT_DOUBLE_EQ(p.PathZ->m_data[0], p.ShotWorldZ);
    }
}

TEST(VnsProfile, ShotClampsFailuresAndBadBackPointers)
{
    VNS_Profile_Base p(10, 11, 2);
    populate(p, 200, 10, [](double) { return 0.5f; });
    // A shot at 50 is above the ground and is put 0.0001 below it; one at −500 is below the last
    // node row, −100, and is put 0.001 above it.
    for (const auto& [shot, expected] : {std::pair<float, double>{50, -0.0001}, {-500, -100 + 0.001}}) {
        p.fireShot(shot, false, true);
        EXPECT_NEAR(p.ShotWorldZ, expected, 1e-5);
        EXPECT_NEAR(p.ShotUpperWeight + p.ShotLowerWeight, 1.0, 1e-6);
        EXPECT_TRUE(p.TimesValid);
    }

    // A step of 500 between columns 9 and 10 leaves no admissible predecessor.
    auto z = p.model_get("NodeZ");
    for (int c = 10; c <= p.MaxValidX; ++c)
        for (int k = 0; k < p.NumNodeZ; ++k)
            z->m_data[c][k] -= 500;
    // The failure is printed once, for the first column that cannot be reached, and the profile
    // drops its times.
    auto c = capture([&] { p.fireShot(-999999, false, false); });
    EXPECT_EQ(c.linesStartingWith("VNS_Profile_Base::fireShot !accurate ix 10 n 0"), 1) << c.out;
    EXPECT_FALSE(p.TimesValid);
    EXPECT_EQ(p.ReceiverTime, 999999);

    // Fills the node elevations again, which takes out the step of 500.
    populate(p, 200, 10, [](double) { return 0.5f; });
    p.fireShot(-999999, false, true);
    ASSERT_TRUE(p.TimesValid);
    // The walk starts at this entry, so setReceiver_Z has to give up at once and withdraw times
    // that fireShot had marked valid.
    p.BackRow->m_data[p.MaxValidX][0] = -999999;
    p.setReceiver_Z(-999999);
    EXPECT_FALSE(p.TimesValid);
    EXPECT_EQ(p.ReceiverTime, 999999);
}

TEST(VnsProfile, LinearGradientMatchesTheAnalyticTime)
{
    for (bool accurate : {true, false}) {
        VNS_Profile_Base p(10, 151, 2);
        for (double x : {200.0, 500.0, 1000.0, 2000.0, 3000.0}) {
            // Velocity is 1000 + depth. For the longest offset, 3000, the ray turns at about 803,
            // well above the last node row at 1500.
            populate(p, x, 10, [](double d) { return static_cast<float>(1000.0 / (1000.0 + d)); });
            p.fireShot(-999999, false, accurate);
            ASSERT_TRUE(p.TimesValid) << x;
            p.setReceiver_Z(-999999);
            // The known time for a linear gradient, (2 / g) · asinh(g · x / (2 · v0)), in
            // thousandths: 2000 gives about 1763, while the straight way along the top takes 2000.
            // The allowed error is lopsided, 2% late but just 0.1% early.
            const double analytic = 2000.0 * std::asinh(x / 2000.0);
            EXPECT_GE(p.ReceiverTime, 0.999 * analytic) << x << " " << accurate;
            EXPECT_LE(p.ReceiverTime, 1.02 * analytic) << x << " " << accurate;
        }
    }
}
