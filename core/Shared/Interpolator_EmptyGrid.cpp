/*
 * Averages weighted samples on grid nodes, then fills the nodes without samples by growing outward
 * from those that have them. add, addTableGrid and merge collect sums and weights per node; finish
 * divides them and spreads the averages ring by ring until no node is empty. finish changes the
 * fill mask and the weights but not the sums, so clear has to come before the next round:
 * otherwise nodes filled earlier would count as samples of value 0.
 */
#include "Shared/Interpolator_EmptyGrid.h"

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/Errors.h"
#include "Shared/Interpolator_TableRows.h"
#include "Shared/ModelGrid.h"
#include "Shared/Table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Shared/interpolators";
}

Interpolator_EmptyGrid::Interpolator_EmptyGrid(int32_t numX, int32_t numY)
    : m_numX(std::max(numX, 2)), m_numY(std::max(numY, 2))
{
    m_filled = Array_Bool_2D::instance(m_numX, m_numY);
    m_pass = Array_Bool_2D::instance(m_numX, m_numY);
    m_sums = Array_Float_2D::instance(m_numX, m_numY);
    m_weights = Array_Float_2D::instance(m_numX, m_numY);
    m_values = Array_Float_2D::instance(m_numX, m_numY);
    // clear leaves m_values alone, so it gets its starting zeros here; finish reads a value only
    // where the mask is set.
    m_values->clear(0);
    clear();
}

Interpolator_EmptyGrid::~Interpolator_EmptyGrid() = default;

std::shared_ptr<Interpolator_EmptyGrid> Interpolator_EmptyGrid::instance(int32_t numX, int32_t numY)
{
    return std::make_shared<Interpolator_EmptyGrid>(numX, numY);
}

void Interpolator_EmptyGrid::clear()
{
    m_count = 0;
    m_filled->clear(false);
    m_pass->clear(false);
    m_sums->clear(0);
    m_weights->clear(0);
}

void Interpolator_EmptyGrid::add(int32_t i, int32_t j, float value, float weight)
{
    if (i < 0 || j < 0 || i >= m_numX || j >= m_numY)
        return;
    // Zero and negative weights are raised to 0.01, so a filled node has a positive divisor in
    // finish. Repeated samples average: 10 at weight 1 and 20 at weight 3 give 70 / 4 = 17.5.
    weight = std::max(weight, 0.01f);
    m_filled->m_data[i][j] = true;
    m_sums->m_data[i][j] += value * weight;
    m_weights->m_data[i][j] += weight;
    ++m_count;
}

void Interpolator_EmptyGrid::addTableGrid(const std::shared_ptr<Table>& table, const std::shared_ptr<ModelGrid>& grid,
                                          const std::string& column)
{
    interpolator_addTableRows<Interpolator_EmptyGrid, float>(*this, table, grid.get(), column);
}

void Interpolator_EmptyGrid::addTableGrid(const std::shared_ptr<Table>& table, ModelGrid* grid,
                                          const std::string& column)
{
    interpolator_addTableRows<Interpolator_EmptyGrid, float>(*this, table, grid, column);
}

void Interpolator_EmptyGrid::addTableGrid(const std::shared_ptr<Table>& table, const std::shared_ptr<ModelGrid>& grid,
                                          const std::string& column, float defaultValue, float minimum, float maximum)
{
    interpolator_addTableRowsClamped(*this, table, grid.get(), column, defaultValue, minimum, maximum);
}

std::shared_ptr<Array_Float_2D> Interpolator_EmptyGrid::geometry(const std::shared_ptr<ModelGrid>& grid,
                                                                 const std::string& column,
                                                                 const std::shared_ptr<Table>& shots,
                                                                 const std::shared_ptr<Table>& stations, int32_t radius)
{
    // Earlier samples are dropped first; shots and stations sharing a node are then averaged
    // together. The false below turns weights off in the fill only, not in the node averages.
    clear();
    addTableGrid(shots, grid, column);
    addTableGrid(stations, grid, column);
    return finish(radius, false);
}

void Interpolator_EmptyGrid::merge(const std::shared_ptr<Interpolator_EmptyGrid>& other)
{
    if (!other)
        return;
    if (other->m_numX != m_numX || other->m_numY != m_numY) {
        Errors::handle("numX/numY", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < m_numX; ++i)
        for (int32_t j = 0; j < m_numY; ++j)
            if (other->m_filled->m_data[i][j]) {
                // The mean goes in with the node's total weight, so add restores the same sum.
                // Merge before other is finished, or its filled nodes arrive here as zeros.
                const float w = other->m_weights->m_data[i][j];
                add(i, j, other->m_sums->m_data[i][j] / w, w);
            }
}

std::shared_ptr<Array_Float_2D> Interpolator_EmptyGrid::finish(int32_t radius, bool useWeights)
{
    m_passes = 0;
    // Without samples the sums are returned as they are; the loop below would never end, having no
    // filled node to grow from.
    if (m_count < 1)
        return m_sums->clone();
    radius = std::max(radius, 1);
    m_dataMask = m_filled->clone();
    bool** filled = m_filled->m_data;
    bool** pass = m_pass->m_data;
    float** sums = m_sums->m_data;
    float** weights = m_weights->m_data;
    float** values = m_values->m_data;
    const int32_t nx = m_numX;
    const int32_t ny = m_numY;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            if (filled[i][j])
                values[i][j] = sums[i][j] / weights[i][j];

    // ratio[d] = h / (d + 1), the window weight at distance d, made once per pass.
    std::vector<float> ratio(static_cast<size_t>(radius) + 1);
    int32_t h = radius / 2;
    for (;;) {
        ++m_passes;
        // The window starts near half the radius and widens by one per pass: radius 6 gives 4, 5,
        // 6, 6. It is at least 1, so it holds the neighbour found by the near test and W cannot be
        // zero.
        h = std::min(h + 1, radius);
        const float hf = static_cast<float>(h);
        for (int32_t d = 0; d <= h; ++d)
            ratio[d] = hf / static_cast<float>(d + 1);
        // New nodes are marked in pass only, so nodes filled in the same pass do not feed each
        // other and the scan order does not favour a direction.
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
                    const float* vr = values[r];
                    const float* wr = weights[r];
                    const float wi = ratio[std::abs(i - r)];
                    for (int32_t c = c0; c <= c1; ++c) {
                        if (!fr[c])
                            continue;
                        // The factor h is common to all terms and cancels in S / W; what remains
                        // is 1/2 for a straight neighbour and 1/4 for a diagonal one.
                        float w = ratio[std::abs(j - c)] * wi;
                        if (useWeights)
                            w *= wr[c];
                        S += vr[c] * w;
                        W += w;
                    }
                }
                values[i][j] = S / W;
                pass[i][j] = true;
                // This equals the smallest weight add stores, so with useWeights a filled node
                // does not outweigh a sampled one at the same distance.
                weights[i][j] = 0.01f;
            }
        }
        for (int32_t i = 0; i < nx; ++i)
            std::memcpy(filled[i], pass[i], static_cast<size_t>(ny));
        // The pass that finds nothing empty ends the loop and is counted in m_passes: one sample
        // in the middle of 5 × 5 nodes gives 3.
        if (!metEmpty)
            break;
    }
    m_values->m_rangeStale = true;
    return m_values->clone();
}

void Interpolator_EmptyGrid::finish_defaults()
{
    // The returned copy is dropped; the result stays in m_values.
    finish(m_defaultRadius, m_defaultUseWeights);
}

} // namespace Velmora
