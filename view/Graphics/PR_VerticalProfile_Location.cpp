/*
 * Turns one profile's sample arrays into a polyline. Bounds and rendering both get their arrays
 * and sample count from arrays() and their vertical coordinate from yOf(), so the line drawn
 * matches the range announced for it.
 */
#include "Graphics/PR_VerticalProfile_Location.h"

#include "Graphics/PR_Pixels.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/KeyNames.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_VerticalProfile_Location::PR_VerticalProfile_Location() : m_color(0, 0, 0), m_valueArray(WG::Velocity) {}

bool PR_VerticalProfile_Location::arrays(std::shared_ptr<Array_Float_1D>& elevation,
                                         std::shared_ptr<Array_Float_1D>& values, int& n) const
{
    if (!m_location || !m_drawBase)
        return false;
    const auto& a = m_location->m_arrays;
    const auto e = a.find(WG::Elevation), v = a.find(m_valueArray);
    if (e == a.end() || v == a.end() || !e->second || !v->second)
        return false;
    // The outputs are assigned after the last check, so on failure the caller's pointers keep what
    // they held.
    elevation = e->second;
    values = v->second;
    // Never past the end of either array.
    n = int(std::min<uint64_t>({uint64_t(std::max(m_location->m_sampleCount, 0)), elevation->length(),
                                values->length()}));
    return true;
}

// Dereferences m_location when depth is wanted, so arrays() must have succeeded first. With m_z =
// 500, an elevation of 420 becomes a depth of 80.
double PR_VerticalProfile_Location::yOf(double elevation) const
{
    return m_elevationAxis ? elevation : m_location->m_z - elevation;
}

void PR_VerticalProfile_Location::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    std::shared_ptr<Array_Float_1D> elevation, values;
    int n = 0;
    if (!x || !y || !arrays(elevation, values, n))
        return;
    for (int i = 0; i < n; ++i) {
        x->expand(values->m_data[i]);
        y->expand(yOf(elevation->m_data[i]));
    }
}

void PR_VerticalProfile_Location::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                 std::shared_ptr<Painter_ColorArray>, int)
{
    std::shared_ptr<Array_Float_1D> elevation, values;
    int n = 0;
    if (!viewport || !arrays(elevation, values, n))
        return;
    const Viewport2D& v = *viewport;
    // Rebuilt at each render, so changes to m_color and m_width take effect at the next paint.
    m_pen = PR_Pixels::pen(m_color, m_width);
    painter.setPen(m_pen);
    // Each step joins sample i to the next one, so three samples give two lines and a single
    // sample gives none.
    for (int i = 0; i + 1 < n; ++i)
        painter.drawLine(PR_Pixels::x(v, values->m_data[i]), PR_Pixels::y(v, yOf(elevation->m_data[i])),
                         PR_Pixels::x(v, values->m_data[i + 1]), PR_Pixels::y(v, yOf(elevation->m_data[i + 1])));
}

} // namespace Velmora
