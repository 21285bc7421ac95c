/*
 * Builds a geometry table row by row: the constructor prepares the columns, and append fills every
 * one of them from its arguments, m_lineNumber and fixed values.
 */
#include "Job/Import/ImportGLI_TC.h"

#include "Shared/Tables/Table.h"

namespace Velmora {

ImportGLI_TC::ImportGLI_TC(const std::string& name)
    : m_table(Table::instance(name))
{
    prepareColumns(*m_table, name, 6);
}

int64_t ImportGLI_TC::append(int32_t id, double easting, double northing, double elevation, double depth, double uphole)
{
    Table& t = *m_table;
    const int64_t row = t.row_add();
    const auto r = static_cast<size_t>(row);
    auto at = [](int32_t c) { return static_cast<size_t>(c); };
    t.putInt32(r, at(m_colID), id);
    t.putInt32(r, at(m_colLineNumber), m_lineNumber);
    t.putInt32(r, at(m_colPointNumber), id);
    t.putInt32(r, at(m_colPointIndex), 1);
    t.putDouble(r, at(m_colEasting), easting);
    t.putDouble(r, at(m_colNorthing), northing);
    t.putDouble(r, at(m_colElevation), elevation);
    t.putDouble(r, at(m_colUphole), uphole);
    t.putDouble(r, at(m_colDepth), depth);
    t.putDouble(r, at(m_colWaterDepth), 0.0);
    t.putInt32(r, at(m_colKilled), 0);
    return row;
}

} // namespace Velmora
