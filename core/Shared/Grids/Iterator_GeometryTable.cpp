/*
 * Steps through the rows of a geometry table and copies each row's identifiers, position and
 * depths into public members. The caller repeats next() until it returns false and reads the
 * members in between, as the following call overwrites them. When a grid is given, the position is
 * also rotated into grid axes and rounded to a node.
 */
#include "Shared/Grids/Iterator_GeometryTable.h"

#include "Shared/Tables/GeometryTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <cmath>

namespace Velmora {

Iterator_GeometryTable::Iterator_GeometryTable(std::shared_ptr<Table> table, std::shared_ptr<ModelGrid> grid)
    : m_table(std::move(table)), m_grid(std::move(grid))
{
    if (!m_table)
        return;
    m_geometry = GeometryTable::instance(m_table);
    // Both position columns are required, which is why next() reads easting and northing without
    // checking for them.
    m_valid = m_geometry->ColEasting != GeometryTable::NoColumn && m_geometry->ColNorthing != GeometryTable::NoColumn;
}

std::shared_ptr<Iterator_GeometryTable> Iterator_GeometryTable::instance(std::shared_ptr<Table> table,
                                                                         std::shared_ptr<ModelGrid> grid)
{
    return std::make_shared<Iterator_GeometryTable>(std::move(table), std::move(grid));
}

bool Iterator_GeometryTable::next()
{
    m_inside = false;
    if (!m_valid)
        return false;
    // The row count is read again on every call, so it follows a table that grows during the walk.
    const int64_t rows = static_cast<int64_t>(m_table->row_count());
    for (;;) {
        ++m_row;
        if (m_row >= rows) {
            // Parking the index at the row count keeps further calls returning false: with 5 rows
            // it goes to 6 and back to 5.
            m_row = static_cast<int32_t>(rows);
            return false;
        }
        m_killed = m_geometry->getKilled(m_row);
        if (!(m_skipKilled && m_killed))
            break;
    }
    GeometryTable& g = *m_geometry;
    // Columns a table lacks read as the no-value marker without a report per row.
    m_id = g.ColID != GeometryTable::NoColumn ? g.getID(m_row) : NoValue;
    m_line = g.ColLine != GeometryTable::NoColumn ? g.getLine(m_row) : NoValue;
    m_point = g.ColPoint != GeometryTable::NoColumn ? g.getPoint(m_row) : NoValue;
    m_index = g.ColIndex != GeometryTable::NoColumn ? g.getIndex(m_row) : NoValue;
    m_x = g.getEasting(m_row);
    m_y = g.getNorthing(m_row);
    m_elevation = g.ColElevation != GeometryTable::NoColumn ? g.getElevation(m_row) : NoValue;
    m_depth = g.getDepth(m_row);
    m_uphole = g.getUphole(m_row);
    m_waterDepth = g.getWaterDepth(m_row);
    if (m_grid) {
        const ModelGrid& grid = *m_grid;
        const double dx = m_x - grid.m_originX;
        const double dy = m_y - grid.m_originY;
        // Rotates the offset from the origin into grid axes and scales it to node units. With
        // m_cos 0, m_sin 1 and a spacing of 10, a point 20 north of the origin gets u = 2 and v =
        // 0.
        const double u = (dx * grid.m_cos + dy * grid.m_sin) / grid.m_nodeSpacingH;
        const double v = (dy * grid.m_cos - dx * grid.m_sin) / grid.m_nodeSpacingH;
        m_i = ModelGrid::truncate(u + 0.5);
        m_j = ModelGrid::truncate(v + 0.5);
        // The indices are set even for a point off the grid, so m_inside must be tested before
        // they are used.
        m_inside = m_i >= 0 && m_i < grid.m_nodeCountX && m_j >= 0 && m_j < grid.m_nodeCountY;
    }
    return true;
}

} // namespace Velmora
