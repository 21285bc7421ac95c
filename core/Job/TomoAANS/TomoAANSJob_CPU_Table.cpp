/*
 * Adds picks and direct-arrival velocities to running sums in one row of a statistics table. The
 * constructor resolves each column name to an index once, so add and add_direct reach their
 * columns by number. Both ask has first, so a missing table or a row outside it leaves everything
 * unchanged.
 */
#include "Job/TomoAANS/TomoAANSJob_CPU_Table.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <utility>

namespace Velmora {

TomoAANSJob_CPU_Table::TomoAANSJob_CPU_Table(std::shared_ptr<Table> table)
    : m_table(std::move(table))
{
    // Without a table the indices keep their 0 and are not used, since has then refuses every row.
    if (!m_table)
        return;
    const auto index = [this](const char* name) {
        return static_cast<int32_t>(m_table->column_index(name, DataType::Float64));
    };
    m_colWeight = index("AANS_Weight");
    m_colCount = index("AANS_Count");
    m_colError = index("AANS_Error");
    m_colResidual = index("AANS_Residual");
    m_colDirectVelocity = index("AANS_DirectVelocity");
    m_colDirectVelocitySum = index("AANS_DirectVelocity_Sum");
    m_colDirectVelocityCount = index("AANS_DirectVelocity_Count");
}

bool TomoAANSJob_CPU_Table::has(int row) const
{
    return m_table && row >= 0 && static_cast<uint64_t>(row) < m_table->row_count();
}

void TomoAANSJob_CPU_Table::add(int row, double residual, double weight)
{
    if (!has(row))
        return;
    const auto r = static_cast<size_t>(row);
    m_table->addDouble(r, static_cast<size_t>(m_colWeight), weight);
    m_table->addDouble(r, static_cast<size_t>(m_colCount), 1.0);
    // Absolute and signed residuals are summed apart: picks of +4 and -4 leave 8 here and 0 in the
    // residual column.
    m_table->addDouble(r, static_cast<size_t>(m_colError), std::fabs(residual));
    m_table->addDouble(r, static_cast<size_t>(m_colResidual), residual);
}

void TomoAANSJob_CPU_Table::add_direct(int row, double velocity)
{
    if (!has(row))
        return;
    const auto r = static_cast<size_t>(row);
    m_table->addDouble(r, static_cast<size_t>(m_colDirectVelocitySum), velocity);
    m_table->addDouble(r, static_cast<size_t>(m_colDirectVelocityCount), 1.0);
}

} // namespace Velmora
