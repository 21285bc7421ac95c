#pragma once

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

// What the grid interpolators share of table gridding: every row of a geometry table, killed
// or not, is added with weight 1 at its nearest model-grid node when that node is inside.

// The column's value per row; nothing when the table or grid is null or the column is missing.
template <typename Interpolator, typename Value>
void interpolator_addTableRows(Interpolator& interpolator, const std::shared_ptr<Table>& table, ModelGrid* grid,
                               const std::string& column)
{
    if (!table || !grid || !table->column_exists(column))
        return;
    const int64_t c = table->column_index(column, DataType::Float64);
    auto view = GeometryTable::instance(table);
    const int32_t rows = view->m_rows;
    for (int32_t r = 0; r < rows; ++r) {
        if (grid->setNearestIndices(view->getEasting(r), view->getNorthing(r)))
            interpolator.add(grid->m_nearestIndexX, grid->m_nearestIndexY, static_cast<Value>(table->getDouble(r, c)),
                             1);
    }
}

// The column's value, or the default for every row when the column is missing, clamped to
// [minimum, maximum].
template <typename Interpolator>
void interpolator_addTableRowsClamped(Interpolator& interpolator, const std::shared_ptr<Table>& table, ModelGrid* grid,
                                      const std::string& column, float defaultValue, float minimum, float maximum)
{
    if (!table || !grid)
        return;
    const bool present = table->column_exists(column);
    const int64_t c = present ? table->column_index(column, DataType::Float64) : -1;
    auto view = GeometryTable::instance(table);
    const int32_t rows = view->m_rows;
    for (int32_t r = 0; r < rows; ++r) {
        if (!grid->setNearestIndices(view->getEasting(r), view->getNorthing(r)))
            continue;
        const float value = present ? static_cast<float>(table->getDouble(r, c)) : defaultValue;
        interpolator.add(grid->m_nearestIndexX, grid->m_nearestIndexY, std::min(maximum, std::max(minimum, value)),
                         1);
    }
}

} // namespace Velmora
