/*
 * Draws a vertical axis: the cursor's value first, then ticks upward from below the visible range.
 * A tick label is dropped where it would meet the cursor label or the last drawn one, but its tick
 * line is still drawn.
 */
#include "Graphics/VerticalAxisPVI.h"

#include "Graphics/Viewport2D.h"
#include "Shared/Tools_Qt.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
// Bounds the tick loop even if t fails to reach the upper end.
constexpr int MaxTicks = 1000;

// Undoes the rotation and shift in reverse order, so the painter's transform ends as it began.
void drawRotated(QPainter& painter, int x, int y, const QString& text)
{
    painter.translate(x, y);
    painter.rotate(-90);
    painter.drawText(0, 0, text);
    painter.rotate(90);
    painter.translate(-x, -y);
}
} // namespace

VerticalAxisPVI::VerticalAxisPVI() : m_pen(QBrush(Qt::black), 1, Qt::SolidLine), m_font("Courier", 10) {}

void VerticalAxisPVI::pvi_Render(int level, QPainter& painter, std::shared_ptr<Viewport2D> viewport, int width,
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
    const double lo = std::min(v.viewTop(), v.viewBottom()), hi = std::max(v.viewTop(), v.viewBottom());
    const double range = hi - lo;
    const double step = Tools_Qt::axisMajorTick(8, range);
    // Starts early so labels of ticks just outside can reach into view: lo = 130 with step 50
    // starts at 0.
    double t = (std::trunc(lo / step) - 2) * step;

    bool cursorZone = false;
    int cLo = 0, cHi = 0;
    // The default cursor of 1e50 lies outside ordinary views, so no cursor label appears until it
    // is set.
    if (v.m_ViewYMin <= m_cursor && m_cursor <= v.m_ViewYMax) {
        const QString text = Tools_Qt::stringFromDoubleUsingRange(m_cursor, range);
        const int half = fm.horizontalAdvance(text) / 2;
        const int py = int(std::trunc(v.m_ScaleY * m_cursor + v.m_OffsetY));
        cursorZone = true;
        cLo = py - half - 3;
        cHi = py + half + 3;
        // Rotated text runs upward from its origin, so starting at py + half centres it on py.
        drawRotated(painter, width - 8, py + half, text);
    }

    // The margin each drawn label keeps for the next one: negative lets them overlap.
    const int margin = m_keepLabelsApart ? 4 : -6;
    bool previous = false;
    int pLo = 0, pHi = 0;
    for (int k = 0; t <= hi && k < MaxTicks; ++k) {
        const int py = int(std::trunc(v.m_OffsetY + v.m_ScaleY * t));
        painter.drawLine(width, py, width - 8, py);
        const QString text = Tools_Qt::stringFromDoubleUsingRange(t, range);
        const int half = fm.horizontalAdvance(text) / 2;
        const int sLo = py - half, sHi = py + half;
        const bool meetsCursor = cursorZone && sLo <= cHi && sHi >= cLo;
        const bool meetsPrevious = previous && sLo <= pHi && sHi >= pLo;
        const bool cut = m_keepLabelsApart && (sLo < 0 || sHi > height);
        if (!meetsCursor && !meetsPrevious && !cut) {
            drawRotated(painter, width - 8, py + half, text);
            previous = true;
            // For py = 100 and half = 20, margin -6 reserves 86 to 114 and margin 4 reserves 76 to
            // 124.
            pLo = py - half - margin;
            pHi = py + half + margin;
        }
        t += step;
    }
}

} // namespace Velmora
