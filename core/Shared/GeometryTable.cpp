/*
 * Gives typed, row-based access to the geometry columns of a shared Table. The constructor looks
 * up each column index once, and the getters check row and column with valid() before reading.
 * Getters for position, numbering and ID report a failure and return -9999, while those for
 * depths, uphole, offsets, fold and the killed flag quietly return 0 or false.
 */
#include "Shared/GeometryTable.h"

#include "Shared/Errors.h"
#include "Shared/KeyNames.h"
#include "Shared/Table.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {
const std::string kSource = "Shared/table";
} // namespace

GeometryTable::GeometryTable(std::shared_ptr<Table> table) : m_table(std::move(table))
{
    if (!m_table)
        return;
    // The getters check rows against this stored count, not against the table's current one.
    m_rows = static_cast<int32_t>(m_table->row_count());
    // Columns looked up this way may be absent; the getters then take their fallback path.
    ColMaxOffset = m_table->column_indexIfValid(WG::MaxOffset, NoColumn);
    ColMinOffset = m_table->column_indexIfValid(WG::MinOffset, NoColumn);
    ColFold = m_table->column_indexIfValid(WG::Fold, NoColumn);
    ColEasting = m_table->column_indexIfValid(WG::Easting, NoColumn);
    ColNorthing = m_table->column_indexIfValid(WG::Northing, NoColumn);
    ColElevation = m_table->column_indexIfValid(WG::Elevation, NoColumn);
    ColDepth = m_table->column_indexIfValid(WG::Depth, NoColumn);
    ColWaterDepth = m_table->column_indexIfValid(WG::WaterDepth, NoColumn);
    ColUphole = m_table->column_indexIfValid(WG::Uphole, NoColumn);
    ColKilled = m_table->column_indexIfValid(WG::Killed, NoColumn);
    ColLine = m_table->column_indexIfValid(WG::LineNumber, NoColumn);
    ColPoint = m_table->column_indexIfValid(WG::PointNumber, NoColumn);
    ColIndex = m_table->column_indexIfValid(WG::PointIndex, NoColumn);
    // The one change a view makes: a table without its ID column gains one of zeros.
    ColID = static_cast<int32_t>(m_table->column_index(m_table->name() + "ID", 3));
}

// Each call builds a new view and repeats the column lookups, so keep the result rather than
// calling this per row.
std::shared_ptr<GeometryTable> GeometryTable::instance(std::shared_ptr<Table> table)
{
    return std::make_shared<GeometryTable>(std::move(table));
}

// Both lower bounds matter because the getters cast to size_t, where a negative value would become
// a huge index.
bool GeometryTable::valid(int32_t row, int32_t column) const
{
    return row >= 0 && row < m_rows && column >= 0;
}

// A bad row is reported on every call; a missing column only the first time this getter meets
// it.
bool GeometryTable::fail(Getter getter, int32_t row, int32_t line)
{
    const bool badRow = row < 0 || row >= m_rows;
    // A bad row does not set the flag, so it cannot hide a later first report of the missing
    // column.
    if (!badRow) {
        if (m_reportedMissing[getter])
            return false;
        m_reportedMissing[getter] = true;
    }
    Errors::handle("invalid", line, kSource);
    return true;
}

// The return value is the same whether or not fail() reported, so callers must check for -9999
// themselves.
double GeometryTable::failDouble(Getter getter, int32_t row, int32_t line)
{
    fail(getter, row, line);
    return -9999.0;
}

int32_t GeometryTable::failInt(Getter getter, int32_t row, int32_t line)
{
    fail(getter, row, line);
    return -9999;
}

double GeometryTable::getEasting(int32_t row)
{
    if (valid(row, ColEasting))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColEasting));
    // Easting is the one column every geometry walk needs: say which row and view failed.
    const bool badRow = row < 0 || row >= m_rows;
    // This has to come before failDouble(), which sets the flag tested here; afterwards the first
    // missing column would print nothing.
    if (badRow || !m_reportedMissing[E_Easting])
        std::cout << "GeometryTable::getEasting ERROR " << " r " << row << " m_rows " << m_rows
                  << " ColEasting " << ColEasting << std::endl;
    return failDouble(E_Easting, row, __LINE__);
}

double GeometryTable::getNorthing(int32_t row)
{
    if (valid(row, ColNorthing))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColNorthing));
    return failDouble(E_Northing, row, __LINE__);
}

double GeometryTable::getElevation(int32_t row)
{
    if (valid(row, ColElevation))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColElevation));
    return failDouble(E_Elevation, row, __LINE__);
}

int32_t GeometryTable::getLine(int32_t row)
{
    if (valid(row, ColLine))
        return m_table->getInt32(static_cast<size_t>(row), static_cast<size_t>(ColLine));
    return failInt(E_Line, row, __LINE__);
}

int32_t GeometryTable::getPoint(int32_t row)
{
    if (valid(row, ColPoint))
        return m_table->getInt32(static_cast<size_t>(row), static_cast<size_t>(ColPoint));
    return failInt(E_Point, row, __LINE__);
}

int32_t GeometryTable::getIndex(int32_t row)
{
    if (valid(row, ColIndex))
        return m_table->getInt32(static_cast<size_t>(row), static_cast<size_t>(ColIndex));
    return failInt(E_Index, row, __LINE__);
}

// The constructor adds the ID column when it is absent, so with a table present the failure to
// expect is a bad row.
int32_t GeometryTable::getID(int32_t row)
{
    if (valid(row, ColID))
        return m_table->getInt32(static_cast<size_t>(row), static_cast<size_t>(ColID));
    return failInt(E_ID, row, __LINE__);
}

// From here on a bad row or missing column gives a silent default, which callers cannot tell from
// a stored zero.
double GeometryTable::getWaterDepth(int32_t row)
{
    if (valid(row, ColWaterDepth))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColWaterDepth));
    return 0.0;
}

double GeometryTable::getDepth(int32_t row)
{
    // Negative depths are raised to zero: -3.5 reads as 0, 12 stays 12. NaN passes through,
    // because std::max keeps its first argument when the comparison is false.
    if (valid(row, ColDepth))
        return std::max(m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColDepth)), 0.0);
    return 0.0;
}

double GeometryTable::getUphole(int32_t row)
{
    if (valid(row, ColUphole))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColUphole));
    return 0.0;
}

double GeometryTable::getMinOffset(int32_t row)
{
    if (valid(row, ColMinOffset))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColMinOffset));
    return 0.0;
}

// With both offset columns missing, minimum and maximum are both 0, so a caller using them as a
// range must allow for that.
double GeometryTable::getMaxOffset(int32_t row)
{
    if (valid(row, ColMaxOffset))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColMaxOffset));
    return 0.0;
}

double GeometryTable::getFold(int32_t row)
{
    if (valid(row, ColFold))
        return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(ColFold));
    return 0.0;
}

// Any nonzero value counts as killed. A bad row or a table without the column reads as not killed,
// with no report.
bool GeometryTable::getKilled(int32_t row)
{
    if (valid(row, ColKilled))
        return m_table->getInt32(static_cast<size_t>(row), static_cast<size_t>(ColKilled)) != 0;
    return false;
}

} // namespace Velmora
