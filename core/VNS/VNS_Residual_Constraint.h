#pragma once

#include "VNS/VNS_ModelArrays.h"

#include <memory>
#include <vector>

namespace Velmora {

class Table;

// Residuals recorded at map positions (rows with "Easting", "Northing" and "Residual") gathered
// onto the node grid of a VNS model as weighted mean residuals per node, in the grid's node
// arrays "resid_ok", "resid", "resid_sum1" and "resid_sum2". The model's arrays are not changed.
class VNS_Residual_Constraint : public VNS_ModelArrays {
public:
    explicit VNS_Residual_Constraint(std::shared_ptr<TomoVNS> model);

    // Fills the node arrays from the tables; "resid" is set only when at least ten bilinear
    // contributions (weight above 0.01) were made. The depth has no effect.
    void update_maxdepth(std::vector<std::shared_ptr<Table>> tables, double depth);
};

} // namespace Velmora
