/*
 * Draws a private copy of one model array, prepared once in the constructor, where the ending of
 * the array's name also decides how it is treated. Colour range and drawing both read that copy,
 * so they agree on its amplitude scaling, while node counts and spacing still come from the live
 * model. m_scale multiplies positions and, for vp and vs, the values as well, so it must be the
 * same when bounds are gathered and when cells are drawn.
 */
#include "Graphics/PR_Elastic2D.h"

#include "Elastic/Elastic2D.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

namespace {

// The length test comes first because the unsigned subtraction would wrap for a name shorter than
// the tail.
bool endsWith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

PR_Elastic2D::PR_Elastic2D(std::shared_ptr<Elastic2D> model, const std::string& name)
    : m_model(std::move(model)), m_arrayName(name)
{
    if (!m_model)
        return;
    m_data = m_model->array_2d(name)->clone();
    m_data->m_rangeStale = true;
    // The largest magnitude of either sign. A range of -0.5 to 0.2 gives c = 0.5 and a factor of
    // 2000, hence -1000 to 400. Zero is left out because it would be divided by, and 10 or more
    // stays as it is.
    const double c = std::max(-m_data->min(), m_data->max());
    if (c > 0 && c < 10) {
        m_data->multiply(1000 / c);
        m_data->m_rangeStale = true;
    }
    for (const char* tail : {"vz", "vx", "txx", "tzz", "txz"})
        m_symmetric = m_symmetric || endsWith(name, tail);
    m_isVelocity = endsWith(name, "vp") || endsWith(name, "vs");
}

void PR_Elastic2D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !m_model)
        return;
    const double h = m_model->m_node_spacing;
    // Five cells of margin on each side: 100 nodes at spacing 10 and scale 1 give x from -50 to
    // 1050.
    x->expand(-5 * h * m_scale);
    x->expand((m_model->m_nx * h + 5 * h) * m_scale);
    y->expand(5 * h * m_scale);
    y->expand((-m_model->m_nz * h - 5 * h) * m_scale);
}

void PR_Elastic2D::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!values || !m_data)
        return;
    const double f = m_isVelocity ? m_scale : 1;
    const double lo = m_data->min() * f, hi = m_data->max() * f;
    values->expand(lo);
    values->expand(hi);
    // Adding the negated ends centres the range on zero: -1000 to 400 becomes -1000 to 1000.
    if (m_symmetric) {
        values->expand(-hi);
        values->expand(-lo);
    }
}

void PR_Elastic2D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_model || !m_data || !viewport || !colors)
        return;
    const Viewport2D& v = *viewport;
    const double h = m_model->m_node_spacing;
    // These components sit half a cell off the nodes: vx in x, vz in depth and txz in both.
    const double xOffset = endsWith(m_arrayName, "vx") || endsWith(m_arrayName, "txz") ? 0.5 * h : 0;
    const double zOffset = endsWith(m_arrayName, "vz") || endsWith(m_arrayName, "txz") ? 0.5 * h : 0;
    const int c = int(v.m_ScaleX * m_scale * h) + 1;
    // The smaller of the model's and the copy's sizes, so the loops stay inside the copied array.
    const int nx = std::min(m_model->m_nx, m_data->m_length1), nz = std::min(m_model->m_nz, m_data->m_length2);
    // Rows 0 and 1 lie above the free surface.
    for (int i = 0; i < nx; ++i)
        for (int k = 2; k < nz; ++k) {
            double value = m_data->m_data[i][k];
            if (m_isVelocity)
                value *= m_scale;
            bool drawn = false;
            const QBrush* brush = colors->brush(value, &drawn);
            if (!brush)
                continue;
            const int left = PR_Pixels::x(v, (i * h + xOffset) * m_scale);
            const int top = PR_Pixels::y(v, (-k * h - zOffset) * m_scale);
            painter.fillRect(left, top, c, c, *brush);
        }
}

} // namespace Velmora
