/*
 * Turns mouse events along the band into one signal at release. A press opens the drag, moves
 * repaint it, and a travel under five pixels counts as a click. A leave event closes the drag, so
 * a release after it emits nothing.
 */
#include "Graphics/Painter_AxisBandWidget.h"

#include "Graphics/Viewport2D.h"

#include <QMouseEvent>

#include <algorithm>
#include <cstdlib>

namespace Velmora {

Painter_AxisBandWidget::Painter_AxisBandWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport)
    : QWidget(parent),
      m_viewport(std::move(viewport)),
      m_axisPen(QBrush(Qt::black), 1, Qt::SolidLine),
      m_axisFont("Courier", 10)
{
    setFocusPolicy(Qt::ClickFocus);
}

void Painter_AxisBandWidget::mousePressEvent(QMouseEvent* event)
{
    if (!takesInput())
        return;
    m_dragging = true;
    m_dragStart = m_dragCurrent = along(event->pos());
}

void Painter_AxisBandWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!takesInput() || !m_dragging)
        return;
    m_dragCurrent = along(event->pos());
    update();
}

void Painter_AxisBandWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!takesInput() || !m_dragging)
        return;
    m_dragCurrent = along(event->pos());
    m_dragging = false;
    update();
    if (std::abs(m_dragCurrent - m_dragStart) < 5) {
        emit unzoom();
        return;
    }
    // A drag from pixel 300 back to 120 emits worldAt(120), then worldAt(300). Without a viewport
    // there is nothing to convert with, so no zoom is asked for.
    if (m_viewport)
        emit zoom(worldAt(std::min(m_dragStart, m_dragCurrent)), worldAt(std::max(m_dragStart, m_dragCurrent)));
}

void Painter_AxisBandWidget::leaveEvent(QEvent*)
{
    m_dragging = false;
    update();
}

} // namespace Velmora
