/*
 * Turns a list of angle, azimuth and value entries into coloured dots on a polar plot. The two
 * bounds methods report the area and colour range the list needs, and pri_RenderBase draws with
 * the viewport and colour array it is handed. All three return early without a list.
 */
#include "Imaging/PR_Image_Value_Slice.h"

#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <cmath>

namespace Velmora {

std::shared_ptr<PR_Image_Value_Slice> PR_Image_Value_Slice::instance()
{
    return std::make_shared<PR_Image_Value_Slice>();
}

void PR_Image_Value_Slice::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_entries || !x || !y)
        return;
    for (const double v : {-1.0, 1.0}) {
        x->expand(v);
        y->expand(v);
    }
    if (m_entries->m_entries.size() < 2)
        return;
    for (const auto& e : m_entries->m_entries) {
        // The entry's radius is its angle (m_x): both axes reach it either way.
        x->expand(e->m_x);
        x->expand(-e->m_x);
        y->expand(e->m_x);
        y->expand(-e->m_x);
    }
}

void PR_Image_Value_Slice::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_entries || !values)
        return;
    // A fixed range is reported whatever the number of entries, even for a list too short to draw.
    if (m_fixedRange) {
        values->expand(m_fixedMin);
        values->expand(m_fixedMax);
        return;
    }
    if (m_entries->m_entries.size() < 2)
        return;
    if (m_includeZero)
        values->expand(0.0);
    for (const auto& e : m_entries->m_entries) {
        values->expand(e->m_value);
        // Values 3 and -1 give the range -3 to 3, which keeps zero in the middle of the scale.
        if (m_symmetric)
            values->expand(-e->m_value);
    }
}

void PR_Image_Value_Slice::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                          std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_entries || m_entries->m_entries.size() < 2 || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    for (const auto& e : m_entries->m_entries) {
        // Bearing 0 becomes 90 degrees and lies along +y; bearing 90 becomes 0 and lies along +x.
        const double angle = (90 - e->m_y) * 3.14159 / 180;
        const double wx = e->m_x * std::cos(angle);
        const double wy = e->m_x * std::sin(angle);
        const int cx = int(wx * v.m_ScaleX + v.m_OffsetX);
        const int cy = int(wy * v.m_ScaleY + v.m_OffsetY);
        bool drawn = false;
        QBrush* brush = colors->brush(e->m_value, &drawn);
        if (!drawn || !brush)
            continue;
        painter.setBrush(*brush);
        // Both corners belong to a QRect, so it is 11 pixels wide with (cx, cy) as its middle
        // pixel.
        painter.drawEllipse(QRect(QPoint(cx - 5, cy - 5), QPoint(cx + 5, cy + 5)));
    }
}

} // namespace Velmora
