/*
 * Draws interval velocity against depth as a black staircase, over a blue velocity curve when the
 * location has time input and a stored result for it. velocity() supplies the value for both the
 * bounds and the staircase, so the two agree on the source. Samples whose velocity is not valid
 * are left out of both.
 */
#include "Uphole/PR_UpholeLocation_VINT.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Uphole/UpholeSurvey.h"

#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace Velmora {

// Takes the velocity as entered when the location was given as depth and velocity, otherwise the
// computed one. The caller must make sure m_location is set.
double PR_UpholeLocation_VINT::velocity(int i) const
{
    return m_location->m_isDepthVint ? m_location->input_vint(i) : m_location->v_int(i);
}

void PR_UpholeLocation_VINT::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_location || m_location->count() < 1 || !x || !y)
        return;
    y->expand(0.0);
    // Depth 0 is included in either case, but velocity 0 only for entered velocities; otherwise
    // the axis fits the valid values.
    if (m_location->m_isDepthVint)
        x->expand(0.0);
    for (int i = 0; i < m_location->count(); ++i) {
        const double v = velocity(i);
        if (valid(v)) {
            x->expand(v);
            y->expand(m_location->depth(i));
        }
    }
}

void PR_UpholeLocation_VINT::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                            std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_location || m_location->count() < 1 || !viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    UpholeSurvey_Location& location = *m_location;
    painter.setBrush(Qt::NoBrush);

    if (location.m_isDepthTime && location.m_store->tree_exists(Uphole_Strings::CompMethod1)) {
        auto method = location.m_store->tree_get(Uphole_Strings::CompMethod1);
        // Both arrays are needed; a shorter velocity array limits the curve, so nothing past
        // either end is read.
        if (method->buffer_exists(Uphole_Strings::CompMethod1_Depth)
            && method->buffer_exists(Uphole_Strings::CompMethod1_Vel)) {
            auto depth = method->buffer_DARR1_get(Uphole_Strings::CompMethod1_Depth);
            auto vel = method->buffer_DARR1_get(Uphole_Strings::CompMethod1_Vel);
            const uint64_t n = depth && vel ? std::min(depth->length(), vel->length()) : 0;
            painter.setPen(PR_Pixels::pen(QColor(0, 0, 255), 2));
            // n is 0 when either array is null, and a line needs at least two points.
            if (n >= 2) {
                QPolygon line;
                for (uint64_t k = 0; k < n; ++k)
                    line << QPoint(PR_Pixels::x(v, vel->m_data[k]), PR_Pixels::y(v, depth->m_data[k]));
                painter.drawPolyline(line);
            }
        }
    }

    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 2));
    const int n = location.count();
    // Horizontal steps at the boundary between neighbouring samples. With depths 10 and 25 and
    // velocities 800 and 1600, this draws from 800 to 1600 at depth 10.
    for (int i = 1; i < n; ++i) {
        const double a = velocity(i - 1);
        const double b = velocity(i);
        if (valid(a) && valid(b)) {
            const int py = PR_Pixels::y(v, location.depth(i - 1));
            painter.drawLine(PR_Pixels::x(v, a), py, PR_Pixels::x(v, b), py);
        }
    }
    for (int i = 0; i < n; ++i) {
        const double s = velocity(i);
        if (!valid(s))
            continue;
        const int px = PR_Pixels::x(v, s);
        // Each velocity holds from the previous sample's depth down to its own, the first from
        // depth 0. In the same example the verticals are 800 from 0 to 10 and 1600 from 10 to 25.
        const double top = i == 0 ? 0.0 : location.depth(i - 1);
        painter.drawLine(px, PR_Pixels::y(v, top), px, PR_Pixels::y(v, location.depth(i)));
    }
}

} // namespace Velmora
