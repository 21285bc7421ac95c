#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace Velmora {

class AnisotropyNode;
class ModelGrid;

// One anisotropy layer of a model: a square lattice of anisotropy nodes aligned with the world
// axes, node (i, j) at (i·s, j·s), created on first reference. Observations go to the nearest
// node; layers filled by separate model copies merge node by node. No lock: one thread at a time
// fills or solves a layer.
class AnisotropyNode_Layer {
public:
    // A spacing of 0 or below is refused with a report: the lattice stays empty and observations
    // are dropped.
    AnisotropyNode_Layer(const std::shared_ptr<ModelGrid>& modelGrid, int32_t layer, double nodeSpacing);
    ~AnisotropyNode_Layer();

    AnisotropyNode_Layer(const AnisotropyNode_Layer&) = delete;
    AnisotropyNode_Layer& operator=(const AnisotropyNode_Layer&) = delete;

    // ---- lattice (null only for a refused spacing or a missing model grid) ----------------------
    std::shared_ptr<AnisotropyNode> node_index(int32_t i, int32_t j);
    std::shared_ptr<AnisotropyNode> node_world(double x, double y);
    std::shared_ptr<AnisotropyNode> node_grid_index(int32_t i, int32_t j);

    // ---- observations and fit --------------------------------------------------------------------
    // Folds the azimuth (radians) into a half turn, files value × weight into its 2-degree bin of
    // the node of (x, y); weights below 0.01 count as 0.01.
    void update_add_pass_1(double x, double y, double azimuth, double value, double weight);
    void update_clear();
    void update_finish(double maximumPercent);
    // The body of the per-layer solving threads: every layer is solved with a 10 % maximum.
    void update_thread();
    // Same spacing: node (i, j) into node (i, j); another spacing: into the node of its world point.
    void add_other_layer(const std::shared_ptr<AnisotropyNode_Layer>& other);

    int32_t m_layer = 0;
    double m_nodeSpacing = 0.0;
    std::shared_ptr<ModelGrid> m_modelGrid;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<AnisotropyNode>> m_nodes;
    int32_t m_solvedCount = 0;
    double m_averageWeight = 0.0;

private:
    bool spacingValid() const { return m_nodeSpacing > 0.0; }
};

} // namespace Velmora
