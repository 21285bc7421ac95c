#pragma once

#include <array>
#include <memory>

namespace Velmora {

// One depth node of a layered 1-D model: attribute 0 depth, 1 Vp, 2 Vs, 3 density.
class Elastic2D_Node {
public:
    static std::shared_ptr<Elastic2D_Node> instance();

    // Vp = q(ratio)·Vs.
    void compute_vp_using_poisson(double ratio);

    // The factor from Vs to Vp for Poisson's ratio nu: sqrt(2) for nu <= 0 (or not a number),
    // sqrt(2(1 − nu)/(1 − 2nu)) below 0.49999 and the value at 0.49999 above.
    static double poisson_factor(double nu);

    std::array<double, 4> m_values{};
};

} // namespace Velmora
