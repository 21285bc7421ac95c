#include "Elastic/Elastic2D.h"

#include "Shared/Arrays/Array_Double_2D.h"

#include <algorithm>

namespace Velmora {

Elastic2D::Elastic2D(int32_t nx, int32_t nz, double spacing)
    : m_nx(std::max(nx, 1)), m_nz(std::max(nz, 1)), m_node_spacing(spacing)
{
}

std::shared_ptr<Array_Double_2D> Elastic2D::array_2d(const std::string& name)
{
    auto& a = m_arrays[name];
    if (!a)
        a = Array_Double_2D::instance(m_nx, m_nz);
    return a;
}

} // namespace Velmora
