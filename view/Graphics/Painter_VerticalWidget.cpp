/*
 * Paints a vertical axis band and turns wheel steps into zoom requests that carry the upper edge
 * first. The selection lies under the axis, and the title is drawn last, over both. The band does
 * not move the viewport itself; the receiver of the signal does.
 */
#include "Graphics/Painter_VerticalWidget.h"

#include "Graphics/Painter_VerticalWidgetInterface.h"
#include "Graphics/Viewport2D.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace Velmora {

Painter_VerticalWidget::Painter_VerticalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport)
    : Painter_AxisBandWidget(parent, std::move(viewport)),
      m_backgroundColor(255, 255, 232),
      m_selectionColor(200, 200, 255),
      m_titlePen(QColor(128, 0, 0)),
      m_titleFont("Courier", 12)
{
}

void Painter_VerticalWidget::addPVI(std::shared_ptr<Painter_VerticalWidgetInterface> renderer)
{
    if (renderer)
        m_renderers.push_back(renderer);
}

void Painter_VerticalWidget::paintEvent(QPaintEvent*)
{
    if (!m_viewport)
        return;
    const int W = width(), H = height();
    QPainter painter(this);
    painter.setFont(m_axisFont);
    painter.setPen(m_axisPen);
    if (m_solidBackground) {
        painter.fillRect(0, 0, W, H, m_backgroundColor);
    } else {
        QLinearGradient gradient(0, 0, W, 0);
        gradient.setColorAt(0, QColor(211, 211, 255));
        gradient.setColorAt(1, Qt::white);
        painter.fillRect(0, 0, W, H, gradient);
    }
    if (m_dragging)
        painter.fillRect(0, std::min(m_dragStart, m_dragCurrent), W, std::abs(m_dragCurrent - m_dragStart),
                         m_selectionColor);
    // Until the viewport is valid, only background, selection and title appear.
    if (m_viewport->m_Valid) {
        int levels = 0;
        for (const auto& r : m_renderers)
            levels = std::max(levels, r->pvi_MaximumRenderLevelNeeded());
        // All renderers finish one level before the next begins, so higher levels end up on top.
        for (int level = 0; level <= levels; ++level)
            for (const auto& r : m_renderers)
                r->pvi_Render(level, painter, m_viewport, W, H);
    }
    if (!m_title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_titlePen);
        painter.save();
        // Moves the origin to the start of the text, then turns it so that the title reads
        // upwards. With H = 400 it starts at y = 220, a little below the middle. The save and
        // restore keep the turned axes from later drawing.
        painter.translate(10, H / 2 + 20);
        painter.rotate(-90);
        painter.drawText(0, 0, m_title);
        painter.restore();
    }
}

int Painter_VerticalWidget::along(const QPoint& pos) const
{
    return pos.y();
}

double Painter_VerticalWidget::worldAt(int pixel) const
{
    return m_viewport->getWorldY(pixel);
}

void Painter_VerticalWidget::wheelEvent(QWheelEvent* event)
{
    if (!m_viewport)
        return;
    const double top = m_viewport->viewTop(), bottom = m_viewport->viewBottom();
    // Signed on purpose, as the top can be the smaller value. For 0 at the top and 100 at the
    // bottom the shift is -5: wheel down asks for 5 to 105, wheel up for -5 to 95. With 100 at the
    // top it is 5, and wheel down asks for 95 to -5.
    const double shift = 0.05 * (top - bottom);
    if (event->angleDelta().y() <= 0)
        emit zoom(top - shift, bottom - shift);
    else
        emit zoom(top + shift, bottom + shift);
}

} // namespace Velmora
