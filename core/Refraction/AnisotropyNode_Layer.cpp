/*
 * Gathers weighted observations by azimuth on a sparse lattice of nodes and has the nodes solved.
 * Lookups by world point or grid index come down to a lattice index and end in m_nodes, the map
 * that filling, clearing, solving and merging share. Observations and merged layers belong before
 * update_finish, whose count and average describe the nodes as they stand at that call.
 */
#include "Refraction/AnisotropyNode_Layer.h"

#include "Refraction/AnisotropyNode.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
constexpr const char* kSource = "Refraction/model_base";
}

AnisotropyNode_Layer::AnisotropyNode_Layer(const std::shared_ptr<ModelGrid>& modelGrid, int32_t layer, double nodeSpacing)
    : m_layer(layer)
    , m_nodeSpacing(nodeSpacing)
    , m_modelGrid(modelGrid)
{
    // A NaN spacing is reported too, since NaN > 0 is false.
    if (!spacingValid())
        Errors::handle("AnisotropyNode_Layer: node spacing must be above 0", __LINE__, kSource);
}

AnisotropyNode_Layer::~AnisotropyNode_Layer() = default;

std::shared_ptr<AnisotropyNode> AnisotropyNode_Layer::node_index(int32_t i, int32_t j)
{
    if (!spacingValid())
        return nullptr;
    return AnisotropyNode::lattice_node(m_nodes, i, j, m_nodeSpacing);
}

std::shared_ptr<AnisotropyNode> AnisotropyNode_Layer::node_world(double x, double y)
{
    if (!spacingValid())
        return nullptr;
    return node_index(AnisotropyNode::lattice_index(x, m_nodeSpacing), AnisotropyNode::lattice_index(y, m_nodeSpacing));
}

std::shared_ptr<AnisotropyNode> AnisotropyNode_Layer::node_grid_index(int32_t i, int32_t j)
{
    if (!m_modelGrid)
        return nullptr;
    // Goes through world coordinates because the grid and the lattice have spacings of their own:
    // grid (i, j) is generally not lattice (i, j).
    return node_world(m_modelGrid->nodeX(i, j), m_modelGrid->nodeY(i, j));
}

void AnisotropyNode_Layer::update_add_pass_1(double x, double y, double azimuth, double value, double weight)
{
    // An azimuth that is not a number has no bin (an infinite one would never fold): dropped.
    if (!std::isfinite(azimuth))
        return;
    auto node = node_world(x, y);
    if (!node)
        return;
    const int32_t k = AnisotropyNode::azimuth_bin(azimuth);
    // The floor lets a zero weight still count: value 3 with weight 0 adds 0.03 to the sum and
    // 0.01 to the weight.
    const double w = std::max(weight, 0.01);
    node->m_binSums->data()[k] += value * w;
    node->m_binWeights->data()[k] += w;
    node->m_binUsed->put(k, true);
}

void AnisotropyNode_Layer::update_clear()
{
    // The nodes stay in the map, so the lattice keeps its extent.
    for (auto& [key, node] : m_nodes)
        node->update_prep();
}

void AnisotropyNode_Layer::update_finish(double maximumPercent)
{
    m_solvedCount = 0;
    m_averageWeight = 0.0;
    double total = 0.0;
    for (auto& [key, node] : m_nodes) {
        node->update_finish(maximumPercent);
        if (node->m_solved) {
            ++m_solvedCount;
            total += node->m_totalWeight;
        }
    }
    // With nothing solved the average stays 0 instead of becoming 0/0. Unsolved nodes enter
    // neither side: solved totals of 2 and 4 give 3.
    if (m_solvedCount > 0)
        m_averageWeight = total / m_solvedCount;
}

void AnisotropyNode_Layer::update_thread()
{
    update_finish(10.0);
}

void AnisotropyNode_Layer::add_other_layer(const std::shared_ptr<AnisotropyNode_Layer>& other)
{
    if (!other)
        return;
    // Equal spacings merge node (i, j) into node (i, j) by its key: the world point of a node on the
    // negative side, (i·s, j·s), rounds toward zero into its neighbour.
    const bool sameSpacing = other->m_nodeSpacing == m_nodeSpacing;
    for (const auto& [key, node] : other->m_nodes) {
        // With another spacing, several nodes of a finer lattice can land in one node here.
        auto mine = sameSpacing ? node_index(key.first, key.second) : node_world(node->m_x, node->m_y);
        if (mine)
            mine->add_other_node(node);
    }
}

} // namespace Velmora
