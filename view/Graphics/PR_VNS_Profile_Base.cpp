/*
 * Works in section coordinates, where x is the distance along the profile line and y is elevation.
 * The bounds and render methods first ask usable() and then read the attribute array and "NodeZ"
 * by the same column and node indices. The base render paints the cells first, then ray paths,
 * nodes and location labels over them. distanceFromLine hands its results to the label loop
 * through members, so each call replaces the results of the one before.
 */
#include "Graphics/PR_VNS_Profile_Base.h"

#include "Graphics/PR_ProfileTools.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Utf8.h"
#include "VNS/VNS_Profile_Base.h"
#include "VNS/VNS_Profile_Base_Path.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

using namespace ProfileTools;

PR_VNS_Profile_Base::PR_VNS_Profile_Base()
    : m_labelPen(QBrush(Qt::black), 1)
    , m_linePen(QBrush(Qt::white), 1)
    , m_labelFont("Courier", 11)
{
}

bool PR_VNS_Profile_Base::usable()
{
    // The null test must stay first, because the later operands dereference the profile.
    return m_profile && m_profile->Valid && m_profile->Data.count("Elevation") && m_profile->model_exists(m_attribute);
}

void PR_VNS_Profile_Base::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!usable())
        return;
    const double s = m_profile->ColumnSpacing;
    const int C = m_profile->MaxValidX;
    // Column c is centred at c * s. With a spacing of 50 and C = 10 the range is -50 to 600, while
    // the outermost cells end at -25 and 525.
    x->expand(-s);
    x->expand((C + 2) * s);
    if (!m_profile->model_exists("NodeZ"))
        return;
    auto z = m_profile->model_get("NodeZ");
    for (int c = 0; c <= C && c < z->m_length1; ++c)
        for (int j = 0; j < z->m_length2; ++j)
            y->expand(z->m_data[c][j]);
}

void PR_VNS_Profile_Base::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!usable())
        return;
    // Zero is log10(1), the lower end of what the render paints on a log scale, so the colour
    // range has to include it.
    if (m_logScale)
        values->expand(0.0);
    auto a = m_profile->model_get(m_attribute);
    for (int c = 0; c <= m_profile->MaxValidX && c < a->m_length1; ++c)
        for (int j = 0; j < m_profile->NumNodeZ && j < a->m_length2; ++j)
            growColour(*values, a->m_data[c][j], m_logScale);
}

void PR_VNS_Profile_Base::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                         std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!usable() || !m_profile->model_exists("NodeZ") || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    const double s = m_profile->ColumnSpacing;
    const int C = m_profile->MaxValidX;
    auto a = m_profile->model_get(m_attribute);
    auto z = m_profile->model_get("NodeZ");
    // The smallest count bounds the loops, so one index is valid in both arrays even when their
    // sizes differ.
    const int n = std::min({m_profile->NumNodeZ, a->m_length2, z->m_length2});
    const int columns = std::min({C + 1, a->m_length1, z->m_length1});
    for (int c = 0; c < columns; ++c) {
        const int left = px(v, (c - 0.5) * s), right = px(v, (c + 0.5) * s);
        for (int i = 1; i < n; ++i) {
            const double z0 = z->m_data[c][i - 1], z1 = z->m_data[c][i];
            const double va = a->m_data[c][i - 1], vb = a->m_data[c][i];
            for (int k = 0; k < 4; ++k) {
                // Slice k covers a quarter of the interval and takes the value at its middle.
                // Between nodes at 100 and 60, slice 1 runs from 90 to 80 with f = 0.375; node
                // values 2000 and 2400 give it 2150.
                const double top = z0 - k * (z0 - z1) / 4, bottom = top - (z0 - z1) / 4;
                const double f = (k + 0.5) / 4;
                double value = (1 - f) * va + f * vb;
                if (m_logScale) {
                    // Values up to 1 leave the slice unpainted, which also keeps zero and negative
                    // numbers away from log10.
                    if (value <= 1)
                        continue;
                    value = std::log10(value);
                }
                bool drawn = false;
                if (QBrush* brush = colors->brush(value, &drawn))
                    painter.fillRect(QRect(QPoint(left, py(v, top)), QPoint(right, py(v, bottom))).normalized(),
                                     *brush);
            }
        }
    }
    painter.setPen(PR_Pixels::pen(Qt::black, 2));
    // Starting at the second point means that a path with fewer than two points draws nothing; a
    // null path ends its loop at once.
    if (m_showRayPaths)
        for (const auto& path : m_profile->TempPaths)
            for (int p = 1; path && p < path->NumPoints; ++p)
                painter.drawLine(px(v, path->Distances[static_cast<size_t>(p - 1)]),
                                 py(v, path->Elevations[static_cast<size_t>(p - 1)]),
                                 px(v, path->Distances[static_cast<size_t>(p)]),
                                 py(v, path->Elevations[static_cast<size_t>(p)]));
    if (m_showNodes) {
        painter.setPen(QPen(Qt::black));
        for (int c = 0; c < columns; ++c)
            for (int j = 0; j < n; ++j)
                nodeSquare(painter, v, c * s, z->m_data[c][j]);
    }
    if (m_showLocations && m_model) {
        painter.setFont(m_labelFont);
        const QFontMetrics metrics(m_labelFont);
        const int textHeight = metrics.height();
        for (int l = 0; l < m_model->location_count(); ++l) {
            auto location = m_model->location_get(l);
            if (!location)
                continue;
            // Called for the members it sets; m_t, m_distanceAlong and m_distanceFromLine are read
            // below.
            distanceFromLine(location->m_x, location->m_y);
            // Outside 0 to 1 the projection falls beyond an end of the line. The 1000000 kept for
            // an unusable line is rejected here too.
            if (m_t < 0 || m_t > 1)
                continue;
            const int x = px(v, m_distanceAlong);
            painter.setPen(m_linePen);
            painter.drawLine(x, 0, x, 20000);
            painter.setPen(m_labelPen);
            const QString name = Utf8::toQt(location->m_name);
            // The cast drops the fraction, so 149.8 is shown as "149 feet".
            const QString distance = QString::number(static_cast<int>(m_distanceFromLine)) + " feet";
            painter.drawText(x - metrics.horizontalAdvance(name) / 2, v.m_Height - 2 * textHeight, name);
            painter.drawText(x - metrics.horizontalAdvance(distance) / 2, v.m_Height - textHeight, distance);
        }
    }
}

double PR_VNS_Profile_Base::distanceFromLine(double x, double y)
{
    // Set before the early returns, so that a failed projection can't leave the t of an earlier
    // point.
    m_t = 1000000;
    if (!m_profile || !m_profile->wx || !m_profile->wy)
        return 1000000;
    const int C = m_profile->MaxValidX;
    const double x0 = m_profile->wx->get(0), y0 = m_profile->wy->get(0);
    const double x1 = m_profile->wx->get(C), y1 = m_profile->wy->get(C);
    const double dx = x1 - x0, dy = y1 - y0, l2 = dx * dx + dy * dy;
    // l2 is a squared length, and this return also keeps the division below away from zero.
    if (l2 < 0.01)
        return std::hypot(x - x0, y - y0);
    // For a line from (0, 0) to (100, 0) and the point (30, 40), t is 0.3, the projection is (30,
    // 0), the distance from the line is 40 and the distance along it is 30.
    m_t = ((x - x0) * dx + (y - y0) * dy) / l2;
    m_projectedX = x0 + m_t * dx;
    m_projectedY = y0 + m_t * dy;
    m_distanceFromLine = std::hypot(m_projectedX - x, m_projectedY - y);
    m_distanceAlong = std::hypot(m_projectedX - x0, m_projectedY - y0);
    return m_distanceFromLine;
}

} // namespace Velmora
