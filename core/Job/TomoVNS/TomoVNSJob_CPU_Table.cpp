/*
 * Keeps running sums per table row: the constructor resolves the column positions once, and each
 * add then addresses its cells by index.
 */
#include "Job/TomoVNS/TomoVNSJob_CPU_Table.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <utility>

namespace Velmora {

TomoVNSJob_CPU_Table::TomoVNSJob_CPU_Table(std::shared_ptr<Table> table)
    : m_table(std::move(table))
{
    // Without a table the positions stay 0, and add returns before using them.
    if (!m_table)
        return;
    m_colWeight = static_cast<int32_t>(m_table->column_index("VNS_Weight", DataType::Float64));
    m_colCount = static_cast<int32_t>(m_table->column_index("VNS_Count", DataType::Float64));
    m_colError = static_cast<int32_t>(m_table->column_index("VNS_Error", DataType::Float64));
    m_colResidual = static_cast<int32_t>(m_table->column_index("VNS_Residual", DataType::Float64));
}

void TomoVNSJob_CPU_Table::add(int row, double residual, double weight)
{
    // With 10 rows, rows -1 and 10 both add nothing.
    if (!m_table || row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return;
    const auto r = static_cast<size_t>(row);
    m_table->addDouble(r, static_cast<size_t>(m_colWeight), weight);
    m_table->addDouble(r, static_cast<size_t>(m_colCount), 1.0);
    // Residuals of 4 and -6 bring this sum to 10 but the signed one below to -2.
    m_table->addDouble(r, static_cast<size_t>(m_colError), std::fabs(residual));
    m_table->addDouble(r, static_cast<size_t>(m_colResidual), residual);
}

} // namespace Velmora
