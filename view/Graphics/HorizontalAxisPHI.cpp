/*
 * Draws a horizontal axis in one pass: the cursor's value first, then ticks from left to right
 * with their labels. The cursor label goes first because the space it reserves decides which tick
 * labels are dropped. The view's scale and offset turn world x into pixels, and the owner sets
 * m_cursor.
 */
#include "Graphics/HorizontalAxisPHI.h"

#include "Graphics/Viewport2D.h"
#include "Shared/Tools_Qt.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace Velmora {

namespace {
// Ticks per paint at most: a step below the spacing of doubles near the view must not hang it.
constexpr int MaxTicks = 1000;
}

HorizontalAxisPHI::HorizontalAxisPHI() : m_pen(QBrush(Qt::black), 1, Qt::SolidLine), m_font("Courier", 10) {}

void HorizontalAxisPHI::phi_Render(int level, QPainter& painter, std::shared_ptr<Viewport2D> viewport, int,
                                   int height)
{
    if (level != 0 || !viewport)
        return;
    painter.setFont(m_font);
    painter.setPen(m_pen);
    const QFontMetrics fm = painter.fontMetrics();
    const Viewport2D& v = *viewport;
    if (!v.m_Valid)
        return;
    const double left = v.m_ViewXMin, right = v.m_ViewXMax, range = right - left;
    // The start is two steps back since truncation rounds a negative quotient up: left = -250 with
    // step 100 starts at -400, left of the view.
    const double step = Tools_Qt::axisMajorTick(20, range);
    // The quotient stays in double: an int overflows for large coordinates.
    double t = (std::trunc(left / step) - 2) * step;

    bool zone = false;
    double zoneLo = 0, zoneHi = 0;
    // The initial cursor of 1e50 lies outside ordinary views, so no label or zone appears until a
    // real position is set.
    if (left <= m_cursor && m_cursor <= right) {
        const QString text = Tools_Qt::stringFromDoubleUsingRange(m_cursor, range);
        const int tw = fm.horizontalAdvance(text);
        const int x = int(std::trunc(v.m_ScaleX * m_cursor + v.m_OffsetX)) - tw / 2;
        painter.drawText(x, height - 8, text);
        zone = true;
        zoneLo = x - 10;
        zoneHi = x + tw + 20;
    }
    // Tests one pixel, so callers check both ends of a label. A cursor label at 200 that is 40
    // wide reserves 190 to 260, bounds included.
    auto inZone = [&](int x) { return zone && x >= zoneLo && x <= zoneHi; };

    // Far enough left that the first label passes the spacing test.
    int lastEnd = -99999;
    for (int k = 0; t <= right && k < MaxTicks; ++k) {
        const int px = int(std::trunc(v.m_OffsetX + v.m_ScaleX * t));
        painter.drawLine(px, height - 8, px, height);
        const QString text = Tools_Qt::stringFromDoubleUsingRange(t, range);
        const int tw = fm.horizontalAdvance(text);
        const int x = px - tw / 2;
        if (x > lastEnd + 10) {
            if (!inZone(x) && !inZone(x + tw))
                painter.drawText(x, height - 8, text);
            // Advanced even when the cursor zone suppressed the label, so the choice of the later
            // labels does not shift as the cursor moves.
            lastEnd = x + tw;
        }
        t += step;
    }
}

} // namespace Velmora
