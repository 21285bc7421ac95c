/*
 * Sets plot columns side by side in a splitter, with one vertical axis band for them all. The band
 * has a viewport of its own and so does each column, so a new vertical window has to be written
 * twice: setSharedWindow() serves the band, updateVerticalRange() the columns. Both read m_viewMin
 * and m_viewMax, which must be set first. The first column is the reference: its plot area
 * positions the band, and its repaint refreshes it.
 */
#include "Graphics/Painter_VerticalWidgets.h"

#include "Graphics/HorizontalAxisPHI.h"
#include "Graphics/PRInterface.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_VerticalWidgets_Column.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/VerticalAxisPVI.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Utf8.h"

#include <QSplitter>

#include <algorithm>

namespace Velmora {

namespace {
const char* kSource = "Graphics/Painter_VerticalWidgets.cpp";
}

Painter_VerticalWidgets::Painter_VerticalWidgets(int columns)
{
    // At least two columns, so m_columns[0] exists for the band, the connections and the fallback
    // in colWidget().
    columns = std::clamp(columns, 2, 20);
    m_viewport = std::make_shared<Viewport2D>();
    m_vAxis = new Painter_VerticalWidget(this, m_viewport);
    m_vAxis->m_title = "Time";
    m_vAxis->addPVI(std::make_shared<VerticalAxisPVI>());
    connect(m_vAxis, &Painter_VerticalWidget::unzoom, this, &Painter_VerticalWidgets::handleVertAxisUnzoom);
    connect(m_vAxis, &Painter_VerticalWidget::zoom, this, &Painter_VerticalWidgets::handleVertAxisZoom);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    for (int i = 0; i < columns; ++i) {
        auto* column = new Painter_VerticalWidgets_Column(i);
        m_columns.push_back(column);
        // The column is created without a parent; the splitter becomes its parent and owner here.
        m_splitter->addWidget(column);
        column->m_hAxis->addPHI(std::make_shared<HorizontalAxisPHI>());
        connect(column->m_painter, &Painter_Widget::justPainted, this, &Painter_VerticalWidgets::handleWidgetPainted);
        connect(column->m_colorWidget, &Painter_ColorArray_Widget::colorsModified, this,
                &Painter_VerticalWidgets::handleColorScaleModified);
    }
    connect(m_columns[0], &Painter_VerticalWidgets_Column::widgetsPlaced, this,
            &Painter_VerticalWidgets::handleFirstColumnResized);
}

// A bad index is reported and then answered with the first column, so label() and topBar() can use
// the result without a null check. The methods that test has() themselves ignore such an index
// silently.
Painter_VerticalWidgets_Column* Painter_VerticalWidgets::colWidget(int i)
{
    if (!has(i)) {
        Errors::handle("bad index", __LINE__, kSource);
        return m_columns[0];
    }
    return m_columns[size_t(i)];
}

ColorLabel* Painter_VerticalWidgets::label(int i)
{
    return colWidget(i)->m_label;
}

BoxLayoutWidget* Painter_VerticalWidgets::topBar(int i)
{
    return colWidget(i)->m_topBar;
}

void Painter_VerticalWidgets::setHorzTitle(int i, const std::string& text)
{
    if (!has(i))
        return;
    m_columns[size_t(i)]->m_hAxis->m_title = Utf8::toQt(text);
    m_columns[size_t(i)]->m_hAxis->update();
}

void Painter_VerticalWidgets::addRenderable_Base(int i, std::shared_ptr<PRInterface> renderable, int level)
{
    if (has(i))
        m_columns[size_t(i)]->m_painter->addRenderable_Base(renderable, level);
}

void Painter_VerticalWidgets::addRenderable_Overlay(int i, std::shared_ptr<PRInterface> renderable, int level)
{
    if (has(i))
        m_columns[size_t(i)]->m_painter->addRenderable_Overlay(renderable, level);
}

// Fits the column's x window to its base renderables and gives it the current vertical window. The
// bounds are recomputed even when no vertical range is set yet, but the window then stays as it
// was.
void Painter_VerticalWidgets::updateColumn(int i)
{
    if (!has(i))
        return;
    auto* column = m_columns[size_t(i)];
    column->m_painter->m_ImageWrapper->computeWorldBounds();
    Viewport2D& v = *column->m_viewport;
    if (!v.m_BoundsX->m_valid || !m_rangeSet)
        return;
    v.setScaleMethod(m_scaleMethod);
    v.setWorldX(v.m_BoundsX->m_min, v.m_BoundsX->m_max);
    v.setWorldY(m_viewMin, m_viewMax);
    v.computeTransform();
    // m_Dirty is not set here, so the base image is redrawn only if imageNeedsPainting() finds a
    // reason, such as a moved window or a renderable's dirty flag.
    column->m_painter->update();
}

void Painter_VerticalWidgets::placeWidgets()
{
    // Only the splitter is placed here; the band gets its geometry in handleFirstColumnResized().
    m_splitter->setGeometry(m_axisWidth, 0, width() - m_axisWidth, height());
}

void Painter_VerticalWidgets::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

void Painter_VerticalWidgets::handleFirstColumnResized()
{
    const auto* first = m_columns[0];
    // Top and height come from the first column's plot area, so the band's labels line up with the
    // plot and not with the whole column.
    m_vAxis->setGeometry(0, first->m_plotTop, m_axisWidth, first->m_plotHeight);
    m_viewport->setSize(std::max(m_axisWidth, 5), std::max(first->m_plotHeight, 5));
    m_viewport->computeTransform();
}

void Painter_VerticalWidgets::setSharedWindow()
{
    m_viewport->setWorldY(m_viewMin, m_viewMax);
    m_viewport->setSize(std::max(m_axisWidth, 5), std::max(m_columns[0]->m_plotHeight, 5));
    // The band labels only y, so x gets a fixed window instead of one taken from data.
    m_viewport->setWorldX(0, 100);
    m_viewport->computeTransform();
    m_vAxis->update();
}

void Painter_VerticalWidgets::handleVertAxisZoom(double top, double bottom)
{
    m_rangeSet = true;
    // The limits can arrive in either order: a top of 50 and a bottom of 20 are stored as 20 to
    // 50.
    m_viewMin = std::min(top, bottom);
    m_viewMax = std::max(top, bottom);
    setSharedWindow();
    updateVerticalRange();
}

void Painter_VerticalWidgets::handleVertAxisUnzoom()
{
    m_rangeSet = true;
    // Goes back to the full range held in m_rangeMin and m_rangeMax, whatever zoom steps came
    // before.
    m_viewMin = m_rangeMin;
    m_viewMax = m_rangeMax;
    setSharedWindow();
    updateVerticalRange();
}

void Painter_VerticalWidgets::updateVerticalRange()
{
    for (auto* column : m_columns) {
        // An empty window is opened slightly, so 20 to 20 becomes 20 to 20.0001. The x window of
        // the column is left alone.
        column->m_viewport->setWorldY(m_viewMin, std::max(m_viewMin + 0.0001, m_viewMax));
        column->m_viewport->computeTransform();
        column->m_painter->m_ImageWrapper->m_Dirty = true;
        column->m_painter->update();
    }
}

// Finds the column by its plot and refreshes what depends on that plot: its axis band and its
// colour bar, whose range may have changed while the base image was rebuilt. A plot that belongs
// to no column has no effect.
void Painter_VerticalWidgets::handleWidgetPainted(Painter_Widget* plot)
{
    for (auto* column : m_columns) {
        if (column->m_painter != plot)
            continue;
        column->m_hAxis->update();
        column->m_colorWidget->update();
        if (column == m_columns[0]) {
            m_vAxis->update();
            // Sent on each repaint of the first plot, not just the first time.
            emit firstWidgetPainted();
        }
        return;
    }
}

void Painter_VerticalWidgets::handleColorScaleModified(Painter_ColorArray_Widget* sender)
{
    for (auto* column : m_columns)
        if (column->m_colorWidget == sender) {
            // The cached image holds the old colours, so it has to be rebuilt. Only the column
            // that owns the sending colour bar is affected.
            column->m_painter->m_ImageWrapper->m_Dirty = true;
            column->m_painter->update();
            return;
        }
}

} // namespace Velmora
