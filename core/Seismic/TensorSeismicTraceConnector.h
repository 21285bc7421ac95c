#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// A header word (table, column) with two integers, for tying tensor-store traces to headers.
class TensorSeismicTraceConnector {
public:
    TensorSeismicTraceConnector(const std::string& table, const std::string& column, int32_t a, int32_t b);

    std::string m_table;
    std::string m_column;
    int32_t m_a = 0;
    int32_t m_b = 0;
};

} // namespace Velmora
