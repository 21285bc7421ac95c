/*
 * Paints table rows as square markers and remembers where each one landed. setTable sizes the
 * drawn flags to the table, pri_RenderBase rewrites the flags and pixel columns row by row, and
 * getNearest searches what that paint left behind. The bounds methods read the same columns and
 * lower limits, so the plot's ranges follow the data that can be drawn. The overlay stands apart:
 * it reads current and initial positions straight from the table and joins those that differ.
 */
#include "Graphics/PR_Table.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QPainter>

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace Velmora {

namespace {

// Pixel stored for a row that the last base paint left out. getNearest skips such rows by their
// drawn flag, not by this value.
constexpr int32_t NotDrawn = -999999;

} // namespace

PR_Table::PR_Table()
    : m_color(0, 0, 0), m_pixelX(std::make_shared<Column_Int32>("PixelX")),
      m_pixelY(std::make_shared<Column_Int32>("PixelY")), m_drawn(std::make_shared<Array_Bool_1D>(1000))
{
}

// Delegates first, so that the pixel columns and flags exist before setTable compares lengths.
PR_Table::PR_Table(std::shared_ptr<Table> table) : PR_Table()
{
    setTable(table);
}

std::shared_ptr<PR_Table> PR_Table::geom(std::shared_ptr<Table> table)
{
    return std::make_shared<PR_Table>(table);
}

// A null table counts as zero rows. The flags need one entry per row: painting sets no flag for a
// row past their end, and getNearest could then not find it.
void PR_Table::setTable(std::shared_ptr<Table> table)
{
    m_BaseLayerDirty = true;
    m_table = table;
    const uint64_t rows = table ? table->row_count() : 0;
    if (!m_drawn || m_drawn->length() != rows)
        m_drawn = std::make_shared<Array_Bool_1D>(rows);
}

// Checks the coordinate columns only. A missing colour column leaves the table valid, and the
// markers then take m_color.
bool PR_Table::valid() const
{
    return m_table && m_table->column_exists(Utf8::toStd(m_xColumn)) &&
           m_table->column_exists(Utf8::toStd(m_yColumn));
}

// Needs a non-null m_table, which callers check first. −1 means that no row is treated as killed.
int PR_Table::killIndex(bool colourException) const
{
    if (colourException && m_colorColumn == "Killed")
        return -1;
    return m_table->column_indexIfValid(WG::Killed, -1);
}

void PR_Table::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !valid())
        return;
    const auto cx = m_table->column_get(m_table->column_indexIfValid(Utf8::toStd(m_xColumn), -1));
    const auto cy = m_table->column_get(m_table->column_indexIfValid(Utf8::toStd(m_yColumn), -1));
    const int k = killIndex(false);
    const auto ck = k >= 0 ? m_table->column_get(k) : nullptr;
    const uint64_t rows = m_table->row_count();
    for (uint64_t i = 0; i < rows; ++i) {
        if (ck && ck->getInt32(i) != 0)
            continue;
        const double vx = cx->getDouble(i), vy = cy->getDouble(i);
        // A NaN fails this comparison too, so it never reaches the bounds.
        if (vx > m_minX)
            x->expand(vx);
        if (vy > m_minY)
            y->expand(vy);
    }
}

void PR_Table::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    // Markers in the one plain colour have no values to put on a colour scale, so they add nothing
    // to its range.
    if (!values || !valid() || !m_colorByColumn)
        return;
    const int c = m_table->column_indexIfValid(Utf8::toStd(m_colorColumn), -1);
    if (c < 0)
        return;
    const auto cc = m_table->column_get(c);
    const int k = killIndex(true);
    const auto ck = k >= 0 ? m_table->column_get(k) : nullptr;
    const uint64_t rows = m_table->row_count();
    for (uint64_t i = 0; i < rows; ++i) {
        if (ck && ck->getInt32(i) != 0)
            continue;
        const double v = cc->getDouble(i);
        if (v > m_minColorValue)
            values->expand(v);
    }
}

void PR_Table::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                              std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!viewport || !colors || !valid())
        return;
    // The adjusted size is stored back, so later paints start from it. Half of it, rounded down,
    // centres the square: size 3 gives h = 1, and a marker at px = 100 covers pixels 99 to 101.
    m_markerSize = PR_Pixels::markerSize(m_markerSize);
    const int h = m_markerSize / 2;
    const Viewport2D& v = *viewport;

    const auto cx = m_table->column_get(m_table->column_indexIfValid(Utf8::toStd(m_xColumn), -1));
    const auto cy = m_table->column_get(m_table->column_indexIfValid(Utf8::toStd(m_yColumn), -1));
    const int c = m_colorByColumn ? m_table->column_indexIfValid(Utf8::toStd(m_colorColumn), -1) : -1;
    const auto cc = c >= 0 ? m_table->column_get(c) : nullptr;
    const int k = killIndex(true);
    const auto ck = k >= 0 ? m_table->column_get(k) : nullptr;

    const QBrush plain(m_color, Qt::SolidPattern);
    const uint64_t rows = m_table->row_count();
    const uint64_t flags = m_drawn->length();
    for (uint64_t i = 0; i < rows; ++i) {
        // Cleared before any of the skips below, so that a row which drops out in this paint does
        // not keep the pixel and flag of an earlier one.
        m_pixelX->putInt32(i, NotDrawn);
        m_pixelY->putInt32(i, NotDrawn);
        if (i < flags)
            m_drawn->put(int32_t(i), false);
        const double x = cx->getDouble(i), y = cy->getDouble(i);
        if (x <= m_minX || y <= m_minY || !v.inside(x, y))
            continue;
        const QBrush* brush = &plain;
        if (cc) {
            const double value = cc->getDouble(i);
            if (value < m_minColorValue)
                continue;
            bool drawn = false;
            const QBrush* b = colors->brush(value, &drawn);
            // A value the colour array reports as not drawn is skipped, unless m_ignoreColorRange
            // lets it take the returned brush. Without a brush the row is skipped either way.
            if (!b || (!drawn && !m_ignoreColorRange))
                continue;
            brush = b;
        }
        if (ck && ck->getInt32(i) != 0)
            continue;
        const int px = PR_Pixels::x(v, x), py = PR_Pixels::y(v, y);
        // Set only after every test has passed, so a flagged row has both a real pixel and a
        // marker on screen.
        if (i < flags)
            m_drawn->put(int32_t(i), true);
        m_pixelX->putInt32(i, px);
        m_pixelY->putInt32(i, py);
        painter.fillRect(px - h, py - h, m_markerSize, m_markerSize, *brush);
    }
}

// Compares against the pixels of the last base paint, so px and py must be in that paint's
// coordinates. From (100, 100), a row drawn at (103, 96) is 4 + 3 = 7 away.
long PR_Table::getNearest(int px, int py)
{
    if (!m_table)
        return -9999;
    long best = 2000, result = -9999;
    // setTable sizes the flags while painting fills the pixel columns, so the two lengths can
    // differ between a change of table and the next paint. The smaller one keeps all three reads
    // in range.
    const uint64_t rows = std::min<uint64_t>(m_drawn->length(), uint64_t(m_pixelX->m_rowCount));
    const bool* drawn = m_drawn->data();
    const int32_t* xs = m_pixelX->m_data;
    const int32_t* ys = m_pixelY->m_data;
    for (uint64_t i = 0; i < rows; ++i) {
        if (!drawn[i])
            continue;
        const long d = std::labs(long(py) - ys[i]) + std::labs(long(px) - xs[i]);
        if (d < best) {
            best = d;
            result = long(i);
        }
    }
    std::cout << "PR_Table::getNearest " << " minDist " << best << " nearest " << result << std::endl;
    return result;
}

void PR_Table::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                 std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_drawMoved || !viewport || !m_table)
        return;
    // Looked up without creating: a missing column would otherwise be added to a table the
    // window may save, and every row drawn to (0, 0).
    const int ix = m_table->column_indexIfValid(WG::Easting, -1);
    const int iy = m_table->column_indexIfValid(WG::Northing, -1);
    const int ix0 = m_table->column_indexIfValid(WG::Easting_Initial, -1);
    const int iy0 = m_table->column_indexIfValid(WG::Northing_Initial, -1);
    if (ix < 0 || iy < 0 || ix0 < 0 || iy0 < 0)
        return;
    // Looked up directly, without the exception killIndex makes for colouring, so a killed row
    // gets no line even when its marker is shown.
    const int k = m_table->column_indexIfValid(WG::Killed, -1);
    const auto ck = k >= 0 ? m_table->column_get(k) : nullptr;
    const auto cx = m_table->column_get(ix), cy = m_table->column_get(iy);
    const auto cx0 = m_table->column_get(ix0), cy0 = m_table->column_get(iy0);
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 1));
    const Viewport2D& v = *viewport;
    const uint64_t rows = m_table->row_count();
    for (uint64_t i = 0; i < rows; ++i) {
        if (ck && ck->getInt32(i) != 0)
            continue;
        const double x1 = cx->getDouble(i), y1 = cy->getDouble(i);
        const double x2 = cx0->getDouble(i), y2 = cy0->getDouble(i);
        // A row counts as moved when either coordinate differs by more than 0.5 world units: a
        // shift of (0.4, 0.5) draws nothing, (0.6, 0) draws a line.
        if (std::fabs(x1 - x2) <= 0.5 && std::fabs(y1 - y2) <= 0.5)
            continue;
        painter.drawLine(PR_Pixels::x(v, x1), PR_Pixels::y(v, y1), PR_Pixels::x(v, x2), PR_Pixels::y(v, y2));
        std::cout << "PR_Table::pri_RenderOverlay " << " n " << i << " x1 " << x1 << " y1 " << y1 << " x2 " << x2
                  << " y2 " << y2 << "\n";
    }
}

} // namespace Velmora
