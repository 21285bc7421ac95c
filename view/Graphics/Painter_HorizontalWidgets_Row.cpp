/*
 * Builds one plot row whose axis band, plot and colour bar work on shared objects. The axis band
 * and the plot hold the same viewport, and the plot and the colour bar the same colour array, so a
 * change made through one is seen by the other after a repaint. Handlers that change the window
 * follow one order: set the world range, compute the transform, then mark the image stale. Once
 * the plot has painted, the axis and colour bar are refreshed in turn.
 */
#include "Graphics/Painter_HorizontalWidgets_Row.h"

#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/VerticalAxisPVI.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <algorithm>

namespace Velmora {

Painter_HorizontalWidgets_Row::Painter_HorizontalWidgets_Row(QWidget* parent) : QWidget(parent)
{
    m_viewport = std::make_shared<Viewport2D>();
    m_viewport->setScaleMethod(Viewport2D_Down);
    m_colorWidget = new Painter_ColorArray_Widget(this);
    m_colorWidget->m_colorArray->generate_standard(120);
    connect(m_colorWidget, &Painter_ColorArray_Widget::colorsModified, this,
            &Painter_HorizontalWidgets_Row::handleColorScaleModified);
    m_vAxis = new Painter_VerticalWidget(this, m_viewport);
    m_vAxis->m_solidBackground = true;
    m_vAxis->m_backgroundColor = QColor(211, 211, 211);
    m_vAxis->addPVI(std::make_shared<VerticalAxisPVI>());
    connect(m_vAxis, &Painter_VerticalWidget::unzoom, this, &Painter_HorizontalWidgets_Row::handleVerticalAxisUnzoom);
    connect(m_vAxis, &Painter_VerticalWidget::zoom, this, &Painter_HorizontalWidgets_Row::handleVerticalAxisZoom);
    // Created after the colour widget, whose colour array it shares.
    m_painter = new Painter_Widget(this, m_viewport, m_colorWidget->m_colorArray);
    connect(m_painter, &Painter_Widget::justPainted, this, &Painter_HorizontalWidgets_Row::handleWidgetJustPainted);
}

std::shared_ptr<Painter_ColorArray> Painter_HorizontalWidgets_Row::colorScale()
{
    return m_colorWidget->m_colorArray;
}

void Painter_HorizontalWidgets_Row::setAxisTitle(const QString& title)
{
    m_vAxis->m_title = title;
    m_vAxis->update();
}

void Painter_HorizontalWidgets_Row::repaintPlot()
{
    m_painter->m_ImageWrapper->m_Dirty = true;
    m_painter->update();
}

void Painter_HorizontalWidgets_Row::placeWidgets()
{
    const int W = width(), H = height();
    const int plotW = W - m_axisWidth - getColorWidth();
    // Too narrow for a plot: the children keep their former geometry.
    if (plotW < 20)
        return;
    m_vAxis->setGeometry(0, 0, m_axisWidth, H);
    // With W = 800 and the default widths the plot is 670 pixels wide and the colour bar starts at
    // x = 730.
    m_painter->setGeometry(m_axisWidth, 0, plotW, H);
    m_viewport->setSize(plotW, std::max(H, 5));
    m_viewport->computeTransform();
    // The colour strip stays reserved while the bar is hidden.
    if (m_colorVisible)
        m_colorWidget->setGeometry(m_axisWidth + plotW, 0, m_colorWidth, H);
    m_colorWidget->setVisible(m_colorVisible);
    repaintPlot();
}

void Painter_HorizontalWidgets_Row::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

void Painter_HorizontalWidgets_Row::setHorizontalPlotRange(double a, double b, bool resetY)
{
    const Bounds& by = *m_viewport->m_BoundsY;
    // The y bounds are filled by computeWorldBounds(), so before there is data the call does
    // nothing, even with resetY false. Without resetY a vertical zoom is kept.
    if (!by.m_valid)
        return;
    m_viewport->setWorldX(std::min(a, b), std::max(a, b));
    m_viewport->setSize(std::max(m_painter->width(), 5), std::max(m_painter->height(), 5));
    if (resetY)
        m_viewport->setWorldY(by.m_min, by.m_max);
    m_viewport->computeTransform();
    repaintPlot();
}

void Painter_HorizontalWidgets_Row::handleVerticalAxisZoom(double top, double bottom)
{
    if (!m_viewport->m_Valid)
        return;
    // The band sends the upper edge first, which can be the larger or the smaller value, hence the
    // sorting. This sets the world range and not a lock, so the next unzoom() of the parent
    // replaces it with the data extent.
    m_viewport->setWorldY(std::min(top, bottom), std::max(top, bottom));
    m_viewport->computeTransform();
    repaintPlot();
}

void Painter_HorizontalWidgets_Row::handleVerticalAxisUnzoom()
{
    if (!m_viewport->m_Valid)
        return;
    // Returns to the bounds last computed; the renderables are not asked again.
    m_viewport->setWorldY(m_viewport->m_BoundsY->m_min, m_viewport->m_BoundsY->m_max);
    m_viewport->computeTransform();
    repaintPlot();
}

void Painter_HorizontalWidgets_Row::handleColorScaleModified(Painter_ColorArray_Widget*)
{
    // Colours are already drawn into the cached image, so a plain update() would show the old
    // ones.
    repaintPlot();
}

void Painter_HorizontalWidgets_Row::handleWidgetJustPainted(Painter_Widget*)
{
    if (m_viewport->m_Valid)
        m_vAxis->update();
    // Refreshed after the plot because rebuilding the base image can change the range of the
    // shared colour array.
    m_colorWidget->update();
}

} // namespace Velmora
