/*
 * Works on a grid of floats held as m_length1 rows of m_length2 cells: cell access that survives
 * bad indices, in-place arithmetic on the whole grid, several kinds of smoothing, and filling of
 * gaps. The smoothings share one pattern: a weighted sum of values is divided by the sum of the
 * weights that took part, so windows cut off by an edge or thinned by a mask still give a proper
 * average. Sums are kept in flat arrays where cell (i, j) sits at i * n2 + j. The m_rangeStale
 * flag links cell writes to the cached range; the two smoothings driven by a weight grid set it on
 * that grid and call computeRanges before they read max. Gap filling changes the caller's mask as
 * well as the cells.
 */
#include "Shared/Arrays/Array_Float_2D.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/GridKernels.h"
#include "Shared/Arrays/Tools_Array.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Shared/array";

// Brings a requested half width into 1 .. largest. With largest 300, 0 becomes 1, 299 stays and
// 500 becomes 300. The lower bound matters to the kernels built from it: a / (a + k) with a = 0
// would be 0 / 0 at the centre.
int32_t clampHalfWidth(int32_t h, int32_t largest)
{
    if (h <= 1)
        return 1;
    return h > largest - 1 ? largest : h;
}

// Whether other is there ("nullptr" if not) with the sizes of grid ("bad lengths" if not).
bool sameGrid(const std::shared_ptr<Array_Float_2D>& other, const Array_Float_2D& grid)
{
    if (!other) {
        Errors::handle("nullptr", __LINE__, kSource);
        return false;
    }
    // Both sizes must match exactly, because the callers index the two grids with the same i and j
    // and do no further bounds checks.
    if (other->m_length1 != grid.m_length1 || other->m_length2 != grid.m_length2) {
        Errors::handle("bad lengths", __LINE__, kSource);
        return false;
    }
    return true;
}

// A mask larger than the grid is accepted, since only its first n1 rows and n2 columns are read; a
// smaller one would be read past its end.
bool maskCovers(const Array_Bool_2D& mask, int32_t n1, int32_t n2)
{
    return mask.m_length1 >= n1 && mask.m_length2 >= n2;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and records

Array_Float_2D::Array_Float_2D(int32_t length1, int32_t length2)
{
    create(length1, length2);
}

Array_Float_2D::Array_Float_2D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Float_2D::~Array_Float_2D() = default;

std::shared_ptr<Array_Float_2D> Array_Float_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_Float_2D>(length1, length2);
}

std::shared_ptr<Array_Float_2D> Array_Float_2D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Float_2D>(buffer);
}

// ---------------------------------------------------------------------------------------------
// Cell access

float Array_Float_2D::get(int32_t i1, int32_t i2)
{
    if (holds(i1, i2))
        return m_data[i1][i2];
    // Printing stops after 100 bad reads so that a loop with a wrong index does not flood the
    // output, while the counter goes on counting.
    if (m_indexErrors < 100) {
        std::printf("Array_Float_2D::get ERROR i1 %d i2 %d m_length1 %d m_length2 %d\n", i1, i2, m_length1,
                    m_length2);
        std::fflush(stdout);
    }
    ++m_indexErrors;
    // A bad index gives the nearest edge cell: on a 10 by 10 grid (-3, 12) reads (0, 9). The grid
    // needs at least one cell on each axis, as the upper bound of the clamp would otherwise be -1.
    const int32_t c1 = std::clamp(i1, 0, m_length1 - 1);
    const int32_t c2 = std::clamp(i2, 0, m_length2 - 1);
    return m_data[c1][c2];
}

// Unlike get, a bad index is dropped without a message or a count, because there is no sensible
// cell to add to.
void Array_Float_2D::add(int32_t i1, int32_t i2, float v)
{
    if (!holds(i1, i2))
        return;
    m_data[i1][i2] += v;
    m_rangeStale = true;
}

// ---------------------------------------------------------------------------------------------
// Whole-grid operations

void Array_Float_2D::clip_percent(double percent, float lo, float hi)
{
    // Only cells within lo .. hi count towards the average, so outliers cannot shift the limits,
    // yet the clipping afterwards covers the whole grid. NaN fails both comparisons and is neither
    // counted nor clipped.
    double sum = 0;
    int64_t count = 0;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float v = m_data[i][j];
            if (v >= lo && v <= hi) {
                sum += v;
                ++count;
            }
        }
    }
    float low;
    float high;
    if (count != 0) {
        const double average = sum / static_cast<double>(count);
        // The band is a ratio around the average, not a distance: with average 10 and percent 50
        // the factor is 1.5, so cells are held between 6.67 and 15.
        const double factor = 1 + 0.01 * percent;
        low = static_cast<float>(average / factor);
        high = static_cast<float>(average * factor);
    } else {
        // With no cell inside lo .. hi there is no average, so both limits fall on the midpoint
        // and each cell that is not NaN takes that one value.
        low = high = (lo + hi) * 0.5f;
    }
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float v = m_data[i][j];
            if (v < low)
                m_data[i][j] = low;
            if (v > high)
                m_data[i][j] = high;
        }
    }
}

// Takes the root of the magnitude and keeps the sign, so 9 becomes 3 and -9 becomes -3. Zero and
// NaN match neither branch and stay as they are.
void Array_Float_2D::math_sqrt()
{
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float v = m_data[i][j];
            if (v > 0)
                m_data[i][j] = std::sqrt(v);
            else if (v < 0)
                m_data[i][j] = -std::sqrt(-v);
        }
    }
}

void Array_Float_2D::math_log10()
{
    // The cap is the largest magnitude; a NaN cell must not take its place, or every cell of
    // the grid would fall below the threshold.
    float cap = 0.001f;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float a = std::fabs(m_data[i][j]);
            if (!std::isnan(a) && !(cap > a))
                cap = a;
        }
    }
    // Cells more than four decades below the largest magnitude become 0, which keeps tiny values
    // from turning into large logarithms. With a largest magnitude of 1000 the threshold is 0.1:
    // 100 becomes 2, -100 becomes -2 and 0.05 becomes 0. The starting cap of 0.001 keeps the
    // threshold above zero on an all-zero grid. A magnitude between the threshold and 1 changes
    // sign, as 0.5 gives -0.30.
    const float threshold = cap / 10000.0f;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float v = m_data[i][j];
            if (v > 0)
                m_data[i][j] = v > threshold ? static_cast<float>(std::log10(static_cast<double>(v))) : 0.0f;
            else if (v < 0)
                m_data[i][j] = -v > threshold ? static_cast<float>(-std::log10(-static_cast<double>(v))) : 0.0f;
        }
    }
}

float Array_Float_2D::mean()
{
    double sum = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            sum += m_data[i][j];
    // The tiny addend makes an empty grid return 0 instead of 0 / 0; for a real cell count it is
    // far below float precision. The product is formed in double so that two large lengths cannot
    // overflow int32_t.
    return static_cast<float>(sum / (1e-10 + double(m_length1) * double(m_length2)));
}

void Array_Float_2D::convertToZeroMean()
{
    double sum = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            sum += m_data[i][j];
    // The mean is fixed before the first subtraction, so each cell is shifted by the same amount.
    // No guard is needed for an empty grid: the quotient is NaN there, but no cell exists to
    // receive it.
    const float m = static_cast<float>(sum / (double(m_length1) * double(m_length2)));
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] -= m;
}

// Pulls the cells towards the mean by the factor f while leaving the mean where it was: with mean
// 10 and f = 2, a cell of 16 becomes 13. An f below 1 spreads them instead, and f must not be 0.
void Array_Float_2D::compress_range_linear(float f)
{
    const float m = mean();
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float scaled = (m_data[i][j] - m) / f;
            m_data[i][j] = static_cast<float>(static_cast<double>(scaled) + static_cast<double>(m));
        }
    }
}

void Array_Float_2D::compress_range_nonlinear(float x)
{
    const float m = mean();
    double deviation = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            deviation += std::fabs(static_cast<double>(m) - m_data[i][j]);
    // The mean absolute deviation is the unit in which the compression below measures distance
    // from the mean. The added 1e-10 gives 0 for an empty grid, and the negated test that follows
    // also returns when d is NaN.
    const double d = deviation / (1e-10 + double(m_length1) * double(m_length2));
    // All cells equal: there is no spread to compress, and z below would divide by zero.
    if (!(d >= 1e-30))
        return;
    const double a = -static_cast<double>(x) / 2;
    const double a2 = a * a;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            // For z >= 0 the result c is the root of c * c + x * c = z, mirrored for negative z,
            // so growth turns from nearly linear to square root. With mean 10, d = 2 and x = 1, a
            // cell of 22 has z = 6, c = sqrt(6.25) - 0.5 = 2, and ends at 14. The min keeps small
            // distances from being enlarged: for x = 0 and z = 0.25 the root is 0.5, but 0.25 is
            // kept.
            const double z = (m_data[i][j] - static_cast<double>(m)) / d;
            double compressed;
            if (z < 0)
                compressed = -std::min(-z, std::sqrt(a2 - z) + a);
            else
                compressed = std::min(z, std::sqrt(z + a2) + a);
            m_data[i][j] = static_cast<float>(compressed * d + m);
        }
    }
}

float Array_Float_2D::interpolate(double x, double y)
{
    int32_t i0, i1, j0, j1;
    float w0, w1, u0, u1;
    // Each axis yields two cell indices and their two weights, and the four corner cells are mixed
    // by the products. Weights 0.75 and 0.25 on the first axis with 0.5 and 0.5 on the second give
    // 0.375, 0.125, 0.375 and 0.125, in the order of the sum.
    GridKernels::bilinearAxis(x, m_length1, i0, i1, w0, w1);
    GridKernels::bilinearAxis(y, m_length2, j0, j1, u0, u1);
    return w0 * u0 * m_data[i0][j0] + w1 * u0 * m_data[i1][j0] + w0 * u1 * m_data[i0][j1] +
           w1 * u1 * m_data[i1][j1];
}

// Sizes are not compared: where other is smaller, its get supplies the nearest edge cell and
// reports each such read. A null other leaves the grid untouched without a message. Each cell goes
// through add(i, j, v), which marks the range stale.
void Array_Float_2D::add(const std::shared_ptr<Array_Float_2D>& other, float factor)
{
    if (!other)
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            add(i, j, other->get(i, j) * factor);
}

void Array_Float_2D::minimum(const std::shared_ptr<Array_Float_2D>& other)
{
    if (!sameGrid(other, *this))
        return;
    // A comparison with NaN is false, so a NaN in either grid leaves this grid's cell as it was;
    // the same holds in maximum.
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (other->m_data[i][j] < m_data[i][j])
                m_data[i][j] = other->m_data[i][j];
}

void Array_Float_2D::maximum(const std::shared_ptr<Array_Float_2D>& other)
{
    if (!sameGrid(other, *this))
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (other->m_data[i][j] > m_data[i][j])
                m_data[i][j] = other->m_data[i][j];
}

void Array_Float_2D::copy_from(const std::shared_ptr<Array_Float_2D>& other)
{
    if (!sameGrid(other, *this))
        return;
    copyCells(*other);
}

void Array_Float_2D::derivative_axis2(const std::shared_ptr<Array_Float_2D>& source)
{
    // An unusable source gives a grid of zeros, not the previous contents, so old values cannot
    // pass for a derivative.
    if (!source || source->m_length1 != m_length1 || source->m_length2 != m_length2) {
        clear(0);
        return;
    }
    // Central difference along a row; the two end cells lack a neighbour and are set to 0. The row
    // 1, 4, 9, 16 gives 0, 4, 6, 0. The source must be a different grid from this one, because
    // cell j - 1 has already been written when cell j is computed.
    for (int32_t i = 0; i < m_length1; ++i) {
        put(i, 0, 0);
        put(i, m_length2 - 1, 0);
        for (int32_t j = 1; j < m_length2 - 1; ++j)
            put(i, j, 0.5f * (source->m_data[i][j + 1] - source->m_data[i][j - 1]));
    }
}

std::shared_ptr<Array_Float_2D> Array_Float_2D::clone()
{
    return cloneCells();
}

std::shared_ptr<Array_Double_2D> Array_Float_2D::clone_double()
{
    auto copy = std::make_shared<Array_Double_2D>(m_length1, m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            copy->m_data[i][j] = m_data[i][j];
    return copy;
}

void Array_Float_2D::check(const std::string& label, int32_t lastRow)
{
    // A negative lastRow, or one past the end, means all rows; otherwise lastRow itself is
    // included, so 4 checks rows 0 to 4. The scan reports only the first NaN or infinite cell and
    // changes nothing.
    int32_t last = m_length1 - 1;
    if (lastRow >= 0 && lastRow < last)
        last = lastRow;
    for (int32_t i = 0; i <= last; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const float v = m_data[i][j];
            if (std::isnan(v) || std::fabs(v) > FLT_MAX) {
                std::cout << "Array_Float_2D::check  " << label << "  " << i << "  " << j << std::endl;
                return;
            }
        }
    }
}

void Array_Float_2D::print_ranges_y(const std::string& label)
{
    // Samples every fifth column. A column without a usable value, for example all NaN, keeps the
    // starting limits and prints 1e+20 and -1e+20.
    for (int32_t c = 0; c < m_length2; c += 5) {
        float smallest = 1e20f;
        float largest = -1e20f;
        for (int32_t i = 0; i < m_length1; ++i) {
            const float v = m_data[i][c];
            if (v < smallest)
                smallest = v;
            if (v > largest)
                largest = v;
        }
        std::cout << " Array_Float_2D::print_ranges_y " << "  " << label << "  " << c << "  " << smallest << "  "
                  << largest << std::endl;
    }
}

// ---------------------------------------------------------------------------------------------
// Smoothing. Each window smoothing reads only values from before the call and writes its
// results straight into the rows, leaving m_rangeStale as it was.

void Array_Float_2D::smooth(int32_t halfWidth)
{
    // The averages for the whole grid are complete before the first cell is overwritten; otherwise
    // later cells would average values that are already smoothed.
    const auto averages = windowAverages(clampHalfWidth(halfWidth, 300));
    const size_t n2 = static_cast<size_t>(m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] = static_cast<float>(averages[i * n2 + j]);
}

void Array_Float_2D::smooth(int32_t halfWidth, const std::shared_ptr<Array_Bool_2D>& mask)
{
    if (!mask)
        return;
    if (!maskCovers(*mask, m_length1, m_length2)) {
        Errors::handle("bad mask", __LINE__, kSource);
        return;
    }
    const int32_t h = clampHalfWidth(halfWidth, 200);
    const int32_t s = 2 * h;
    const auto w = decayWeights(h);

    const size_t n2 = static_cast<size_t>(m_length2);
    // Both arrays start at zero and are filled only under the mask. Summing them with the same
    // weights gives the weighted values and the weight that really took part, so cells outside the
    // mask do not pull the result towards 0. For two masked cells 4 and 8 with weights 1 and 0.5
    // the result is 8 / 1.5 = 5.33.
    std::vector<double> masked(static_cast<size_t>(m_length1) * n2);
    std::vector<double> flags(masked.size());
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            if (mask->m_data[i][j]) {
                masked[i * n2 + j] = m_data[i][j];
                flags[i * n2 + j] = 1;
            }
        }
    }
    const auto sums = GridKernels::windowSums(masked, m_length1, m_length2, w, s);
    const auto weights = GridKernels::windowSums(flags, m_length1, m_length2, w, s);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (mask->m_data[i][j])
                m_data[i][j] = static_cast<float>(sums[i * n2 + j] / (1e-20 + weights[i * n2 + j]));
}

void Array_Float_2D::smooth_onlyFlagged(int32_t halfWidth, const std::shared_ptr<Array_Bool_2D>& mask)
{
    if (!mask)
        return;
    // Only the overlap of mask and grid is considered, so a mask of any size will do. The mask
    // chooses which cells are written, not which are averaged: windowAverages is not given it, so
    // unflagged neighbours count too, unlike in the masked smooth above.
    const int32_t rows = std::min(m_length1, mask->m_length1);
    const int32_t columns = std::min(m_length2, mask->m_length2);
    // The search for one flagged cell comes first because windowAverages works on the whole grid,
    // which is wasted effort if nothing is to be written.
    bool any = false;
    for (int32_t i = 0; i < rows && !any; ++i)
        for (int32_t j = 0; j < columns && !any; ++j)
            any = mask->m_data[i][j];
    if (!any)
        return;

    const auto averages = windowAverages(clampHalfWidth(halfWidth, 200));
    const size_t n2 = static_cast<size_t>(m_length2);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            if (mask->m_data[i][j])
                m_data[i][j] = static_cast<float>(averages[i * n2 + j]);
}

void Array_Float_2D::smooth_RadiusDependsOnWeight(const std::shared_ptr<Array_Float_2D>& weights, int32_t halfWidth)
{
    if (!weights) {
        Errors::handle("bad weight", __LINE__, kSource);
        return;
    }
    if (weights->m_length1 < m_length1 || weights->m_length2 < m_length2) {
        Errors::handle("invalid weight", __LINE__, kSource);
        return;
    }
    // The range is recomputed even if it seems current, since several operations write cells
    // directly without marking it stale, and the largest weight decides both the early return and
    // the radii.
    weights->m_rangeStale = true;
    weights->computeRanges();
    const float largest = weights->max();
    if (largest < 0.01f)
        return;

    const int32_t h = clampHalfWidth(halfWidth, 20);
    // The window reaches base to base + 20 cells each way, and w is indexed by distance up to
    // widest. A half width of 5 gives base 12 and widest 32.
    const int32_t base = 2 * h + 2;
    constexpr int32_t kMostExtra = 20;
    const int32_t widest = base + kMostExtra;
    const auto w = weightTable(Tools_Array::decay_min(h, std::max(m_length1, m_length2) + 100, 0.05f), widest);

    const int32_t n1 = m_length1;
    const size_t n2 = static_cast<size_t>(m_length2);
    const size_t cells = static_cast<size_t>(n1) * n2;

    // Targets grouped by their extra radius.
    std::vector<std::vector<size_t>> byExtra(kMostExtra + 1);
    for (int32_t i = 0; i < n1; ++i) {
        for (size_t j = 0; j < n2; ++j) {
            const float g = weights->m_data[i][j];
            // The lower the weight of a cell, the wider its window. With largest 50, a weight of
            // 50 gives 0.98 and no extra radius, 4 gives 10, and 0 gives 50, which is held at 20.
            // The limit is tested before the cast so that a huge quotient never reaches int32_t.
            const float e = g > 0 ? largest / (g + 1) : largest;
            int32_t extra = 0;
            if (e >= static_cast<float>(kMostExtra))
                extra = kMostExtra;
            else if (e > 0)
                extra = static_cast<int32_t>(e);
            byExtra[extra].push_back(i * n2 + j);
        }
    }

    std::vector<double> weighted(cells);
    std::vector<double> weight(cells);
    for (int32_t i = 0; i < n1; ++i) {
        for (size_t j = 0; j < n2; ++j) {
            weight[i * n2 + j] = weights->m_data[i][j];
            weighted[i * n2 + j] = static_cast<double>(weights->m_data[i][j]) * m_data[i][j];
        }
    }

    // Column sums over rows i - s .. i + s. Widening s by one adds two rows per cell, so all
    // 21 window sizes cost little more than the smallest; the row sums follow per target.
    std::vector<double> columnWeighted(cells, 0.0);
    std::vector<double> columnWeight(cells, 0.0);
    // Adds one source row, scaled by wk, to the column sums of row i. A row outside the grid adds
    // to neither numerator nor denominator, so windows at the top and bottom edges stay
    // normalised.
    auto addRows = [&](int32_t i, int32_t source, double wk) {
        if (source < 0 || source >= n1)
            return;
        const double* a = &weighted[source * n2];
        const double* b = &weight[source * n2];
        double* ca = &columnWeighted[i * n2];
        double* cb = &columnWeight[i * n2];
        for (size_t j = 0; j < n2; ++j) {
            ca[j] += wk * a[j];
            cb[j] += wk * b[j];
        }
    };
    for (int32_t i = 0; i < n1; ++i) {
        addRows(i, i, w[0]);
        for (int32_t k = 1; k <= base && k < n1; ++k) {
            addRows(i, i - k, w[k]);
            addRows(i, i + k, w[k]);
        }
    }

    std::vector<float> results(cells);
    // The radii must be taken in rising order: the column sums are cumulative, and when targets
    // with this extra radius are handled they must hold exactly the rows within s. Once s reaches
    // n1, no row lies that far away and nothing is left to add.
    for (int32_t extra = 0; extra <= kMostExtra; ++extra) {
        const int32_t s = base + extra;
        if (extra > 0 && s < n1) {
            for (int32_t i = 0; i < n1; ++i) {
                addRows(i, i - s, w[s]);
                addRows(i, i + s, w[s]);
            }
        }
        for (const size_t cell : byExtra[extra]) {
            const int64_t i = static_cast<int64_t>(cell / n2);
            const int64_t j = static_cast<int64_t>(cell % n2);
            // Completes the window across the columns, clipped to the grid, by combining the
            // column sums with the weight for each column distance.
            const int64_t first = std::max<int64_t>(0, j - s);
            const int64_t last = std::min<int64_t>(static_cast<int64_t>(n2) - 1, j + s);
            const double* ca = &columnWeighted[i * n2];
            const double* cb = &columnWeight[i * n2];
            double numerator = 0;
            double denominator = 0;
            for (int64_t jj = first; jj <= last; ++jj) {
                const double wk = w[static_cast<size_t>(jj > j ? jj - j : j - jj)];
                numerator += wk * ca[jj];
                denominator += wk * cb[jj];
            }
            // A window whose weights are all zero gives 0 / 1e-20, so the cell becomes 0 and not
            // NaN.
            results[cell] = static_cast<float>(numerator / (1e-20 + denominator));
        }
    }
    for (int32_t i = 0; i < n1; ++i)
        std::copy(results.begin() + i * n2, results.begin() + (i + 1) * n2, m_data[i]);
}

void Array_Float_2D::smooth(const std::shared_ptr<Array_Float_2D>& weights, int32_t halfWidth, float minimumWeight)
{
    // This scratch lives for one call; the overload below lets the caller own the working memory
    // instead.
    SmoothScratch scratch;
    smooth(weights, halfWidth, minimumWeight, scratch);
}

void Array_Float_2D::smooth(const std::shared_ptr<Array_Float_2D>& weights, int32_t halfWidth, float minimumWeight,
                            SmoothScratch& scratch)
{
    if (!weights) {
        Errors::handle("bad weight", __LINE__, kSource);
        return;
    }
    // A smaller weight grid would be read beyond its rows.
    if (weights->m_length1 < m_length1 || weights->m_length2 < m_length2) {
        Errors::handle("invalid weight", __LINE__, kSource);
        return;
    }
    Errors::ok(weights->m_length1 == m_length1, "invalid weight", __LINE__, kSource);
    Errors::ok(weights->m_length2 == m_length2, "invalid weight", __LINE__, kSource);
    weights->m_rangeStale = true;
    weights->computeRanges();
    if (weights->max() < 0.01f)
        return;

    const int32_t h = clampHalfWidth(halfWidth, 200);
    Errors::ok(weights->m_length1 == m_length1, "invalid weight", __LINE__, kSource);
    Errors::ok(weights->m_length2 == m_length2, "invalid weight", __LINE__, kSource);
    Errors::ok(m_length1 == weights->m_length1, "invalid weight", __LINE__, kSource);
    Errors::ok(m_length2 == weights->m_length2, "invalid weight", __LINE__, kSource);

    // Window weight L * a / (a + |di|) * a / (a + |dj|) + minimumWeight: a separable product
    // plus a constant, so numerator and denominator are two separable sums and a box sum.
    const float a = static_cast<float>(h);
    std::vector<double> kernel(static_cast<size_t>(h) + 1);
    std::vector<double> box(static_cast<size_t>(h) + 1, 1.0);
    // The weight falls from 1 at the centre to one half at distance h: for h = 4 it is 1, 0.8,
    // 0.67, 0.57, 0.5. A corner of the window therefore gets 0.25 before the cell's own weight and
    // the constant are applied.
    for (int32_t k = 0; k <= h; ++k)
        kernel[k] = a / (a + static_cast<float>(k));

    // Numerator and denominator row by row: each input row is made when the window sums ask for
    // it, before its own output row is written over it.
    const size_t n2 = static_cast<size_t>(m_length2);
    // Counts the window cells that lie inside the grid on each axis. Their product is the size of
    // the clipped window, so the constant part of the denominator needs no sum per cell: with h =
    // 2 a corner of a large grid has 3 * 3 = 9 cells, an inner cell 25.
    const auto rowCounts = GridKernels::axisWeightSums(m_length1, box, h);
    const auto columnCounts = GridKernels::axisWeightSums(m_length2, box, h);
    const double floorWeight = minimumWeight;
    const auto fill = [&](int32_t i, double* const* rows) {
        double* logWeighted = rows[0];
        double* logWeight = rows[1];
        double* values = rows[2];
        for (size_t j = 0; j < n2; ++j) {
            const float g = weights->m_data[i][j];
            // The logarithm tames large weights: 1000 counts about 10 times as much as 2, not 500
            // times. Weights below 2, and NaN, are treated as 2, so the factor never drops under
            // 0.69 and no cell is ignored.
            const float l = static_cast<float>(std::log(g > 2.0f ? static_cast<double>(g) : 2.0));
            logWeight[j] = l;
            logWeighted[j] = static_cast<double>(l) * m_data[i][j];
            values[j] = m_data[i][j];
        }
    };
    const auto use = [&](int32_t i, const double* const* rows) {
        const double* sums = rows[0];
        const double* weightSums = rows[1];
        const double* boxSums = rows[2];
        for (size_t j = 0; j < n2; ++j) {
            const double numerator = sums[j] + floorWeight * boxSums[j];
            const double denominator = weightSums[j] + floorWeight * rowCounts[i] * columnCounts[j];
            m_data[i][j] = static_cast<float>(numerator / (1e-20 + denominator));
        }
    };
    // The three kernels stand in the same order as the rows in fill and use: weighted values,
    // weights, then plain values with the box. Changing one order means changing all three.
    GridKernels::windowSumsByRow(m_length1, m_length2, {&kernel, &kernel, &box}, h, fill, use, scratch.work);
}

void Array_Float_2D::smooth_axis2(int32_t passes)
{
    const int32_t count = std::clamp(passes, 1, 300);
    // One work row serves all rows of the grid; each is copied in, filtered count times and copied
    // back, so rows never mix.
    auto row = Array_Float_1D::instance(static_cast<uint64_t>(m_length2));
    // The filter must see exactly the row's cells, not the 1-D minimum length.
    row->confirm_length(static_cast<uint64_t>(m_length2));
    for (int32_t i = 0; i < m_length1; ++i) {
        std::memcpy(row->m_data, m_data[i], sizeof(float) * static_cast<size_t>(m_length2));
        for (int32_t p = 0; p < count; ++p)
            row->filter_threepoint();
        std::memcpy(m_data[i], row->m_data, sizeof(float) * static_cast<size_t>(m_length2));
    }
}

float Array_Float_2D::get(int32_t i1, int32_t i2, int32_t radius)
{
    // The window is clipped in 64 bits because i1 + radius could overflow int32_t. An index
    // outside the grid is not reported here: the cells within reach are averaged, and if none are,
    // the result is 0.
    const int64_t first1 = std::max<int64_t>(0, int64_t(i1) - radius);
    const int64_t last1 = std::min<int64_t>(m_length1 - 1, int64_t(i1) + radius);
    const int64_t first2 = std::max<int64_t>(0, int64_t(i2) - radius);
    const int64_t last2 = std::min<int64_t>(m_length2 - 1, int64_t(i2) + radius);
    if (first1 > last1)
        return 0;
    double sum = 0;
    double weightSum = 1e-20;
    for (int64_t i = first1; i <= last1; ++i) {
        for (int64_t j = first2; j <= last2; ++j) {
            // The weight depends on the steps along both axes together. Inside the grid, radius 1
            // gives 1 for the centre, 0.5 for four sides and 0.33 for four corners, 4.33 in total,
            // so a lone 10 among zeros yields 2.31.
            const int64_t distance = std::abs(i - i1) + std::abs(j - i2);
            const float w = static_cast<float>(1.0 / (1.0 + static_cast<double>(distance)));
            sum += static_cast<double>(w) * m_data[i][j];
            weightSum += w;
        }
    }
    return static_cast<float>(sum / weightSum);
}

// ---------------------------------------------------------------------------------------------
// Gap filling: the valid region grows by one ring of cells per pass; each new cell is an
// inverse-distance-like average of the valid cells within a radius that widens per pass.

void Array_Float_2D::interpolate(const std::shared_ptr<Array_Bool_2D>& mask)
{
    if (!mask || !m_data)
        return;
    // A mask of other dimensions would leave cells that can never become valid.
    if (mask->m_length1 != m_length1 || mask->m_length2 != m_length2) {
        Errors::handle("bad mask", __LINE__, kSource);
        return;
    }
    const int32_t n1 = m_length1;
    const int32_t n2 = m_length2;
    bool** valid = mask->m_data;
    bool anyValid = false;
    for (int32_t i = 0; i < n1 && !anyValid; ++i)
        for (int32_t j = 0; j < n2 && !anyValid; ++j)
            anyValid = valid[i][j];
    // With no valid cell nothing could ever be filled and the loop below would not end. With one,
    // each pass fills at least the ring around the valid region, so the loop finishes, and by then
    // the caller's mask is true everywhere.
    if (!anyValid)
        return;

    std::vector<unsigned char> filled(static_cast<size_t>(n1) * static_cast<size_t>(n2));
    std::vector<double> weightByDistance;
    int32_t r = 3;
    bool pending = true;
    while (pending) {
        const double r2 = (0.25 * r) * (0.25 * r);
        // Weights are looked up by squared distance, and 2 * r * r is the largest one, at the
        // window's corner. For r = 4, r2 is 1 and the table has 33 entries: distance 1 weighs 0.5
        // and distance 2 weighs 0.2.
        weightByDistance.assign(static_cast<size_t>(2 * r * r) + 1, 0.0);
        for (size_t d2 = 0; d2 < weightByDistance.size(); ++d2)
            weightByDistance[d2] = r2 / (r2 + static_cast<double>(d2));
        std::fill(filled.begin(), filled.end(), 0);
        pending = false;
        bool stored = false;

        for (int32_t i = 0; i < n1; ++i) {
            for (int32_t j = 0; j < n2; ++j) {
                if (valid[i][j])
                    continue;
                pending = true;
                bool touches = false;
                // Only cells with a valid neighbour, diagonals included, are filled in this pass.
                // Since r is at least 3, that neighbour lies inside the averaging window and the
                // weight sum cannot be zero.
                for (int32_t ii = std::max(0, i - 1); ii <= std::min(n1 - 1, i + 1) && !touches; ++ii)
                    for (int32_t jj = std::max(0, j - 1); jj <= std::min(n2 - 1, j + 1) && !touches; ++jj)
                        touches = valid[ii][jj];
                if (!touches)
                    continue;

                filled[static_cast<size_t>(i) * n2 + j] = 1;
                double sum = 0;
                double weightSum = 0;
                const int32_t lastRow = std::min(n1 - 1, i + r);
                const int32_t firstColumn = std::max(0, j - r);
                const int32_t lastColumn = std::min(n2 - 1, j + r);
                for (int32_t ii = std::max(0, i - r); ii <= lastRow; ++ii) {
                    const bool* validRow = valid[ii];
                    const float* row = m_data[ii];
                    const int32_t di2 = (ii - i) * (ii - i);
                    for (int32_t jj = firstColumn; jj <= lastColumn; ++jj) {
                        if (!validRow[jj])
                            continue;
                        const double w = weightByDistance[static_cast<size_t>(di2 + (jj - j) * (jj - j))];
                        sum += w * row[jj];
                        weightSum += w;
                    }
                }
                m_data[i][j] = static_cast<float>(sum / (1e-20 + weightSum));
                stored = true;
            }
        }
        if (stored)
            m_rangeStale = true;
        // New cells become valid only after the sweep. Marking them at once would let values made
        // in this pass feed their neighbours, and the result would depend on the scan order.
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t j = 0; j < n2; ++j)
                if (filled[static_cast<size_t>(i) * n2 + j])
                    valid[i][j] = true;
        // Cells far from the original data are averaged over a wider area; the radius runs 3, 4, 5
        // and so on, and stays at 20 to bound the cost per cell.
        r = std::min(r + 1, 20);
    }
}

} // namespace Velmora
