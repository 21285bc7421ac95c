/*
 * Stores a grid of doubles as separately allocated rows and offers records, cell access,
 * whole-grid arithmetic, a determinant and smoothing. The constructors reach allocate with
 * dimensions of at least 1, and the loops run over m_length1 rows of m_length2 cells. put and add
 * mark the cached range stale, and computeRanges rebuilds it. Operations on two grids require
 * equal dimensions; otherwise they report an error and change nothing. smooth works from a flat
 * copy of the cells and leaves the window sums to GridKernels.
 */
#include "Shared/Array_Double_2D.h"

#include "Shared/ArrayRecord.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/GridKernels.h"
#include "Shared/RecordCheck.h"
#include "Shared/Tools_Array.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>
#include <random>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Shared/array";

// Grid a rejected record gives.
constexpr int32_t kRejectedLength = 22;
// get returns this after reporting an index outside the grid. It is an ordinary double, so a cell
// may also hold it.
constexpr double kBadCell = -999999;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and records

Array_Double_2D::Array_Double_2D(int32_t length1, int32_t length2)
{
    array_atLeastOne(length1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(length2, "length2 < 1", __LINE__, kSource);
    allocate(length1, length2);
}

Array_Double_2D::Array_Double_2D(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    const int32_t magic = buffer->getInt32();
    // Two layouts are accepted: under Magic a row is read as one block of bytes, under
    // MagicCellByCell cells are decoded one by one with getDouble. serialize writes the first
    // kind.
    if (magic != Magic && magic != MagicCellByCell) {
        Errors::handle("bad magic", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    const int32_t stored1 = buffer->getInt32();
    const int32_t stored2 = buffer->getInt32();
    const int32_t n1 = std::max(stored1, 1);
    const int32_t n2 = std::max(stored2, 1);
    // Writers never store a dimension below 1; such a record carries no cells.
    const int64_t storedCells = (stored1 >= 1 && stored2 >= 1) ? int64_t(stored1) * stored2 : 0;
    // The product is formed in 64 bits, since two int32 dimensions can overflow 32. The check
    // comes before allocate, so that damaged dimensions cannot ask for a huge grid.
    if (!record_fits(*buffer, int64_t(n1) * n2, sizeof(double))) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    allocate(n1, n2);
    // A stored size of 0 by 5 becomes a zeroed 1 by 5 grid. No cell bytes are taken, so the labels
    // are read from right after the dimensions.
    if (storedCells > 0) {
        for (int32_t i = 0; i < n1; ++i) {
            if (magic == Magic) {
                buffer->getBytes(m_data[i], sizeof(double) * static_cast<uint64_t>(n2));
            } else {
                for (int32_t j = 0; j < n2; ++j)
                    m_data[i][j] = buffer->getDouble();
            }
        }
    }
    // Damaged labels reject the whole record, as damaged dimensions would.
    if (!deserialize_base(buffer)) {
        // The rows are found through m_data and m_length1, both of which allocate overwrites, so
        // release has to come first.
        release();
        allocate(kRejectedLength, kRejectedLength);
    }
}

Array_Double_2D::~Array_Double_2D()
{
    release();
}

void Array_Double_2D::allocate(int32_t length1, int32_t length2)
{
    // Rows are contiguous but the grid is not, which is why copies and fills elsewhere go row by
    // row. release relies on m_length1 matching the number of rows made here.
    m_length1 = length1;
    m_length2 = length2;
    m_data = new double*[static_cast<size_t>(length1)];
    for (int32_t i = 0; i < length1; ++i)
        m_data[i] = new double[static_cast<size_t>(length2)]();
}

void Array_Double_2D::release()
{
    if (!m_data)
        return;
    for (int32_t i = 0; i < m_length1; ++i)
        delete[] m_data[i];
    delete[] m_data;
    m_data = nullptr;
}

std::shared_ptr<Array_Double_2D> Array_Double_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_Double_2D>(length1, length2);
}

std::shared_ptr<Array_Double_2D> Array_Double_2D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Double_2D>(buffer);
}

void Array_Double_2D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    // Magic, dimensions, rows, then the base block: the buffer constructor depends on this order.
    buffer->putInt32(Magic);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        buffer->putBytes(m_data[i], sizeof(double) * static_cast<uint64_t>(m_length2));
    serialize_base(buffer);
}

// ---------------------------------------------------------------------------------------------
// Cell access

double Array_Double_2D::get(int32_t i1, int32_t i2)
{
    // Unlike the bool mask, an index outside is reported before the fallback value is returned.
    if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return kBadCell;
    }
    return m_data[i1][i2];
}

void Array_Double_2D::put(int32_t i1, int32_t i2, double v)
{
    if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i1][i2] = v;
    m_rangeStale = true;
}

void Array_Double_2D::add(int32_t i1, int32_t i2, double v)
{
    if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i1][i2] += v;
    m_rangeStale = true;
}

void Array_Double_2D::computeRanges()
{
    m_rangeStale = false;
    // The limits start crossed at -1e30 and 1e30. NaN fails both comparisons, so a grid of nothing
    // but NaN keeps these values, with the minimum above the maximum.
    m_max = -1e30;
    m_min = 1e30;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const double v = m_data[i][j];
            if (v < m_min)
                m_min = v;
            if (v > m_max)
                m_max = v;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Whole-grid operations

void Array_Double_2D::clear(double v)
{
    for (int32_t i = 0; i < m_length1; ++i)
        std::fill(m_data[i], m_data[i] + m_length2, v);
}

void Array_Double_2D::clear(double first, double last)
{
    for (int32_t i = 0; i < m_length1; ++i) {
        // A single column would divide by m_length2 - 1 = 0, so it simply takes first. Otherwise
        // the row is a ramp that includes both ends: 0 to 10 over five columns gives 0, 2.5, 5,
        // 7.5, 10, the same in each row.
        if (m_length2 == 1) {
            m_data[i][0] = first;
            continue;
        }
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] = first + j * (last - first) / (m_length2 - 1);
    }
}

void Array_Double_2D::clear_random(double lo, double hi)
{
    // The seed comes from random_device, so the values are not meant to repeat from run to run.
    std::random_device device;
    std::mt19937 generator(device());
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            // 27 + 26 bits from two outputs: a double uniform in [0, 1).
            const uint32_t high = generator() >> 5;
            const uint32_t low = generator() >> 6;
            // Multiplying high by 2^26 makes room for the 26 bits of low. The sum stays below
            // 2^53, so a double holds it exactly and u stays below 1. With lo 10 and hi 20, a u of
            // 0.25 gives 12.5.
            const double u = (high * 67108864.0 + low) * (1.0 / 9007199254740992.0);
            m_data[i][j] = lo + u * (hi - lo);
        }
    }
}

void Array_Double_2D::multiply(double f)
{
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] *= f;
}

void Array_Double_2D::multiply(const std::shared_ptr<Array_Double_2D>& other)
{
    if (!other || other->m_length1 != m_length1 || other->m_length2 != m_length2) {
        Errors::handle("bad", __LINE__, kSource);
        return;
    }
    // This is a cell-by-cell product, not a matrix product. Passing the grid itself squares its
    // cells.
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] *= other->m_data[i][j];
}

// Replaces v by f / v. Zero cells stay 0 instead of becoming infinite: with f = 1, the cells 4 and
// 0 become 0.25 and 0.
void Array_Double_2D::invert(double f)
{
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (m_data[i][j] != 0)
                m_data[i][j] = f / m_data[i][j];
}

void Array_Double_2D::clip(double lo, double hi)
{
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            double& v = m_data[i][j];
            // NaN cells stay NaN. The upper limit is applied last, so if lo is above hi the other
            // cells end up at hi.
            if (std::isnan(v))
                continue;
            if (v < lo)
                v = lo;
            if (v > hi)
                v = hi;
        }
    }
}

void Array_Double_2D::copy_from(const std::shared_ptr<Array_Double_2D>& other)
{
    // The grid is not resized to fit the source, so the dimensions must already agree; the row
    // copies below depend on it.
    if (!other || other->m_length1 != m_length1 || other->m_length2 != m_length2) {
        Errors::handle("bad", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < m_length1; ++i)
        std::memcpy(m_data[i], other->m_data[i], sizeof(double) * static_cast<size_t>(m_length2));
}

float Array_Double_2D::interpolate(double x, double y)
{
    int32_t i0, i1, j0, j1;
    float w0, w1, u0, u1;
    // x runs along the first index and y along the second; each axis gives two cell indices and
    // their weights. With weights 0.75 and 0.25 for x and 0.5 twice for y, the four corners count
    // 0.375, 0.125, 0.375 and 0.125. The weight products are formed in float, the sum in double.
    GridKernels::bilinearAxis(x, m_length1, i0, i1, w0, w1);
    GridKernels::bilinearAxis(y, m_length2, j0, j1, u0, u1);
    const double sum = static_cast<double>(w0 * u0) * m_data[i0][j0] + static_cast<double>(w1 * u0) * m_data[i1][j0] +
                       static_cast<double>(w0 * u1) * m_data[i0][j1] + static_cast<double>(w1 * u1) * m_data[i1][j1];
    return static_cast<float>(sum);
}

double Array_Double_2D::determinant()
{
    Errors::ok(m_length2 == m_length1, "must be square", __LINE__, kSource);
    Errors::ok(m_length1 > 1, "too small", __LINE__, kSource);
    // Expanding a non-square or one-row grid would never reach the 2 by 2 end of the
    // recursion.
    if (m_length1 != m_length2)
        return std::numeric_limits<double>::quiet_NaN();
    const int32_t n = m_length1;
    // Reached only if Errors::ok returns after the size check; the single cell is then the
    // determinant.
    if (n == 1)
        return m_data[0][0];
    if (n == 2)
        return m_data[0][0] * m_data[1][1] - m_data[0][1] * m_data[1][0];
    double result = 0;
    // Expands along row 0: each minor leaves out that row and column c, and the signs alternate
    // from plus. For rows 2 0 1, 1 3 2 and 1 1 4 the terms are 2 * 10, 0 and 1 * -2, which gives
    // 18. The work grows with the factorial of n, so this suits small grids.
    for (int32_t c = 0; c < n; ++c) {
        Array_Double_2D minor(n - 1, n - 1);
        // n is at least 3 here, so a minor is at least 2 by 2 and does not trip the size check in
        // the recursive call.
        for (int32_t i = 0; i < n - 1; ++i) {
            int32_t column = 0;
            for (int32_t j = 0; j < n; ++j)
                if (j != c)
                    minor.m_data[i][column++] = m_data[i + 1][j];
        }
        const double term = m_data[0][c] * minor.determinant();
        if (c % 2 == 0)
            result += term;
        else
            result -= term;
    }
    return result;
}

std::shared_ptr<Array_Double_2D> Array_Double_2D::clone()
{
    // Copies the cells directly instead of going through a record as the bool mask does, so the
    // base block is not carried over here.
    auto copy = std::make_shared<Array_Double_2D>(m_length1, m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        std::memcpy(copy->m_data[i], m_data[i], sizeof(double) * static_cast<size_t>(m_length2));
    return copy;
}

std::shared_ptr<Array_Float_2D> Array_Double_2D::clone_float()
{
    auto copy = std::make_shared<Array_Float_2D>(m_length1, m_length2);
    // Narrowing to float drops the digits that single precision cannot hold.
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            copy->m_data[i][j] = static_cast<float>(m_data[i][j]);
    return copy;
}

void Array_Double_2D::check(const std::string& label, bool exitOnProblem)
{
    bool problem = false;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const double v = m_data[i][j];
            // The three tests are separate, and the scan goes on after a hit. A cell of 1e70 is
            // reported as HUGE, an infinite one as both HUGE and ISINF, and NaN, which fails the
            // first two comparisons, as ISNAN alone.
            if (v > 1e60 || v < -1e60) {
                std::cout << "Array_Double_2D::check " << " " << label << " n1 " << i << " n2 " << j << " HUGE " << v
                          << "\n";
                problem = true;
            }
            if (std::fabs(v) > DBL_MAX) {
                std::cout << "Array_Double_2D::check " << " " << label << " n1 " << i << " n2 " << j << " ISINF "
                          << "\n";
                problem = true;
            }
            if (std::isnan(v)) {
                std::cout << "Array_Double_2D::check " << " " << label << " n1 " << i << " n2 " << j << " ISNAN "
                          << "\n";
                problem = true;
            }
        }
    }
    // Flushed before the process may be ended, so that the reports are not lost.
    std::cout.flush();
    if (exitOnProblem && problem)
        Errors::endProcess();
}

// Window smoothing with double cells; the weights are the float decay table, separable, so
// one pass along the rows and one along the columns give the clipped-window average.
void Array_Double_2D::smooth(int32_t halfWidth)
{
    // The half width is held between 1 and 300, with zero and negative values taken as 1. The
    // window reaches s = 2 * h cells from the centre, so a half width of 5 needs the 11 weights
    // w[0] to w[10].
    const int32_t h = halfWidth <= 1 ? 1 : (halfWidth > 299 ? 300 : halfWidth);
    const int32_t s = 2 * h;
    const auto curve = Tools_Array::decay(h, std::max(m_length1, m_length2) + 100);
    std::vector<double> w(static_cast<size_t>(s) + 1, 0.0);
    // The table may be absent or differ in length from w: surplus entries are ignored and weights
    // without an entry stay 0.
    const uint64_t available = curve ? std::min<uint64_t>(curve->length(), w.size()) : 0;
    for (uint64_t k = 0; k < available; ++k)
        w[k] = curve->m_data[k];

    const int32_t n1 = m_length1;
    const int32_t n2 = m_length2;
    // Flat row-major copy, with cell (i, j) at i * n2 + j: in a 3 by 4 grid, cell (2, 1) is at 9.
    // The sums come from this copy, so m_data can be overwritten at the end.
    std::vector<double> values(static_cast<size_t>(n1) * static_cast<size_t>(n2));
    for (int32_t i = 0; i < n1; ++i)
        std::copy(m_data[i], m_data[i] + n2, values.begin() + static_cast<size_t>(i) * n2);
    const auto sums = GridKernels::windowSums(values, n1, n2, w, s);
    const auto rowWeights = GridKernels::axisWeightSums(n1, w, s);
    const auto columnWeights = GridKernels::axisWeightSums(n2, w, s);
    // Near a border part of the window falls outside the grid, so the sum is divided by the
    // weights that apply at that cell. Because the weights are separable, their total is a
    // product: a row sum of 2 and a column sum of 3 divide by 6. The 1e-20 keeps the divisor above
    // zero when the weights are 0.
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            m_data[i][j] = sums[static_cast<size_t>(i) * n2 + j] / (1e-20 + rowWeights[i] * columnWeights[j]);
}

} // namespace Velmora
