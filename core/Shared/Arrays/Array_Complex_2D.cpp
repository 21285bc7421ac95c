/*
 * Holds a complex matrix as a table of separately allocated rows and computes its determinant in
 * two ways, both by cofactor expansion along the first row. Both entry points ask determinantGuard
 * first whether an expansion can run. determinant then copies the cells into a work array and lets
 * det recurse through m_scratch, which keeps one array per order, while determinant_slow allocates
 * a new minor at each level. Since the levels of det share m_scratch, two determinant calls on one
 * array must not overlap. test runs both on the same random matrices and prints values and times.
 */
#include "Shared/Arrays/Array_Complex_2D.h"

#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array";
// First-row elements at or below this magnitude contribute nothing to the fast determinant.
constexpr double kNegligible = 1e-10;

// NaN in both parts marks a result that is not a determinant, so it cannot be mistaken for a
// computed value such as 0.
std::complex<double> notANumber()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return {nan, nan};
}
} // namespace

Array_Complex_2D::Array_Complex_2D(int32_t length1, int32_t length2)
{
    // A length below 1 is reported and raised to 1, so cell (0, 0) exists in a constructed array;
    // determinantGuard relies on that.
    if (length1 < 1) {
        Errors::handle("length1 < 1", __LINE__, kSource);
        length1 = 1;
    }
    if (length2 < 1) {
        Errors::handle("length2 < 1", __LINE__, kSource);
        length2 = 1;
    }
    m_length1 = length1;
    m_length2 = length2;
    m_data = new std::complex<double>*[static_cast<size_t>(length1)];
    for (int32_t i = 0; i < length1; ++i)
        m_data[i] = new std::complex<double>[static_cast<size_t>(length2)]();
}

Array_Complex_2D::~Array_Complex_2D()
{
    // The rows are counted by m_length1, so that field must keep the value the table was allocated
    // with.
    for (int32_t i = 0; i < m_length1; ++i)
        delete[] m_data[i];
    delete[] m_data;
}

std::complex<double> Array_Complex_2D::get(int32_t i, int32_t j) const
{
    if (i < 0 || j < 0 || i >= m_length1 || j >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return {0.0, 0.0};
    }
    return m_data[i][j];
}

void Array_Complex_2D::put(int32_t i, int32_t j, const std::complex<double>& value)
{
    if (i < 0 || j < 0 || i >= m_length1 || j >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i][j] = value;
}

void Array_Complex_2D::add(int32_t i, int32_t j, const std::complex<double>& value)
{
    if (i < 0 || j < 0 || i >= m_length1 || j >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i][j] += value;
}

// Divides the cells by the mean magnitude of those above 1e-30. Cells 3+4i and 0 have magnitudes 5
// and 0; only the first counts, the mean is 5, and the result is 0.6+0.8i and 0.
void Array_Complex_2D::normalize()
{
    double sum = 0.0;
    int64_t count = 0;
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const double magnitude = std::abs(m_data[i][j]);
            if (magnitude > 1e-30) {
                sum += magnitude;
                ++count;
            }
        }
    }
    // With no cell above the limit there is no mean to divide by, and the array stays as it is.
    if (count == 0)
        return;
    const double mean = sum / static_cast<double>(count);
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            m_data[i][j] = {m_data[i][j].real() / mean, m_data[i][j].imag() / mean};
}

void Array_Complex_2D::copy_from(const std::shared_ptr<Array_Complex_2D>& other)
{
    if (!other)
        return;
    // Cells the other array lacks become 0, with one report for the whole copy.
    bool missing = false;
    // The loops run over this array's size, which stays fixed: a larger source is cut off without
    // a report.
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            if (i < other->m_length1 && j < other->m_length2) {
                m_data[i][j] = other->m_data[i][j];
            } else {
                m_data[i][j] = {0.0, 0.0};
                missing = true;
            }
        }
    }
    if (missing)
        Errors::handle("Bad index", __LINE__, kSource);
}

// Returns true when the expansion may run. Otherwise result already holds the caller's answer: NaN
// for a non-square array, the single cell for a 1 by 1 array.
bool Array_Complex_2D::determinantGuard(std::complex<double>& result) const
{
    Errors::ok(m_length1 == m_length2, "must be square", __LINE__, kSource);
    Errors::ok(m_length1 > 1, "too small", __LINE__, kSource);
    // The expansion needs a square array of order 2 or more; anything else would read past the
    // rows or recurse without end.
    if (m_length1 != m_length2) {
        result = notANumber();
        return false;
    }
    if (m_length1 < 2) {
        result = m_data[0][0];
        return false;
    }
    return true;
}

// Reference version: it expands every column of the first row, however small the element, and goes
// through the checked get and put. The work grows like n factorial, as an array of order n needs n
// determinants of order n - 1.
std::complex<double> Array_Complex_2D::determinant_slow()
{
    std::complex<double> result;
    if (!determinantGuard(result))
        return result;
    const int32_t n = m_length1;
    if (n == 2)
        return get(0, 0) * get(1, 1) - get(0, 1) * get(1, 0);

    Array_Complex_2D minor(n - 1, n - 1);
    std::complex<double> sum(0.0, 0.0);
    for (int32_t c = 0; c < n; ++c) {
        for (int32_t i = 1; i < n; ++i) {
            int32_t target = 0;
            for (int32_t j = 0; j < n; ++j) {
                if (j == c)
                    continue;
                // target counts the columns kept so far. For n = 3 and c = 1, columns 0 and 2 land
                // in minor columns 0 and 1.
                minor.put(i - 1, target++, get(i, j));
            }
        }
        const std::complex<double> term = get(0, c) * minor.determinant_slow();
        if (c % 2 == 0)
            sum += term;
        else
            sum -= term;
    }
    return sum;
}

const std::shared_ptr<Array_Complex_2D>& Array_Complex_2D::scratch(int32_t order)
{
    // Map nodes never move, so the reference stays valid while the array lives.
    auto& slot = m_scratch[order];
    // An array is made at the first request for its order and then reused, so it still holds old
    // cells; users must overwrite the whole block they read.
    if (!slot)
        slot = std::make_shared<Array_Complex_2D>(order, order);
    return slot;
}

std::complex<double> Array_Complex_2D::determinant()
{
    std::complex<double> result;
    if (!determinantGuard(result))
        return result;
    const int32_t n = m_length1;
    if (n == 2)
        return m_data[0][0] * m_data[1][1] - m_data[0][1] * m_data[1][0];

    // Creates the work arrays of all orders before the recursion starts; for n = 4 these are 2, 3
    // and 4. The lookup of order n below depends on it.
    for (int32_t k = 2; k <= n; ++k)
        scratch(k);
    const auto& work = m_scratch[n];
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j)
            work->m_data[i][j] = m_data[i][j];
    return det(work, n);
}

// Takes the determinant of the leading order by order block, so the matrix may be larger than the
// order. The work arrays belong to the object the call is made on, not to the matrix passed in.
std::complex<double> Array_Complex_2D::det(const std::shared_ptr<Array_Complex_2D>& matrix, int32_t order)
{
    // Elements are read without index checks below, so the matrix must hold the order.
    if (!matrix || order < 1 || matrix->m_length1 < order || matrix->m_length2 < order) {
        Errors::handle("bad matrix", __LINE__, kSource);
        return notANumber();
    }
    std::complex<double>** m = matrix->m_data;
    if (order == 1)
        return m[0][0];
    if (order == 2)
        return m[0][0] * m[1][1] - m[0][1] * m[1][0];

    // One work array per order: a deeper level writes only into lower orders, so this minor
    // stays intact until its own determinant has been taken.
    const auto& minor = scratch(order - 1);
    std::complex<double>** w = minor->m_data;
    std::complex<double> sum(0.0, 0.0);
    for (int32_t c = 0; c < order; ++c) {
        // Skipping a column saves its whole sub-expansion. The test looks at the element alone, so
        // a term is dropped even if its minor is large, and the result can differ slightly from
        // determinant_slow. Orders 1 and 2 are computed above without this cut.
        if (std::abs(m[0][c]) <= kNegligible)
            continue;
        for (int32_t i = 1; i < order; ++i) {
            int32_t target = 0;
            for (int32_t j = 0; j < order; ++j)
                if (j != c)
                    w[i - 1][target++] = m[i][j];
        }
        // The minor is refilled for the next column, so its determinant has to be finished here.
        const std::complex<double> term = m[0][c] * det(minor, order - 1);
        if (c % 2 == 0)
            sum += term;
        else
            sum -= term;
    }
    return sum;
}

std::shared_ptr<Array_Complex_2D> Array_Complex_2D::random_square(int32_t n)
{
    // One engine serves all callers, and the lock keeps concurrent calls from drawing from it at
    // once.
    static std::mutex engineMutex;
    static std::mt19937 engine{std::random_device("default")()};

    auto result = std::make_shared<Array_Complex_2D>(n, n);
    std::lock_guard<std::mutex> lock(engineMutex);
    // The bounds come from the result, not from n, because the constructor raises an n below 1 to
    // 1.
    for (int32_t i = 0; i < result->m_length1; ++i) {
        for (int32_t j = 0; j < result->m_length2; ++j) {
            const double u1 = std::generate_canonical<double, 53>(engine);
            const double u2 = std::generate_canonical<double, 53>(engine);
            // Maps [0, 1) to [-1, 1): 0.75 becomes 0.5. The second draw gives the real part.
            result->m_data[i][j] = {2.0 * u2 - 1.0, 2.0 * u1 - 1.0};
        }
    }
    return result;
}

void Array_Complex_2D::test()
{
    for (int32_t n = 4; n <= 10; ++n) {
        // Each order gets a new matrix with an empty m_scratch, so the time of the fast version
        // includes allocating its work arrays.
        const auto matrix = random_square(n);
        ElapsedTimer timer;
        const std::complex<double> slow = matrix->determinant_slow();
        const int64_t slowTime = timer.time_micro(true);
        const std::complex<double> fast = matrix->determinant();
        const int64_t fastTime = timer.time_micro(true);
        std::ostringstream line;
        line << "Array_Complex_2D::test() " << " n " << n << " det_slow " << slow << " det_fast " << fast
             << " ts " << slowTime << " tf " << fastTime << "\n";
        std::cout << line.str() << std::flush;
    }
}

} // namespace Velmora
