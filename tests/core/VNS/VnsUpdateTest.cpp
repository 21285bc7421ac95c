/*
 * Checks the steps that turn accumulated sums into a new slowness model, and the filters run on
 * that model. A test sets a few columns of a small model by hand, calls one function of Tools_VNS,
 * and reads single nodes back. Slowness and velocity are tied by velocity = 1000 / slowness, so a
 * slowness of 0.5 means 2000, and limits that raise velocity lower the slowness. The functions
 * change the model's named arrays in place, which is why a second call within a test works on the
 * result of the first.
 */
#include "VNS/Tools_VNS.h"

#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Sets one array's column at (i, j) to the given levels.
void setColumn(TomoVNS& m, const std::string& name, int i, int j, const std::vector<float>& values)
{
    // Writes straight into the column, so the list must not be longer than the model has levels; a
    // shorter one leaves the deeper levels as they were. The assertion on an uncovered node ends
    // only this helper, not the calling test.
    float* c = m.threeD_Get(name)->m_pData[i][j];
    ASSERT_NE(c, nullptr);
    for (size_t k = 0; k < values.size(); ++k)
        c[k] = values[k];
}

// Every covered node at slowness 1 with weight 1 and the given ratio sum.
void fill(TomoVNS& m, float ratio)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            // Uncovered nodes have no column, and setColumn would fail on them.
            if (!m.threeD_Get("Slowness")->m_pData[i][j])
                continue;
            setColumn(m, "Slowness", i, j, {1, 1, 1});
            setColumn(m, "Weight", i, j, {1, 1, 1});
            setColumn(m, "Change", i, j, {ratio, ratio, ratio});
            setColumn(m, "Error", i, j, {4, 4, 4});
        }
}

} // namespace

TEST(VnsUpdate, SlownessRatioLimits)
{
    struct Case {
        double percent;
        float ratio;
        float slowness;
    };
    // The velocity ratio is held between 1 / (1 + p) and 1 + p, where p is the percentage as a
    // fraction. At 60 percent a ratio of 3 is cut to 1.6, while 1.1 passes unchanged. The
    // percentage has limits of its own: 4 acts as 5, giving 1.05, and 150 acts as 100, giving a
    // factor of 2 either way.
    const Case cases[] = {
        {4, 10.0f, 1 / 1.05f},   {4, 0.001f, 1 / 0.952381f}, {150, 10.0f, 0.5f}, {150, 0.001f, 2.0f},
        {25, 10.0f, 1 / 1.25f},  {25, 0.001f, 1 / 0.8f},     {60, 3.0f, 1 / 1.6f}, {60, 1.1f, 1 / 1.1f},
    };
    for (const Case& c : cases) {
        auto m = vnsModel("");
        fill(*m, c.ratio);
        Tools_VNS::update_slowness(m.get(), c.percent, true);
        EXPECT_NEAR(at(*m, "Slowness", 2, 2, 1), c.slowness, 1e-6) << c.percent << " " << c.ratio;
        // The update replaces the ratio sum in "Change" by the velocity change it caused: slowness
        // 1 / 1.6 means 1600, so 600 against the starting 1000.
        EXPECT_NEAR(at(*m, "Change", 2, 2, 1), 1000 / c.slowness - 1000, 1e-2);
        EXPECT_FLOAT_EQ(at(*m, "Error", 2, 2, 1), 4.0f);
    }
}

TEST(VnsUpdate, SlownessWeightThresholdAndApplyOff)
{
    auto m = vnsModel("");
    fill(*m, 2.2f);
    // The sums are divided by the weight: 0.011 / 0.01 and 2.2 / 2 both give a ratio of 1.1, and
    // the error sum 4 becomes 400 and 2. Weight 0.01 is still enough to be used; 0.005 is not, so
    // that node keeps its slowness and gets the fixed marks 0.0001 and 0.
    setColumn(*m, "Weight", 1, 1, {0.005f, 0.01f, 2.0f});
    setColumn(*m, "Change", 1, 1, {0.011f, 0.011f, 2.2f});
    // NaN compares false with everything, so the threshold has to be tested in a way that sends it
    // to the branch keeping the slowness.
    setColumn(*m, "Weight", 1, 2, {std::nanf(""), 0, 0});
    Tools_VNS::update_slowness(m.get(), 60, true);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(*m, "Change", 1, 1, 0), 0.0001f);
    EXPECT_FLOAT_EQ(at(*m, "Error", 1, 1, 0), 0.0f);
    EXPECT_NEAR(at(*m, "Slowness", 1, 1, 1), 1 / 1.1, 1e-6);
    EXPECT_FLOAT_EQ(at(*m, "Error", 1, 1, 1), 400.0f);
    EXPECT_FLOAT_EQ(at(*m, "Error", 1, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 2, 0), 1.0f) << "a NaN weight keeps the slowness";
    EXPECT_FLOAT_EQ(at(*m, "Change", 1, 2, 0), 0.0001f);
    EXPECT_FLOAT_EQ(at(*m, "Weight", 1, 1, 0), 0.005f);

    // With applying switched off the error is still averaged, 4 / 2 = 2, but the slowness stays
    // and the velocity change is therefore 0, not the 100 that a ratio of 1.1 would bring.
    auto off = vnsModel("");
    fill(*off, 2.2f);
    setColumn(*off, "Weight", 3, 3, {2, 2, 2});
    Tools_VNS::update_slowness(off.get(), 60, false);
    EXPECT_FLOAT_EQ(at(*off, "Slowness", 3, 3, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(*off, "Change", 3, 3, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(*off, "Error", 3, 3, 0), 2.0f);
}

TEST(VnsUpdate, CoverageCheck)
{
    auto m = vnsModel("");
    fill(*m, 3.0f);
    auto c = capture([&] { EXPECT_TRUE(Tools_VNS::qc_checkArray3D(m.get(), "Slowness")); });
    EXPECT_EQ(c.reports, 0);
    const float values[3] = {1, 1, 1};
    m->threeD_Get("Slowness")->insert(0, 0, values); // (0, 0) is not covered
    c = capture([&] { EXPECT_FALSE(Tools_VNS::qc_checkArray3D(m.get(), "Slowness")); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("allocation error"));
    // update_slowness only reports the mismatch and goes on.
    c = capture([&] { Tools_VNS::update_slowness(m.get(), 60, true); });
    EXPECT_EQ(c.reports, 1);
    // The ratio sum of 3 is cut to 1.6 by the 60 percent limit, which shows that the update ran in
    // full after its report.
    EXPECT_NEAR(at(*m, "Slowness", 2, 2, 0), 1 / 1.6, 1e-6);
}

TEST(VnsUpdate, ForceIncrease)
{
    auto m = vnsModel("");
    fill(*m, 1.0f);
    setColumn(*m, "Slowness", 1, 1, {1.0f, 2.0f, 0.5f});
    setColumn(*m, "Slowness", 2, 1, {std::nanf(""), 4.0f, std::numeric_limits<float>::infinity()});
    setColumn(*m, "Slowness", 3, 1, {1.0f, 1.0f, 1.0f});
    // Velocity may not drop with depth: 1000, 500, 2000 becomes 1000, 1000, 2000. A factor of 0.9
    // would allow 900 at level 1, yet 1000 is expected, so factors below 1 act as 1. The NaN at
    // the top of the other column is replaced by slowness 0.5, velocity 2000, which then holds for
    // the levels below it.
    auto c = capture([&] { Tools_VNS::update_forceIncrease(m.get(), 0.9f, 1); });
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 0), 1.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 2), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 1, 0), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 1, 1), 0.5f);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 1, 2), 0.5f) << "velocity 0 counts as usable: max keeps the level above";
    // Only the NaN is counted; the infinite slowness, velocity 0, is not.
    EXPECT_EQ(c.out, "Tools_VNS::update_forceIncrease numFunky 1\n");

    // Factor 1.1 from level 2 on: level 1 keeps its value.
    Tools_VNS::update_forceIncrease(m.get(), 1.1f, 2);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 1, 1), 1.0f);
    // Level 2 must reach 1.1 times the 1000 above it, so its slowness drops to 1 / 1.1.
    EXPECT_NEAR(at(*m, "Slowness", 3, 1, 2), 1 / 1.1, 1e-6);
}

TEST(VnsUpdate, ClipOnPlaneAndVelocityIncrease)
{
    auto m = vnsModel("");
    fill(*m, 1.0f);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (m->threeD_Get("Slowness")->m_pData[i][j])
                setColumn(*m, "Count", i, j, {1, 1, 1});
    setColumn(*m, "Slowness", 1, 1, {2.0f, 1.0f, 1.0f});
    setColumn(*m, "Count", 1, 1, {0.0f, 1.0f, 1.0f});
    setColumn(*m, "Slowness", 1, 2, {0.5f, 1.0f, 1.0f});
    // A limit of 120 leaves the array untouched, so the 2.0 survives for the next call.
    Tools_VNS::update_clipOnPlane(m.get(), 120, "Slowness", "Count");
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 1, 1, 0), 2.0f);

    // A limit of 0.5 acts as 1 percent around the weighted mean of each level.
    Tools_VNS::update_clipOnPlane(m.get(), 0.5, "Slowness", "Count");
    // Level 0: 27 nodes of weight 1, one of them at 0.5, the rest at 1 (the node at 2 has weight 0).
    const double mean = (26 * 1.0 + 0.5) / 27.0;
    // The mean is 26.5 / 27 = 0.98148, so the bounds are 0.99130 and 0.97176. The node at 2.0 has
    // no weight in the mean but is clipped all the same.
    EXPECT_NEAR(at(*m, "Slowness", 1, 1, 0), mean * 1.01, 1e-5);
    EXPECT_NEAR(at(*m, "Slowness", 1, 2, 0), mean / 1.01, 1e-5);
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 1), 1.0f);

    // Velocities 1000, 2000, 4000: each level holds its step from the one above, and the top
    // level, with none above, holds 0.
    setColumn(*m, "Slowness", 3, 3, {1.0f, 0.5f, 0.25f});
    Tools_VNS::velocity_increase(m.get());
    EXPECT_FLOAT_EQ(at(*m, "VelocityIncrease", 3, 3, 0), 0.0f);
    EXPECT_FLOAT_EQ(at(*m, "VelocityIncrease", 3, 3, 1), 1000.0f);
    EXPECT_FLOAT_EQ(at(*m, "VelocityIncrease", 3, 3, 2), 2000.0f);
}

TEST(VnsUpdate, VelocityIncreaseOfEveryColumnAndLevel)
{
    // Slowness 2^-m gives velocity 1000 * 2^m exactly; a slowness at or below 1e-5 stands as its
    // own velocity. Node (0, 0) is uncovered: "VelocityIncrease" has no column there.
    const int nz = 5;
    auto m = vnsModel("", 6, 5, levelDepths(nz));
    // Velocities also fall with depth: node (1, 1) has exponents 3 and 2 at levels 0 and 1, so
    // 8000 is followed by 4000 and the increase is -4000.
    const auto exponent = [](int i, int j, int k) { return (i + 2 * j + 3 * k) % 4; };
    fillArray(*m, "Slowness", [&](int i, int j, int k) { return std::ldexp(1.0f, -exponent(i, j, k)); });
    setColumn(*m, "Slowness", 2, 3, {0.5f, 0.0f, 1e-6f, 0.25f, 1.0f});
    auto slowness = m->threeD_Get("Slowness");
    const std::vector<float> uncovered = {1.0f, 0.5f, 0.5f, 0.25f, 0.125f};
    slowness->insert(0, 0, uncovered.data());
    // A covered column without slowness keeps what its increase held.
    auto increase = m->threeD_Get("VelocityIncrease");
    slowness->remove(4, 1);
    std::fill_n(increase->m_pData[4][1], nz, 7.0f);

    const Captured c = capture([&] { Tools_VNS::velocity_increase(m.get()); });
    // The uncovered column has nowhere to go: one report per level, nothing created.
    EXPECT_EQ(c.reports, nz);
    EXPECT_EQ(c.count("(m_pData[index1][index2] == 0)"), nz);
    EXPECT_EQ(increase->m_pData[0][0], nullptr);
    for (int k = 0; k < nz; ++k)
        EXPECT_EQ(increase->m_pData[4][1][k], 7.0f) << k;

    // The velocities of the odd column: 0 and 1e-6 are taken over as they are, not as 1000 divided
    // by them.
    const double odd[5] = {2000, 0, 1e-6, 4000, 1000};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            if (!increase->m_pData[i][j] || (i == 4 && j == 1))
                continue;
            EXPECT_EQ(at(*m, "VelocityIncrease", i, j, 0), 0.0f) << i << " " << j;
            for (int k = 1; k < nz; ++k) {
                const double expected = (i == 2 && j == 3)
                                            ? odd[k] - odd[k - 1]
                                            : 1000.0 * ((1 << exponent(i, j, k)) - (1 << exponent(i, j, k - 1)));
                // Exact but for the float rounding of 4000 - 1e-6 in the odd column.
                EXPECT_NEAR(at(*m, "VelocityIncrease", i, j, k), expected, (i == 2 && j == 3) ? 1e-3 : 0.0)
                    << i << " " << j << " " << k;
            }
        }

    // A later call follows the changed slowness.
    setColumn(*m, "Slowness", 1, 1, {1.0f, 1.0f, 0.5f, 0.5f, 0.25f});
    // Velocities are now 1000, 1000, 2000, 2000, 4000. The call is captured because the uncovered
    // column is still there to be reported.
    capture([&] { Tools_VNS::velocity_increase(m.get()); });
    const float after[5] = {0, 0, 1000, 0, 2000};
    for (int k = 0; k < nz; ++k)
        EXPECT_EQ(at(*m, "VelocityIncrease", 1, 1, k), after[k]) << k;
}

TEST(VnsUpdate, EncrispenDampsVelocityDecreases)
{
    // Every column 1500, 1200, 2000, 1800 (so the smoothed "Delta" keeps its steps −300, 800, −200).
    const float velocities[4] = {1500, 1200, 2000, 1800};
    auto run = [&](float factor, const float* v) {
        auto m = vnsModel("", 6, 5, {0, 10, 20, 30});
        fillArray(*m, "Slowness", [&](int, int, int k) { return 1000.0f / v[k]; });
        capture([&] { Tools_VNS::update_encrispen(m.get(), factor); });
        return m;
    };
    auto zero = run(0, velocities);
    // Factor 0 cancels the decreases and leaves 1500, 1500, 2000, 2000. The step of 800 is not
    // added to the raised 1500: level 2 ends at its own 2000, not at 2300.
    EXPECT_NEAR(1000 / at(*zero, "Slowness", 2, 2, 1), 1500, 0.05);
    EXPECT_NEAR(1000 / at(*zero, "Slowness", 2, 2, 2), 2000, 0.05);
    EXPECT_NEAR(1000 / at(*zero, "Slowness", 2, 2, 3), 2000, 0.05);
    // "Delta" holds the step before damping, so it shows -300 although the result no longer drops.
    EXPECT_NEAR(at(*zero, "Delta", 2, 2, 1), -300, 0.01);
    EXPECT_EQ(at(*zero, "Delta", 2, 2, 0), 0.0f);

    // Factor 1 keeps the decreases in full, so the input velocities come back.
    auto one = run(1, velocities);
    EXPECT_NEAR(1000 / at(*one, "Slowness", 2, 2, 1), 1200, 0.05);
    EXPECT_NEAR(1000 / at(*one, "Slowness", 2, 2, 3), 1800, 0.05);

    // A result of 1000 or less becomes slowness 1; a non-finite top becomes 0.5.
    const float slow[4] = {900, 800, 700, 600};
    auto low = run(0, slow);
    EXPECT_EQ(at(*low, "Slowness", 3, 3, 1), 1.0f);
    EXPECT_EQ(at(*low, "Slowness", 3, 3, 3), 1.0f);
    // Velocity 0 makes the top slowness 1000 / 0, which is infinite in float arithmetic.
    const float bad[4] = {0, 2000, 2500, 3000};
    auto top = run(1, bad);
    EXPECT_EQ(at(*top, "Slowness", 3, 3, 0), 0.5f);
}
