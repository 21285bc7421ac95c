/*
 * Covers the named node arrays of ModelGrid and the operations that fill or read them. Ray paths
 * and crude coverage bins write a coverage mask with fold and offset arrays, and setWorldCoords
 * and path_create consult that mask to decide whether a position can be used. setWorldCoords keeps
 * its result in members of the grid, so each call affects what later reads see. Arrays are created
 * on first request at the current grid size, which is why set comes before the first get.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Grids/ModelGrid_Path.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Nodes sit at multiples of spacing from 0 to (n - 1) * spacing. The get creates the mask filled
// with false, and clear then marks every node as covered.
std::shared_ptr<ModelGrid> coveredGrid(int n, double spacing)
{
    auto g = std::make_shared<ModelGrid>();
    g->set(0, 0, spacing, 0, n, n);
    g->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    return g;
}

} // namespace

TEST(ModelGridArrays, SetWorldCoords)
{
    auto grid = coveredGrid(10, 10);
    grid->arrayBool2D_get("RayPath_Coverage", false)->put(3, 3, false);

    // False although the point is inside: it lies between nodes 2 and 3 in x and 3 and 4 in y, and
    // corner (3, 3) was just uncovered. One uncovered corner is enough.
    ASSERT_FALSE(grid->setWorldCoords(25, 37));
    EXPECT_FALSE(grid->m_beforeOrigin);
    EXPECT_TRUE(grid->m_inside);
    EXPECT_FALSE(grid->m_covered);
    const int ei[4] = {2, 2, 3, 3};
    const int ej[4] = {3, 4, 3, 4};
    // The nearer node weighs more: y 37 is 7 away from node 3 and 3 away from node 4, giving 0.3
    // and 0.7.
    const float wy[4] = {0.3f, 0.7f, 0.3f, 0.7f};
    const bool covered[4] = {true, true, false, true};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(grid->m_cornerIndexX[k], ei[k]);
        EXPECT_EQ(grid->m_cornerIndexY[k], ej[k]);
        EXPECT_FLOAT_EQ(grid->m_cornerWeightX[k], 0.5f);
        EXPECT_NEAR(grid->m_cornerWeightY[k], wy[k], 1e-6);
        EXPECT_EQ(grid->m_cornerCovered[k], covered[k]);
        EXPECT_TRUE(grid->m_cornerInside[k]);
    }
    EXPECT_NEAR(grid->m_cornerDistance[0], std::hypot(5, 7), 1e-9);
    // Differences are point minus node, so the upper corner at x 30 gives 25 - 30 = -5.
    EXPECT_DOUBLE_EQ(grid->m_cornerDX[3], -5);

    // Before the origin: false at once, the corner members of the previous call stay.
    ASSERT_FALSE(grid->setWorldCoords(-0.001, 37));
    EXPECT_TRUE(grid->m_beforeOrigin);
    EXPECT_EQ(grid->m_cornerIndexX[0], 2);
    EXPECT_EQ(grid->m_cornerIndexY[1], 4);
    EXPECT_NEAR(grid->m_cornerWeightY[1], 0.7f, 1e-6);

    // On the last node of the first axis the upper corners are outside.
    EXPECT_FALSE(grid->setWorldCoords(90, 0));
    EXPECT_EQ(grid->m_lowerIndexX, 9);
    EXPECT_FALSE(grid->m_inside);
    EXPECT_FALSE(grid->m_cornerInside[2]);

    // All four corners around (55, 55) are covered, so the failures before it leave nothing behind
    // that blocks a good point.
    EXPECT_TRUE(grid->setWorldCoords(55, 55));
}

TEST(ModelGridArrays, PathCreate)
{
    auto grid = coveredGrid(10, 10);
    auto path = std::make_shared<ModelGrid_Path>();
    path->m_step = 20;
    EXPECT_TRUE(grid->path_create(path, 12, 12, 22, 12));
    // The points vector can be longer than the part in use: it has 11 entries here for a single
    // step. Use m_count, not the size, to walk the path.
    EXPECT_EQ(path->m_count, 1);
    EXPECT_EQ(path->m_points.size(), 11u);
    EXPECT_NEAR(path->m_length, 10, 1e-9);
    // One step of 20 is taken although the ends are 10 apart, so the last point lies beyond the
    // requested end, at 12 + 20 = 32.
    EXPECT_EQ(path->m_coveredLength, 20);
    EXPECT_EQ(path->m_points[0]->m_x, 12);
    EXPECT_EQ(path->m_points[1]->m_x, 32);
    EXPECT_TRUE(path->m_points[1]->m_inside);
    EXPECT_EQ(path->m_points[1]->m_lowerIndexX, 3);
    // x 32 lies 2 past node 3, and 2 / 10 = 0.2 is the share of the upper node.
    EXPECT_FLOAT_EQ(path->m_points[1]->m_weightHighX, 0.2f);

    // Leaving the grid: the first outside point ends the path.
    path->m_step = 10;
    EXPECT_FALSE(grid->path_create(path, 55, 5, 155, 5));
    EXPECT_FALSE(path->m_valid);
    // Points fall at x 55, 65, 75, 85 and 95. 85 still has node 9 above it; 95 would need node 10.
    EXPECT_TRUE(path->m_points[3]->m_inside);
    EXPECT_FALSE(path->m_points[4]->m_inside);

    // A zero or negative step would never reach the end, so it is refused with a report.
    for (double step : {0.0, -5.0}) {
        path->m_step = step;
        bool ok = true;
        const auto cap = capture([&] { ok = grid->path_create(path, 5, 5, 50, 5); });
        EXPECT_FALSE(ok);
        EXPECT_FALSE(path->m_valid);
        EXPECT_EQ(cap.reports, 1);
    }
}

TEST(ModelGridArrays, CrudeCoverAppend)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 20, 20);
    // Creating the array beforehand sets its background to 100000, the value that nodes outside
    // the coverage must still hold afterwards.
    grid->arrayFloat2D_get("RayPath_MinOffset", 100000);
    auto cover = std::make_shared<CrudeRayCoverage>(25);
    cover->add(50, 50, 50, 50); // one bin at (50, 50), Count 15, offsets 0
    cover->add(40, 50, 60, 50); // the same bin and its neighbours, offset 20
    const auto cap = capture([&] { grid->crude_cover_append(cover); });
    EXPECT_EQ(cap.linesStartingWith("ModelGrid::crude_cover_append  numx 20 numy 20 radius 4 "
                                    "crudeCover->binSize() 25 nodeSpacingH() 10"),
              1);
    auto mask = grid->arrayBool2D_get("RayPath_Coverage", false);
    auto fold = grid->arrayFloat2D_get("Fold", 0);
    auto minOffset = grid->arrayFloat2D_get("RayPath_MinOffset", 0);
    auto maxOffset = grid->arrayFloat2D_get("RayPath_MaxOffset", 0);
    // Bins centred at x 25, 50, 75 (nearest nodes 3, 5, 8) cover nodes 0..12 along x, 1..9 along y.
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            // With a radius of 4, node 3 reaches down to -1, which is cut off at 0, and node 8
            // reaches up to 12. In y, node 5 gives 1 to 9.
            const bool in = i <= 12 && j >= 1 && j <= 9;
            EXPECT_EQ(mask->get(i, j), in) << i << "," << j;
            if (!in) {
                EXPECT_EQ(fold->get(i, j), 0);
                EXPECT_EQ(minOffset->get(i, j), 100000);
            }
        }

    // One bin alone: nodes 1..9 on both axes only, its Count and offsets there.
    auto single = std::make_shared<ModelGrid>();
    single->set(0, 0, 10, 0, 20, 20);
    single->arrayFloat2D_get("RayPath_MinOffset", 100000);
    auto one = std::make_shared<CrudeRayCoverage>(25);
    one->add(50, 50, 50, 50);
    capture([&] { single->crude_cover_append(one); });
    auto m = single->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const bool in = i >= 1 && i <= 9 && j >= 1 && j <= 9;
            EXPECT_EQ(m->get(i, j), in);
            EXPECT_EQ(single->arrayFloat2D_get("Fold", 0)->get(i, j), in ? 15 : 0);
            EXPECT_EQ(single->arrayFloat2D_get("RayPath_MinOffset", 0)->get(i, j), in ? 0 : 100000);
            EXPECT_EQ(single->arrayFloat2D_get("RayPath_MaxOffset", 0)->get(i, j), 0);
        }

    // A coverage without bins changes nothing and prints nothing.
    const auto none = capture([&] { single->crude_cover_append(std::make_shared<CrudeRayCoverage>(25)); });
    EXPECT_TRUE(none.out.empty());
}

TEST(ModelGridArrays, RayPathAddMergeAndBuffer)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 10, 10);
    grid->rayPath_Add(5, 5, 45, 5);
    auto mask = grid->arrayBool2D_get("RayPath_Coverage", false);
    auto fold = grid->arrayFloat2D_get("Fold", 0);
    EXPECT_EQ(fold->get(2, 0), 1);
    // Positions fall to the lower node, so x 5 to 45 marks nodes 0 to 4 and y 5 marks row 0.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(mask->get(i, 0), i <= 4) << i;
    EXPECT_EQ(grid->arrayFloat2D_get("RayPath_MinOffset", 0)->get(0, 0), 40);
    EXPECT_EQ(grid->arrayFloat2D_get("RayPath_MaxOffset", 0)->get(4, 0), 40);
    // Without an array made beforehand, untouched nodes hold 1e10, so that any real offset is
    // smaller.
    EXPECT_EQ(grid->arrayFloat2D_get("RayPath_MinOffset", 0)->get(9, 9), 1e10f);

    auto other = std::make_shared<ModelGrid>();
    other->set(0, 0, 10, 0, 10, 10);
    other->rayPath_Add(5, 5, 15, 5);
    grid->rayPath_Merge(other);
    // The ray of length 10 lowers the minimum from 40 to 10 at the shared node, while the maximum
    // stays 40.
    EXPECT_EQ(grid->arrayFloat2D_get("RayPath_MinOffset", 0)->get(0, 0), 10);
    EXPECT_EQ(grid->arrayFloat2D_get("RayPath_MaxOffset", 0)->get(0, 0), 40);
    EXPECT_EQ(fold->get(1, 0), 1);

    auto wide = std::make_shared<ModelGrid>();
    wide->set(0, 0, 10, 0, 11, 10);
    const auto cap = capture([&] {
        grid->rayPath_Merge(nullptr);
        grid->rayPath_Merge(wide);
    });
    // Null and a grid of 11 by 10 nodes are both turned down, each with its own message, and the
    // fold below stays as it was.
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad grid", "Bad count"}));
    EXPECT_EQ(fold->get(1, 0), 1);

    // Widening around one covered node.
    auto g = std::make_shared<ModelGrid>();
    g->set(0, 0, 10, 0, 6, 6);
    auto gm = g->arrayBool2D_get("RayPath_Coverage", false);
    auto values = g->arrayFloat2D_get("V", 0);
    gm->put(2, 2, true);
    values->put(2, 2, 8);
    // A negative width does nothing: still one covered node out of 36.
    g->rayPath_AddBuffer(-1);
    EXPECT_NEAR(gm->percentTrue(), 100.0 / 36, 1e-9);
    g->rayPath_AddBuffer(1);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            // A width of 1 covers the full square around node (2, 2), diagonals included, and
            // copies its value 8 to the new nodes. Newly covered nodes must not spread further in
            // the same pass, or the square would grow past 1 to 3.
            const bool in = i >= 1 && i <= 3 && j >= 1 && j <= 3;
            EXPECT_EQ(gm->get(i, j), in);
            EXPECT_EQ(values->get(i, j), in ? 8 : 0);
        }
}

TEST(ModelGridArrays, NamedArrays)
{
    ModelGrid grid;
    grid.set(0, 0, 10, 0, 3, 4);
    auto a = grid.arrayFloat2D_get("Old", 2);
    EXPECT_EQ(grid.arrayFloat2D_get("Old", 9), a);
    grid.set(0, 0, 10, 0, 5, 6);
    auto b = grid.arrayFloat2D_get("New", 0);
    // set does not resize arrays that already exist, so after a change of size the old and new
    // arrays have different lengths. Loops should use the lengths of the array itself.
    EXPECT_EQ(a->m_length1, 3);
    EXPECT_EQ(a->m_length2, 4);
    EXPECT_EQ(b->m_length1, 5);
    EXPECT_EQ(b->m_length2, 6);
    grid.arrayFloat2D_put("", b);
    grid.arrayFloat2D_put("X", nullptr);
    // The inner get creates "M", which is the single entry counted below; the put under an empty
    // name adds none.
    grid.arrayBool2D_put("", grid.arrayBool2D_get("M", true));
    EXPECT_EQ(grid.m_arraysFloat.size(), 2u);
    EXPECT_EQ(grid.m_arraysBool.size(), 1u);
    grid.arrayFloat2D_put("Old", b);
    EXPECT_EQ(grid.arrayFloat2D_get("Old", 0), b);

    const auto cap = capture([&] {
        grid.arrayFloat2D_PrintRange("Old");
        grid.arrayFloat2D_PrintRange("None");
    });
    // "Old" now refers to the array made as "New", so its range is 0 and not the earlier fill
    // value 2. An unknown name prints a message.
    EXPECT_EQ(cap.out, "ModelGrid::arrayFloat2D_PrintRange name Old min 0 max 0\n"
                       "ModelGrid::arrayFloat2D_PrintRange No array None\n");

    Grid3D bins;
    auto x = Bounds::instance();
    x->expand(0);
    x->expand(100);
    bins.create(10, x, x);
    auto f = bins.arrayFloat2D_get("F", 1);
    EXPECT_EQ(f->m_length1, bins.m_inlineCount);
    EXPECT_EQ(f->m_length2, bins.m_crosslineCount);
}
