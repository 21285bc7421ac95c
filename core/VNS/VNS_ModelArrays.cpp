/*
 * Gathers a model's grid, spacing and arrays once, so that derived tools can work on them
 * directly.
 */
#include "VNS/VNS_ModelArrays.h"

#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

namespace Velmora {

VNS_ModelArrays::VNS_ModelArrays(std::shared_ptr<TomoVNS> model) : m_model(std::move(model))
{
    if (!m_model)
        return;
    m_modelGrid = m_model->m_modelGrid;
    m_nodeSpacingH = m_modelGrid ? m_modelGrid->m_nodeSpacingH : 0;
    m_slowness = m_model->threeD_Get("Slowness");
    m_nodeZ = m_model->threeD_Get("NodeZ");
    // A separate array, so a derived tool can overwrite it while still reading the slowness.
    m_copy = m_slowness->clone();
    m_nx = m_slowness->m_length1;
    m_ny = m_slowness->m_length2;
    m_nz = m_slowness->m_length3;
}

} // namespace Velmora
