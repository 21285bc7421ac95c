/*
 * Answers geometry questions about a table row through column numbers and a row count fixed in the
 * constructor. Each getter first asks valid(); a good cell is then read from m_table, and anything
 * else becomes a substitute value. The position, line, point, index and ID getters go through
 * fail(), which decides whether to report, and yield -9999, while the offsets, depths, uphole,
 * fold and killed flag quietly yield 0 or false. The m_reportedMissing flags are the only view
 * state the getters change.
 */
#include "Shared/Tables/GeometryTable.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {
const std::string kSource = "Shared/table";
} // namespace

GeometryTable::GeometryTable(std::shared_ptr<Table> table) : m_table(std::move(table))
{
    // Without a table m_rows stays 0 and the column numbers stay NoColumn, so valid() refuses each
    // row and the getters do not touch m_table.
    if (!m_table)
        return;
    m_rows = static_cast<int32_t>(m_table->row_count());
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
    ColID = static_cast<int32_t>(m_table->column_index(m_table->name() + "ID", DataType::Int64));
}

std::shared_ptr<GeometryTable> GeometryTable::instance(std::shared_ptr<Table> table)
{
    return std::make_shared<GeometryTable>(std::move(table));
}

bool GeometryTable::valid(int32_t row, int32_t column) const
{
    // NoColumn is negative, so the sign alone tells a missing column from a found one. With m_rows
    // at 3, rows 0 to 2 pass; -1 and 3 do not.
    return row >= 0 && row < m_rows && column >= 0;
}

// A bad row is reported on every call; a missing column only the first time this getter meets
// it.
bool GeometryTable::fail(Getter getter, int32_t row, int32_t line)
{
    const bool badRow = row < 0 || row >= m_rows;
    // A call with both a bad row and a missing column counts as a bad row. It leaves the flag
    // unset, so the missing column is still reported by the next call with a good row.
    if (!badRow) {
        if (m_reportedMissing[getter])
            return false;
        m_reportedMissing[getter] = true;
    }
    // The line is the calling getter's own __LINE__, which lets this one shared report tell the
    // getters apart.
    Errors::handle("invalid", line, kSource);
    return true;
}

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

double GeometryTable::cellDouble(int32_t row, int32_t column)
{
    return m_table->getDouble(static_cast<size_t>(row), static_cast<size_t>(column));
}

int32_t GeometryTable::cellInt(int32_t row, int32_t column)
{
    return m_table->getInt32(static_cast<size_t>(row), static_cast<size_t>(column));
}

double GeometryTable::doubleOrZero(int32_t row, int32_t column)
{
    return valid(row, column) ? cellDouble(row, column) : 0.0;
}

double GeometryTable::getEasting(int32_t row)
{
    if (valid(row, ColEasting))
        return cellDouble(row, ColEasting);
    // Easting is the one column every geometry walk needs: say which row and view failed.
    const bool badRow = row < 0 || row >= m_rows;
    // This must run before failDouble(), which sets the E_Easting flag: tested afterwards, the
    // flag would hide the message for a missing column even the first time.
    if (badRow || !m_reportedMissing[E_Easting])
        std::cout << "GeometryTable::getEasting ERROR " << " r " << row << " m_rows " << m_rows
                  << " ColEasting " << ColEasting << std::endl;
    return failDouble(E_Easting, row, __LINE__);
}

double GeometryTable::getNorthing(int32_t row)
{
    return valid(row, ColNorthing) ? cellDouble(row, ColNorthing) : failDouble(E_Northing, row, __LINE__);
}

double GeometryTable::getElevation(int32_t row)
{
    return valid(row, ColElevation) ? cellDouble(row, ColElevation) : failDouble(E_Elevation, row, __LINE__);
}

int32_t GeometryTable::getLine(int32_t row)
{
    return valid(row, ColLine) ? cellInt(row, ColLine) : failInt(E_Line, row, __LINE__);
}

int32_t GeometryTable::getPoint(int32_t row)
{
    return valid(row, ColPoint) ? cellInt(row, ColPoint) : failInt(E_Point, row, __LINE__);
}

int32_t GeometryTable::getIndex(int32_t row)
{
    return valid(row, ColIndex) ? cellInt(row, ColIndex) : failInt(E_Index, row, __LINE__);
}

int32_t GeometryTable::getID(int32_t row)
{
    return valid(row, ColID) ? cellInt(row, ColID) : failInt(E_ID, row, __LINE__);
}

double GeometryTable::getWaterDepth(int32_t row) { return doubleOrZero(row, ColWaterDepth); }
double GeometryTable::getDepth(int32_t row)
{
    // Negative and NaN depths both read 0: a NaN would otherwise spread into every elevation
    // difference made from it.
    const double depth = doubleOrZero(row, ColDepth);
    return depth > 0.0 ? depth : 0.0;
}
double GeometryTable::getUphole(int32_t row) { return doubleOrZero(row, ColUphole); }
double GeometryTable::getMinOffset(int32_t row) { return doubleOrZero(row, ColMinOffset); }
double GeometryTable::getMaxOffset(int32_t row) { return doubleOrZero(row, ColMaxOffset); }
double GeometryTable::getFold(int32_t row) { return doubleOrZero(row, ColFold); }

bool GeometryTable::getKilled(int32_t row)
{
    // The && keeps cellInt() away from a bad row or a negative column; a nonzero cell, such as 1
    // or -1, counts as killed.
    return valid(row, ColKilled) && cellInt(row, ColKilled) != 0;
}

} // namespace Velmora
