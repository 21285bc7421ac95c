/*
 * Turns scattered values in world coordinates into a regular grid in one of two ways. Either add()
 * accumulates values and weights into cells and finish() averages them and fills the gaps, or
 * direct_exponential() computes each cell from all the points given to it. Both leave their result
 * in m_values and return a copy. The constructor makes cells only after every check has passed,
 * and the other members test for cells before touching them. fillGaps() is static and works on
 * whatever arrays it is handed, so other grids can use the same rule.
 */
#include "Shared/Grids/Interpolator_SimpleGrid.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_Cells.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
const char* const kSource = "Shared/interpolators";
}

Interpolator_SimpleGrid::Interpolator_SimpleGrid(double binSize, const std::shared_ptr<Bounds>& x,
                                                 const std::shared_ptr<Bounds>& y)
    : m_binSize(binSize)
{
    // Missing bounds leave an object without cells and are not reported, unlike the cases below.
    if (!x || !y)
        return;
    if (!x->m_valid || !y->m_valid) {
        std::cout << "Interpolator_Geometry::Interpolator_Geometry NOT VALID" << std::endl;
        return;
    }
    if (!(binSize > 0) || !std::isfinite(binSize)) {
        Errors::handle("Bad bin size", __LINE__, kSource);
        return;
    }
    const double xMin = x->m_min - 3 * binSize;
    const double xMax = x->m_max + 3 * binSize;
    const double yMin = y->m_min - 3 * binSize;
    const double yMax = y->m_max + 3 * binSize;
    // The extra one counts the node at the far end: a range of 0 to 100 with a bin of 10 is
    // widened to -30 to 130, which is 16 bins and 17 nodes.
    const double nx = std::floor((xMax - xMin) / binSize) + 1;
    const double ny = std::floor((yMax - yMin) / binSize) + 1;
    // The negated comparisons refuse NaN and infinite counts too, and the cap guarantees that the
    // casts to int32 below fit.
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
    // The helper receives only this object, so the cell counts have to be in place first.
    interpolator_makeCells(*this);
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
    // The count is reset even without cells, so it never outlives the sums it belongs to.
    m_count = 0;
    if (!hasCells())
        return;
    interpolator_clearCells(*this);
}

void Interpolator_SimpleGrid::add(double x, double y, float value, float weight)
{
    // Written as negations so that a NaN coordinate is dropped as well.
    if (!hasCells() || !(x > m_xMin) || !(y > m_yMin))
        return;
    // The half bin makes truncation pick the nearest centre. With m_xMin -30 and a bin of 10, x =
    // 4 gives 3.9 and cell 3, centred on 0; x = 6 gives 4.1 and cell 4, centred on 10.
    const double u = (x - m_xMin) / m_binSize + 0.5;
    const double v = (y - m_yMin) / m_binSize + 0.5;
    // Checked in double before the casts, because a far-off position might not fit an int32. The
    // lower side needs no test, as u and v are at least 0.5 here.
    if (!(u < m_numX) || !(v < m_numY))
        return;
    const int32_t i = static_cast<int32_t>(u);
    const int32_t j = static_cast<int32_t>(v);
    interpolator_addToCell(*this, i, j, value, weight, 0.01f);
}

// The size is taken from the filled mask alone, so the other four grids must be at least as large.
// Every cell marked filled needs a weight other than 0, since it is divided by.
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
    // The averages must be ready before the gaps are filled, because empty cells are computed from
    // the values of filled ones. A cell with sum 70 and weight 4 becomes 17.5.
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j)
            if (filled[i][j])
                values[i][j] = sums[i][j] / weights[i][j];

    interpolator_fillGaps(filled, pass, values, weights, nx, ny, radius, 0, 0.01f, useWeights);
    // The cells were written through raw row pointers, so the grid has to be told that its range
    // is out of date.
    valuesGrid.m_rangeStale = true;
}

std::shared_ptr<Array_Float_2D> Interpolator_SimpleGrid::finish(int32_t radius, bool useWeights)
{
    if (!hasCells())
        return emptyResult();
    if (m_count < 1)
        return m_sums->clone();
    fillGaps(*m_filled, *m_pass, *m_sums, *m_weights, *m_values, radius, useWeights);
    return m_values->clone();
}

// Takes time proportional to cells times points, as no point is cut off by distance. A point of
// value 10 on the cell centre and one of value 20 at a distance equal to length weigh 1 and 0.368,
// which gives about 12.69.
std::shared_ptr<Array_Float_2D> Interpolator_SimpleGrid::direct_exponential(const std::shared_ptr<Array_Double_1D>& xs,
                                                                            const std::shared_ptr<Array_Double_1D>& ys,
                                                                            const std::shared_ptr<Array_Double_1D>& values,
                                                                            double length)
{
    if (!hasCells())
        return emptyResult();
    // A bad length returns the present values unchanged.
    if (!(length > 0) || !std::isfinite(length)) {
        Errors::handle("Bad length", __LINE__, kSource);
        return m_values->clone();
    }
    // Arrays of unequal length are read up to the shortest, and if one of them is null there are
    // no points and every cell becomes 0.
    uint64_t n = 0;
    if (xs && ys && values)
        n = std::min({xs->length(), ys->length(), values->length()});
    // Every cell gets a value below, so all are marked filled. Sums and weights gathered by add()
    // are lost here.
    m_filled->clear(true);
    m_pass->clear(true);
    m_sums->clear(0);
    m_weights->clear(0);
    for (int32_t i = 0; i < m_numX; ++i) {
        const double X = m_xMin + i * m_binSize;
        for (int32_t j = 0; j < m_numY; ++j) {
            const double Y = m_yMin + j * m_binSize;
            // The tiny start value prevents 0 / 0 when there are no points or all weights
            // underflow. It also draws the result towards 0 at distances of roughly 70 lengths and
            // more.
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
