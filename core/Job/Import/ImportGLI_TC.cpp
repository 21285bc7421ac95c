#include "Job/Import/ImportGLI_TC.h"

#include "Shared/Tables/Table.h"

namespace Velmora {

ImportGLI_TC::ImportGLI_TC(const std::string& name)
    : m_table(Table::instance(name))
{
    auto column = [&](const std::string& c, int32_t type) { return static_cast<int32_t>(m_table->column_index(c, type)); };
    m_colID = column(name + "ID", 1);
    m_colLineNumber = column("LineNumber", 1);
    m_colPointNumber = column("PointNumber", 1);
    m_colPointIndex = column("PointIndex", 1);
    m_colEasting = column("Easting", 6);
    m_colNorthing = column("Northing", 6);
    m_colElevation = column("Elevation", 6);
    m_colUphole = column("Uphole", 6);
    m_colDepth = column("Depth", 6);
    m_colWaterDepth = column("WaterDepth", 6);
    m_colKilled = column("Killed", 1);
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
