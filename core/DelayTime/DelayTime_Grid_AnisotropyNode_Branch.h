#pragma once

// STAND-IN: the anisotropy nodes of one refractor branch, with the operations the gridded
// delay-time job calls and none of their work. Every operation does nothing, so a pass through
// them leaves the azimuth, magnitude and fold arrays as they were. The delay-time anisotropy work
// completes this class in place; until then the jobs refuse an anisotropic run before they start.

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_2D;
class ModelGrid;

class DelayTime_Grid_AnisotropyNode_Branch {
public:
    DelayTime_Grid_AnisotropyNode_Branch(std::shared_ptr<ModelGrid> grid, int32_t branch, double nodeSpacing);

    void velocity_prep(const std::shared_ptr<Array_Float_2D>& velocity);
    void copy_data_from_parent(const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& parent);
    void update_prep();
    void update_add_pass_1(double x1, double y1, double x2, double y2, float observedTime);
    void update_add(double x1, double y1, double x2, double y2, float observedTime);
    void update_otherobject(const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& other);
    void update_finish_azimuth();
    void interpolate(const std::shared_ptr<Array_Float_2D>& azimuth, const std::shared_ptr<Array_Float_2D>& magnitude);
    void fold_get(const std::shared_ptr<Array_Float_2D>& fold);
    void error_print();

    std::shared_ptr<ModelGrid> m_grid;
    int32_t m_branch = 1;
    double m_nodeSpacing = 0;
};

} // namespace Velmora
