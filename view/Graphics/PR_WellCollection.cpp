/*
 * Keeps a list of table rows that stand for the wells shown on the map. ok() rebuilds that list
 * and the column indices from the collection's table, and the bounds and render methods call it
 * first so that they follow changes in the table. selectWell works on what the latest ok() left
 * behind. The selection is stored as a table row number, which the render compares with each shown
 * row.
 */
#include "Graphics/PR_WellCollection.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/Tables/Table.h"
#include "WellLog/WellLogCollection.h"
#include "WellLog/WellLogParser.h"

#include <QPainter>

namespace Velmora {

PR_WellCollection::PR_WellCollection() = default;

void PR_WellCollection::resetSelection()
{
    // Shown rows are numbered from 0, so this value matches none of them.
    m_selectedRow = -9999;
    m_selectedParser.reset();
}

bool PR_WellCollection::ok()
{
    // Emptied before the early returns, so a failed refresh shows no wells from an earlier one.
    m_rows.clear();
    if (!m_collection)
        return false;
    m_requiredSet = std::set<std::string>(m_requiredCurves.begin(), m_requiredCurves.end());
    m_lasTable = m_collection->LasFiles;
    if (!m_lasTable || m_lasTable->row_count() == 0)
        return false;
    m_eastingColumn = m_lasTable->column_indexIfValid("Easting", -9999);
    m_northingColumn = m_lasTable->column_indexIfValid("Northing", -9999);
    m_curvesColumn = m_lasTable->column_indexIfValid("Curves", -9999);
    // The "Curves" column is needed only while the curve filter is on.
    if (m_eastingColumn < 0 || m_northingColumn < 0 || (m_filterByCurves && m_curvesColumn < 0))
        return false;
    const auto east = static_cast<size_t>(m_eastingColumn);
    const auto north = static_cast<size_t>(m_northingColumn);
    for (size_t row = 0; row < m_lasTable->row_count(); ++row) {
        // A well at 0 has no position.
        if (!(m_lasTable->getDouble(row, east) > 0) || !(m_lasTable->getDouble(row, north) > 0))
            continue;
        // With no required curves the filter lets each positioned well through.
        if (m_filterByCurves && !m_requiredSet.empty()) {
            std::vector<std::string> names;
            Tools_Strings::splitCSV(m_lasTable->getString(row, static_cast<size_t>(m_curvesColumn)), names);
            bool carries = false;
            // One match is enough: with DT and RHOB required, a well listing GR and DT is kept.
            for (const std::string& name : names)
                carries = carries || m_requiredSet.count(name) > 0;
            if (!carries)
                continue;
        }
        m_rows.push_back(static_cast<long>(row));
    }
    return !m_rows.empty();
}

// Needs a preceding ok() for the rows and column indices. The old selection is dropped first, so
// after a false return no row or parser is selected, though m_selectedX and m_selectedY may hold
// older values.
bool PR_WellCollection::selectWell(double x, double y)
{
    resetSelection();
    if (m_rows.empty() || !m_lasTable)
        return false;
    const int fileColumn = m_lasTable->column_indexIfValid("FileName", -9999);
    if (fileColumn < 0)
        return false;
    const auto east = static_cast<size_t>(m_eastingColumn);
    const auto north = static_cast<size_t>(m_northingColumn);
    // Squared distances rank the wells as true distances would, without a root: an offset of (3,
    // 4) gives 25 and beats (6, 0) with 36.
    double best = 1e30;
    for (long row : m_rows) {
        const auto r = static_cast<size_t>(row);
        const double dx = x - m_lasTable->getDouble(r, east);
        const double dy = y - m_lasTable->getDouble(r, north);
        // Strictly smaller only: of equal distances the earlier row stays.
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            m_selectedRow = static_cast<int>(row);
        }
    }
    if (m_selectedRow < 0)
        return false;
    const auto selected = static_cast<size_t>(m_selectedRow);
    m_selectedX = m_lasTable->getDouble(selected, east);
    m_selectedY = m_lasTable->getDouble(selected, north);
    m_selectedParser = std::make_shared<WellLogParser>();
    m_selectedParser->setFileName(m_lasTable->getString(selected, static_cast<size_t>(fileColumn)));
    // A well whose file doesn't parse is deselected again, so the map won't mark it as selected.
    if (!m_selectedParser->Valid) {
        resetSelection();
        return false;
    }
    return true;
}

void PR_WellCollection::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!x || !y || !ok())
        return;
    for (long row : m_rows) {
        x->expand(m_lasTable->getDouble(static_cast<size_t>(row), static_cast<size_t>(m_eastingColumn)));
        y->expand(m_lasTable->getDouble(static_cast<size_t>(row), static_cast<size_t>(m_northingColumn)));
    }
}

void PR_WellCollection::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                       std::shared_ptr<Painter_ColorArray>, int)
{
    // ok() comes last in the test, so the rows are not rebuilt when there is nothing to paint on.
    if (!viewport || !viewport->m_Valid || !ok())
        return;
    const Viewport2D& v = *viewport;
    for (long row : m_rows) {
        const auto r = static_cast<size_t>(row);
        const int X = PR_Pixels::x(v, m_lasTable->getDouble(r, static_cast<size_t>(m_eastingColumn)));
        const int Y = PR_Pixels::y(v, m_lasTable->getDouble(r, static_cast<size_t>(m_northingColumn)));
        if (row == m_selectedRow) {
            painter.setBrush(QColor(255, 0, 0));
            painter.drawEllipse(X - 4, Y - 4, 8, 8);
        } else {
            painter.setBrush(QColor(0, 255, 255));
            painter.drawEllipse(X - 3, Y - 3, 6, 6);
        }
    }
}

} // namespace Velmora
