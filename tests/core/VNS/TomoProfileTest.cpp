/*
 * Checks travel times and ray paths through a vertical section of slowness, and the
 * one-dimensional solver that works on such a section. The path gives the section its length and
 * so its column count; named arrays are made on request and sized from it, which is why a path is
 * set before slowness is filled. A shot then fills the Time array, and a receiver is traced back
 * through it to the shot. The one-dimensional tests set picks, run update() and read its printed
 * lines back as numbers.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/Eikonal_Profile.h"
#include "VNS/Eikonal_Profile_1D.h"
#include "VNS/TomoProfile.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "OlderSolvers.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The self-test's hand-made path: last point 201, spacing 50, length 10025.
void handPath(TomoProfile& p)
{
    ModelGrid_Path& path = *p.m_path;
    path.m_valid = true;
    // 10025 / 50 is 200.5, so the path ends between columns 200 and 201, while the covered length
    // is the full 201 * 50. The loop adds two points for each of the 201 steps.
    path.m_count = 201;
    path.m_step = 50;
    path.m_length = 10025;
    path.m_coveredLength = 10050;
    path.m_angle = 0;
    for (int k = 0; k < 402; ++k)
        path.m_points.push_back(std::make_shared<ModelGrid_PathPoint>());
}

} // namespace

TEST(TomoProfile, NodesCapacityAndNamedArrays)
{
    TomoProfile p(-2000, 0, 50);
    EXPECT_EQ(p.m_nodeCountZ, 41);
    EXPECT_DOUBLE_EQ(p.m_tomoMinZ, -2000);
    // 2000 / 50 is 40 intervals and so 41 nodes. A range 0.0005 short must still count 41, so that
    // rounding does not cost a node.
    EXPECT_EQ(TomoProfile(-1999.9995, 0, 50).m_nodeCountZ, 41);
    EXPECT_EQ(p.m_nodeCapacityX, 100);
    EXPECT_FALSE(p.m_path->m_valid);

    const auto before = p.array_2d_double("Slowness");
    EXPECT_EQ(before, p.array_2d_double("Slowness"));
    // The float and double arrays named Slowness are kept apart by type, but both take their
    // columns from m_nodeCapacityX, 100 while there is no valid path.
    const auto single = p.array_1d_float("Slowness");
    EXPECT_EQ(single->length(), 100u);
    EXPECT_EQ(before->m_length1, 100);
    EXPECT_EQ(before->m_length2, 41);

    const auto nodeZ = p.interpolatedNodeZ(7);
    EXPECT_EQ(nodeZ, p.interpolatedNodeZ(7));
    EXPECT_NE(nodeZ, p.interpolatedNodeZ(8));

    handPath(p);
    // Columns 0 to 201 no longer fit in 100, so this request raises the capacity and makes a new
    // array. A pointer taken earlier still holds the old one and has to be fetched again.
    const auto after = p.array_2d_double("Slowness");
    EXPECT_EQ(p.m_nodeCapacityX, 302);
    EXPECT_NE(after, before);
    EXPECT_EQ(after->m_length1, 302);
    EXPECT_EQ(p.m_float1d.count("Slowness"), 0u) << "every array made before is dropped";
    EXPECT_EQ(p.interpolatedNodeZ(8)->m_length1, 222);
}

TEST(TomoProfile, ConstantSlownessNearStraightRays)
{
    Eikonal_Profile p(-2000, 0, 50);
    handPath(p);
    // Filled after the path is set: an array filled earlier would be dropped when the capacity
    // grows.
    p.array_2d_double("Slowness")->clear(0.1);
    capture([&] { p.fireShot(-140); });
    // Nodes lie at 0, -50, -100, -150, so a shot at -140 has index 2.8, between nodes 2 and 3.
    EXPECT_EQ(p.m_upperShotIndexZ, 2);
    EXPECT_EQ(p.m_lowerShotIndexZ, 3);
    const auto T = p.array_2d_double("Time");
    for (int i = 0; i <= 201; ++i)
        for (int j = 0; j < 41; ++j) {
            // Node j lies at -50 * j. At i = 3, j = 3 the distance is hypot(10, 150) = 150.3 and
            // the time 15.03.
            const double straight = 0.1 * std::hypot(-140 + 50.0 * j, 50.0 * i);
            ASSERT_NEAR(T->m_data[i][j], straight, 1.0) << i << " " << j;
        }
    double t = 0;
    const auto c = capture([&] { t = p.setReceiver(-140); });
    EXPECT_EQ(c.reports, 0);
    EXPECT_NEAR(t, 0.1 * 10025, 5);
    ASSERT_GT(p.m_pathNodeCount, 1);
    EXPECT_LE(p.m_pathNodeCount, 3 * 201);
    // Path nodes run from the receiver back to the shot, so the last one is in column 0.
    const auto& last = *p.m_pathNodes[p.m_pathNodeCount - 1];
    EXPECT_EQ(last.ix, 0);
    EXPECT_TRUE(last.iz == 2 || last.iz == 3);
    // The receiver takes the shot's lower node (10 away against 40) and the ray keeps to it.
    EXPECT_EQ(p.m_pathMinIndexZ, 3);
    EXPECT_EQ(p.m_pathMaxIndexZ, 3);
    // The argument is not used.
    EXPECT_EQ(p.setReceiver(-1900), t);
    EXPECT_EQ(p.setReceiver(12345), t);

    // A shot above the top: index 0.001, nodes 0 and 1.
    capture([&] { p.fireShot(500); });
    EXPECT_DOUBLE_EQ(p.m_shotIndexZ, 0.001);
    EXPECT_EQ(p.m_upperShotIndexZ, 0);
    EXPECT_EQ(p.m_lowerShotIndexZ, 1);
    EXPECT_DOUBLE_EQ(p.m_shotZ, -0.001);

    // A receiver in column 1 or before: no path.
    p.m_path->m_length = 99;
    // 99 / 50 is 1.98, column 1. The path is still valid here, so its length alone causes the
    // refusal; -9999 stands for no time, and the node count of the earlier ray is cleared.
    EXPECT_EQ(p.setReceiver(0), -9999);
    EXPECT_EQ(p.m_pathNodeCount, 0);
    p.m_path->m_valid = false;
    EXPECT_EQ(p.setReceiver(0), -9999);
}

TEST(TomoProfile, SelfTestPrintsTheSolverLines)
{
    const auto c = capture([] { Eikonal_Profile::testConstantVelocity(); });
    EXPECT_EQ(c.linesStartingWith("Eikonal_Profile::fireShot  m_tomoMaxZ "), 1);
    EXPECT_EQ(c.linesStartingWith("Eikonal_Profile::fireShot  nodeZ "), 2);
    EXPECT_FALSE(c.printed("Bad Z"));
    EXPECT_EQ(c.reports, 0);
}

TEST(TomoProfile, PopulatedFromTheModel)
{
    auto m = vnsModel("", 20, 20, {0, 10, 20, 30});
    auto p = std::make_shared<TomoProfile>(-100, 120, 10);
    EXPECT_FALSE(m->profile_Base_Populate(nullptr, 50, 50, 150, 50));
    // Twenty nodes at spacing 10 reach 190, so an end at 500 lies outside the grid.
    EXPECT_FALSE(m->profile_Base_Populate(p, 50, 50, 500, 50));
    ASSERT_TRUE(m->profile_Base_Populate(p, 50, 50, 150, 50));
    // A length of 100 at spacing 10 gives 11. It is the last index in use and not a size, so 12
    // columns are filled and the loop includes it.
    const int last = p->m_path->m_count;
    EXPECT_EQ(last, 11);
    const auto elevation = p->array_1d_float("Elevation");
    for (int i = 0; i <= last; ++i) {
        EXPECT_FLOAT_EQ(elevation->m_data[i], 100);
        EXPECT_FLOAT_EQ(p->m_nodeZ->m_data[i][3], 70);
    }
    // Second dimension is the model's four depth levels, not the 23 rows of the section from -100
    // to 120.
    EXPECT_EQ(p->m_nodeZ->m_length2, 4);
    EXPECT_TRUE(p->m_elevationBounds->m_valid);
    EXPECT_FLOAT_EQ(p->m_elevationBounds->m_min, 70);
    EXPECT_FLOAT_EQ(p->m_elevationBounds->m_max, 100);
}

TEST(TomoProfile1D, StartingModelAndFewPicks)
{
    Eikonal_Profile_1D one(20, 10, 50);
    const auto S = one.Profile->array_2d_double("Slowness");
    EXPECT_DOUBLE_EQ(1000 / S->m_data[0][0], 2000);
    EXPECT_NEAR(1000 / S->m_data[7][9], 18000, 1e-6);
    // The starting model is linear in slowness, not in velocity, so the steps between neighbouring
    // nodes are equal.
    for (int j = 1; j + 1 < 10; ++j)
        EXPECT_NEAR(S->m_data[0][j + 1] - S->m_data[0][j], S->m_data[0][j] - S->m_data[0][j - 1], 1e-12);

    Eikonal_Profile_1D few(3, 10, 50);
    const auto c = capture([&] { few.update(); });
    const auto errors = printedValues(c.out, "TomoCellProfile_1D::update()  ", " avgerror ");
    ASSERT_EQ(errors.size(), 6u);
    for (double e : errors)
        EXPECT_EQ(e, 0);
    const auto valid = printedValues(c.out, "TomoCellProfile_1D::update()   iter", " maxValidZ ");
    for (double v : valid)
        EXPECT_EQ(v, -1);
}

TEST(TomoProfile1D, PathWeightFollowsTheDeepestNode)
{
    // Uniform: the ray stays at node 0, weight 1.
    Eikonal_Profile_1D flat(21, 15, 50);
    // Slowness is 1000 / 2000 = 0.5 and the picks are 0.5 times the offset, so the model already
    // fits them.
    flat.setInitialVelocity(2000, 2000);
    for (int i = 0; i < 21; ++i)
        flat.Picks->m_data[i] = 0.5 * (i + 0.01) * 50;
    auto c = capture([&] { flat.update(); });
    auto weights = printedValues(c.out, "TomoCellProfile_1D::update()  ", " pathWeight ");
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_EQ(weights[0], 1);

    // A fast half-space from node 8 down draws the far ray to node 9: weight 0.1.
    Eikonal_Profile_1D layered(21, 15, 50);
    const auto S = layered.Profile->array_2d_double("Slowness");
    // Going down 400 to node 8 and back at slowness 1 costs about 800, and 1000 along at 0.02 adds
    // 20: about 820 against 1000 along the top. Weight 1 at node 0 and 0.1 at node 9 both fit 1 /
    // (node + 1).
    for (int i = 0; i < S->m_length1; ++i)
        for (int j = 0; j < 15; ++j)
            S->m_data[i][j] = j >= 8 ? 0.02 : 1.0;
    for (int i = 0; i < 21; ++i)
        layered.Picks->m_data[i] = 100;
    c = capture([&] { layered.update(); });
    weights = printedValues(c.out, "TomoCellProfile_1D::update()  ", " pathWeight ");
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_DOUBLE_EQ(weights[1], 0.1);
}

TEST(TomoProfile1D, LongPickListKeepsItsSlowness)
{
    Eikonal_Profile_1D one(150, 12, 50);
    // Taken before update() because 150 picks exceed the 100 columns a section starts with; a
    // resize on the way would hand out a different array.
    const auto before = one.Profile->array_2d_double("Slowness");
    for (int i = 0; i < 150; ++i)
        one.Picks->m_data[i] = (i + 0.01) * 50 / 3000.0 * 1000;
    const auto c = capture([&] { one.update(); });
    EXPECT_EQ(one.Profile->array_2d_double("Slowness"), before);
    const auto errors = printedValues(c.out, "TomoCellProfile_1D::update()  ", " avgerror ");
    ASSERT_EQ(errors.size(), 6u);
    EXPECT_LT(errors.back(), errors.front());
    for (int j = 0; j < 12; ++j)
        EXPECT_GT(before->m_data[149][j], 0);
    EXPECT_EQ(before->m_data[149][5], before->m_data[0][5]);
}
