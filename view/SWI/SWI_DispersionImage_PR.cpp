#include "SWI/SWI_DispersionImage_PR.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"

namespace Velmora {

void SWI_DispersionImage_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !m_values || m_values->m_length1 < 1)
        return;
    const int rows = m_values->m_length1;
    // One row has no width of its own: half a cell either side keeps the axis open.
    const double half = rows == 1 ? 0.5 * m_dx : 0;
    x->expand(m_x0 - half);
    x->expand(m_x0 + (rows - 1) * m_dx + half);
    y->expand(m_y0 - m_dy);
    y->expand(m_values->m_length2 * m_dy + m_y0);
}

} // namespace Velmora
