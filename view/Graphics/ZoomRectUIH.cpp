/*
 * Follows one mouse button through press, drag and release as a rectangle in world coordinates,
 * paints it while the drag lasts and signals its end once, after which a listener can ask unzoom
 * whether the rectangle is too small to use.
 */
#include "Graphics/ZoomRectUIH.h"

#include "Graphics/Viewport2D.h"

#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace Velmora {

ZoomRectUIH::ZoomRectUIH() : m_Pen(QBrush(Qt::black), 2, Qt::SolidLine) {}

bool ZoomRectUIH::update()
{
    if (!Data)
        return false;
    const UID& d = *Data;
    if (d.Which == UID::MousePressed && d.pMouseEvent && int(d.pMouseEvent->button()) == m_Button && !m_Active) {
        startAt(d);
        m_Active = true;
        return false;
    }
    if (d.Which == UID::MouseMoved && m_Active) {
        endAt(d);
        return true;
    }
    if (d.Which == UID::MouseReleased && m_Active) {
        endAt(d);
        // Cleared before the signal, so a listener that repaints at once no longer gets the
        // rectangle.
        m_Active = false;
        emit userEvent(this);
        return false;
    }
    return false;
}

bool ZoomRectUIH::unzoom()
{
    // One short side is enough: a drag of 200 x 2 pixels counts, one of 3 x 3 does not.
    return std::abs(m_EndPixelX - m_StartPixelX) < 3 || std::abs(m_EndPixelY - m_StartPixelY) < 3;
}

void ZoomRectUIH::draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray>)
{
    if (!Data || !viewport || !m_Active)
        return;
    const int x0 = pixelX(*viewport, m_StartX), y0 = pixelY(*viewport, m_StartY);
    const int x1 = pixelX(*viewport, m_EndX), y1 = pixelY(*viewport, m_EndY);
    painter.setPen(m_Pen);
    painter.drawLine(x0, y0, x1, y0);
    painter.drawLine(x1, y0, x1, y1);
    painter.drawLine(x1, y1, x0, y1);
    painter.drawLine(x0, y1, x0, y0);
}

} // namespace Velmora
