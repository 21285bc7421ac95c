/*
 * Accumulates weighted single-precision values per cell and turns them into a grid without gaps.
 * Table rows and merged interpolators all feed the same sums, weights and filled mask, which the
 * finishing calls then average and spread into the empty cells. Finishing marks the gaps as filled
 * and changes their weights, so clear() has to come before the next data set. The copying and the
 * in-place variant differ only in how they hand out the result and keep the data mask.
 */
#include "Shared/Grids/Interpolator_EmptyGrid.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_Cells.h"
#include "Shared/Grids/Interpolator_TableRows.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kSource = "Shared/interpolators";
}

Interpolator_EmptyGrid::Interpolator_EmptyGrid(int32_t numX, int32_t numY)
    : m_numX(std::max(numX, 2)), m_numY(std::max(numY, 2))
{
    interpolator_makeCells(*this);
    // clear() leaves the values grid alone, so it gets its initial zeros here.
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
    interpolator_clearCells(*this);
}

void Interpolator_EmptyGrid::add(int32_t i, int32_t j, float value, float weight)
{
    if (i < 0 || j < 0 || i >= m_numX || j >= m_numY)
        return;
    // Value 4 with weight 1 and value 10 with weight 2 leave sum 24 and weight 3, which finish
    // averages to 8. The minimum weight keeps that division away from zero.
    interpolator_addToCell(*this, i, j, value, weight, 0.01f);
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

// Shots and stations add up in the same cells, so a cell hit by both gets their joint average.
// Anything added before the call is discarded.
std::shared_ptr<Array_Float_2D> Interpolator_EmptyGrid::geometry(const std::shared_ptr<ModelGrid>& grid,
                                                                 const std::string& column,
                                                                 const std::shared_ptr<Table>& shots,
                                                                 const std::shared_ptr<Table>& stations, int32_t radius)
{
    clear();
    addTableGrid(shots, grid, column);
    addTableGrid(stations, grid, column);
    return finish(radius, false);
}

// Merge before the other interpolator is finished: its gap cells then count as filled with weight
// 0.01 and sum 0, and would be added as zeros.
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
                // Dividing and letting add() multiply again carries the sum over: sum 24 with
                // weight 3 goes in as value 8, weight 3. The count rises by one per merged cell,
                // however many values that cell had received.
                const float w = other->m_weights->m_data[i][j];
                add(i, j, other->m_sums->m_data[i][j] / w, w);
            }
}

std::shared_ptr<Array_Float_2D> Interpolator_EmptyGrid::finish(int32_t radius, bool useWeights)
{
    m_passes = 0;
    // The gap filling stops only when no empty cell is left, so it must not start without a data
    // cell.
    if (m_count < 1)
        return m_sums->clone();
    // Has to precede fill(), which leaves every cell of m_filled true; afterwards this copy alone
    // tells data from filled-in cells.
    m_dataMask = m_filled->clone();
    fill(radius, useWeights);
    return m_values->clone();
}

std::shared_ptr<Array_Float_2D> Interpolator_EmptyGrid::finish_inPlace(int32_t radius, bool useWeights)
{
    m_passes = 0;
    if (m_count < 1)
        return m_sums;
    // The mask is the filled cells before the gaps are filled, as finish() copies it; one that
    // another holds keeps its cells, so it is replaced as there.
    if (m_dataMask && m_dataMask.use_count() == 1 && m_dataMask->m_length1 == m_filled->m_length1 &&
        m_dataMask->m_length2 == m_filled->m_length2) {
        for (int32_t i = 0; i < m_filled->m_length1; ++i)
            std::copy_n(m_filled->m_data[i], m_filled->m_length2, m_dataMask->m_data[i]);
    } else {
        m_dataMask = m_filled->clone();
    }
    fill(radius, useWeights);
    return m_values;
}

void Interpolator_EmptyGrid::fill(int32_t radius, bool useWeights)
{
    radius = std::max(radius, 1);
    bool** filled = m_filled->m_data;
    bool** pass = m_pass->m_data;
    float** sums = m_sums->m_data;
    float** weights = m_weights->m_data;
    float** values = m_values->m_data;
    const int32_t nx = m_numX;
    const int32_t ny = m_numY;
    // Sums of gap cells stay 0 while their weights become 0.01 later, so running this again
    // without clear() would overwrite the filled-in values with 0.
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            if (filled[i][j])
                values[i][j] = sums[i][j] / weights[i][j];

    // Starting at radius / 2 skips the narrowest windows: radius 10 begins with half-width 6 and
    // grows to 10, while radius 1 begins and stays at 1.
    m_passes = interpolator_fillGaps(filled, pass, values, weights, nx, ny, radius, radius / 2, 0.01f, useWeights);
    m_values->m_rangeStale = true;
}

// The returned copy is dropped; the result remains in m_values, with m_dataMask and m_passes
// describing it.
void Interpolator_EmptyGrid::finish_defaults()
{
    finish(m_defaultRadius, m_defaultUseWeights);
}

} // namespace Velmora
