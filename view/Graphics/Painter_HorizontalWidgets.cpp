/*
 * Stacks plot rows under one axis band and keeps their x windows equal. The band has no viewport
 * of its own but reads that of the first row, so it is refreshed whenever that row's plot has
 * painted. Zoom requests from the band are stored as a lock, and unzoom() is the one place that
 * merges the data extents and writes windows into the row viewports. Layout runs separately:
 * placeWidgets() sizes the rows, and each row arranges its own children when its size changes.
 * Setters that take a row index ignore one that is out of range.
 */
#include "Graphics/Painter_HorizontalWidgets.h"

#include "Graphics/HorizontalAxisPHI.h"
#include "Graphics/PRInterface.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_HorizontalWidgets_Row.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/UIH.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Utf8.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

Painter_HorizontalWidgets::Painter_HorizontalWidgets(QWidget* parent, int rows) : QWidget(parent)
{
    // At least one row has to exist, because the axis band, colorArray() and placeWidgets() use
    // m_rows[0] without a check. A request for 0 rows gives 1, one for 25 gives 10.
    rows = std::clamp(rows, 1, 10);
    m_boundsX = std::make_shared<Bounds>();
    m_boundsY = std::make_shared<Bounds>();
    for (int i = 0; i < rows; ++i)
        m_rows.push_back(new Painter_HorizontalWidgets_Row(this));
    m_numVisible = rows;
    m_hAxis = new Painter_HorizontalWidget(this, m_rows[0]->m_viewport);
    m_hAxis->addPHI(std::make_shared<HorizontalAxisPHI>());
    m_hAxis->m_interactive = true;
    connect(m_hAxis, &Painter_HorizontalWidget::zoom, this, &Painter_HorizontalWidgets::handleHorzAxis_Zoom);
    connect(m_hAxis, &Painter_HorizontalWidget::unzoom, this, &Painter_HorizontalWidgets::handleHorzAxis_Unzoom);
    // Only the first row is connected, since the band draws from that row's viewport.
    connect(m_rows[0]->m_painter, &Painter_Widget::justPainted, this,
            &Painter_HorizontalWidgets::handleWidgetJustPainted);
}

void Painter_HorizontalWidgets::addRenderable(int row, std::shared_ptr<PRInterface> renderable, int level)
{
    if (has(row))
        m_rows[size_t(row)]->m_painter->addRenderable_Base(renderable, level);
}

void Painter_HorizontalWidgets::addUIH(int row, std::shared_ptr<UIH> handler)
{
    if (has(row))
        m_rows[size_t(row)]->m_painter->addUIH(handler);
}

void Painter_HorizontalWidgets::clearRenderables(int row)
{
    if (has(row))
        m_rows[size_t(row)]->m_painter->clearRenderables_Base();
}

void Painter_HorizontalWidgets::clearUIH(int row)
{
    if (has(row))
        m_rows[size_t(row)]->m_painter->m_UIHs.clear();
}

void Painter_HorizontalWidgets::forcePaint(int row)
{
    if (has(row))
        m_rows[size_t(row)]->repaintPlot();
}

std::shared_ptr<Painter_ColorArray> Painter_HorizontalWidgets::colorArray(int row)
{
    return m_rows[has(row) ? size_t(row) : 0]->colorScale();
}

void Painter_HorizontalWidgets::setLogo(int row, const std::string& text)
{
    if (has(row))
        m_rows[size_t(row)]->m_painter->m_CornerText = Utf8::toQt(text);
}

void Painter_HorizontalWidgets::setAxisTitle(int row, const QString& title)
{
    if (has(row))
        m_rows[size_t(row)]->setAxisTitle(title);
}

void Painter_HorizontalWidgets::setHorizontalTitle(const QString& title)
{
    m_hAxis->m_title = title;
    m_hAxis->update();
}

void Painter_HorizontalWidgets::setHeightWeight(int row, int weight)
{
    // Only stores the weight; heights change at the next placeWidgets(). The lower limit of 1
    // keeps the sum of weights there above zero.
    if (has(row))
        m_rows[size_t(row)]->m_heightWeight = std::clamp(weight, 1, 100);
}

void Painter_HorizontalWidgets::setColorVisible(int row, bool visible)
{
    // Only stores the flag, which the row reads in its own placeWidgets().
    if (has(row))
        m_rows[size_t(row)]->m_colorVisible = visible;
}

void Painter_HorizontalWidgets::setColorVisible(bool visible)
{
    for (auto* r : m_rows)
        r->m_colorVisible = visible;
    placeWidgets();
}

void Painter_HorizontalWidgets::setNumVisible(int count)
{
    // A negative count shows no row.
    m_numVisible = std::min(std::max(count, 0), int(m_rows.size()));
    placeWidgets();
}

void Painter_HorizontalWidgets::setPrint(int row, bool print)
{
    if (has(row))
        m_rows[size_t(row)]->m_viewport->m_Debug = print;
}

void Painter_HorizontalWidgets::setScaleMethod(int row, int method)
{
    if (has(row))
        m_rows[size_t(row)]->m_viewport->setScaleMethod(method);
}

// Stores the window and lets unzoom() hand it to the rows. The limits are not sorted, so a has to
// be the lower one. The lock is kept even while no row has data and is applied by a later
// unzoom().
void Painter_HorizontalWidgets::lockHorzAxis(double a, double b)
{
    m_lockXMin = a;
    m_lockXMax = b;
    m_lockX = true;
    unzoom();
}

void Painter_HorizontalWidgets::unlockHorzAxis()
{
    m_lockX = false;
    unzoom();
}

// A drag or wheel step on the band becomes a lock, so the window survives later unzoom() calls
// until the band asks for an unzoom or unlockHorzAxis() is called.
void Painter_HorizontalWidgets::handleHorzAxis_Zoom(double left, double right)
{
    lockHorzAxis(left, right);
}

void Painter_HorizontalWidgets::handleHorzAxis_Unzoom()
{
    unlockHorzAxis();
}

void Painter_HorizontalWidgets::lockVertAxis(int row, double a, double b)
{
    if (!has(row))
        return;
    Viewport2D& v = *m_rows[size_t(row)]->m_viewport;
    // The lock lives in the row's viewport, and unzoom() does not touch m_ZoomY, so it holds until
    // unlockVertAxis(). The limits may come in either order.
    v.m_ZoomY = true;
    v.m_ZoomYMin = std::min(a, b);
    v.m_ZoomYMax = std::max(a, b);
    unzoom();
}

void Painter_HorizontalWidgets::unlockVertAxis(int row)
{
    if (!has(row))
        return;
    m_rows[size_t(row)]->m_viewport->m_ZoomY = false;
    unzoom();
}

void Painter_HorizontalWidgets::placeWidgets()
{
    const int W = width(), H = height();
    const int C = m_rows[0]->getColorWidth(), A = m_rows[0]->m_axisWidth;
    // With the default widths of 70 and 60 this needs a widget of at least 150 by 100 pixels.
    // Below that the previous layout stays.
    if (W - C - A <= 19 || H - 40 <= 59)
        return;
    // The band leaves out the axis strip at the left and the colour strip at the right, so it
    // lines up with the plots inside the rows, which span the full width.
    m_hAxis->setGeometry(A, 0, W - C - A, 40);
    m_hAxis->show();
    const int n = m_numVisible;
    if (n >= 1) {
        int sum = 0;
        for (int i = 0; i < n; ++i)
            sum += m_rows[size_t(i)]->m_heightWeight;
        // The band takes 40 pixels and each visible row a gap of 4. For H = 500 and weights 10, 10
        // and 20, room is 448, the heights are 112, 112 and 224, and the rows start at 44, 160 and
        // 276, so the last ends at 500.
        const int room = H - 40 - 4 * n;
        if (room <= 39)
            return;
        double y = 44;
        for (int i = 0; i < n; ++i) {
            const int h = int(double(m_rows[size_t(i)]->m_heightWeight) * room / sum + 0.5);
            m_rows[size_t(i)]->setGeometry(0, int(y), W, h);
            m_rows[size_t(i)]->show();
            y += h + 4;
        }
    }
    for (size_t i = size_t(std::max(n, 0)); i < m_rows.size(); ++i)
        m_rows[i]->hide();
}

void Painter_HorizontalWidgets::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

// Recomputes the data bounds of all rows, hidden ones included, then gives them a common x window.
// It needs two passes, because the merged extent is known only after the last row has been
// measured. Despite the name, x and y locks stay in force.
void Painter_HorizontalWidgets::unzoom()
{
    m_boundsX->m_valid = false;
    m_boundsY->m_valid = false;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto* row = m_rows[i];
        row->m_painter->m_ImageWrapper->computeWorldBounds();
        Bounds& bx = *row->m_viewport->m_BoundsX;
        const Bounds& by = *row->m_viewport->m_BoundsY;
        if (bx.m_valid && by.m_valid) {
            // bx refers to the viewport's own bounds, so the widening is stored there and not only
            // in the merged extent.
            bx.addPercent(2);
            m_boundsX->expand(bx.m_min);
            m_boundsX->expand(bx.m_max);
            m_boundsY->expand(by.m_min);
            m_boundsY->expand(by.m_max);
            if (m_debug) {
                std::cout << " Painter_HorizontalWidgets::unzoom() bx " << i << " " << bx.m_min << " " << bx.m_max
                          << std::endl;
                std::cout << " Painter_HorizontalWidgets::unzoom() by " << i << " " << by.m_min << " " << by.m_max
                          << std::endl;
            }
        } else if (m_debug) {
            std::cout << " Painter_HorizontalWidgets::unzoom() INVALID " << i << std::endl;
        }
    }
    if (m_debug) {
        std::cout << " Painter_HorizontalWidgets::unzoom() m_boundsX " << m_boundsX->m_min << " " << m_boundsX->m_max
                  << std::endl;
        std::cout << " Painter_HorizontalWidgets::unzoom() m_boundsY " << m_boundsY->m_min << " " << m_boundsY->m_max
                  << std::endl;
    }
    // With no valid extent in x the viewports keep their windows and nothing is repainted.
    if (!m_boundsX->m_valid)
        return;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        auto* row = m_rows[i];
        Viewport2D& v = *row->m_viewport;
        const Bounds& by = *v.m_BoundsY;
        if (!by.m_valid) {
            if (m_debug)
                std::cout << "OpenGL_2D_HorizontalWidgets::unzoom() by not valid " << i << std::endl;
            continue;
        }
        // Keeps the window from being empty: an extent of 5 to 5 becomes 5 to 5.0001.
        v.setWorldX(m_boundsX->m_min, std::max(m_boundsX->m_min + 0.0001, m_boundsX->m_max));
        v.setSize(std::max(row->m_painter->width(), 5), std::max(row->m_painter->height(), 5));
        // The world range stays the full extent even under a lock; the locked window goes into the
        // zoom fields, and a released lock clears m_ZoomX here. All of this is set before
        // computeTransform().
        v.m_ZoomX = m_lockX;
        if (m_lockX) {
            v.m_ZoomXMin = m_lockXMin;
            v.m_ZoomXMax = std::max(m_lockXMin + 0.0001, m_lockXMax);
        }
        if (m_debug)
            std::cout << "OpenGL_2D_HorizontalWidgets::unzoom() unzoom rangeY " << i << std::endl;
        v.setWorldY(by.m_min, by.m_max);
        v.computeTransform();
        if (m_debug && v.m_Valid)
            std::cout << "OpenGL_2D_HorizontalWidgets::unzoom() vieport valid " << i << std::endl;
        row->repaintPlot();
    }
}

void Painter_HorizontalWidgets::handleWidgetJustPainted(Painter_Widget*)
{
    m_hAxis->update();
}

} // namespace Velmora
