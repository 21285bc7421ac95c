/*
 * Fires shots into small layered models and compares the node times with values worked out by
 * hand, then feeds residual tables to the residual constraint and reads the arrays it leaves on
 * the model grid. Travel time along a path is its length times the mean slowness of its two ends.
 * The value 1000000 marks a node that has not been given a time.
 */
#include "Shared/Base/DataTypeTools.h"
#include "VNS/VNS_3D.h"
#include "VNS/VNS_Residual_Constraint.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

// The shot sits on node (2, 2) at elevation 100, and the levels lie at 100, 90 and 70. The first
// interval takes 0.5 · (1 + 1) · 10 = 10.
TEST(VnsShotColumns, TimesAtAndBelowTheShot)
{
    auto m = exactColumns({1, 1, 4});
    VNS_3D solver(m);
    ASSERT_TRUE(solver.fire_shot(20, 20, 100, 0));
    const float* T = solver.times()->m_pData[2][2];
    EXPECT_FLOAT_EQ(T[0], 0.0f);
    EXPECT_FLOAT_EQ(T[1], 10.0f);
    // Straight 0.5·(1 + 4)·30 = 75; down the column 10 + 0.5·(1 + 4)·20 = 60.
    EXPECT_FLOAT_EQ(T[2], 60.0f);
    EXPECT_FLOAT_EQ(solver.m_earliestTime, 0.0f);
    EXPECT_EQ(solver.m_earliestRow, 2);
    EXPECT_EQ(solver.m_earliestCol, 2);
    EXPECT_EQ(solver.m_earliestNode, 0);
    // Every column of the four: each node at most the node above plus its interval time.
    const float S[3] = {1, 1, 4};
    const float Z[3] = {100, 90, 70};
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{2, 3}, {3, 2}, {3, 3}}) {
        const float* t = solver.times()->m_pData[i][j];
        // Along the top the slowness is 1, so time equals distance: node (3, 3) gets hypot(10,
        // 10), about 14.14.
        EXPECT_FLOAT_EQ(t[0], static_cast<float>(std::hypot(20.0 - 10 * i, 20.0 - 10 * j)));
        // Only an upper bound, because a slanted path from the shot may be faster than the way
        // down the column.
        for (int k = 1; k < 3; ++k)
            EXPECT_LE(t[k], t[k - 1] + 0.5f * (S[k - 1] + S[k]) * (Z[k - 1] - Z[k]) + 1e-4f) << i << j << k;
    }
    EXPECT_FLOAT_EQ(solver.times()->m_pData[4][4][1], 1000000.0f);
}

TEST(VnsShotColumns, SingleNodeColumnsAndRefusedShots)
{
    auto flat = vnsModel("", 6, 5, {0});
    fillArray(*flat, "Slowness", [](int, int, int) { return 2.0f; });
    VNS_3D one(flat);
    ASSERT_TRUE(one.fire_shot(25, 20, flat->threeD_Get("NodeZ")->m_pData[2][2][0], 0));
    // With a single level there is only the horizontal way of 5 from the shot to the node, at
    // slowness 2, which takes 10.
    EXPECT_NEAR(one.times()->m_pData[2][2][0], 0.5 * (2 + 2) * 5, 1e-3);

    auto m = exactColumns({1, 1, 4});
    VNS_3D solver(m);
    // A shot outside the coverage is refused without a word, unlike the next one, which the
    // coverage admits but the arrays cannot serve.
    Captured c = capture([&] { EXPECT_FALSE(solver.fire_shot(-50, -50, 100, 0)); });
    EXPECT_TRUE(c.out.empty());
    EXPECT_EQ(c.reports, 0);
    // The grid covers node (0, 0) now, but the arrays hold no column there.
    m->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false)->put(0, 0, true);
    c = capture([&] { EXPECT_FALSE(solver.fire_shot(5, 5, 100, 0)); });
    EXPECT_NE(c.out.find("VNS_3D::fire_shot Bad shot indices 0 0"), std::string::npos);
    EXPECT_EQ(c.reports, 0);
    // The refused shot must leave its neighbouring nodes without a time.
    EXPECT_FLOAT_EQ(solver.times()->m_pData[1][1][0], 1000000.0f);
}

namespace {

std::shared_ptr<Table> residuals(int rows, double x, double y, double value)
{
    auto t = Table::instance("Residuals", static_cast<size_t>(rows));
    const auto cx = t->column_index("Easting", DataType::Float64);
    const auto cy = t->column_index("Northing", DataType::Float64);
    const auto cr = t->column_index("Residual", DataType::Float64);
    for (size_t r = 0; r < static_cast<size_t>(rows); ++r) {
        t->putDouble(r, cx, x);
        t->putDouble(r, cy, y);
        t->putDouble(r, cr, value);
    }
    return t;
}

} // namespace

TEST(VnsResidualConstraint, NodeMeansFromTenContributions)
{
    auto m = exactColumns({1, 1, 4});
    VNS_Residual_Constraint constraint(m);
    auto& grid = *m->m_modelGrid;
    // One row contributes nothing; nine rows on node (2, 2) mark it but leave "resid" at 0.
    constraint.update_maxdepth({nullptr, residuals(1, 20, 20, 5)}, 50);
    // The null table in the list is passed over, and a single row is too little to mark the node.
    EXPECT_FALSE(grid.arrayBool2D_get("resid_ok", false)->get(2, 2));
    constraint.update_maxdepth({residuals(9, 20, 20, 5)}, 50);
    EXPECT_TRUE(grid.arrayBool2D_get("resid_ok", false)->get(2, 2));
    EXPECT_FALSE(grid.arrayBool2D_get("resid_ok", false)->get(3, 2));
    EXPECT_FLOAT_EQ(grid.arrayFloat2D_get("resid_sum2", 0)->m_data[2][2], 9.0f);
    EXPECT_FLOAT_EQ(grid.arrayFloat2D_get("resid", 0)->m_data[2][2], 0.0f);
    // The tenth fills it; a point between nodes shares its weight.
    constraint.update_maxdepth({residuals(9, 20, 20, 5), residuals(2, 25, 20, 3)}, 50);
    // The two rows at x 25 give half their weight to node 2 and half to node 3, so node 2 gets (45
    // + 3) / 10 = 4.8. Sums kept from the call before would give 93 / 19 instead, so each call has
    // to start afresh.
    EXPECT_NEAR(grid.arrayFloat2D_get("resid", 0)->m_data[2][2], (9 * 5 + 2 * 0.5 * 3) / (9 + 2 * 0.5), 1e-5);
    EXPECT_NEAR(grid.arrayFloat2D_get("resid", 0)->m_data[3][2], 3.0f, 1e-5);
    EXPECT_FLOAT_EQ(grid.arrayFloat2D_get("resid", 0)->m_data[3][3], 0.0f);
    // The model itself is not changed.
    EXPECT_FLOAT_EQ(at(*m, "Slowness", 2, 2, 2), 4.0f);
}
