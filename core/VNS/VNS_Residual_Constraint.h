#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class ModelGrid;
class Partial3D_Float;
class Table;
class TomoVNS;

// Residuals recorded at map positions (rows with "Easting", "Northing" and "Residual") gathered
// onto the node grid of a VNS model as weighted mean residuals per node, in the grid's node
// arrays "resid_ok", "resid", "resid_sum1" and "resid_sum2". The model's arrays are not changed.
class VNS_Residual_Constraint {
public:
    explicit VNS_Residual_Constraint(std::shared_ptr<TomoVNS> model);

    // Fills the node arrays from the tables; "resid" is set only when at least ten bilinear
    // contributions (weight above 0.01) were made. The depth has no effect.
    void update_maxdepth(std::vector<std::shared_ptr<Table>> tables, double depth);

    std::shared_ptr<TomoVNS> m_model;
    std::shared_ptr<ModelGrid> m_modelGrid;
    double m_nodeSpacingH = 0;
    int32_t m_nx = 0;
    int32_t m_ny = 0;
    int32_t m_nz = 0;
    std::shared_ptr<Partial3D_Float> m_slowness;
    std::shared_ptr<Partial3D_Float> m_nodeZ;
    std::shared_ptr<Partial3D_Float> m_work;
};

} // namespace Velmora
