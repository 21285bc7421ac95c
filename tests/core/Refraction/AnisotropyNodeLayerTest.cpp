/*
 * Checks that AnisotropyNode_Layer files observations into a lattice of nodes, solves each node
 * and merges with another layer. Observations enter through update_add_pass_1, which makes the
 * node it needs, and update_finish then fits the nodes and fills the layer's solved count and
 * average weight. feedNode supplies the known 4 % pattern, so the expected fits can be written as
 * steps of the magnitude search. Merges are done before update_finish, while the bins still hold
 * plain sums.
 */
#include "Refraction/AnisotropyNode.h"
#include "Refraction/AnisotropyNode_Layer.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Grids/ModelGrid.h"

#include "AnisotropyPattern.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Velmora;
using AnisotropyPattern::kPi;

namespace {

// Every third bin of the node at (x, y) filled with the 4 % pattern, split over several calls.
void feedNode(AnisotropyNode_Layer& layer, double x, double y, double scale, int32_t first = 0, int32_t step = 3)
{
    // The pattern arrives from both directions of travel, a half turn apart, with weight 1 each.
    // Both fold into the same bin, so a bin fed once ends with weight 2.
    AnisotropyPattern::feed([&](double a, double v) { layer.update_add_pass_1(x, y, a, v, 1.0); }, scale, first, step);
}

// A node index is the coordinate over the spacing plus 0.5, cut toward zero. On the negative side
// this shifts the cells: -80 gives -1.6 + 0.5 = -1.1 and so node -1, while -40 still belongs to
// node 0.
TEST(AnisotropyNodeLayer, WorldPointsGoToTheNearestLatticeNode)
{
    struct Case {
        double x, y;
        int32_t i, j;
    };
    // 124/50 + 0.5 = 2.98 → 2; 126/50 + 0.5 = 3.02 → 3; −40/50 + 0.5 = −0.3, cut toward zero.
    const std::vector<Case> cases = {
        {124, 76, 2, 2}, {126, 74, 3, 1}, {-40, 0, 0, 0}, {10, 0, 0, 0}, {-80, -130, -1, -2}, {25, 24.9, 1, 0},
    };
    AnisotropyNode_Layer layer(nullptr, 4, 50.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        auto node = layer.node_world(c.x, c.y);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->m_i, c.i);
        EXPECT_EQ(node->m_j, c.j);
        EXPECT_DOUBLE_EQ(node->m_x, c.i * 50.0);
        EXPECT_DOUBLE_EQ(node->m_y, c.j * 50.0);
        // Looking the node up by index must return the same object, not a second node at the same
        // place.
        EXPECT_EQ(layer.node_index(c.i, c.j), node);
    }
    // (0, 0) came twice; each node is made once.
    EXPECT_EQ(layer.m_nodes.size(), 5u);
    EXPECT_EQ(layer.m_layer, 4);
}

// The grid node is turned into world coordinates first and then filed like any other point: 960 /
// 50 + 0.5 = 19.7 gives 19, and 2030 / 50 + 0.5 = 41.1 gives 41.
TEST(AnisotropyNodeLayer, GridIndicesUseTheModelGridPositions)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(1000.0, 2000.0, 10.0, kPi / 2, 20, 20);
    AnisotropyNode_Layer layer(grid, 0, 50.0);
    // Rotated a quarter turn: node (3, 4) lies at (1000 − 40, 2000 + 30).
    auto node = layer.node_grid_index(3, 4);
    ASSERT_TRUE(node);
    EXPECT_EQ(node, layer.node_world(grid->nodeX(3, 4), grid->nodeY(3, 4)));
    EXPECT_EQ(node->m_i, 19);
    EXPECT_EQ(node->m_j, 41);

    // Without a model grid there is no position to look up, so the result is null.
    AnisotropyNode_Layer noGrid(nullptr, 0, 50.0);
    EXPECT_FALSE(noGrid.node_grid_index(3, 4));
}

TEST(AnisotropyNodeLayer, SolvesEveryNodeAndAveragesTheWeights)
{
    AnisotropyNode_Layer layer(nullptr, 0, 50.0);
    feedNode(layer, 0, 0, 1.0);        // 30 bins of weight 2
    feedNode(layer, 100, 0, 1.5, 0, 2); // 45 bins of weight 2
    layer.update_add_pass_1(300, 0, 0.5, 1.0, 1.0); // one bin: unsolved
    layer.update_finish(10.0);
    EXPECT_EQ(layer.m_solvedCount, 2);
    // The average runs over the two solved nodes; the single-bin node adds neither its weight nor
    // a count.
    EXPECT_NEAR(layer.m_averageWeight, (60.0 + 90.0) / 2, 1e-9);
    auto a = layer.node_index(0, 0);
    auto b = layer.node_index(2, 0);
    // The search steps by 10 / 29 = 0.345 %. The 4 % pattern lies nearest step 12 (4.14 %), and
    // scaled by 1.5 it becomes 6 %, nearest step 17 (5.86 %).
    EXPECT_EQ(a->m_magnitude, static_cast<float>(12 * 10.0 / 29));
    EXPECT_EQ(b->m_magnitude, static_cast<float>(17 * 10.0 / 29));
    EXPECT_EQ(a->m_azimuth, static_cast<float>(15 * kPi / 90));
    EXPECT_FALSE(layer.node_index(6, 0)->m_solved);

    // The thread body always solves with a 10 % maximum.
    AnisotropyNode_Layer threaded(nullptr, 0, 50.0);
    feedNode(threaded, 0, 0, 1.0);
    threaded.update_thread();
    EXPECT_EQ(threaded.node_index(0, 0)->m_magnitude, a->m_magnitude);

    // Cleared, nothing is solved and the counts start again from 0.
    layer.update_clear();
    for (const auto& [key, node] : layer.m_nodes) {
        EXPECT_FALSE(node->m_solved);
        for (int32_t k = 0; k < 90; ++k)
            EXPECT_FALSE(node->m_binUsed->get(k));
    }
    layer.update_finish(10.0);
    EXPECT_EQ(layer.m_solvedCount, 0);
    EXPECT_EQ(layer.m_averageWeight, 0.0);
}

TEST(AnisotropyNodeLayer, MergedLayersEqualOneLayerFedEverything)
{
    AnisotropyNode_Layer whole(nullptr, 2, 50.0);
    AnisotropyNode_Layer first(nullptr, 2, 50.0);
    auto second = std::make_shared<AnisotropyNode_Layer>(nullptr, 2, 50.0);
    // Node (0, 0) is split between the two; node (4, 4) only the second holds.
    feedNode(whole, 0, 0, 1.0);
    feedNode(whole, 200, 200, 1.5);
    // Starting at 0 and at 3 with step 6 gives the two layers alternate bins, 15 each, which
    // together are the 30 bins of the whole layer.
    feedNode(first, 0, 0, 1.0, 0, 6);
    feedNode(*second, 0, 0, 1.0, 3, 6);
    feedNode(*second, 200, 200, 1.5);
    first.add_other_layer(second);
    // A null layer must leave the merged one as it is.
    first.add_other_layer(nullptr);
    ASSERT_EQ(first.m_nodes.size(), whole.m_nodes.size());
    first.update_finish(10.0);
    whole.update_finish(10.0);
    EXPECT_EQ(first.m_solvedCount, whole.m_solvedCount);
    EXPECT_DOUBLE_EQ(first.m_averageWeight, whole.m_averageWeight);
    for (const auto& [key, node] : whole.m_nodes) {
        auto merged = first.m_nodes.at(key);
        EXPECT_EQ(merged->m_magnitude, node->m_magnitude);
        EXPECT_EQ(merged->m_azimuth, node->m_azimuth);
        EXPECT_EQ(merged->m_usedBins, node->m_usedBins);
    }
}

// Merging has to match nodes by their index. Going through the world point would give -50 / 50 +
// 0.5 = -0.5, cut to 0, and move the bins to the wrong node.
TEST(AnisotropyNodeLayer, MergeKeepsNodesOnTheNegativeSide)
{
    // (-100, -100) files into node (-1, -1), whose world point (-50, -50) would round to node 0.
    AnisotropyNode_Layer first(nullptr, 2, 50.0);
    auto second = std::make_shared<AnisotropyNode_Layer>(nullptr, 2, 50.0);
    feedNode(*second, -100, -100, 1.0);
    first.add_other_layer(second);
    ASSERT_EQ(first.m_nodes.size(), 1u);
    const auto& [key, node] = *first.m_nodes.begin();
    EXPECT_EQ(key, std::make_pair(-1, -1));
    for (int32_t k = 0; k < 90; ++k)
        EXPECT_EQ(node->m_binWeights->data()[k], second->node_index(-1, -1)->m_binWeights->data()[k]) << k;
}

// A bad spacing is reported once, by the constructor. The object still exists afterwards, and its
// calls do nothing and return null without further reports, so a caller feeding many observations
// does not flood the log.
TEST(AnisotropyNodeLayer, RefusesASpacingOfZeroOrBelow)
{
    for (double spacing : {0.0, -50.0}) {
        SCOPED_TRACE(spacing);
        std::unique_ptr<AnisotropyNode_Layer> layer;
        auto c = QuandorTest::capture([&] { layer = std::make_unique<AnisotropyNode_Layer>(nullptr, 0, spacing); });
        EXPECT_EQ(c.reports, 1);
        auto d = QuandorTest::capture([&] {
            layer->update_add_pass_1(10, 10, 0.3, 1.0, 1.0);
            EXPECT_FALSE(layer->node_world(10, 10));
            EXPECT_FALSE(layer->node_index(1, 1));
            layer->update_finish(10.0);
        });
        EXPECT_EQ(d.reports, 0);
        EXPECT_TRUE(layer->m_nodes.empty());
        EXPECT_EQ(layer->m_solvedCount, 0);
    }
}

} // namespace
