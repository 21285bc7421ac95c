/*
 * Collects survey points as rows of a geometry table and serializes them through the table's own
 * pick-file writer. The constructor sets up the columns and keeps their indexes, add() fills one
 * row through them, and serialize1() is called once the rows are in.
 */
#include "Job/ExportBinary_TC.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

namespace Velmora {

ExportBinary_TC::ExportBinary_TC(const std::string& name)
    : m_table(Table::instance(name, 0))
{
    // The ID column takes its name from the table: "Shot" gives "ShotID". The other ten names are
    // the same for both kinds of table.
    m_colID = m_table->column_index(name + "ID", DataType::Int32);
    m_colLine = m_table->column_index("LineNumber", DataType::Int32);
    m_colPoint = m_table->column_index("PointNumber", DataType::Int32);
    m_colIndex = m_table->column_index("PointIndex", DataType::Int32);
    m_colEasting = m_table->column_index("Easting", DataType::Float64);
    m_colNorthing = m_table->column_index("Northing", DataType::Float64);
    m_colElevation = m_table->column_index("Elevation", DataType::Float64);
    m_colUphole = m_table->column_index("Uphole", DataType::Float64);
    m_colDepth = m_table->column_index("Depth", DataType::Float64);
    m_colWaterDepth = m_table->column_index("WaterDepth", DataType::Float64);
    m_colKilled = m_table->column_index("Killed", DataType::Int32);
}

ExportBinary_TC::~ExportBinary_TC() = default;

void ExportBinary_TC::add(int32_t id, int32_t line, int32_t point, int32_t index, double easting, double northing,
                          double elevation)
{
    // The new row's index is used for all eleven cells, so each column of the row gets a value.
    const size_t r = size_t(m_table->row_add());
    m_table->putInt32(r, size_t(m_colID), id);
    m_table->putInt32(r, size_t(m_colLine), line);
    m_table->putInt32(r, size_t(m_colPoint), point);
    m_table->putInt32(r, size_t(m_colIndex), index);
    m_table->putDouble(r, size_t(m_colEasting), easting);
    m_table->putDouble(r, size_t(m_colNorthing), northing);
    m_table->putDouble(r, size_t(m_colElevation), elevation);
    // Written explicitly, so these cells do not depend on what a new row holds.
    m_table->putDouble(r, size_t(m_colUphole), 0.0);
    m_table->putDouble(r, size_t(m_colDepth), 0.0);
    m_table->putDouble(r, size_t(m_colWaterDepth), 0.0);
    m_table->putInt32(r, size_t(m_colKilled), 0);
}

std::shared_ptr<Buffer> ExportBinary_TC::serialize1()
{
    // The table's own writer lays out the record the binary import reads.
    return m_table->buffer_pickFileFormat();
}

} // namespace Velmora
