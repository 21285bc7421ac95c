/*
 * Exercises the synthetic test profile and the one-dimensional velocity update built on it.
 * VNS_Profile_Base_1D owns a Profile and an array of Picks; setInitialVelocity puts a ramp into
 * the profile, fireShot and setReceiver_Z turn the profile into times, and update changes the
 * slowness until such times fit the picks. The tests check the starting ramp, the calls that must
 * leave slowness alone, and a fit to picks made from a different ramp.
 */
#include "VNS/VNS_Profile_Base.h"
#include "VNS/VNS_Profile_Base_1D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include "Capture.h"
#include "OlderSolvers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

TEST(VnsProfileSelfTest, TestProfileStartsFromTheVelocityRamp)
{
    std::shared_ptr<VNS_Profile_Base_1D> bench;
    const auto c = capture([&] { bench = std::make_shared<VNS_Profile_Base_1D>(10, 11, 2, 100, 2, 100); });
    const VNS_Profile_Base& p = *bench->Profile;
    EXPECT_EQ(p.MaxValidX, 22);
    // Columns run from 0 to MaxValidX inclusive, so 22 needs 23 picks.
    EXPECT_EQ(bench->Picks->length(), 23u);
    EXPECT_EQ(c.linesStartingWith("VNS_Profile_Base::createTestProfile   "), 11);
    const auto depths = printedValues(c.out, "VNS_Profile_Base::createTestProfile", " depth ");
    ASSERT_EQ(depths.size(), 11u);
    EXPECT_EQ(depths[0], 0);
    EXPECT_NEAR(depths[10], 100, 1e-3);
    const auto nodeZ = bench->Profile->model_get("NodeZ");
    const auto slowness = bench->Profile->model_get("Slowness");
    // The velocity is linear in the node number: 800 at node 0 and 800 + 2120 · 10 = 22000 at node
    // 10. Slowness is 1000 divided by velocity.
    for (int c2 = 0; c2 <= p.MaxValidX; ++c2)
        for (int k = 0; k < 11; ++k) {
            EXPECT_NEAR(nodeZ->m_data[c2][k], -depths[k], 1e-3);
            EXPECT_NEAR(1000.0 / slowness->m_data[c2][k], 800 + 2120.0 * k, 0.05);
        }
    EXPECT_EQ(bench->Profile->data("Elevation")->m_data[5], 0);
}

TEST(VnsProfileSelfTest, AnisotropicPlaceholdersChangeNothingButTheTimesFlag)
{
    std::shared_ptr<VNS_Profile_Base> p;
    capture([&] { p = VNS_Profile_Base::createTestProfile(10, 6, 2, 50, 1.5, 100); });
    const auto slowness = p->model_get("Slowness");
    // One value that differs from its row, so that a rescaled or smoothed array would show.
    slowness->m_data[3][2] = 0.25f;
    p->TimesValid = true;
    p->applyHTiToSlowness();
    EXPECT_EQ(slowness->m_data[3][2], 0.25f);
    EXPECT_TRUE(p->TimesValid);
    p->fireShot_HTI(0);
    EXPECT_FALSE(p->TimesValid);
    EXPECT_EQ(slowness->m_data[3][2], 0.25f);
    // 999999 is the receiver time a profile reports when it has no valid times.
    EXPECT_EQ(p->ReceiverTime, 999999);
}

// Picks computed by the column scheme itself from velocities 1500 … 4500; the update starts from
// the default ramp and must come closer to them, keep the velocity increasing with depth and
// leave MaxValidX where it found it.
TEST(VnsProfileSelfTest, UpdateFitsPicksOfAnotherModel)
{
    std::shared_ptr<VNS_Profile_Base_1D> bench;
    capture([&] { bench = std::make_shared<VNS_Profile_Base_1D>(50, 11, 2, 300, 2, 1000); });
    VNS_Profile_Base& p = *bench->Profile;
    const int M0 = p.MaxValidX;
    ASSERT_EQ(M0, 32);
    bench->setInitialVelocity(1500, 4500);
    capture([&] {
        // One shot serves the whole loop. Lowering MaxValidX makes column i the last one, and
        // setReceiver_Z then gives the time there. Picks 0 to 2 are not set.
        p.fireShot(0, false, false);
        for (int i = 3; i <= M0; ++i) {
            p.MaxValidX = i;
            p.setReceiver_Z(0);
            bench->Picks->m_data[i] = static_cast<float>(p.ReceiverTime);
        }
    });
    ASSERT_TRUE(p.TimesValid);
    EXPECT_GT(bench->Picks->m_data[M0], bench->Picks->m_data[3]);
    p.MaxValidX = M0;
    // Back to the starting ramp, or the fit would begin at the answer.
    bench->setInitialVelocity(800, 22000);

    const auto c = capture([&] { bench->update(); });
    EXPECT_EQ(p.MaxValidX, M0);
    const auto errors = printedValues(c.out, "VNS_Profile_Base_1D::update()  ", " avgError ");
    ASSERT_EQ(errors.size(), 100u);
    // Just the first and last of the 100 errors are compared, so a pass in between may be worse.
    EXPECT_LT(errors.back(), errors.front());
    // There are 21 sample rows, 10 node intervals cut in two plus one, and 30 fitted picks,
    // columns 3 to 32.
    EXPECT_EQ(printedValues(c.out, "VNS_Profile_Base_1D::update() ", "    v = ").size(),
              static_cast<size_t>(p.NumSampleZ));
    EXPECT_EQ(printedValues(c.out, "VNS_Profile_Base_1D::update() ", " Picks->get(ix) ").size(),
              static_cast<size_t>(M0 - 2));
    const float* s = p.sampleData("Slowness")->m_data[0];
    // Slowness may not rise with depth; the factor leaves room for rounding between equal rows.
    for (int r = 0; r + 1 < p.NumSampleZ; ++r)
        EXPECT_LE(s[r + 1], s[r] * 1.000001f) << "row " << r;
}
