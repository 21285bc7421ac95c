#pragma once

// A table column's values row by row, as the tests compare them with what a change should make.

#include "Shared/Tables/Table.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QuandorTest {

// The column's values as doubles, row by row; none when the table has no such column.
inline std::vector<double> columnValues(Velmora::Table& t, const std::string& column)
{
    std::vector<double> v;
    const int32_t c = t.column_indexIfValid(column, -1);
    for (uint64_t r = 0; c >= 0 && r < t.row_count(); ++r)
        v.push_back(t.getDouble(r, static_cast<size_t>(c)));
    return v;
}

} // namespace QuandorTest
