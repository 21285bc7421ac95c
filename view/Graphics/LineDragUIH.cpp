/*
 * Turns a left press, moves and a release into a span, with m_Dragging gating the moves, the
 * release and the drawing. The flag is cleared before the closing userEvent, so a listener can
 * tell that report from the ones sent during moves.
 */
#include "Graphics/LineDragUIH.h"

#include "Graphics/Viewport2D.h"
#include "Shared/Geometry/Line.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <cstdlib>

namespace Velmora {

LineDragUIH::LineDragUIH() : m_Pen(QBrush(Qt::black), 1, Qt::SolidLine) {}

bool LineDragUIH::update()
{
    if (!Data)
        return false;
    const UID& d = *Data;
    if (d.Which == UID::MousePressed && d.pMouseEvent && d.pMouseEvent->button() == Qt::LeftButton && !m_Dragging) {
        startAt(d);
        m_Dragging = true;
        return false;
    }
    if (d.Which == UID::MouseMoved && m_Dragging) {
        endAt(d);
        emit userEvent(this);
        return true;
    }
    if (d.Which == UID::MouseReleased && m_Dragging) {
        endAt(d);
        m_Dragging = false;
        // Horizontal and vertical pixel distances are added: 6 + 6 stays silent, 7 + 6 reports.
        if (std::abs(m_EndPixelX - m_StartPixelX) + std::abs(m_EndPixelY - m_StartPixelY) > 12)
            emit userEvent(this);
        return false;
    }
    return false;
}

void LineDragUIH::draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray>)
{
    if (!Data || !viewport || !m_Dragging)
        return;
    painter.setPen(m_Pen);
    painter.drawLine(pixelX(*viewport, m_StartX), pixelY(*viewport, m_StartY), pixelX(*viewport, m_EndX),
                     pixelY(*viewport, m_EndY));
}

std::shared_ptr<Line> LineDragUIH::line()
{
    return std::make_shared<Line>(m_StartX, m_StartY, m_EndX, m_EndY);
}

double LineDragUIH::getLength()
{
    const double dx = m_EndX - m_StartX, dy = m_EndY - m_StartY;
    // The tiny term keeps the length above zero, so it can serve as a divisor: coinciding ends
    // give 1e-10.
    return std::sqrt(dx * dx + dy * dy + 1e-20);
}

} // namespace Velmora
