/*
 * Plots a gather's traces as filled squares, reading two header values per trace and, if asked, a
 * third for the colour. The bounds passes look up the same headers and apply the same minimums as
 * render(), which does the drawing for whichever layer m_drawInBase selects. World bounds and
 * drawing both put y through reduces() and reduced(), so the axis range fits the reduced values.
 */
#include "Graphics/PR_HeaderCrossplot.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_HeaderCrossplot::PR_HeaderCrossplot() : m_color(0, 0, 0) {}

std::shared_ptr<PR_HeaderCrossplot> PR_HeaderCrossplot::instance()
{
    return std::make_shared<PR_HeaderCrossplot>();
}

// Besides answering, this clamps the stored velocity, so it has to run before reduced() divides by
// it: a velocity of 0 becomes 10. When the reduction does not apply, the velocity is left as it
// was.
bool PR_HeaderCrossplot::reduces()
{
    if (!m_reduce || m_xTable != "Trace" || m_xColumn != "Offset")
        return false;
    m_reductionVelocity = std::clamp(m_reductionVelocity, 10.0, 100000.0);
    return true;
}

// For x = 2000 and a velocity of 4000 the shift is 1000 * 2000 / 4000 = 500, so a y of 800 is
// plotted at 300.
double PR_HeaderCrossplot::reduced(double x, double y, bool reduce) const
{
    return reduce ? y - 1000.0 * x / m_reductionVelocity : y;
}

void PR_HeaderCrossplot::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_drawInBase || !x || !y || !m_ensemble)
        return;
    GatherDictionary& d = *m_ensemble->m_dictionary;
    if (!d.exists(m_xTable, m_xColumn) || !d.exists(m_yTable, m_yColumn))
        return;
    const int32_t xSlot = d.index(m_xTable, m_xColumn, DataType::Float64);
    const int32_t ySlot = d.index(m_yTable, m_yColumn, DataType::Float64);
    const bool reduce = reduces();
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        auto t = m_ensemble->getTrace(i, false);
        const double xv = t->getHeader_Double(xSlot);
        const double yv = reduced(xv, t->getHeader_Double(ySlot), reduce);
        // The y minimum is compared with the reduced value, not the raw header, just as in
        // render().
        if (xv > m_xMin && yv > m_yMin) {
            x->expand(xv);
            y->expand(yv);
        }
    }
}

void PR_HeaderCrossplot::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_useColorHeader || !values || !m_ensemble || !m_ensemble->m_dictionary->exists(m_cTable, m_cColumn))
        return;
    const int32_t slot = m_ensemble->m_dictionary->index(m_cTable, m_cColumn, DataType::Float64);
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        const double c = m_ensemble->getTrace(i, false)->getHeader_Double(slot);
        // Only the colour header is tested here, so a trace whose x or y keeps it off the plot can
        // still widen the colour range.
        if (c > m_cMin)
            values->expand(c);
    }
}

void PR_HeaderCrossplot::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                        std::shared_ptr<Painter_ColorArray> colors, int level)
{
    if (m_drawInBase)
        render(painter, viewport, colors, level);
}

void PR_HeaderCrossplot::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                           std::shared_ptr<Painter_ColorArray> colors, int level)
{
    if (!m_drawInBase)
        render(painter, viewport, colors, level);
}

void PR_HeaderCrossplot::render(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!viewport || !m_ensemble)
        return;
    const int n = m_ensemble->traceCount();
    // Clear the marks of the whole gather first: the drawing loop only ever sets them, so a trace
    // that no longer passes the limits would otherwise keep its mark from the previous render.
    for (int i = 0; i < n; ++i)
        m_ensemble->getTrace(i, false)->m_plotInCrossplot = false;
    m_markerSize = PR_Pixels::markerSize(m_markerSize);
    // A size of 5 gives half = 2, which puts two pixels on either side of the centre pixel; an odd
    // size keeps the square centred.
    const int s = m_markerSize, half = s / 2;
    GatherDictionary& d = *m_ensemble->m_dictionary;
    const int32_t xSlot = d.index(m_xTable, m_xColumn, DataType::Float64);
    const int32_t ySlot = d.index(m_yTable, m_yColumn, DataType::Float64);
    // Without a colour array to ask, the markers keep the plain colour.
    const int32_t cSlot = m_useColorHeader && colors && d.exists(m_cTable, m_cColumn)
                              ? d.index(m_cTable, m_cColumn, DataType::Float64)
                              : GatherDictionary::Missing;
    const bool reduce = reduces();
    const QBrush plain(m_color, Qt::SolidPattern);
    const Viewport2D& v = *viewport;
    for (int i = 0; i < n; ++i) {
        auto t = m_ensemble->getTrace(i, false);
        const QBrush* brush = &plain;
        if (cSlot != GatherDictionary::Missing) {
            const double c = t->getHeader_Double(cSlot);
            bool drawn = false;
            brush = colors->brush(c, &drawn);
            // Skipping here also leaves the trace unmarked. The negated comparison rejects NaN as
            // well, which c <= m_cMin would let through.
            if (!drawn || !brush || !(c > m_cMin))
                continue;
        }
        const double x = t->getHeader_Double(xSlot);
        const double y = reduced(x, t->getHeader_Double(ySlot), reduce);
        if (x > m_xMin && y > m_yMin) {
            painter.fillRect(PR_Pixels::x(v, x) - half, PR_Pixels::y(v, y) - half, s, s, *brush);
            t->m_plotInCrossplot = true;
        }
    }
}

} // namespace Velmora
