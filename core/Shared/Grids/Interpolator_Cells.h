#pragma once

#include "Shared/Arrays/Array_Bool_2D.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Velmora {

// What the cell-grid interpolators share, in single and double precision alike: their cell
// grids (m_filled, m_pass, m_sums, m_weights, m_values over m_numX × m_numY), weighted
// accumulation into a cell, and the filling of empty cells from the filled ones around them.

// Makes the five cell grids of the owner's size.
template <typename Owner>
void interpolator_makeCells(Owner& owner)
{
    using Grid = std::remove_reference_t<decltype(*owner.m_sums)>;
    owner.m_filled = Array_Bool_2D::instance(owner.m_numX, owner.m_numY);
    owner.m_pass = Array_Bool_2D::instance(owner.m_numX, owner.m_numY);
    owner.m_sums = Grid::instance(owner.m_numX, owner.m_numY);
    owner.m_weights = Grid::instance(owner.m_numX, owner.m_numY);
    owner.m_values = Grid::instance(owner.m_numX, owner.m_numY);
}

// No cell filled, sums and weights 0; the values grid stays.
template <typename Owner>
void interpolator_clearCells(Owner& owner)
{
    owner.m_filled->clear(false);
    owner.m_pass->clear(false);
    owner.m_sums->clear(0);
    owner.m_weights->clear(0);
}

// Adds a value to a cell inside the grid, its weight raised to at least the minimum.
template <typename Owner, typename T>
void interpolator_addToCell(Owner& owner, int32_t i, int32_t j, T value, T weight, T minimumWeight)
{
    weight = std::max(weight, minimumWeight);
    owner.m_filled->m_data[i][j] = true;
    owner.m_sums->m_data[i][j] += value * weight;
    owner.m_weights->m_data[i][j] += weight;
    ++owner.m_count;
}

// Fills every empty cell next to a filled one from the filled cells in a window around it, in
// passes until a pass meets no empty cell; returns the number of passes. The window's half-width
// grows by one a pass from startHalfWidth + 1 up to radius (at least 1), its weight at distance
// d being h / (d + 1) in each direction, times the cell weights when asked. A cell filled in a
// pass counts from the next pass on, with the fill weight. The window sums are kept in single
// precision whatever the cell type, as stored grids were made.
template <typename T>
int32_t interpolator_fillGaps(bool** filled, bool** pass, T** values, T** weights, int32_t nx, int32_t ny,
                              int32_t radius, int32_t startHalfWidth, T fillWeight, bool useWeights)
{
    radius = std::max(radius, 1);
    std::vector<T> ratio(static_cast<size_t>(radius) + 1);
    int32_t h = startHalfWidth;
    int32_t passes = 0;
    for (;;) {
        ++passes;
        h = std::min(h + 1, radius);
        const T hv = static_cast<T>(h);
        for (int32_t d = 0; d <= h; ++d)
            ratio[d] = hv / static_cast<T>(d + 1);
        for (int32_t i = 0; i < nx; ++i)
            std::memcpy(pass[i], filled[i], static_cast<size_t>(ny));
        bool metEmpty = false;
        for (int32_t i = 0; i < nx; ++i) {
            const int32_t n0 = std::max(0, i - 1);
            const int32_t n1 = std::min(nx - 1, i + 1);
            const int32_t r0 = std::max(0, i - h);
            const int32_t r1 = std::min(nx - 1, i + h);
            for (int32_t j = 0; j < ny; ++j) {
                if (filled[i][j])
                    continue;
                metEmpty = true;
                bool near = false;
                const int32_t m0 = std::max(0, j - 1);
                const int32_t m1 = std::min(ny - 1, j + 1);
                for (int32_t r = n0; r <= n1 && !near; ++r)
                    for (int32_t c = m0; c <= m1; ++c)
                        if (filled[r][c]) {
                            near = true;
                            break;
                        }
                if (!near)
                    continue;
                const int32_t c0 = std::max(0, j - h);
                const int32_t c1 = std::min(ny - 1, j + h);
                float S = 0;
                float W = 0;
                for (int32_t r = r0; r <= r1; ++r) {
                    const bool* fr = filled[r];
                    const T* vr = values[r];
                    const T* wr = weights[r];
                    const T wi = ratio[std::abs(i - r)];
                    for (int32_t c = c0; c <= c1; ++c) {
                        if (!fr[c])
                            continue;
                        T w = ratio[std::abs(j - c)] * wi;
                        if (useWeights)
                            w *= wr[c];
                        S = static_cast<float>(S + vr[c] * w);
                        W = static_cast<float>(W + w);
                    }
                }
                values[i][j] = S / W;
                pass[i][j] = true;
                weights[i][j] = fillWeight;
            }
        }
        for (int32_t i = 0; i < nx; ++i)
            std::memcpy(filled[i], pass[i], static_cast<size_t>(ny));
        if (!metEmpty)
            return passes;
    }
}

} // namespace Velmora
