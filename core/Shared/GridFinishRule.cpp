/*
 * Decides whether a grid may be allocated, and turns accumulated sums and weights into a complete
 * grid of values. The finishing step first averages the data cells, then grows outward from them
 * pass by pass. Each pass reads one mask and records its new cells in a second one, so the scan
 * order cannot affect the result.
 */
#include "Shared/GridFinishRule.h"

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Float_2D.h"

#include <algorithm>
#include <cstdlib>

namespace Velmora {

bool GridFinishRule::cellsAllowed(int64_t numX, int64_t numY)
{
    // Bounding each side first keeps the product below at most 1e16, which fits int64_t.
    if (numX < 1 || numY < 1 || numX > MaxCells || numY > MaxCells)
        return false;
    return numX * numY <= MaxCells;
}

std::shared_ptr<Array_Float_2D> GridFinishRule::simpleFinish(int64_t count, int32_t radius, bool useWeights,
                                                             Array_Bool_2D& filled, Array_Bool_2D& pass,
                                                             Array_Float_2D& sums, Array_Float_2D& weights,
                                                             Array_Float_2D& values)
{
    if (count < 1)
        return sums.clone();
    const int32_t nx = values.m_length1;
    const int32_t ny = values.m_length2;
    radius = std::max(radius, 1);
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            if (filled.m_data[i][j])
                values.m_data[i][j] = sums.m_data[i][j] / weights.m_data[i][j];

    // With radius 3 the half-widths run 1, 2, 3, 3 and so on. The loop ends only after a pass that
    // meets no empty cell, so a positive count must mean at least one filled cell.
    int32_t h = 0;
    bool metEmpty = true;
    while (metEmpty) {
        h = std::min(h + 1, radius);
        metEmpty = false;
        for (int32_t i = 0; i < nx; ++i)
            std::copy_n(filled.m_data[i], ny, pass.m_data[i]);
        const float fh = static_cast<float>(h);
        for (int32_t i = 0; i < nx; ++i) {
            for (int32_t j = 0; j < ny; ++j) {
                if (filled.m_data[i][j])
                    continue;
                metEmpty = true;
                float s = 0;
                float w = 0;
                bool near = false;
                const int32_t r0 = std::max(0, i - h), r1 = std::min(nx - 1, i + h);
                const int32_t c0 = std::max(0, j - h), c1 = std::min(ny - 1, j + h);
                for (int32_t r = r0; r <= r1; ++r) {
                    const bool* rowFilled = filled.m_data[r];
                    const int32_t di = std::abs(i - r);
                    for (int32_t c = c0; c <= c1; ++c) {
                        if (!rowFilled[c])
                            continue;
                        const int32_t dj = std::abs(j - c);
                        // With h = 2, a source one column away in the same row weighs (2/2) ×
                        // (2/1) = 2, a diagonal one 1 × 1 = 1.
                        float weight = (fh / static_cast<float>(dj + 1)) * (fh / static_cast<float>(di + 1));
                        if (useWeights)
                            weight *= weights.m_data[r][c];
                        w += weight;
                        s += weight * values.m_data[r][c];
                        if (di <= 1 && dj <= 1)
                            near = true;
                    }
                }
                // A direct neighbour is itself a source, so past this point w has at least one
                // contribution.
                if (!near)
                    continue;
                values.m_data[i][j] = s / w;
                pass.m_data[i][j] = true;
                weights.m_data[i][j] = 0.01f;
            }
        }
        for (int32_t i = 0; i < nx; ++i)
            std::copy_n(pass.m_data[i], ny, filled.m_data[i]);
    }
    values.m_rangeStale = true;
    return values.clone();
}

} // namespace Velmora
