/*
 * Overlays a gather's positions on a map, making one pass over the traces for each enabled flag. A
 * pass resolves its header names to slots once, then reads those slots from each trace and
 * converts the coordinates to pixels. Which traces appear depends on flags stored in the traces
 * themselves, so the picture follows whatever last set m_drawn and m_plotInCrossplot.
 */
#include "Graphics/PR_GatherSpider.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/DataTypeTools.h"

#include <QPainter>

namespace Velmora {

PR_GatherSpider::PR_GatherSpider() : m_color(0, 0, 0), m_pen(PR_Pixels::pen(QColor(255, 0, 0), 0)) {}

void PR_GatherSpider::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                        std::shared_ptr<Painter_ColorArray> colors, int level)
{
    if (!viewport || !m_ensemble)
        return;
    // The order of these passes is the paint order: where markers coincide, stations cover shots,
    // and the custom pair comes last, over everything else.
    if (m_showCdps)
        plotHeader(painter, viewport, colors, level, "Trace", "CdpX", "Trace", "CdpY");
    if (m_showShots)
        plotHeader(painter, viewport, colors, level, "Shot", "Easting", "Shot", "Northing");
    if (m_showStations)
        plotHeader(painter, viewport, colors, level, "Station", "Easting", "Station", "Northing");
    if (m_showVectors)
        plotVector(painter, viewport, colors, level);
    if (m_showCustom)
        plotHeader(painter, viewport, colors, level, m_customXTable, m_customXColumn, m_customYTable,
                   m_customYColumn);
}

void PR_GatherSpider::plotHeader(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                 std::shared_ptr<Painter_ColorArray>, int, const std::string& xTable,
                                 const std::string& xColumn, const std::string& yTable, const std::string& yColumn)
{
    // Repeats the caller's null tests because this method is public and can be called directly.
    if (!viewport || !m_ensemble || m_ensemble->traceCount() == 0)
        return;
    GatherDictionary& d = *m_ensemble->m_dictionary;
    // Both headers must exist before any slot is requested, so half a pair draws nothing.
    if (!d.exists(xTable, xColumn) || !d.exists(yTable, yColumn))
        return;
    m_markerSize = PR_Pixels::markerSize(m_markerSize);
    // An odd side puts the position on the middle pixel: for 5, half is 2, leaving two pixels on
    // either side.
    const int s = m_markerSize, half = s / 2;
    // Slots are shared by the gather's traces, which keeps the name lookup out of the loop.
    const int32_t xSlot = d.index(xTable, xColumn, DataType::Float64);
    const int32_t ySlot = d.index(yTable, yColumn, DataType::Float64);
    const QBrush brush(m_color, Qt::SolidPattern);
    const Viewport2D& v = *viewport;
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        auto t = m_ensemble->getTrace(i, false);
        // Either flag is enough to show a trace; m_showAllTraces overrides both.
        if (!m_showAllTraces && !t->m_drawn && !t->m_plotInCrossplot)
            continue;
        painter.fillRect(PR_Pixels::x(v, t->getHeader_Double(xSlot)) - half,
                         PR_Pixels::y(v, t->getHeader_Double(ySlot)) - half, s, s, brush);
    }
}

void PR_GatherSpider::plotVector(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                 std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !m_ensemble)
        return;
    GatherDictionary& d = *m_ensemble->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64);
    const int32_t sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64);
    const int32_t ry = d.index("Station", "Northing", DataType::Float64);
    // Lines take m_pen while markers are filled with m_color, so the two are coloured
    // independently.
    painter.setPen(m_pen);
    const Viewport2D& v = *viewport;
    const int n = m_ensemble->traceCount();
    for (int i = 0; i < n; ++i) {
        auto t = m_ensemble->getTrace(i, false);
        if (!t->m_drawn && !t->m_plotInCrossplot)
            continue;
        // Each line runs from shot to station in pixels; a trace with both at one place shrinks to
        // a point.
        painter.drawLine(PR_Pixels::x(v, t->getHeader_Double(sx)), PR_Pixels::y(v, t->getHeader_Double(sy)),
                         PR_Pixels::x(v, t->getHeader_Double(rx)), PR_Pixels::y(v, t->getHeader_Double(ry)));
    }
}

} // namespace Velmora
