/*
 * Stores a matrix as a vector of rows and solves square systems by elimination; on top of that it
 * fits a parabola from sums kept in the same object. The parabola path runs from prepSums()
 * through parabola_add() to parabola_solution(), which builds the equations and passes them to
 * solve(). Since allocate() resets those sums, resizing between adding and solving discards the
 * points. Failures come back as a matrix of another size, so a caller that must tell them from a
 * true zero checks the row count.
 */
#include "Shared/Numerics/Matrix.h"

#include "Shared/Base/Errors.h"

#include <cmath>
#include <utility>

namespace Velmora {

namespace {
const char* const kSource = "Shared/quandor_math";
}

Matrix::Matrix(int32_t rows, int32_t columns)
{
    allocate(rows, columns);
}

Matrix::Matrix(const Matrix* matrix)
{
    if (!matrix) {
        Errors::handle("matrix.isNull()", __LINE__, kSource);
        allocate(1, 1);
        return;
    }
    allocate(matrix->m_rowCount, matrix->m_columnCount);
    // Elements alone are copied: the parabola sums stay at the zeros allocate() has just set.
    m_data = matrix->m_data;
}

Matrix::Matrix(const std::shared_ptr<Matrix>& matrix)
    : Matrix(matrix.get())
{
}

Matrix::~Matrix() = default;

std::shared_ptr<Matrix> Matrix::instance(int32_t rows, int32_t columns)
{
    return std::make_shared<Matrix>(rows, columns);
}

void Matrix::allocate(int32_t rows, int32_t columns)
{
    m_rowCount = rows < 1 ? 1 : rows;
    m_columnCount = columns < 1 ? 1 : columns;
    m_data.assign(static_cast<size_t>(m_rowCount), std::vector<double>(static_cast<size_t>(m_columnCount), 0.0));
    prepSums();
}

void Matrix::prepSums()
{
    m_n = m_sumY = m_sumXY = m_sumXXY = m_sumX4 = m_sumX3 = m_sumX2 = m_sumX = 0;
}

void Matrix::parabola_add(double x, double y)
{
    const double x2 = x * x;
    m_n += 1;
    m_sumY += y;
    m_sumXY += x * y;
    m_sumXXY += x2 * y;
    m_sumX4 += x2 * x2;
    m_sumX3 += x2 * x;
    m_sumX2 += x2;
    m_sumX += x;
}

std::shared_ptr<Matrix> Matrix::parabola_solution()
{
    // The normal equations go into this matrix itself, which must be 3 x 3 for them.
    if (m_rowCount != 3 || m_columnCount != 3) {
        // allocate() clears the sums, so they are saved before the resize and put back after it.
        const double n = m_n, y = m_sumY, xy = m_sumXY, xxy = m_sumXXY, x4 = m_sumX4, x3 = m_sumX3,
                     x2 = m_sumX2, x = m_sumX;
        allocate(3, 3);
        m_n = n, m_sumY = y, m_sumXY = xy, m_sumXXY = xxy, m_sumX4 = x4, m_sumX3 = x3, m_sumX2 = x2, m_sumX = x;
    }
    // The unknowns are ordered c2, c1, c0. The points (-1, 1), (0, 0), (1, 1) give rows (2, 0, 2),
    // (0, 2, 0), (2, 0, 3) and right-hand side (2, 0, 2), hence c2 = 1 and c1 = c0 = 0.
    const double rows[3][3] = {{m_sumX4, m_sumX3, m_sumX2}, {m_sumX3, m_sumX2, m_sumX}, {m_sumX2, m_sumX, m_n}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < 3; ++k)
            m_data[r][k] = rows[r][k];
    auto rhs = instance(3, 1);
    rhs->m_data[0][0] = m_sumXXY;
    rhs->m_data[1][0] = m_sumXY;
    rhs->m_data[2][0] = m_sumY;
    return solve(rhs);
}

double Matrix::get(int32_t row, int32_t column) const
{
    if (row < 0 || column < 0 || row >= m_rowCount || column >= m_columnCount)
        return 0;
    return m_data[row][column];
}

void Matrix::put(int32_t row, int32_t column, double value)
{
    if (row < 0 || column < 0 || row >= m_rowCount || column >= m_columnCount)
        return;
    m_data[row][column] = value;
}

std::shared_ptr<Matrix> Matrix::solve(const std::shared_ptr<Matrix>& rightHandSide)
{
    if (!rightHandSide) {
        Errors::handle("rightHandSide.isNull()", __LINE__, kSource);
        return instance(1, 1);
    }
    if (m_rowCount != m_columnCount) {
        Errors::handle("m_rowCount != m_columnCount", __LINE__, kSource);
        return instance(1, 1);
    }
    if (rightHandSide->rowCount() != m_columnCount) {
        Errors::handle("rightHandSide->rowCount() != m_columnCount", __LINE__, kSource);
        return instance(1, 1);
    }
    if (rightHandSide->columnCount() != 1) {
        Errors::handle("rightHandSide->columnCount() != 1", __LINE__, kSource);
        return instance(1, 1);
    }
    const int32_t n = m_rowCount;
    // The elimination destroys its input; working on copies leaves this matrix and the right-hand
    // side usable for another call.
    std::vector<std::vector<double>> a = m_data;
    std::vector<double> b(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        b[i] = rightHandSide->m_data[i][0];

    for (int32_t i = 0; i < n; ++i) {
        int32_t pivot = i;
        for (int32_t r = i + 1; r < n; ++r) {
            if (std::fabs(a[r][i]) > std::fabs(a[pivot][i]))
                pivot = r;
        }
        // Rows move together with their right-hand side and columns stay put, so the solution
        // needs no reordering. For rows (0, 1), (2, 0) with right-hand side (3, 4), the swap
        // brings 2 to the diagonal and gives x = (2, 3).
        std::swap(a[i], a[pivot]);
        std::swap(b[i], b[pivot]);
        // The negated test also catches a NaN pivot.
        if (!(std::fabs(a[i][i]) >= 1e-20)) {
            Errors::handle("Singular matrix", __LINE__, kSource);
            return instance(1, 1);
        }
        for (int32_t j = i + 1; j < n; ++j)
            b[j] -= b[i] * a[j][i] / a[i][i];
        // Entries below the pivot are not set to zero: the later steps and the back substitution
        // don't read them again.
        for (int32_t k = i + 1; k < n; ++k) {
            const double f = a[k][i] / a[i][i];
            for (int32_t l = i + 1; l < n; ++l)
                a[k][l] -= f * a[i][l];
        }
    }
    auto x = instance(n, 1);
    // Runs from the last row upwards, because each row needs the unknowns to its right. The pivot
    // test above has already ruled out a zero divisor.
    for (int32_t j = n - 1; j >= 0; --j) {
        double s = b[j];
        for (int32_t k = j + 1; k < n; ++k)
            s -= a[j][k] * x->m_data[k][0];
        x->m_data[j][0] = s / a[j][j];
    }
    return x;
}

} // namespace Velmora
