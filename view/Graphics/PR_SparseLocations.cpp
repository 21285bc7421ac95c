/*
 * Converts each row's two coordinates to pixels through the viewport at every paint and draws a
 * circle there, keeping nothing between paints.
 */
#include "Graphics/PR_SparseLocations.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"

#include <QPainter>

namespace Velmora {

PR_SparseLocations::PR_SparseLocations(std::shared_ptr<Table> table)
    : m_pen(QBrush(QColor(0, 0, 0), Qt::SolidPattern), 2), m_font("Courier", 10), m_table(std::move(table))
{
}

void PR_SparseLocations::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                           std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_table || !viewport)
        return;
    // An absent column gives −9999, so the sign test stops the paint before either index is cast
    // to size_t.
    const int ix = m_table->column_indexIfValid(WG::Easting, -9999);
    const int iy = m_table->column_indexIfValid(WG::Northing, -9999);
    if (ix < 0 || iy < 0)
        return;
    painter.setFont(m_font);
    painter.setPen(m_pen);
    const uint64_t rows = m_table->row_count();
    for (uint64_t i = 0; i < rows; ++i) {
        const int px = PR_Pixels::x(*viewport, m_table->getDouble(i, size_t(ix)));
        const int py = PR_Pixels::y(*viewport, m_table->getDouble(i, size_t(iy)));
        // A QRect made from two corner points includes both: px = 100 covers pixels 95 to 105.
        painter.drawEllipse(QRect(QPoint(px - 5, py - 5), QPoint(px + 5, py + 5)));
    }
}

} // namespace Velmora
