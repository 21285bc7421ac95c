/*
 * Adds the double-specific work to a grid whose storage and records come from a shared template:
 * checked cell access, ramps and random fills, interpolation, determinant, conversion to float and
 * smoothing. get and add go through checkIndex, while the whole-grid methods walk the rows
 * directly within m_length1 and m_length2. Methods that combine two grids cell by cell demand
 * equal sizes and otherwise report and change nothing.
 */
#include "Shared/Arrays/Array_Double_2D.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/GridKernels.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iostream>
#include <limits>
#include <random>

namespace Velmora {

namespace {

const char* const kSource = "Shared/array";
// Returned by get for a refused index. It is an ordinary number, so a caller cannot tell it from a
// cell that holds the same value.
constexpr double kBadCell = -999999;

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and records

Array_Double_2D::Array_Double_2D(int32_t length1, int32_t length2)
{
    create(length1, length2);
}

Array_Double_2D::Array_Double_2D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Double_2D::~Array_Double_2D() = default;

std::shared_ptr<Array_Double_2D> Array_Double_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_Double_2D>(length1, length2);
}

std::shared_ptr<Array_Double_2D> Array_Double_2D::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Array_Double_2D>(buffer);
}

// ---------------------------------------------------------------------------------------------
// Cell access

double Array_Double_2D::get(int32_t i1, int32_t i2)
{
    if (!checkIndex(i1, i2))
        return kBadCell;
    return m_data[i1][i2];
}

void Array_Double_2D::add(int32_t i1, int32_t i2, double v)
{
    if (!checkIndex(i1, i2))
        return;
    m_data[i1][i2] += v;
    m_rangeStale = true;
}

// ---------------------------------------------------------------------------------------------
// Whole-grid operations

void Array_Double_2D::clear(double first, double last)
{
    // Every row gets the same ramp along the second index, with both ends included: 0 to 10 over
    // five cells gives 0, 2.5, 5, 7.5, 10.
    for (int32_t i = 0; i < m_length1; ++i) {
        // One column has no step width; the formula below would divide zero by zero.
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
    std::random_device device;
    std::mt19937 generator(device());
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            // 27 + 26 bits from two outputs: a double uniform in [0, 1).
            const uint32_t high = generator() >> 5;
            const uint32_t low = generator() >> 6;
            // high supplies the upper 27 bits and low the lower 26: the factor is 2^26 and the
            // divisor 2^53. With u = 0.5, the limits -1 and 3 give 1.
            const double u = (high * 67108864.0 + low) * (1.0 / 9007199254740992.0);
            m_data[i][j] = lo + u * (hi - lo);
        }
    }
}

// Multiplies cell by cell; this is not a matrix product. Passing the grid itself squares its
// cells.
void Array_Double_2D::multiply(const std::shared_ptr<Array_Double_2D>& other)
{
    if (!other || other->m_length1 != m_length1 || other->m_length2 != m_length2) {
        Errors::handle("bad", __LINE__, kSource);
        return;
    }
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] *= other->m_data[i][j];
}

void Array_Double_2D::copy_from(const std::shared_ptr<Array_Double_2D>& other)
{
    if (!other || other->m_length1 != m_length1 || other->m_length2 != m_length2) {
        Errors::handle("bad", __LINE__, kSource);
        return;
    }
    copyCells(*other);
}

float Array_Double_2D::interpolate(double x, double y)
{
    int32_t i0, i1, j0, j1;
    float w0, w1, u0, u1;
    // x runs along the first index and y along the second. Each call yields two neighbouring
    // indices and their weights; with all four weights at 0.5 the result is the mean of the four
    // cells.
    GridKernels::bilinearAxis(x, m_length1, i0, i1, w0, w1);
    GridKernels::bilinearAxis(y, m_length2, j0, j1, u0, u1);
    const double sum = static_cast<double>(w0 * u0) * m_data[i0][j0] + static_cast<double>(w1 * u0) * m_data[i1][j0] +
                       static_cast<double>(w0 * u1) * m_data[i0][j1] + static_cast<double>(w1 * u1) * m_data[i1][j1];
    return static_cast<float>(sum);
}

// Expands along the first row, calling itself on minors one order smaller until it reaches 2 by 2.
// The cells 1, 2 over 3, 4 give 4 - 6 = -2. The cost grows like n factorial, so this suits small
// grids.
double Array_Double_2D::determinant()
{
    Errors::ok(m_length2 == m_length1, "must be square", __LINE__, kSource);
    Errors::ok(m_length1 > 1, "too small", __LINE__, kSource);
    // Expanding a non-square or one-row grid would never reach the 2 by 2 end of the
    // recursion.
    if (m_length1 != m_length2)
        return std::numeric_limits<double>::quiet_NaN();
    const int32_t n = m_length1;
    if (n == 1)
        return m_data[0][0];
    if (n == 2)
        return m_data[0][0] * m_data[1][1] - m_data[0][1] * m_data[1][0];
    double result = 0;
    for (int32_t c = 0; c < n; ++c) {
        // A separate minor for each column keeps the recursion from touching this grid. Row 0 is
        // left out, and column skips c: for n = 3 and c = 1, columns 0 and 2 become 0 and 1.
        Array_Double_2D minor(n - 1, n - 1);
        for (int32_t i = 0; i < n - 1; ++i) {
            int32_t column = 0;
            for (int32_t j = 0; j < n; ++j)
                if (j != c)
                    minor.m_data[i][column++] = m_data[i + 1][j];
        }
        const double term = m_data[0][c] * minor.determinant();
        // Cofactor signs alternate along the first row, starting with plus.
        if (c % 2 == 0)
            result += term;
        else
            result -= term;
    }
    return result;
}

std::shared_ptr<Array_Double_2D> Array_Double_2D::clone()
{
    return cloneCells();
}

std::shared_ptr<Array_Float_2D> Array_Double_2D::clone_float()
{
    // The copy has its own cells, so later changes to either grid do not reach the other. Values
    // are rounded to float precision.
    auto copy = std::make_shared<Array_Float_2D>(m_length1, m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            copy->m_data[i][j] = static_cast<float>(m_data[i][j]);
    return copy;
}

// Walks the whole grid before deciding whether to end the process, so one run lists every bad
// cell.
void Array_Double_2D::check(const std::string& label, bool exitOnProblem)
{
    bool problem = false;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const double v = m_data[i][j];
            // An infinite cell passes this test and the next and is printed twice, as HUGE and
            // ISINF; 1e70 is only HUGE. NaN fails both comparisons and needs its own test.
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
    // Flushed before the process may end, so that the lines are not lost.
    std::cout.flush();
    if (exitOnProblem && problem)
        Errors::endProcess();
}

// Window smoothing with double cells, on the float decay table.
void Array_Double_2D::smooth(int32_t halfWidth)
{
    // Limits the half width to 1 through 300: -5 becomes 1, 299 stays, 500 becomes 300.
    const int32_t h = halfWidth <= 1 ? 1 : (halfWidth > 299 ? 300 : halfWidth);
    // The averages are complete before any cell is overwritten, so smoothed values do not enter
    // other windows. They lie row after row: with 4 columns, row 2 starts at element 8.
    const auto averages = windowAverages(h);
    const size_t n2 = static_cast<size_t>(m_length2);
    for (int32_t i = 0; i < m_length1; ++i)
        std::copy_n(averages.begin() + i * n2, n2, m_data[i]);
}

} // namespace Velmora
