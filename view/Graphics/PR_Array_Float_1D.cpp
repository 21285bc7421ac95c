#include "Graphics/PR_Array_Float_1D.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

namespace Velmora {

PR_Array_Float_1D::PR_Array_Float_1D() : m_pen(PR_Pixels::pen(QColor(0, 0, 0), 2)) {}

std::shared_ptr<PR_Array_Float_1D> PR_Array_Float_1D::instance()
{
    return std::make_shared<PR_Array_Float_1D>();
}

void PR_Array_Float_1D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_values || !x || !y)
        return;
    const uint64_t n = m_values->length();
    x->expand(m_x0);
    x->expand(double(n) * m_dx + m_x0);
    for (uint64_t i = 0; i < n; ++i)
        y->expand(m_values->m_data[i]);
}

void PR_Array_Float_1D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_values || !viewport || !viewport->m_Valid || m_values->length() < 2)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_pen);
    const float* s = m_values->m_data;
    for (uint64_t i = 0; i + 1 < m_values->length(); ++i)
        painter.drawLine(PR_Pixels::x(v, double(i) * m_dx + m_x0), PR_Pixels::y(v, s[i]),
                         PR_Pixels::x(v, double(i + 1) * m_dx + m_x0), PR_Pixels::y(v, s[i + 1]));
}

} // namespace Velmora
