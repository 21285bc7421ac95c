/*
 * Builds models whose slope sums are known and checks how update_slope() turns them into new
 * slownesses. A level changes only if enough decimated nodes have sufficient fold, the change of
 * velocity is limited, and the five top levels stay as they are. The sums live on the decimated
 * grid, while the results are read at nodes of the full grid.
 */
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A 30 x 30 model (a 5 x 5 block of covered decimated nodes) at slowness 1 with the slope sums
// giving slope 1e-4 everywhere; at each level the first `valid` decimated nodes have fold 60,
// the others 40.
std::shared_ptr<TomoVNS> slopeModel(int levels, const std::vector<int>& validPerLevel)
{
    std::vector<float> depths;
    for (int k = 0; k < levels; ++k)
        depths.push_back(10.0f * k);
    auto m = vnsModel("", 30, 30, depths);
    auto s = m->threeD_Get("Slowness");
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < 30; ++j)
            if (float* c = s->m_pData[i][j])
                for (int k = 0; k < levels; ++k)
                    c[k] = 1.0f;
    const int d = m->m_decimation;
    auto cover = m->decimated_coverage(d);
    // Counts covered nodes only, so that the number of valid ones per level does not depend on
    // where the coverage lies.
    int n = 0;
    for (int a = 0; a < cover->m_length1; ++a)
        for (int b = 0; b < cover->m_length2; ++b) {
            if (!cover->get(a, b))
                continue;
            for (int k = 0; k < levels; ++k) {
                // Levels beyond the end of the list have all 25 nodes valid, so an empty list
                // means full fold everywhere.
                const int valid = k < static_cast<int>(validPerLevel.size()) ? validPerLevel[k] : 25;
                m->decimated_get(d, "VNS_SlopeFold")->m_pData[a][b][k] = n < valid ? 60.0f : 40.0f;
                m->decimated_get(d, "VNS_SumW")->m_pData[a][b][k] = 2.0f;
                m->decimated_get(d, "VNS_SumX")->m_pData[a][b][k] = 0.0f;
                m->decimated_get(d, "VNS_SumXX")->m_pData[a][b][k] = 2.0f;
                // With W = 2, XX = 2 and X = 0 the determinant is 2 · 2 - 0 = 4, and the slope is
                // 2e-4 · 2 / 4.
                m->decimated_get(d, "VNS_SumXD")->m_pData[a][b][k] = 2e-4f; // slope = XD W / det = 1e-4
                m->decimated_get(d, "VNS_SumD")->m_pData[a][b][k] = 0.0f;
            }
            ++n;
        }
    EXPECT_EQ(n, 25);
    return m;
}

} // namespace

// Levels 5 and 6 stand on either side of the threshold: 21 valid nodes of 25 update the level, 20
// do not.
TEST(VnsSlope, TwentyOneValidSlopesUpdateALevelByAtMostFivePercent)
{
    auto m = slopeModel(7, {25, 25, 25, 25, 25, 21, 20});
    auto c = capture([&] { Tools_VNS::update_slope(m.get()); });
    EXPECT_TRUE(c.printed("Tools_VNS::update_slope  z 5 num_ok 21"));
    EXPECT_TRUE(c.printed("Tools_VNS::update_slope  z 6 num_ok 20"));
    for (int i = 1; i < 29; i += 7) {
        // v = 1000, v / (1 - 0.1) is 11 % up: clipped to 5 %.
        EXPECT_NEAR(at(*m, "Slowness", i, 5, 5), 1.0 / 1.05, 1e-6);
        EXPECT_NEAR(at(*m, "VNS_SlopeV", i, 5, 5), 1050.0, 1e-2);
        EXPECT_FLOAT_EQ(at(*m, "Slowness", i, 5, 6), 1.0f);
        EXPECT_FLOAT_EQ(at(*m, "Slowness", i, 5, 4), 1.0f) << "levels 0 to 4 never change";
        EXPECT_FLOAT_EQ(at(*m, "VNS_SlopeV", i, 5, 6), 1000.0f);
    }
    // The fold is carried from the decimated nodes to the full grid.
    EXPECT_FLOAT_EQ(at(*m, "TestFold", 1, 1, 5), 60.0f);
}

TEST(VnsSlope, FewLevelsAndCoverageErrors)
{
    // Five levels are only those that never change, so nothing is printed, yet the fold and
    // velocity arrays are still filled.
    auto m = slopeModel(5, {});
    auto c = capture([&] { Tools_VNS::update_slope(m.get()); });
    EXPECT_EQ(c.out, "");
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 3, 3, 4), 1.0f);
    EXPECT_FLOAT_EQ(at(*m, "TestFold", 3, 3, 4), 60.0f);
    EXPECT_FLOAT_EQ(at(*m, "VNS_SlopeV", 3, 3, 4), 1000.0f);

    auto bad = slopeModel(7, {});
    const float values[7] = {60, 60, 60, 60, 60, 60, 60};
    // Seven values, one per level, go into a single column outside the coverage. The message
    // counts that column once, and the whole update is given up: slowness stays at 1 and TestFold
    // at 0, even at covered nodes.
    bad->decimated_get(bad->m_decimation, "VNS_SlopeFold")->insert(6, 6, values); // not covered
    c = capture([&] { Tools_VNS::update_slope(bad.get()); });
    EXPECT_EQ(c.out, "Tools_VNS::update_slope COVERAGE ERRORS 1\n");
    EXPECT_FLOAT_EQ(at(*bad, "Slowness", 3, 3, 5), 1.0f);
    EXPECT_FLOAT_EQ(at(*bad, "TestFold", 3, 3, 5), 0.0f);
}
