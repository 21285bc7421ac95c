/*
 * Turns scattered residuals into a weighted mean per map node. Each usable table row is located in
 * the grid, which yields four corner nodes with their weights, and the row's residual is added to
 * the running sums of those corners. The division comes last, once all tables are in, and the sums
 * and flags remain in the grid's named arrays beside the result.
 */
#include "VNS/VNS_Residual_Constraint.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include <algorithm>

namespace Velmora {

VNS_Residual_Constraint::VNS_Residual_Constraint(std::shared_ptr<TomoVNS> model)
    : VNS_ModelArrays(std::move(model))
{
}

void VNS_Residual_Constraint::update_maxdepth(std::vector<std::shared_ptr<Table>> tables, double)
{
    if (!m_model || !m_modelGrid)
        return;
    ModelGrid& grid = *m_modelGrid;
    const auto ok = grid.arrayBool2D_get("resid_ok", false);
    const auto resid = grid.arrayFloat2D_get("resid", 0);
    const auto sum1 = grid.arrayFloat2D_get("resid_sum1", 0);
    const auto sum2 = grid.arrayFloat2D_get("resid_sum2", 0);
    ok->clear(false);
    resid->clear(0);
    sum1->clear(0);
    sum2->clear(0);
    const auto holds = [](const auto& a, int32_t i, int32_t j) {
        return i >= 0 && j >= 0 && i < a->m_length1 && j < a->m_length2;
    };
    int64_t contributions = 0;
    for (const auto& table : tables) {
        if (!table || table->m_rowCount < 2 || !table->column_exists("Easting") ||
            !table->column_exists("Northing") || !table->column_exists("Residual"))
            continue;
        const auto cx = static_cast<size_t>(table->column_indexIfValid("Easting", 0));
        const auto cy = static_cast<size_t>(table->column_indexIfValid("Northing", 0));
        const auto cr = static_cast<size_t>(table->column_indexIfValid("Residual", 0));
        for (uint64_t row = 0; row < table->m_rowCount; ++row) {
            const double x = table->getDouble(row, cx);
            const double y = table->getDouble(row, cy);
            const double r = table->getDouble(row, cr);
            // A successful call leaves the corner indices and weights in the grid object itself,
            // so they must be used before the next position is set, and the grid cannot be shared
            // with another thread doing the same.
            if (!grid.setWorldCoords(x, y))
                continue;
            for (int c = 0; c < 4; ++c) {
                const float w = grid.m_cornerWeightX[c] * grid.m_cornerWeightY[c];
                if (!(w > 0.01f))
                    continue;
                const int32_t i = grid.m_cornerIndexX[c];
                const int32_t j = grid.m_cornerIndexY[c];
                if (holds(sum1, i, j) && holds(sum2, i, j) && holds(ok, i, j)) {
                    sum1->m_data[i][j] = static_cast<float>(sum1->m_data[i][j] + w * r);
                    sum2->m_data[i][j] += w;
                    ok->put(i, j, true);
                }
                // Counts corners, not rows: three points that each reach four corners give 12 and
                // pass the test below.
                ++contributions;
            }
        }
    }
    // Leaves "resid" all zero, while the sums and "resid_ok" keep what was gathered. A true flag
    // therefore does not prove that a mean was stored.
    if (contributions <= 9)
        return;
    // A flagged node has a weight sum above 0.01, so the division is defined. Residuals 4 and 8
    // with weights 0.75 and 0.25 give (3 + 2) / 1 = 5. Nodes without a slowness column stay 0.
    for (int32_t i = 0; i < std::min(m_nx, resid->m_length1); ++i)
        for (int32_t j = 0; j < std::min(m_ny, resid->m_length2); ++j)
            if (m_slowness->m_pData[i][j] && ok->get(i, j) && holds(sum1, i, j) && holds(sum2, i, j))
                resid->m_data[i][j] = sum1->m_data[i][j] / sum2->m_data[i][j];
}

} // namespace Velmora
