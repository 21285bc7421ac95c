/*
 * Estimates travel times from a shot to the four node columns around it and keeps the earliest one
 * with its node. The constructor prepares a flag volume with the slowness array's columns;
 * fire_shot then resets the work arrays, checks all four columns and hands them one by one to
 * fire_shot_to_column. The times go into the base class's copy of the slowness, so the slowness
 * itself is only read.
 */
#include "VNS/VNS_3D.h"

#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Volumes/Partial3D_Int32.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

VNS_3D::VNS_3D(std::shared_ptr<TomoVNS> model) : VNS_ModelArrays(std::move(model))
{
    if (!m_model)
        return;
    m_flags = Partial3D_Int32::instance(m_nx, m_ny, m_nz);
    const std::vector<int32_t> zeros(static_cast<size_t>(m_nz), 0);
    for (int32_t i = 0; i < m_nx; ++i)
        for (int32_t j = 0; j < m_ny; ++j)
            if (m_slowness->m_pData[i][j])
                m_flags->insert(i, j, zeros.data());
}

bool VNS_3D::fire_shot(double x, double y, double z, double)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_model || !m_modelGrid)
        return false;
    // Cleared before the checks, so a refused shot leaves no times from the one before.
    m_copy->clear(1000000.0f);
    m_flags->clear(0);
    if (!m_modelGrid->setWorldCoords(x, y))
        return false;
    const int32_t i = m_modelGrid->m_lowerIndexX;
    const int32_t j = m_modelGrid->m_lowerIndexY;
    const int32_t rows[4] = {i, i, i + 1, i + 1};
    const int32_t cols[4] = {j, j + 1, j, j + 1};
    for (int c = 0; c < 4; ++c) {
        m_rows[c] = rows[c];
        m_cols[c] = cols[c];
        const bool inside = rows[c] >= 0 && rows[c] < m_nx && cols[c] >= 0 && cols[c] < m_ny;
        // The loop extents come from the slowness array, so the node elevations need their own
        // bounds test.
        const bool held = inside && rows[c] < m_nodeZ->m_length1 && cols[c] < m_nodeZ->m_length2 &&
                          m_slowness->m_pData[rows[c]][cols[c]] && m_nodeZ->m_pData[rows[c]][cols[c]];
        if (!held) {
            // A line, not a report: a window firing shot after shot must not reach the report limit.
            std::cout << "VNS_3D::fire_shot Bad shot indices " << rows[c] << " " << cols[c] << std::endl;
            return false;
        }
    }
    m_shotSlowness = m_model->extract(x, y, z, "Slowness");
    // Must be reset before the first column, because the minimum runs across all four.
    m_earliestTime = 100000.0f;
    for (int c = 0; c < 4; ++c)
        fire_shot_to_column(m_rows[c], m_cols[c], x, y, z);
    return true;
}

void VNS_3D::fire_shot_to_column(int row, int col, double x, double y, double z)
{
    const float* Z = m_nodeZ->m_pData[row][col];
    const float* S = m_slowness->m_pData[row][col];
    float* T = m_copy->m_pData[row][col];
    const int32_t nz = std::min(m_nz, m_nodeZ->m_length3);
    const double xc = m_modelGrid->nodeX(row, col);
    const double yc = m_modelGrid->nodeY(row, col);
    const double h2 = (x - xc) * (x - xc) + (y - yc) * (y - yc);
    for (int32_t k = 0; k < nz; ++k) {
        const double dz = z - Z[k];
        T[k] = static_cast<float>(0.5 * (m_shotSlowness + S[k]) * std::sqrt(dz * dz + h2));
        // Taken before the sweeps, yet still valid after them: they only add travel to a
        // neighbour's time, which cannot undercut the minimum while slowness is not negative.
        if (T[k] < m_earliestTime) {
            m_earliestTime = T[k];
            m_earliestRow = row;
            m_earliestCol = col;
            m_earliestNode = k;
        }
    }
    // One sweep each way is enough, since a shortest path along a line never turns back. Times 10,
    // 4, 9 with a cost of 2 per step become 6, 4, 9 here and 6, 4, 6 after the second sweep.
    for (int32_t k = nz - 2; k >= 0; --k)
        T[k] = std::min(T[k], static_cast<float>(T[k + 1] + 0.5 * (S[k + 1] + S[k]) * std::fabs(Z[k + 1] - Z[k])));
    for (int32_t k = 1; k < nz; ++k)
        T[k] = std::min(T[k], static_cast<float>(T[k - 1] + 0.5 * (S[k - 1] + S[k]) * std::fabs(Z[k - 1] - Z[k])));
}

} // namespace Velmora
