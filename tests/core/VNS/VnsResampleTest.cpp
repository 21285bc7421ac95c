/*
 * Tests how TomoVNS turns its columns of unevenly spaced nodes into regular arrays: full volumes
 * at even elevation steps, single node planes, scattered points for interpolation, and the bins of
 * a Grid3D. The model comes from exactColumns, with nodes at elevations 100, 90 and 70 and
 * slowness 1, 2 and 4. Expected values can therefore be worked out by hand. One test breaks a
 * column on purpose to check how it is marked.
 */
#include "VNS/TomoVNS.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorTest;

TEST(VnsResample, RegularElevationsBetweenNodes)
{
    auto m = exactColumns();
    std::shared_ptr<Array_Float_3D> r;
    capture([&] { r = m->threeD_FullArray("Slowness", 110, 10, 6); }); // 110 … 60
    ASSERT_EQ(r->m_length1, 6);
    ASSERT_EQ(r->m_length2, 5);
    ASSERT_EQ(r->m_length3, 6);
    // The samples lie at 110, 100, 90, 80, 70 and 60. 80 is halfway between the nodes at 90 and 70
    // and gives 3; 110 and 60 lie outside the column and take the end values.
    const float expected[6] = {1, 1, 2, 3, 4, 4};
    // Covered and filled (uncovered) columns alike.
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{2, 3}, {0, 0}, {5, 4}})
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(r->m_data[i][j][k], expected[k], 1e-5) << i << " " << j << " " << k;
    EXPECT_FLOAT_EQ(r->m_data[2][3][2], 2.0f); // exactly on a node

    // A name the model does not hold is zeros; "Velocity" is made from the slowness.
    capture([&] { r = m->threeD_FullArray("Nothing", 110, 10, 3); });
    EXPECT_FLOAT_EQ(r->m_data[2][3][1], 0.0f);
    capture([&] { r = m->threeD_FullArray("Velocity"); });
    // Without elevations the result stays on the three node levels; slowness 2 at the middle node
    // gives 1000 / 2 = 500.
    EXPECT_FLOAT_EQ(r->m_data[2][3][1], 500.0f);
    ASSERT_EQ(r->m_length3, 3);
}

TEST(VnsResample, ColumnsThatDoNotDecreaseAreMarkedOncePerCall)
{
    auto m = exactColumns();
    // The middle node now has the same elevation as the top one, 100. Equal counts as not
    // decreasing, as there is no interval left to interpolate in.
    m->threeD_Get("NodeZ")->m_pData[2][2][1] = 100;
    std::shared_ptr<Array_Float_3D> r;
    auto c = capture([&] { r = m->threeD_FullArray("Slowness", 110, 10, 6); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("TomoVNS::threeD_FullArray NodeZ does not decrease in 1 columns; their samples are -9999"));
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(r->m_data[2][2][k], -9999.0f);
    // The column next to it keeps its normal value, 3 at elevation 80.
    EXPECT_FLOAT_EQ(r->m_data[2][3][3], 3.0f);
}

TEST(VnsResample, PlanesSingleRowsAndScatteredPoints)
{
    auto m = exactColumns();
    // A plane index outside the nodes is moved to the nearest one: −1 reads the top, 7 the bottom.
    EXPECT_FLOAT_EQ(m->threeD_Plane("Slowness", -1)->m_data[2][3], 1.0f);
    EXPECT_FLOAT_EQ(m->threeD_Plane("Slowness", 7)->m_data[2][3], 4.0f);
    const auto plane = m->threeD_Plane("Slowness", 1);
    EXPECT_EQ(plane->m_length1, 6);
    EXPECT_EQ(plane->m_length2, 5);
    EXPECT_NEAR(plane->m_data[0][0], 2.0f, 1e-5);

    // A model with a single row has no neighbours in j and must still give arrays with a second
    // length of 1.
    auto row = exactColumns({1, 2, 4}, 5, 1);
    std::shared_ptr<Array_Float_3D> r;
    capture([&] { r = row->threeD_FullArray("Slowness", 100, 15, 4); });
    EXPECT_EQ(r->m_length1, 5);
    EXPECT_EQ(r->m_length2, 1);
    EXPECT_EQ(r->m_length3, 4);
    EXPECT_NEAR(r->m_data[2][0][1], 2.5f, 1e-5); // 85: a quarter of the way from 90 to 70
    EXPECT_EQ(row->threeD_Plane("Slowness", 0)->m_length2, 1);

    const auto points = m->interpolator_3D("Slowness");
    // One entry per covered column: 6 · 5 less the two uncovered corners.
    EXPECT_EQ(points->m_locations.size(), 28u);
    EXPECT_NEAR(points->interpolate(20, 30, 90, -1), 2.0, 0.2);
    // A model built with the last argument false gives an interpolator without points.
    auto bare = vnsModel("", 6, 5, {0, 10, 30}, false);
    EXPECT_TRUE(bare->interpolator_3D("Slowness")->m_locations.empty());
}

TEST(VnsResample, OntoTheBinsOfABinGrid)
{
    auto m = exactColumns();
    auto grid = smallBinGrid();
    ASSERT_TRUE(grid->m_valid);
    std::shared_ptr<Array_Float_3D> r;
    auto c = capture([&] { r = m->threeD_FullArray_Grid3D("Slowness", grid, 110, 10, 6); });
    EXPECT_EQ(c.reports, 0);
    // The inline and crossline limits are both inclusive, hence the + 1.
    ASSERT_EQ(r->m_length1, grid->m_inlineMax - grid->m_inlineMin + 1);
    ASSERT_EQ(r->m_length2, grid->m_crosslineMax - grid->m_crosslineMin + 1);
    ASSERT_EQ(r->m_length3, 6);
    const float expected[6] = {1, 1, 2, 3, 4, 4};
    // The expected values do not depend on the bin, so a deviation points to the sideways
    // interpolation or to the filling of uncovered columns.
    for (int a = 0; a < r->m_length1; ++a)
        for (int b = 0; b < r->m_length2; ++b)
            for (int k = 0; k < 6; ++k)
                EXPECT_NEAR(r->m_data[a][b][k], expected[k], 1e-4) << a << " " << b << " " << k;
}
