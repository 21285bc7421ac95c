/*
 * Draws a sampled curve as segments in the base pass, the overlay or both. Built from values it
 * starts valid and fully shown; built from a count it starts invalid and hidden, so the caller
 * must fill it, set the mask and then m_valid before it contributes bounds or lines.
 */
#include "Graphics/PR_SimpleCurve.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_SimpleCurve::PR_SimpleCurve(std::shared_ptr<Array_Double_1D> values) : m_color(0, 0, 0)
{
    if (!values)
        values = std::make_shared<Array_Double_1D>(20);
    // A clone, so that later changes to the caller's array do not move the curve.
    m_values = values->clone();
    m_mask = std::make_shared<Array_Bool_1D>(m_values->length());
    m_mask->clear(true);
    m_valid = true;
    m_width = 3.0f;
}

PR_SimpleCurve::PR_SimpleCurve(int n) : m_color(0, 0, 0)
{
    // The lower limits keep a negative n from wrapping to a huge unsigned length. With n = 1 there
    // are two values but one mask entry, and the second sample stays hidden.
    m_values = std::make_shared<Array_Double_1D>(uint64_t(std::max(n, 2)));
    m_mask = std::make_shared<Array_Bool_1D>(uint64_t(std::max(n, 0)));
    m_mask->clear(false);
    m_valid = false;
    m_width = 1.0f;
}

bool PR_SimpleCurve::shown(int i) const
{
    return i >= 0 && uint64_t(i) < m_mask->length() && m_mask->get(i);
}

void PR_SimpleCurve::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_valid)
        return;
    const int n = int(m_values->length());
    // One step of margin each side, hidden samples included: n = 5 and m_dx = 2 give -2 to 10.
    // Only shown samples widen y.
    x->expand(-m_dx);
    x->expand(n * m_dx);
    for (int i = 0; i < n; ++i)
        if (shown(i))
            y->expand(m_values->get(i));
}

void PR_SimpleCurve::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                    std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_valid && m_drawBase && viewport)
        draw(painter, *viewport);
}

void PR_SimpleCurve::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_valid && m_drawOverlay && viewport)
        draw(painter, *viewport);
}

void PR_SimpleCurve::draw(QPainter& painter, const Viewport2D& v)
{
    painter.setPen(PR_Pixels::pen(m_color, m_width));
    const int n = int(m_values->length());
    // With samples 0, 1 and 3 shown, only 0 to 1 is drawn; sample 3 has no shown neighbour.
    for (int i = 0; i + 1 < n; ++i)
        if (shown(i) && shown(i + 1))
            painter.drawLine(PR_Pixels::x(v, i * m_dx), PR_Pixels::y(v, m_values->get(i)),
                             PR_Pixels::x(v, (i + 1) * m_dx), PR_Pixels::y(v, m_values->get(i + 1)));
}

} // namespace Velmora
