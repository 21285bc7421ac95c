/*
 * Builds a plain holder for a table and column name with two integers, stored unchecked.
 */
#include "Seismic/TensorSeismicTraceConnector.h"

namespace Velmora {

TensorSeismicTraceConnector::TensorSeismicTraceConnector(const std::string& table, const std::string& column,
                                                         int32_t a, int32_t b)
    : m_table(table), m_column(column), m_a(a), m_b(b)
{
}

} // namespace Velmora
