/*
 * Paints one trace header as square markers over the plot's horizontal trace positions, scaled
 * vertically to the range of the drawn traces. Each paint resolves the chosen table and column
 * against the gather, finds the value range, then layers background, current-trace stripe, grid,
 * title and markers. The owner supplies the gather and the current shot and station IDs. A press
 * opens the header menu, whose action comes back through handleAction and triggers a repaint.
 */
#include "Graphics/GatherPlot_HeaderWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherHeaderBand.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace Velmora {

namespace {
const char* kSource = "Graphics/GatherPlot_HeaderWidget.cpp";
// Differs from the -9999 that both current IDs start with, so a gather lacking the ShotID or
// StationID column does not highlight its traces by default.
constexpr int64_t MissingID = -9999999;
} // namespace

GatherPlot_HeaderWidget::GatherPlot_HeaderWidget(int height)
{
    m_height = GatherHeaderBand::clampHeight(height);
    setFixedHeight(m_height);
}

void GatherPlot_HeaderWidget::setFadeColors(QColor top, QColor bottom)
{
    m_fadeTop = top;
    m_fadeBottom = bottom;
}

void GatherPlot_HeaderWidget::paintEvent(QPaintEvent*)
{
    const int w = width(), h = height(), L = m_plotLeft;
    QPainter p(this);
    GatherHeaderBand::fillGradient(p, 0, w, h, m_fadeTop, m_fadeBottom);
    if (!m_gather) {
        p.fillRect(0, 0, L, h, Qt::white);
        return;
    }
    auto& g = *m_gather;
    auto& d = *g.m_dictionary;
    std::string table;
    // The table name used for the slot and the title is the one resolve hands back, not
    // m_headerTable itself.
    if (!GatherHeaderBand::resolve(g, m_headerTable, m_headerColumn, table))
        return;

    QFont font("Aries");
    font.setPointSize(9);
    p.setFont(font);
    const QPen grid(QColor(88, 88, 88), 1);
    p.setPen(grid);

    // The current trace: the one of the owner's shot and station.
    const int32_t shotSlot = d.index_if_exists("Shot", "ShotID");
    const int32_t stationSlot = d.index_if_exists("Station", "StationID");
    const int32_t n = g.traceCount();
    for (int32_t i = 0; i < n; ++i) {
        auto t = g.getTrace(i, false);
        if (!t->m_drawn)
            continue;
        const int64_t shot = shotSlot >= 0 ? t->getHeader_Int64(shotSlot) : MissingID;
        const int64_t station = stationSlot >= 0 ? t->getHeader_Int64(stationSlot) : MissingID;
        // Both IDs must match. The stripe is 7 pixels wide, centred on the trace, and is painted
        // before the grid and markers so that they stay visible on it.
        if (shot == m_shotID && station == m_stationID)
            p.fillRect(L + t->m_screenX - 3, 0, 7, h, QColor(255, 255, 0));
    }

    const int32_t slot = d.index(table, m_headerColumn, DataType::Float64);
    double min = 0, max = 0;
    if (!GatherHeaderBand::drawnRange(g, slot, min, max)) {
        p.fillRect(0, 0, L, h, Qt::white);
        return;
    }
    const double range = max - min;
    // Larger values lie higher: max maps to row 0 and min to row h - 1. With h = 60 and values 0
    // to 100, scale is -0.59 and offset 59, so 50 lands on row 29. When all values are equal the
    // scale is 0 and everything sits at mid-height.
    const double scale = range != 0 ? -(h - 1) / range : 0;
    const double offset = range != 0 ? -scale * max : h / 2.0;
    auto row = [&](double v) { return static_cast<int>(scale * v + offset); };

    // Labels on both sides, then grid lines between them.
    const double step = Tools_Qt::axisMajorTick(5, range, false);
    const QFontMetrics fm(font);
    int widest = 20;
    // A step of 0 would never carry v past max, so the loops below would not end.
    if (step > 0) {
        // Truncation rounds a negative quotient up, so two extra steps are taken off to start
        // below min: min = -250 with step 100 starts at -400.
        const double first = (static_cast<int>(min / step) - 2) * step;
        for (double v = first; v <= max; v += step) {
            const QString text = Tools_Qt::stringFromDoubleUsingRange(v, range);
            const int tw = fm.horizontalAdvance(text);
            p.drawText(L + 2, row(v) + 4, text);
            p.drawText(w - tw - 2, row(v) + 4, text);
            widest = std::max(widest, tw);
        }
        // A second pass is needed because the lines must clear the widest label, which is known
        // only after all labels are measured.
        for (double v = first; v <= max; v += step)
            p.drawLine(L + widest + 5, row(v), w - 1 - widest - 4, row(v));
    }

    const QString title = Utf8::toQt(table + " - " + m_headerColumn);
    p.setPen(QPen(m_titleColor, 1));
    const int tx = w / 2 + L / 2 - fm.horizontalAdvance(title) / 2;
    p.drawText(tx, fm.height(), title);
    p.drawText(tx, h - 2, title);

    for (int32_t i = 0; i < n; ++i) {
        auto t = g.getTrace(i, false);
        if (!t->m_drawn)
            continue;
        const int x = L + t->m_screenX, y = row(t->getHeader_Double(slot));
        p.fillRect(x - 2, y - 2, 5, 5, m_markerColor);
    }
    // Painted last to wipe whatever stripes, labels or markers spilled into the margin left of the
    // plot.
    p.fillRect(0, 0, L, h, Qt::white);
}

void GatherPlot_HeaderWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_gather)
        GatherHeaderBand::runMenu(*m_gather, this, event);
}

void GatherPlot_HeaderWidget::handleAction()
{
    if (GatherHeaderBand::fromAction(sender(), m_headerTable, m_headerColumn, __LINE__, kSource))
        update();
}

} // namespace Velmora
