// STAND-IN: see the header. The operations keep their arguments' shapes and do nothing.

#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"

#include "Shared/ModelGrid.h"

#include <utility>

namespace Velmora {

DelayTime_Grid_AnisotropyNode_Branch::DelayTime_Grid_AnisotropyNode_Branch(std::shared_ptr<ModelGrid> grid,
                                                                           int32_t branch, double nodeSpacing)
    : m_grid(std::move(grid))
    , m_branch(branch)
    , m_nodeSpacing(nodeSpacing)
{
}

void DelayTime_Grid_AnisotropyNode_Branch::velocity_prep(const std::shared_ptr<Array_Float_2D>& /*velocity*/) {}

void DelayTime_Grid_AnisotropyNode_Branch::copy_data_from_parent(
    const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& /*parent*/)
{
}

void DelayTime_Grid_AnisotropyNode_Branch::update_prep() {}

void DelayTime_Grid_AnisotropyNode_Branch::update_add_pass_1(double, double, double, double, float) {}

void DelayTime_Grid_AnisotropyNode_Branch::update_add(double, double, double, double, float) {}

void DelayTime_Grid_AnisotropyNode_Branch::update_otherobject(
    const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& /*other*/)
{
}

void DelayTime_Grid_AnisotropyNode_Branch::update_finish_azimuth() {}

void DelayTime_Grid_AnisotropyNode_Branch::interpolate(const std::shared_ptr<Array_Float_2D>& /*azimuth*/,
                                                       const std::shared_ptr<Array_Float_2D>& /*magnitude*/)
{
}

void DelayTime_Grid_AnisotropyNode_Branch::fold_get(const std::shared_ptr<Array_Float_2D>& /*fold*/) {}

void DelayTime_Grid_AnisotropyNode_Branch::error_print() {}

} // namespace Velmora
