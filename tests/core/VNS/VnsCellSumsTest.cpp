/*
 * Checks how a vertical cell profile is cut from the 3D model and how travel-time misfits are put
 * back into it. A profile is created to fit the model, populated with slowness along a line, and
 * then given a shot and a receiver so that it holds a path and a predicted time. Comparing that
 * time with a pick adds weight, change, error and count to four volumes, spread over the
 * surrounding columns and the node pair in each. The order matters, since each step reads what the
 * one before left in the profile or in the model's members. The last test drives the whole chain
 * from a gather.
 */
#include "Gather/Gather.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoCellProfile.h"
#include "VNS/TomoVNS.h"

#include "../Gather/GatherFixtures.h"
#include "VnsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Every column of `name` set to `values`, top node first.
void setColumns(TomoVNS& m, const std::string& name, const std::vector<float>& values)
{
    const auto a = m.threeD_Get(name);
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (float* c = a->m_pData[i][j])
                std::copy(values.begin(), values.end(), c);
    // The elevations may just have changed without the model knowing, so a range derived from the
    // earlier ones must not be kept.
    m.m_rangeZ = nullptr;
}

// Sums a volume over its covered columns, in double so that many small float contributions don't
// lose digits.
double total(TomoVNS& m, const std::string& name)
{
    const auto a = m.threeD_Get(name);
    double sum = 0;
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (const float* c = a->m_pData[i][j])
                for (int k = 0; k < a->m_length3; ++k)
                    sum += c[k];
    return sum;
}

} // namespace

TEST(VnsCellSums, ProfileSizedToTheModel)
{
    auto m = vnsModel("", 6, 5, {0, 10, 30});
    setColumns(*m, "NodeZ", {1000, 600, 200});
    const auto p = m->profile_Cell_create(100, 4, 30000);
    ASSERT_TRUE(p);
    // 30000 / 100 gives 300 cells, with 4 to spare. Vertically, 1000 down to 200 is 8 cells, with
    // 2 to spare. The top row is centred half a cell above the highest node: 1000 + 50.
    EXPECT_EQ(p->CellCountX, 304);
    EXPECT_EQ(p->CellCountZ, 10);
    EXPECT_DOUBLE_EQ(p->TopZ, 1050);
    EXPECT_EQ(p->NodesPerEdge, 4);
    // A cell size of 0 can't divide the length, so the result is null with one report.
    const auto c = capture([&] { EXPECT_FALSE(m->profile_Cell_create(0, 4, 30000)); });
    EXPECT_EQ(c.reports, 1);
}

TEST(VnsCellSums, PopulateFillsCellsAndSurface)
{
    auto m = vnsModel("", 6, 5, {0, 10, 30});
    setColumns(*m, "NodeZ", {100, 90, 70});
    setColumns(*m, "Slowness", {0.5f, 0.3f, 0.2f});
    // Rows centred at 63, 73, 83, 93 and 103.
    auto p = std::make_shared<TomoCellProfile>(20, 5, 103, 10, 2);

    EXPECT_FALSE(m->profile_Cell_Populate(nullptr, 12, 15, 32, 15, true, true));

    // A line leaving the grid: only setWorldEndPoints has run.
    p->data_clear("Slowness", 0.7);
    EXPECT_FALSE(m->profile_Cell_Populate(p, 12, 15, 300, 15, true, true));
    EXPECT_EQ(p->data_2d_get("Slowness")->m_data[2][2], 0.1);
    EXPECT_EQ(p->ColumnSurfaceZ->m_data[1], 103);

    ASSERT_TRUE(m->profile_Cell_Populate(p, 12, 15, 32, 15, true, true));
    // The line is 20 long with cells of 10, so the receiver falls in column 2. The loop below runs
    // to column 3 inclusive, one past it.
    EXPECT_EQ(p->ReceiverCellIndexX, 2);
    const auto s = p->data_2d_get("Slowness");
    const int last = p->SurfacePath->m_count;
    ASSERT_EQ(last, 3);
    for (int k = 0; k <= last; ++k) {
        EXPECT_FLOAT_EQ(p->ColumnSurfaceZ->m_data[k], 100);
        EXPECT_FLOAT_EQ(p->PathNodeZ->m_data[k][0], 100);
        EXPECT_FLOAT_EQ(p->PathNodeZ->m_data[k][2], 70);
        EXPECT_FLOAT_EQ(s->m_data[k][4], 0.5f) << "3 above the surface: the top slowness";
        EXPECT_FLOAT_EQ(s->m_data[k][0], 0.2f) << "below the deepest node: the bottom slowness";
        double sum = 0, weights = 1e-20;
        const double z[3] = {100, 90, 70}, v[3] = {0.5, 0.3, 0.2};
        for (int n = 0; n < 3; ++n) {
            // Between the nodes all three contribute, weighted by 1 / (distance squared + 10). At
            // 93 the denominators are 59, 19 and 539, so the node at 90 dominates and the result
            // is about 0.345.
            const double w = 1 / ((z[n] - 93) * (z[n] - 93) + 10);
            sum += w * v[n];
            weights += w;
        }
        EXPECT_NEAR(s->m_data[k][3], sum / weights, 1e-6);
    }
    EXPECT_EQ(p->PathNodeZ->m_length2, 3);
    EXPECT_EQ(p->LineSurfaceZ->m_data[1], 100);
}

TEST(VnsCellSums, NodeWeightsAroundAnElevation)
{
    auto m = vnsModel("", 6, 5, {0, 10, 30});
    setColumns(*m, "NodeZ", {100, 90, 70});
    // The answer is left in the m_cell members, which the next call overwrites, so they are read
    // right after each call. An elevation exactly on node 1 gives that node the full weight.
    ASSERT_TRUE(m->prepareWeightsForNodeZ(90, 2, 2));
    EXPECT_EQ(m->m_cellNodeAbove, 0);
    EXPECT_EQ(m->m_cellNodeBelow, 1);
    EXPECT_FLOAT_EQ(m->m_cellWeightBelow, 1);
    EXPECT_FLOAT_EQ(m->m_cellWeightAbove, 0);
    ASSERT_TRUE(m->prepareWeightsForNodeZ(75, 2, 2));
    EXPECT_EQ(m->m_cellNodeAbove, 1);
    // 75 lies between 90 and 70, and the upper node gets (75 - 70) / 20 = 0.25.
    EXPECT_FLOAT_EQ(m->m_cellWeightAbove, 0.25f);
    ASSERT_TRUE(m->prepareWeightsForNodeZ(120, 2, 2));
    // Outside the column the nearest end node takes the full weight: node 0 for 120, node 2 for
    // 10.
    EXPECT_EQ(m->m_cellNodeBelow, 0);
    EXPECT_FLOAT_EQ(m->m_cellWeightBelow, 1);
    ASSERT_TRUE(m->prepareWeightsForNodeZ(10, 2, 2));
    EXPECT_EQ(m->m_cellNodeAbove, 2);
    EXPECT_FLOAT_EQ(m->m_cellWeightAbove, 1);

    // The uncovered corner has no column: nothing is added there.
    EXPECT_FALSE(m->prepareWeightsForNodeZ(95, 0, 0));
    EXPECT_FALSE(m->prepareWeightsForNodeZ(95, 99, 0));
    // addCellSums writes through these pointers, so they must be set before it is called. They
    // point at the volumes' own storage, which is why total() sees the additions.
    m->m_sumWeight = m->threeD_Get("Weight")->m_pData;
    m->m_sumChange = m->threeD_Get("Change")->m_pData;
    m->m_sumCount = m->threeD_Get("Count")->m_pData;
    m->m_sumError = m->threeD_Get("Error")->m_pData;
    m->addCellSums(95, 0, 0, 3, 1, 1);
    EXPECT_EQ(total(*m, "Count"), 0);
    // Residual 3, weight 2 and ratio 1.25 add 2 to Weight, 2 × 1.25 = 2.5 to Change and 2 × 3 = 6
    // to Error. 95 is midway between nodes 0 and 1, so each gets half, and node 0 holds a weight
    // of 1.
    m->addCellSums(95, 2, 2, 3, 2, 1.25);
    EXPECT_FLOAT_EQ(total(*m, "Count"), 1);
    EXPECT_FLOAT_EQ(total(*m, "Weight"), 2);
    EXPECT_FLOAT_EQ(total(*m, "Change"), 2.5);
    EXPECT_FLOAT_EQ(total(*m, "Error"), 6);
    EXPECT_FLOAT_EQ(m->threeD_Get("Weight")->m_pData[2][2][0], 1);

    // A column that rises with depth.
    float* c = m->threeD_Get("NodeZ")->m_pData[3][3];
    c[0] = 100;
    c[1] = 110;
    c[2] = 90;
    // Disordered elevations print a message but still give a usable pair of nodes, without a
    // report. A NaN elevation prints the same message and fails.
    auto out = capture([&] { EXPECT_TRUE(m->prepareWeightsForNodeZ(95, 3, 3)); });
    EXPECT_TRUE(out.printed("WHat the heck"));
    EXPECT_EQ(out.reports, 0);
    out = capture([&] { EXPECT_FALSE(m->prepareWeightsForNodeZ(std::numeric_limits<double>::quiet_NaN(), 3, 3)); });
    EXPECT_TRUE(out.printed("WHat the heck"));
}

TEST(VnsCellSums, PickWeightsAndSums)
{
    auto m = vnsModel("", 20, 20, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    m->threeD_Get("Slowness")->clear(0.5f);
    const auto p = m->profile_Cell_create(10, 2, 300);
    ASSERT_TRUE(p);
    ASSERT_TRUE(m->profile_Cell_Populate(p, 50, 50, 150, 50, false, false));
    p->fireShot(100);
    p->setReceiver(100, 4, false);
    ASSERT_GT(p->PathLast, 0);
    ASSERT_LT(p->PredictedTime, 1e10);

    // A pick this early is given weight 0, and the sums must stay untouched.
    EXPECT_EQ(m->profile_Cell_AddSums(p, 4.9, 50, 2000, 0, false, false), 0);
    EXPECT_EQ(total(*m, "Weight"), 0);

    // The traced results are replaced by fixed numbers so that the weight and the residual, 150 -
    // 100 = 50, are known exactly. The path itself is kept.
    p->PredictedTime = 150;
    p->Offset = 2000;
    p->ShotZ = 100;
    p->ReceiverZ = 100;
    p->PathMinZ = 100 - p->CellSize;
    EXPECT_FLOAT_EQ(m->profile_Cell_AddSums(p, 100, 50, 2000, 0, true, false), 2.5f);
    EXPECT_FLOAT_EQ(m->profile_Cell_AddSums(p, 100, 50, 2000, 0, true, true), 1.25f);
    // Clears whatever the two calls above may have added, so the totals below belong to a single
    // call.
    m->analysis_ClearSums(false);
    // PathLast is the index of the last entry, not a count.
    const auto entries = p->PathLast + 1;
    EXPECT_FLOAT_EQ(m->profile_Cell_AddSums(p, 100, 50, 2000, 0, false, false), 2.5f);
    // The bilinear corner weights and the node pair each add up to one: per entry the weight, the
    // clamped ratio 1.3333 times it, the residual 50 times it and a count of four corners.
    EXPECT_NEAR(total(*m, "Weight"), 2.5 * entries, 1e-3);
    // 150 / 100 would be 1.5; the clamp limits it to 1.3333.
    EXPECT_NEAR(total(*m, "Change"), 1.3333 * 2.5 * entries, 1e-3);
    EXPECT_NEAR(total(*m, "Error"), 50 * 2.5 * entries, 1e-2);
    EXPECT_NEAR(total(*m, "Count"), 4.0 * entries, 1e-4);

    // A path that ends at index 0 connects nothing, so it gets weight 0 and adds nothing.
    p->PathLast = 0;
    m->analysis_ClearSums(false);
    EXPECT_EQ(m->profile_Cell_AddSums(p, 100, 50, 2000, 0, false, false), 0);
    EXPECT_EQ(total(*m, "Weight"), 0);
}

TEST(VnsCellSums, PredictedPicksSortAndFail)
{
    auto m = vnsModel("", 20, 20, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100});
    m->threeD_Get("Slowness")->clear(0.5f);
    std::vector<std::vector<double>> rows;
    // The offsets arrive as 100, 350 and 50. The gather comes back sorted by offset, so the
    // results below are indexed by that order and not by input row.
    for (double x : {150.0, 400.0, 100.0})
        rows.push_back({50, 50, 100, x, 50, 100, x - 50});
    // The order of these headers must match the order of the values in each row.
    auto g = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Shot", "Elevation"}, {"Station", "Easting"},
                           {"Station", "Northing"}, {"Station", "Elevation"}, {"Trace", "Offset"}},
                          rows);
    capture([&] { m->gather_PredictedPicks_Cell(g, "P", 10, 2); });
    EXPECT_EQ(column(*g, "Trace", "Offset"), (std::vector<double>{50, 100, 350}));
    const auto predicted = column(*g, "Trace", "P");
    const auto depth = column(*g, "Trace", "MaxDepth");
    ASSERT_EQ(predicted.size(), 3u);
    // Slowness is 0.5 everywhere, so a straight path takes half the offset: 25 for 50 and 50 for
    // 100. The tolerance of a tenth allows for a path bound to the cells.
    EXPECT_NEAR(predicted[0], 25, 2.5);
    EXPECT_NEAR(predicted[1], 50, 5);
    EXPECT_GE(depth[1], 0);
    EXPECT_EQ(predicted[2], 0) << "a station outside the coverage";
    EXPECT_EQ(depth[2], 0);
    // A null gather has to be accepted; returning without a crash is the whole check.
    m->gather_PredictedPicks_Cell(nullptr, "P", 10, 2);
}
