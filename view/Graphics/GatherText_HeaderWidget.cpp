/*
 * Prints one trace header as text centred on each drawn trace, skipping labels that would crowd
 * those already written. A paint clears the cover, resolves the header and its range, then tests
 * each label with covered and records it with addCover. Traces are handled in gather order, so the
 * first label to claim a spot wins. The cover is held twice, as raw rows in m_cover and as
 * disjoint merged intervals in m_coverSet, and both must change together.
 */
#include "Graphics/GatherText_HeaderWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherHeaderBand.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <iterator>

namespace Velmora {

namespace {
const char* kSource = "Graphics/GatherText_HeaderWidget.cpp";
} // namespace

GatherText_HeaderWidget::GatherText_HeaderWidget(int height) : m_cover(Table::instance("Cover"))
{
    // addCover writes these columns by position, 0 for Min and 1 for Max, so their order matters.
    m_cover->column_index("Min", DataType::Int32);
    m_cover->column_index("Max", DataType::Int32);
    m_height = GatherHeaderBand::clampHeight(height);
    setFixedHeight(m_height);
}

void GatherText_HeaderWidget::setFadeColors(QColor top, QColor bottom)
{
    m_fadeTop = top;
    m_fadeBottom = bottom;
}

bool GatherText_HeaderWidget::covered(int left, int right) const
{
    // The first merged interval ending at or after left is the only candidate.
    auto it = m_coverSet.upper_bound(left);
    // The predecessor starts at or before left, so it overlaps exactly when it ends at or after
    // left. Failing that, only the next interval can overlap. With 10→40 and 60→90 held, 45 to 55
    // is free but 45 to 60 is covered, since touching ends count.
    if (it != m_coverSet.begin() && std::prev(it)->second >= left)
        return true;
    return it != m_coverSet.end() && it->first <= right;
}

void GatherText_HeaderWidget::addCover(int min, int max)
{
    // The row keeps the interval as given; only the map entry is widened by merging.
    const int64_t r = m_cover->row_add();
    m_cover->putInt32(static_cast<size_t>(r), 0, min);
    m_cover->putInt32(static_cast<size_t>(r), 1, max);
    auto it = m_coverSet.upper_bound(min);
    // Merging keeps the intervals disjoint, which covered relies on. Adding 35 to 65 to 10→40 and
    // 60→90 first absorbs the left one, giving 10 to 65, then the loop absorbs the right one,
    // leaving 10→90.
    if (it != m_coverSet.begin() && std::prev(it)->second >= min) {
        --it;
        min = it->first;
        max = std::max(max, it->second);
        it = m_coverSet.erase(it);
    }
    while (it != m_coverSet.end() && it->first <= max) {
        max = std::max(max, it->second);
        it = m_coverSet.erase(it);
    }
    m_coverSet[min] = max;
}

void GatherText_HeaderWidget::clearCover()
{
    m_cover->rows_clear();
    m_coverSet.clear();
}

void GatherText_HeaderWidget::paintEvent(QPaintEvent*)
{
    // Without this, a repaint would find the previous paint's labels in the way and leave them
    // out.
    clearCover();
    const int w = width(), h = height(), L = m_plotLeft;
    QPainter p(this);
    GatherHeaderBand::fillGradient(p, 0, w, h, m_fadeTop, m_fadeBottom);
    if (!m_gather) {
        p.fillRect(0, 0, L, h, Qt::white);
        return;
    }
    auto& g = *m_gather;
    std::string table;
    if (!GatherHeaderBand::resolve(g, m_headerTable, m_headerColumn, table))
        return;
    QFont font("Courier");
    font.setPointSize(10);
    p.setFont(font);
    p.setPen(QPen(m_textColor, 1));
    const int32_t slot = g.m_dictionary->index(table, m_headerColumn, DataType::Float64);
    double min = 0, max = 0;
    if (!GatherHeaderBand::drawnRange(g, slot, min, max)) {
        p.fillRect(0, 0, L, h, Qt::white);
        return;
    }
    const QFontMetrics fm(font);
    const int32_t n = g.traceCount();
    for (int32_t i = 0; i < n; ++i) {
        auto t = g.getTrace(i, false);
        if (!t->m_drawn)
            continue;
        // A label always spans its own centre: where that is covered, so is the label, and its
        // text need not be made or measured (most of a dense gather's traces).
        if (covered(L + t->m_screenX, L + t->m_screenX))
            continue;
        // The text is formatted for the spread of the drawn values rather than for each value
        // alone.
        const QString text = Tools_Qt::stringFromDoubleUsingRange(t->getHeader_Double(slot), max - min);
        const int tw = fm.horizontalAdvance(text);
        const int x = L + t->m_screenX, left = x - tw / 2, right = x + tw / 2;
        if (covered(left, right))
            continue;
        p.drawText(left, h / 2 + fm.height() / 2, text);
        // The margin is added only to the stored interval, while the test uses the bare text
        // width. A label from 100 to 140 stores 90→150, so the next one to its right may start at
        // 151.
        addCover(left - 10, right + 10);
    }
    // Repaints the left margin over labels that ran into it, before the table and column names are
    // written there.
    GatherHeaderBand::fillGradient(p, 0, L, h, m_fadeTop, m_fadeBottom);
    QFont label("Arial");
    label.setPointSize(9);
    p.setFont(label);
    p.setPen(QPen(Qt::black, 1));
    p.drawText(1, h / 2 - 1, Utf8::toQt(table));
    p.drawText(1, h - 1, Utf8::toQt(m_headerColumn));
}

void GatherText_HeaderWidget::mousePressEvent(QMouseEvent* event)
{
    // The menu is built from the gather, so a press without one does nothing.
    if (m_gather)
        GatherHeaderBand::runMenu(*m_gather, this, event);
}

void GatherText_HeaderWidget::handleAction()
{
    if (GatherHeaderBand::fromAction(sender(), m_headerTable, m_headerColumn, __LINE__, kSource))
        update();
}

} // namespace Velmora
