/*
 * Paints a horizontal axis band and turns wheel steps into zoom requests. A paint lays down the
 * background, the drag selection and the titles, then lets the renderers draw over them level by
 * level. The viewport is only read here: a new window takes effect through whoever handles the
 * zoom signal.
 */
#include "Graphics/Painter_HorizontalWidget.h"

#include "Graphics/Painter_HorizontalWidgetInterface.h"
#include "Graphics/Viewport2D.h"

#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace Velmora {

Painter_HorizontalWidget::Painter_HorizontalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport)
    : Painter_AxisBandWidget(parent, std::move(viewport)),
      m_titlePen(QColor(128, 0, 0)),
      m_rightTitlePen(QColor(255, 0, 0)),
      m_titleFont("Courier", 12)
{
}

void Painter_HorizontalWidget::addPHI(std::shared_ptr<Painter_HorizontalWidgetInterface> renderer)
{
    if (!renderer)
        return;
    m_renderers.push_back(renderer);
    // Each accepted renderer resets the drag colour, so a custom one has to be assigned after the
    // last addPHI().
    m_selectionColor = QColor(200, 200, 255);
}

void Painter_HorizontalWidget::paintEvent(QPaintEvent*)
{
    if (!m_viewport)
        return;
    const int W = width(), H = height();
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, H);
    gradient.setColorAt(0, QColor(211, 211, 255));
    gradient.setColorAt(1, Qt::white);
    painter.fillRect(0, 0, W, H, gradient);
    if (m_dragging)
        painter.fillRect(std::min(m_dragStart, m_dragCurrent), 0, std::abs(m_dragCurrent - m_dragStart), H,
                         m_selectionColor);
    if (!m_title.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_titlePen);
        const int tw = painter.fontMetrics().horizontalAdvance(m_title);
        // Centred by half the text width: with W = 600 a title 100 pixels wide starts at x = 250.
        // The 14 is the text baseline, not its top.
        painter.drawText(W / 2 - tw / 2, 14, m_title);
    }
    if (!m_rightTitle.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_rightTitlePen);
        const int tw = painter.fontMetrics().horizontalAdvance(m_rightTitle);
        painter.drawText(W - 6 - tw, 14, m_rightTitle);
    }
    // The titles may have changed font and pen, so both are set again before the renderers draw.
    painter.setFont(m_axisFont);
    painter.setPen(m_axisPen);
    if (m_viewport->m_Valid) {
        int levels = 0;
        for (const auto& r : m_renderers)
            levels = std::max(levels, r->phi_MaximumRenderLevelNeeded());
        // Levels form the outer loop, so all renderers finish level 0 before one of them draws
        // level 1 on top.
        for (int level = 0; level <= levels; ++level)
            for (const auto& r : m_renderers)
                r->phi_Render(level, painter, m_viewport, W, H);
    }
}

int Painter_HorizontalWidget::along(const QPoint& pos) const
{
    return pos.x();
}

double Painter_HorizontalWidget::worldAt(int pixel) const
{
    return m_viewport->getWorldX(pixel);
}

void Painter_HorizontalWidget::wheelEvent(QWheelEvent* event)
{
    if (!m_interactive || !m_viewport)
        return;
    const double shift = 0.05 * (m_viewport->m_ViewXMax - m_viewport->m_ViewXMin);
    // A view of 100 to 200 gives a shift of 5: this branch asks for 95 to 195, the other for 105
    // to 205. A vertical delta of 0 also lands here.
    if (event->angleDelta().y() <= 0)
        emit zoom(m_viewport->m_ViewXMin - shift, m_viewport->m_ViewXMax - shift);
    else
        emit zoom(m_viewport->m_ViewXMin + shift, m_viewport->m_ViewXMax + shift);
}

} // namespace Velmora
