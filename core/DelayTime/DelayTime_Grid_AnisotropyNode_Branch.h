#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

class AnisotropyNode;
class Array_Float_2D;
class ModelGrid;

// Azimuthal anisotropy of one refractor branch: a coarse, unrotated lattice of AnisotropyNode
// objects over the model grid, fed by straight shot-to-station paths (the ratio of predicted to
// observed refractor time, binned by path direction), fitted per node by a grid search and
// written back onto the model grid as azimuth, magnitude and fold arrays.
// No locks: each worker thread owns its own objects, merged with update_otherobject after the
// join; path_prep writes per-object state.
class DelayTime_Grid_AnisotropyNode_Branch {
public:
    // A node spacing of 0 or below is reported and leaves an empty lattice on which every later
    // call does nothing.
    DelayTime_Grid_AnisotropyNode_Branch(std::shared_ptr<ModelGrid> grid, int32_t branch, double nodeSpacing);

    std::shared_ptr<AnisotropyNode> node_index(int32_t i, int32_t j);
    std::shared_ptr<AnisotropyNode> node_world(double x, double y);
    std::shared_ptr<AnisotropyNode> node_grid_index(int32_t i, int32_t j);

    void velocity_prep(const std::shared_ptr<Array_Float_2D>& velocity);
    void magnitude_set(double magnitude);
    void magnitude_put(const std::shared_ptr<Array_Float_2D>& magnitude);
    void copy_data_from_parent(const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& parent);

    // Traces a path through the lattice and predicts its times; false when it crosses two nodes
    // or fewer.
    bool path_prep(double x1, double y1, double x2, double y2);

    void update_prep();
    void update_add_pass_1(double x1, double y1, double x2, double y2, double observedTime);
    void update_add(double x1, double y1, double x2, double y2, double observedTime);
    // Nodes the other object lacks are skipped.
    void update_otherobject(const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& other);
    void update_finish_azimuth();
    // Arrays of another size than the model grid are reported once; only the cells that both the
    // grid and the array hold are written.
    void interpolate(const std::shared_ptr<Array_Float_2D>& azimuth, const std::shared_ptr<Array_Float_2D>& magnitude);
    void fold_get(const std::shared_ptr<Array_Float_2D>& fold);

    void error_clear();
    void error_add(double observedTime);
    void error_print();
    void initialize_test_mag(float magnitude);
    void initialize_test_angles();

    static constexpr double Pi = 3.1415926;
    static constexpr int32_t BinCount = 90;

    int32_t m_branch = 1;
    double m_nodeSpacing = 0;
    std::shared_ptr<ModelGrid> m_grid;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<AnisotropyNode>> m_nodes;

    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<AnisotropyNode>> m_pathNodeSet;
    std::vector<std::shared_ptr<AnisotropyNode>> m_pathNodes;
    int32_t m_pathNodeCount = 0;
    double m_pathLength = 0;
    double m_pathAngle = 0;
    double m_pathTimeIsotropic = 0;
    double m_pathTimeAnisotropic = 0;

    double m_errorSumAnisotropic = 0;
    double m_errorSumIsotropic = 0;
    double m_errorCount = 1e-10;

private:
    void accumulate(double x1, double y1, double x2, double y2, double observedTime, bool firstPass);
    // Truncated grid cell of a world point.
    void gridCell(double x, double y, int32_t& i, int32_t& j) const;

    bool m_valid = false;
};

} // namespace Velmora
