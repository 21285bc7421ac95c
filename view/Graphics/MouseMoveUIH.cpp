/*
 * Follows the pointer and emits userEvent on each move and when the pointer leaves, while presses
 * and releases only update m_LeftDown. On leaving, the last position is kept and m_Outside
 * suppresses drawing until the next move.
 */
#include "Graphics/MouseMoveUIH.h"

#include "Graphics/Viewport2D.h"

#include <QMouseEvent>
#include <QPainter>

namespace Velmora {

MouseMoveUIH::MouseMoveUIH()
    : m_Pen(QBrush(QColor(0, 255, 0)), 3, Qt::SolidLine), m_Brush(QColor(255, 255, 255, 64), Qt::SolidPattern)
{
}

bool MouseMoveUIH::update()
{
    if (!Data)
        return false;
    const UID& d = *Data;
    switch (d.Which) {
    case UID::Leave:
        m_Outside = true;
        // A release may not be seen once the pointer is gone, so the button counts as up until a
        // new press.
        m_LeftDown = false;
        emit userEvent(this);
        break;
    case UID::MousePressed:
        if (d.pMouseEvent && d.pMouseEvent->button() == Qt::LeftButton)
            m_LeftDown = true;
        break;
    case UID::MouseReleased:
        if (d.pMouseEvent && d.pMouseEvent->button() == Qt::LeftButton)
            m_LeftDown = false;
        break;
    case UID::MouseMoved:
        m_Outside = false;
        m_PixelX = d.PixelX;
        m_PixelY = d.PixelY;
        m_WorldX = d.WorldX;
        m_WorldY = d.WorldY;
        emit userEvent(this);
        break;
    default:
        break;
    }
    // Depends on the display flags alone, whatever the event was.
    return m_ShowText || m_ShowLine;
}

void MouseMoveUIH::draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray>)
{
    if (!viewport || m_Outside)
        return;
    if (m_ShowLine) {
        painter.setPen(m_Pen);
        painter.drawLine(0, m_PixelY, 3000, m_PixelY);
    }
    if (m_ShowText)
        text(painter, viewport, m_WorldX, m_WorldY);
}

} // namespace Velmora
