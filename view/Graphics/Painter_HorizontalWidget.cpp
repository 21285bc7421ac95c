#include "Graphics/Painter_HorizontalWidget.h"

#include "Graphics/Painter_HorizontalWidgetInterface.h"
#include "Graphics/Viewport2D.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace Velmora {

Painter_HorizontalWidget::Painter_HorizontalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport)
    : QWidget(parent),
      m_viewport(std::move(viewport)),
      m_axisPen(QBrush(Qt::black), 1, Qt::SolidLine),
      m_axisFont("Courier", 10),
      m_titlePen(QColor(128, 0, 0)),
      m_rightTitlePen(QColor(255, 0, 0)),
      m_titleFont("Courier", 12)
{
    setFocusPolicy(Qt::ClickFocus);
}

void Painter_HorizontalWidget::addPHI(std::shared_ptr<Painter_HorizontalWidgetInterface> renderer)
{
    if (!renderer)
        return;
    m_renderers.push_back(renderer);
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
        painter.drawText(W / 2 - tw / 2, 14, m_title);
    }
    if (!m_rightTitle.isEmpty()) {
        painter.setFont(m_titleFont);
        painter.setPen(m_rightTitlePen);
        const int tw = painter.fontMetrics().horizontalAdvance(m_rightTitle);
        painter.drawText(W - 6 - tw, 14, m_rightTitle);
    }
    painter.setFont(m_axisFont);
    painter.setPen(m_axisPen);
    if (m_viewport->m_Valid) {
        int levels = 0;
        for (const auto& r : m_renderers)
            levels = std::max(levels, r->phi_MaximumRenderLevelNeeded());
        for (int level = 0; level <= levels; ++level)
            for (const auto& r : m_renderers)
                r->phi_Render(level, painter, m_viewport, W, H);
    }
}

void Painter_HorizontalWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_interactive)
        return;
    m_dragging = true;
    m_dragStart = m_dragCurrent = event->pos().x();
}

void Painter_HorizontalWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_interactive || !m_dragging)
        return;
    m_dragCurrent = event->pos().x();
    update();
}

void Painter_HorizontalWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_interactive || !m_dragging)
        return;
    m_dragCurrent = event->pos().x();
    m_dragging = false;
    update();
    if (std::abs(m_dragCurrent - m_dragStart) < 5) {
        emit unzoom();
        return;
    }
    if (m_viewport)
        emit zoom(m_viewport->getWorldX(std::min(m_dragStart, m_dragCurrent)),
                  m_viewport->getWorldX(std::max(m_dragStart, m_dragCurrent)));
}

void Painter_HorizontalWidget::leaveEvent(QEvent*)
{
    m_dragging = false;
    update();
}

void Painter_HorizontalWidget::wheelEvent(QWheelEvent* event)
{
    if (!m_interactive || !m_viewport)
        return;
    const double shift = 0.05 * (m_viewport->m_ViewXMax - m_viewport->m_ViewXMin);
    if (event->angleDelta().y() <= 0)
        emit zoom(m_viewport->m_ViewXMin - shift, m_viewport->m_ViewXMax - shift);
    else
        emit zoom(m_viewport->m_ViewXMin + shift, m_viewport->m_ViewXMax + shift);
}

} // namespace Velmora
