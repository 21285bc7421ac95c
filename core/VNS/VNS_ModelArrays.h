#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class ModelGrid;
class Partial3D_Float;
class TomoVNS;

// What the shot-column and residual tools keep of their model: the model, its grid and node
// spacing, its "Slowness" and "NodeZ" arrays, the slowness extents and a copy of the slowness
// with the same held columns. Nothing is fetched without a model.
class VNS_ModelArrays {
public:
    explicit VNS_ModelArrays(std::shared_ptr<TomoVNS> model);

    std::shared_ptr<TomoVNS> m_model;
    std::shared_ptr<ModelGrid> m_modelGrid;
    double m_nodeSpacingH = 0;
    int32_t m_nx = 0;
    int32_t m_ny = 0;
    int32_t m_nz = 0;
    std::shared_ptr<Partial3D_Float> m_slowness;
    std::shared_ptr<Partial3D_Float> m_nodeZ;
    std::shared_ptr<Partial3D_Float> m_copy;
};

} // namespace Velmora
