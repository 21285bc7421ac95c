/*
 * Accumulates weighted double-precision values per cell, averages them and fills the gaps, with an
 * optional smoothing step on top. Control runs from clear through the adds to finish, and
 * finish_smooth calls finish itself. The m_finished flag separates a real result from the plain
 * copy of the sums returned when there was nothing to average. Finishing alters masks and weights,
 * and weighted smoothing overwrites the sums too, so new data must start with clear().
 */
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Grids/Interpolator_Cells.h"
#include "Shared/Grids/Interpolator_TableRows.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <algorithm>

namespace Velmora {

Interpolator_EmptyGrid_Double::Interpolator_EmptyGrid_Double(int32_t numX, int32_t numY)
    : m_numX(std::max(numX, 10)), m_numY(std::max(numY, 10))
{
    interpolator_makeCells(*this);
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
    interpolator_clearCells(*this);
}

void Interpolator_EmptyGrid_Double::add(int32_t i, int32_t j, double value, double weight)
{
    if (i < 0 || j < 0 || i >= m_numX || j >= m_numY)
        return;
    interpolator_addToCell(*this, i, j, value, weight, 1e-6);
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
    return finish(radius, false);
}

std::shared_ptr<Array_Double_2D> Interpolator_EmptyGrid_Double::finish(int32_t radius, bool useWeights)
{
    m_passes = 0;
    // Reset before the early returns, so that a run without usable data cannot keep the flag of an
    // earlier one.
    m_finished = false;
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
            // Cells filled through add() weigh at least 1e-6 and pass this test; it matters for
            // weights written to the grid directly.
            if (filled[i][j] && weights[i][j] > 1e-8) {
                values[i][j] = sums[i][j] / weights[i][j];
                ++good;
                minimumWeight = std::min(minimumWeight, weights[i][j]);
            } else {
                // A rejected cell becomes a gap and is filled from its neighbours, although
                // m_dataMask, copied above, still marks it.
                filled[i][j] = false;
            }
        }
    // Cells may have been counted and still all be rejected, and the gap filling needs at least
    // one source to come to an end.
    if (good == 0)
        return m_sums->clone();
    // With data weights 2 and 5 the filled-in cells get 0.6, so any data cell outweighs them, both
    // in later weighted passes and in weighted smoothing.
    const double fillWeight = 0.3 * minimumWeight;

    // A start of 0 makes the first window one cell wide on each side, then 2, 3 and so on up to
    // the radius.
    m_passes = interpolator_fillGaps(filled, pass, values, weights, nx, ny, radius, 0, fillWeight, useWeights);
    m_values->m_rangeStale = true;
    m_finished = true;
    return m_values->clone();
}

// Smooths the finished grid with a window of smoothHalfWidth cells on each side, cut off at the
// grid edges. Only the returned copy is smoothed; m_values keeps the unsmoothed result.
std::shared_ptr<Array_Double_2D> Interpolator_EmptyGrid_Double::finish_smooth(int32_t smoothHalfWidth, int32_t radius,
                                                                              bool useWeights)
{
    auto r = finish(radius, useWeights);
    // Here r is just the copy of the sums, with no averages to smooth.
    if (!m_finished)
        return r;
    const int32_t s = std::max(smoothHalfWidth, 0);
    if (!useWeights) {
        r->smooth(s);
        return r;
    }
    // The window below must read unsmoothed values while r is being overwritten, so m_sums serves
    // as the source copy and no longer holds accumulated sums.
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
            // After a finished run every cell has a positive weight, so W is positive and the tiny
            // term only pulls the mean slightly towards 0. A window with values 8 and 2 at weights
            // 2 and 0.6 gives 17.2 / 2.6, about 6.6.
            r->m_data[i][j] = S / (1e-10 + W);
        }
    }
    r->m_rangeStale = true;
    return r;
}

} // namespace Velmora
