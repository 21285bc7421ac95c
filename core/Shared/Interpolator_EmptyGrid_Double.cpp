/*
 * Grids weighted samples in double precision: nodes with samples get their weighted mean, the rest
 * are filled outward from them, and finish_smooth can then average the result over a window.
 * Samples are collected with add or addTableGrid before finish or finish_smooth is called. Both
 * change the shared mask and weights, and weighted smoothing also the sums, so clear is needed
 * before another round. m_finished tells finish_smooth whether finish had data to work with.
 */
#include "Shared/Interpolator_EmptyGrid_Double.h"

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Double_2D.h"
#include "Shared/Interpolator_TableRows.h"
#include "Shared/ModelGrid.h"
#include "Shared/Table.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Velmora {

// Sizes below 10 are raised to 10, so a request for 4 × 25 nodes makes arrays of 10 × 25. Loop
// bounds must come from m_numX and m_numY, not from the size asked for.
Interpolator_EmptyGrid_Double::Interpolator_EmptyGrid_Double(int32_t numX, int32_t numY)
    : m_numX(std::max(numX, 10)), m_numY(std::max(numY, 10))
{
    m_filled = Array_Bool_2D::instance(m_numX, m_numY);
    m_pass = Array_Bool_2D::instance(m_numX, m_numY);
    m_sums = Array_Double_2D::instance(m_numX, m_numY);
    m_weights = Array_Double_2D::instance(m_numX, m_numY);
    m_values = Array_Double_2D::instance(m_numX, m_numY);
    clear();
}

Interpolator_EmptyGrid_Double::~Interpolator_EmptyGrid_Double() = default;

std::shared_ptr<Interpolator_EmptyGrid_Double> Interpolator_EmptyGrid_Double::instance(int32_t numX, int32_t numY)
{
    return std::make_shared<Interpolator_EmptyGrid_Double>(numX, numY);
}

void Interpolator_EmptyGrid_Double::clear()
{
    m_count = 0;
    m_finished = false;
    m_filled->clear(false);
    m_pass->clear(false);
    m_sums->clear(0.0);
    m_weights->clear(0.0);
}

void Interpolator_EmptyGrid_Double::add(int32_t i, int32_t j, double value, double weight)
{
    if (i < 0 || j < 0 || i >= m_numX || j >= m_numY)
        return;
    // The floor of 1e-6 keeps the node above the 1e-8 test in finish, so a sample with zero or
    // negative weight still marks its node as filled.
    weight = std::max(weight, 1e-6);
    m_filled->m_data[i][j] = true;
    m_sums->m_data[i][j] += value * weight;
    m_weights->m_data[i][j] += weight;
    ++m_count;
}

void Interpolator_EmptyGrid_Double::addTableGrid(const std::shared_ptr<Table>& table,
                                                 const std::shared_ptr<ModelGrid>& grid, const std::string& column)
{
    interpolator_addTableRows<Interpolator_EmptyGrid_Double, double>(*this, table, grid.get(), column);
}

void Interpolator_EmptyGrid_Double::addTableGrid(const std::shared_ptr<Table>& table, ModelGrid* grid,
                                                 const std::string& column)
{
    interpolator_addTableRows<Interpolator_EmptyGrid_Double, double>(*this, table, grid, column);
}

std::shared_ptr<Array_Double_2D> Interpolator_EmptyGrid_Double::geometry(const std::shared_ptr<ModelGrid>& grid,
                                                                         const std::string& column,
                                                                         const std::shared_ptr<Table>& shots,
                                                                         const std::shared_ptr<Table>& stations,
                                                                         int32_t radius)
{
    clear();
    addTableGrid(shots, grid, column);
    addTableGrid(stations, grid, column);
    // Samples keep their weights in the node means; false only makes the fill treat nodes alike
    // apart from distance.
    return finish(radius, false);
}

std::shared_ptr<Array_Double_2D> Interpolator_EmptyGrid_Double::finish(int32_t radius, bool useWeights)
{
    m_passes = 0;
    m_finished = false;
    // Without samples the sums are returned as they are and m_finished stays false, which makes
    // finish_smooth skip its smoothing.
    if (m_count < 1)
        return m_sums->clone();
    radius = std::max(radius, 1);
    m_dataMask = m_filled->clone();
    bool** filled = m_filled->m_data;
    bool** pass = m_pass->m_data;
    double** sums = m_sums->m_data;
    double** weights = m_weights->m_data;
    double** values = m_values->m_data;
    const int32_t nx = m_numX;
    const int32_t ny = m_numY;
    int64_t good = 0;
    double minimumWeight = 1e40;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            // A node needs a usable weight to count as data; the others are taken out of the mask
            // and filled like empty ones. m_dataMask was copied before this test.
            if (filled[i][j] && weights[i][j] > 1e-8) {
                values[i][j] = sums[i][j] / weights[i][j];
                ++good;
                minimumWeight = std::min(minimumWeight, weights[i][j]);
            } else {
                filled[i][j] = false;
            }
        }
    if (good == 0)
        return m_sums->clone();
    // Filled nodes weigh less than any sampled one: with sample weights 0.5 and 2 they get 0.15.
    // This counts in later weighted passes and in finish_smooth.
    const double fillWeight = 0.3 * minimumWeight;

    // ratio[d] = h / (d + 1), the window weight at distance d, made once per pass.
    std::vector<double> ratio(static_cast<size_t>(radius) + 1);
    // Starting at 0 makes the first window 1 node wide on each side: radius 3 gives 1, 2, 3, 3.
    // Nodes close to data are thus filled from close neighbours, those further out from a wider
    // window.
    int32_t h = 0;
    for (;;) {
        ++m_passes;
        h = std::min(h + 1, radius);
        const double hd = h;
        for (int32_t d = 0; d <= h; ++d)
            ratio[d] = hd / (d + 1);
        // New marks go to pass while filled stays fixed, so a node filled in this pass is not used
        // as a source until the next.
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
                // Filling only nodes that touch a filled one, diagonals included, moves the front
                // one node per pass. With h at least 1 that neighbour lies inside the window, so W
                // is above zero.
                if (!near)
                    continue;
                const int32_t c0 = std::max(0, j - h);
                const int32_t c1 = std::min(ny - 1, j + h);
                // The sums are kept in single precision, as stored grids were made.
                float S = 0;
                float W = 0;
                for (int32_t r = r0; r <= r1; ++r) {
                    const bool* fr = filled[r];
                    const double* vr = values[r];
                    const double* wr = weights[r];
                    const double wi = ratio[std::abs(i - r)];
                    for (int32_t c = c0; c <= c1; ++c) {
                        if (!fr[c])
                            continue;
                        double w = ratio[std::abs(j - c)] * wi;
                        if (useWeights)
                            w *= wr[c];
                        // Each term is worked out in double and rounded to float as it is added,
                        // so changing the scan order or the type of the sums can shift the last
                        // digits of the results.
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
            break;
    }
    m_values->m_rangeStale = true;
    m_finished = true;
    return m_values->clone();
}

std::shared_ptr<Array_Double_2D> Interpolator_EmptyGrid_Double::finish_smooth(int32_t smoothHalfWidth, int32_t radius,
                                                                              bool useWeights)
{
    auto r = finish(radius, useWeights);
    if (!m_finished)
        return r;
    const int32_t s = std::max(smoothHalfWidth, 0);
    if (!useWeights) {
        r->smooth(s);
        return r;
    }
    // r is overwritten node by node below, so the window reads the unsmoothed values from this
    // copy. Afterwards m_sums no longer holds sums of samples, while m_values keeps the unsmoothed
    // result.
    m_sums->copy_from(r);
    double** sums = m_sums->m_data;
    double** weights = m_weights->m_data;
    for (int32_t i = 0; i < m_numX; ++i) {
        const int32_t r0 = std::max(0, i - s);
        const int32_t r1 = std::min(m_numX - 1, i + s);
        for (int32_t j = 0; j < m_numY; ++j) {
            const int32_t c0 = std::max(0, j - s);
            const int32_t c1 = std::min(m_numY - 1, j + s);
            double S = 0;
            double W = 0;
            for (int32_t a = r0; a <= r1; ++a)
                for (int32_t b = c0; b <= c1; ++b) {
                    S += sums[a][b] * weights[a][b];
                    W += weights[a][b];
                }
            // Windows are cut at the grid edges and divided by their own total weight: with s = 1
            // a corner averages 4 nodes, an inner node 9.
            r->m_data[i][j] = S / (1e-10 + W);
        }
    }
    r->m_rangeStale = true;
    return r;
}

} // namespace Velmora
