/*
 * Derives a node's Vp from its Vs through a factor that stays finite for every ratio.
 */
#include "Elastic/Elastic2D_Node.h"

#include <cmath>

namespace Velmora {

std::shared_ptr<Elastic2D_Node> Elastic2D_Node::instance()
{
    return std::make_shared<Elastic2D_Node>();
}

double Elastic2D_Node::poisson_factor(double nu)
{
    if (!(nu > 0))
        return std::sqrt(2.0);
    // At 0.5 the divisor would be 0; nu 0.25 gives sqrt(3).
    if (nu < 0.49999)
        return std::sqrt(2.0 * (1.0 - nu) / (1.0 - 2.0 * nu));
    return std::sqrt(50000.99999995);
}

void Elastic2D_Node::compute_vp_using_poisson(double ratio)
{
    m_values[1] = m_values[2] * poisson_factor(ratio);
}

} // namespace Velmora
