/*
 * Turns scattered, weighted samples into a full regular grid that reaches three bins beyond the
 * given bounds. There are two ways through: add() gathers samples at the nearest node and finish()
 * averages them and grows the result into the empty cells, or direct_exponential() computes each
 * node straight from arrays of samples. Both work in the same member arrays and return a clone of
 * one of them. Call clear() before gathering a new set, since a completed run leaves every cell
 * marked as filled.
 */
#include "Shared/Interpolator_SimpleGrid.h"

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Double_1D.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/Bounds.h"
#include "Shared/Errors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Shared/interpolators";
}

Interpolator_SimpleGrid::Interpolator_SimpleGrid(double binSize, const std::shared_ptr<Bounds>& x,
                                                 const std::shared_ptr<Bounds>& y)
    : m_binSize(binSize)
{
    // Null bounds leave the arrays unset and give no message; the methods below test hasCells()
    // before they touch an array.
    if (!x || !y)
        return;
    if (!x->m_valid || !y->m_valid) {
        std::cout << "Interpolator_Geometry::Interpolator_Geometry NOT VALID" << std::endl;
        return;
    }
    // Written as a negation so that NaN, for which every comparison is false, is turned away too.
    if (!(binSize > 0) || !std::isfinite(binSize)) {
        Errors::handle("Bad bin size", __LINE__, kSource);
        return;
    }
    const double xMin = x->m_min - 3 * binSize;
    const double xMax = x->m_max + 3 * binSize;
    const double yMin = y->m_min - 3 * binSize;
    const double yMax = y->m_max + 3 * binSize;
    // Nodes are counted at both ends: bounds 0 to 10 with bin size 1 become -3 to 13 and give 17
    // nodes. The counts stay in double until they pass the limit, because casting a value too
    // large for int32_t is undefined and an int32_t product could overflow.
    const double nx = std::floor((xMax - xMin) / binSize) + 1;
    const double ny = std::floor((yMax - yMin) / binSize) + 1;
    if (!(nx >= 1) || !(ny >= 1) || !(nx * ny <= MaximumCells)) {
        Errors::handle("Too many cells", __LINE__, kSource);
        return;
    }
    m_valid = true;
    m_xMin = xMin;
    m_xMax = xMax;
    m_yMin = yMin;
    m_yMax = yMax;
    m_numX = static_cast<int32_t>(nx);
    m_numY = static_cast<int32_t>(ny);
    m_filled = Array_Bool_2D::instance(m_numX, m_numY);
    m_pass = Array_Bool_2D::instance(m_numX, m_numY);
    m_sums = Array_Float_2D::instance(m_numX, m_numY);
    m_weights = Array_Float_2D::instance(m_numX, m_numY);
    m_values = Array_Float_2D::instance(m_numX, m_numY);
    // clear() leaves m_values alone, so it gets its own zero fill here.
    m_values->clear(0);
    clear();
}

Interpolator_SimpleGrid::~Interpolator_SimpleGrid() = default;

std::shared_ptr<Interpolator_SimpleGrid> Interpolator_SimpleGrid::instance(double binSize,
                                                                           const std::shared_ptr<Bounds>& x,
                                                                           const std::shared_ptr<Bounds>& y)
{
    return std::make_shared<Interpolator_SimpleGrid>(binSize, x, y);
}

std::shared_ptr<Array_Float_2D> Interpolator_SimpleGrid::emptyResult() const
{
    auto grid = Array_Float_2D::instance(1, 1);
    grid->clear(0);
    return grid;
}

void Interpolator_SimpleGrid::clear()
{
    m_count = 0;
    if (!hasCells())
        return;
    m_filled->clear(false);
    m_pass->clear(false);
    m_sums->clear(0);
    m_weights->clear(0);
}

void Interpolator_SimpleGrid::add(double x, double y, float value, float weight)
{
    if (!hasCells() || !(x > m_xMin) || !(y > m_yMin))
        return;
    // Adding 0.5 before the cast picks the nearest node: with m_xMin = -3 and bin size 1, x = 0.6
    // gives u = 4.1 and i = 4, the node at 1.
    const double u = (x - m_xMin) / m_binSize + 0.5;
    const double v = (y - m_yMin) / m_binSize + 0.5;
    // Must come before the cast, so that i and j are valid indexes below.
    if (!(u < m_numX) || !(v < m_numY))
        return;
    const int32_t i = static_cast<int32_t>(u);
    const int32_t j = static_cast<int32_t>(v);
    // Keeps the weight sum above zero, since fillGaps() divides by it; zero and negative weights
    // count as 0.01.
    weight = std::max(weight, 0.01f);
    m_filled->m_data[i][j] = true;
    m_sums->m_data[i][j] += value * weight;
    m_weights->m_data[i][j] += weight;
    ++m_count;
}

// Works in passes, each reaching one cell further out from the filled ones, with a window that
// widens by one per pass up to radius. At least one cell must be filled on entry, or the loop
// would never end; finish() checks m_count for this reason.
void Interpolator_SimpleGrid::fillGaps(Array_Bool_2D& filledMask, Array_Bool_2D& passMask, Array_Float_2D& sumsGrid,
                                       Array_Float_2D& weightsGrid, Array_Float_2D& valuesGrid, int32_t radius,
                                       bool useWeights)
{
    radius = std::max(radius, 1);
    bool** filled = filledMask.m_data;
    bool** pass = passMask.m_data;
    float** sums = sumsGrid.m_data;
    float** weights = weightsGrid.m_data;
    float** values = valuesGrid.m_data;
    const int32_t nx = filledMask.m_length1;
    const int32_t ny = filledMask.m_length2;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            if (filled[i][j])
                values[i][j] = sums[i][j] / weights[i][j];

    // ratio[d] = h / (d + 1), the window weight at distance d, made once per pass.
    std::vector<float> ratio(static_cast<size_t>(radius) + 1);
    int32_t h = 0;
    for (;;) {
        h = std::min(h + 1, radius);
        const float hf = static_cast<float>(h);
        // For h = 2 the ratios are 2, 1 and 0.67. The factor h enters S and W alike and cancels in
        // S / W, so 1 / (d + 1) alone shapes the mean.
        for (int32_t d = 0; d <= h; ++d)
            ratio[d] = hf / static_cast<float>(d + 1);
        // New cells are marked in pass, not in filled, so a cell filled in this pass feeds its
        // neighbours only from the next one and the result doesn't depend on the scan order. Using
        // ny as the byte count relies on a one-byte bool.
        for (int32_t i = 0; i < nx; ++i)
            std::memcpy(pass[i], filled[i], static_cast<size_t>(ny));
        bool metEmpty = false;
        for (int32_t i = 0; i < nx; ++i) {
            const int32_t r0 = std::max(0, i - h);
            const int32_t r1 = std::min(nx - 1, i + h);
            for (int32_t j = 0; j < ny; ++j) {
                if (filled[i][j])
                    continue;
                metEmpty = true;
                const int32_t c0 = std::max(0, j - h);
                const int32_t c1 = std::min(ny - 1, j + h);
                float S = 0;
                float W = 0;
                bool near = false;
                for (int32_t r = r0; r <= r1; ++r) {
                    const bool* fr = filled[r];
                    const int32_t di = std::abs(i - r);
                    const float wi = ratio[di];
                    for (int32_t c = c0; c <= c1; ++c) {
                        if (!fr[c])
                            continue;
                        const int32_t dj = std::abs(j - c);
                        float w = ratio[dj] * wi;
                        if (useWeights)
                            w *= weights[r][c];
                        W += w;
                        S += w * values[r][c];
                        if (di <= 1 && dj <= 1)
                            near = true;
                    }
                }
                // A cell waits until one of its eight neighbours is filled, even when the window
                // already reaches data further away.
                if (!near)
                    continue;
                values[i][j] = S / W;
                pass[i][j] = true;
                // With useWeights, a filled-in cell counts in later passes as little as the
                // lightest sample.
                weights[i][j] = 0.01f;
            }
        }
        for (int32_t i = 0; i < nx; ++i)
            std::memcpy(filled[i], pass[i], static_cast<size_t>(ny));
        if (!metEmpty)
            break;
    }
    valuesGrid.m_rangeStale = true;
}

std::shared_ptr<Array_Float_2D> Interpolator_SimpleGrid::finish(int32_t radius, bool useWeights)
{
    if (!hasCells())
        return emptyResult();
    // fillGaps() can't start without a filled cell, so the sums are returned instead, which are
    // zero after clear().
    if (m_count < 1)
        return m_sums->clone();
    fillGaps(*m_filled, *m_pass, *m_sums, *m_weights, *m_values, radius, useWeights);
    return m_values->clone();
}

std::shared_ptr<Array_Float_2D> Interpolator_SimpleGrid::direct_exponential(const std::shared_ptr<Array_Double_1D>& xs,
                                                                            const std::shared_ptr<Array_Double_1D>& ys,
                                                                            const std::shared_ptr<Array_Double_1D>& values,
                                                                            double length)
{
    if (!hasCells())
        return emptyResult();
    // With a bad length the grid comes back as last computed, or zero if nothing has been computed
    // yet.
    if (!(length > 0) || !std::isfinite(length)) {
        Errors::handle("Bad length", __LINE__, kSource);
        return m_values->clone();
    }
    // Arrays of unequal length are used up to the shortest; a null one gives n = 0 and so a grid
    // of zeros.
    uint64_t n = 0;
    if (xs && ys && values)
        n = std::min({xs->length(), ys->length(), values->length()});
    m_filled->clear(true);
    m_pass->clear(true);
    m_sums->clear(0);
    m_weights->clear(0);
    for (int32_t i = 0; i < m_numX; ++i) {
        const double X = m_xMin + i * m_binSize;
        for (int32_t j = 0; j < m_numY; ++j) {
            const double Y = m_yMin + j * m_binSize;
            // The tiny start value avoids 0 / 0 where no sample contributes. It outweighs a sample
            // more than about 69 lengths away, so values fade to 0 out there.
            double W = 1e-30;
            double S = 0;
            for (uint64_t k = 0; k < n; ++k) {
                const double dx = X - xs->m_data[k];
                const double dy = Y - ys->m_data[k];
                const double t = std::exp(-std::sqrt(dx * dx + dy * dy) / length);
                W += t;
                S += values->m_data[k] * t;
            }
            m_values->m_data[i][j] = static_cast<float>(S / W);
            m_sums->m_data[i][j] = static_cast<float>(S);
            m_weights->m_data[i][j] = static_cast<float>(W);
        }
    }
    m_values->m_rangeStale = true;
    return m_values->clone();
}

} // namespace Velmora
