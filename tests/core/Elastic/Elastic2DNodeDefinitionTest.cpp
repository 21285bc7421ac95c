// Layered node definitions: linear reading between nodes, the simple two-velocity model, copying,
// the Poisson factor and sampling an inverted surface-wave model into nodes.

#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "SwiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;

namespace {

// Slots in m_values are 0 depth, 1 Vp, 2 Vs, 3 density. Vp is twice Vs and density differs by
// node, so reading the wrong slot or node shows up as a wrong number.
std::shared_ptr<Elastic2D_NodeDefinition> threeNodes()
{
    auto d = Elastic2D_NodeDefinition::instance(3);
    const double depth[] = {10, 20, 40}, vs[] = {100, 200, 600};
    for (int i = 0; i < 3; ++i) {
        d->m_nodes[i]->m_values = {depth[i], 2 * vs[i], vs[i], 1800.0 + i};
    }
    return d;
}

// H = {5, 10}, Vs = {200, 300, 500}, Vp = 2·Vs, Rho = 1800, 1900, 2000.
std::shared_ptr<SWI_Inversion_Results_Shot> twoLayerModel()
{
    const double h[] = {5, 10}, vs[] = {200, 300, 500};
    auto m = QuandorTest::swiModel(2, [&](int i) { return h[i]; }, [&](int i) { return vs[i]; }, 2.0, 1900);
    // Index 1 keeps 1900. Three different densities show which layer a sample came from; index 2
    // is the half-space below both layers.
    m->Rho->m_data[0] = 1800;
    m->Rho->m_data[2] = 2000;
    return m;
}

} // namespace

TEST(Elastic2DNodeDefinition, InstanceHasZeroNodes)
{
    auto d = Elastic2D_NodeDefinition::instance(4);
    ASSERT_EQ(d->m_nodes.size(), 4u);
    for (const auto& node : d->m_nodes)
        for (double v : node->m_values)
            EXPECT_EQ(v, 0.0);
    EXPECT_NE(d->m_nodes[0], d->m_nodes[1]);
}

TEST(Elastic2DNodeDefinition, ValueAtDepthLinear)
{
    auto d = threeNodes();
    struct Case { int attribute; double depth; double expected; };
    // Between two nodes the value is weighted by depth: at 30, halfway from 20 to 40, Vs is 200 +
    // 0.5 · (600 − 200) = 400. Slot 0 read at 25 gives back 25.
    const Case cases[] = {
        {2, 0.05, 100},  // above 0.1: the first node, though it lies at 10
        {2, 5, 600},     // between 0.1 and the first node: no pair holds it, so the last node
        {2, 15, 150}, {2, 30, 400}, {3, 30, 1801.5}, {1, 20, 400},
        {2, 40, 600}, {2, 1000, 600}, // at and beyond the last node
        {0, 25, 25},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(d->value_at_depth_linear(c.attribute, c.depth), c.expected) << c.depth;
    // A slot outside 0 to 3 gives 1.0, a plausible number, so the caller cannot rely on the result
    // to notice a bad slot.
    EXPECT_DOUBLE_EQ(d->value_at_depth_linear(4, 15), 1.0);
    EXPECT_DOUBLE_EQ(d->value_at_depth_linear(-1, 15), 1.0);

    // A single node also answers for depths above it: asked at 10, the node at 50 gives its own
    // Vs. Without nodes the result is 0.
    auto one = Elastic2D_NodeDefinition::instance(1);
    one->m_nodes[0]->m_values = {50, 1, 2, 3};
    EXPECT_DOUBLE_EQ(one->value_at_depth_linear(2, 10), 2);
    EXPECT_DOUBLE_EQ(Elastic2D_NodeDefinition::instance(0)->value_at_depth_linear(2, 10), 0);
}

TEST(Elastic2DNodeDefinition, SetSimpleAndCopy)
{
    auto d = Elastic2D_NodeDefinition::instance(12);
    d->m_nodes[3]->m_values[1] = 77;
    d->m_nodes[3]->m_values[3] = 88;
    // Twelve nodes make 11 equal gaps from 0 to 150. Just the last node gets the second velocity,
    // so 400 ramps to 800 across the last gap and is 600 at 10.5 gaps.
    d->set_simple(400, 800, 150);
    for (int i = 0; i < 12; ++i) {
        EXPECT_DOUBLE_EQ(d->m_nodes[i]->m_values[0], i * 150.0 / 11);
        EXPECT_DOUBLE_EQ(d->m_nodes[i]->m_values[2], i < 11 ? 400 : 800);
    }
    EXPECT_EQ(d->m_nodes[3]->m_values[1], 77); // Vp and density untouched
    EXPECT_EQ(d->m_nodes[3]->m_values[3], 88);
    EXPECT_DOUBLE_EQ(d->value_at_depth_linear(2, 150 * 10.5 / 11), 600);

    auto one = Elastic2D_NodeDefinition::instance(1);
    // One node leaves no gap to divide by: its depth is 0, and it counts as the last node, so it
    // takes 800.
    one->set_simple(400, 800, 150);
    EXPECT_EQ(one->m_nodes[0]->m_values[0], 0);
    EXPECT_EQ(one->m_nodes[0]->m_values[2], 800);
    Elastic2D_NodeDefinition::instance(0)->set_simple(1, 2, 3);

    auto eleven = Elastic2D_NodeDefinition::instance(11);
    // Node counts must match: 12 into 11 copies nothing, not even the first 11, and Vs stays 0.
    d->copy_to(eleven);
    for (const auto& node : eleven->m_nodes)
        EXPECT_EQ(node->m_values[2], 0);
    d->copy_to(nullptr);

    auto twelve = Elastic2D_NodeDefinition::instance(12);
    d->copy_to(twelve);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(twelve->m_nodes[i]->m_values, d->m_nodes[i]->m_values);
        EXPECT_NE(twelve->m_nodes[i], d->m_nodes[i]);
    }
}

TEST(Elastic2DNode, PoissonFactor)
{
    struct Case { double nu; double q; };
    // The factor is Vp/Vs = sqrt((2 − 2ν) / (1 − 2ν)); 0.25 gives sqrt(1.5 / 0.5) = sqrt(3).
    // Negative and NaN ratios count as 0. At 0.5 the divisor would be zero, so high ratios are
    // held at about 0.49999, a factor near 223.6.
    const Case cases[] = {{0, std::sqrt(2.0)}, {-0.3, std::sqrt(2.0)}, {NAN, std::sqrt(2.0)},
        {0.25, std::sqrt(3.0)}, {0.5, std::sqrt(50000.99999995)}, {0.7, std::sqrt(50000.99999995)}};
    for (const auto& c : cases) {
        EXPECT_NEAR(Elastic2D_Node::poisson_factor(c.nu), c.q, 1e-9 * c.q) << c.nu;
        Elastic2D_Node node;
        node.m_values = {5, 0, 100, 2000};
        node.compute_vp_using_poisson(c.nu);
        EXPECT_NEAR(node.m_values[1], 100 * c.q, 1e-7 * c.q) << c.nu;
        EXPECT_EQ(node.m_values[2], 100);
    }
    EXPECT_NEAR(Elastic2D_Node::poisson_factor(0.49999), std::sqrt(50000.99999995), 1e-6);
}

TEST(Elastic2DNodeDefinition, PopulateFromInvertedModel)
{
    auto m = twoLayerModel(); // depth 15
    auto d = Elastic2D_NodeDefinition::instance(4);
    m->populate_e2d_node_definition(d);
    // Four nodes over a depth of 15 lie 5 apart. A node exactly on an interface takes the layer
    // below: 300 at 5, and the half-space's 500 at 15.
    const double depth[] = {0, 5, 10, 15}, vs[] = {200, 300, 300, 500};
    for (int i = 0; i < 4; ++i) {
        const auto& v = d->m_nodes[i]->m_values;
        EXPECT_DOUBLE_EQ(v[0], depth[i]) << i;
        EXPECT_DOUBLE_EQ(v[2], vs[i]) << i;
        EXPECT_DOUBLE_EQ(v[1], 2 * vs[i]) << i;
        EXPECT_DOUBLE_EQ(v[3], m->rho_at_depth(depth[i])) << i;
    }
    EXPECT_DOUBLE_EQ(d->m_nodes[3]->m_values[3], 2000);

    // One node samples depth 0, in the first layer. Zero nodes and a null definition must simply
    // return.
    auto one = Elastic2D_NodeDefinition::instance(1);
    m->populate_e2d_node_definition(one);
    EXPECT_EQ(one->m_nodes[0]->m_values[0], 0);
    EXPECT_EQ(one->m_nodes[0]->m_values[2], 200);
    m->populate_e2d_node_definition(Elastic2D_NodeDefinition::instance(0));
    m->populate_e2d_node_definition(nullptr);
}
