#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

// A small dense matrix of doubles with a direct solver. Shape errors and singular systems are
// reported and answered with a 1 x 1 zero matrix, so fits built on solve() read zeros.
class Matrix {
public:
    Matrix(int32_t rows, int32_t columns);
    // Element copies of the same size; a null source is reported and gives a 1 x 1 zero matrix.
    explicit Matrix(const Matrix* matrix);
    explicit Matrix(const std::shared_ptr<Matrix>& matrix);
    virtual ~Matrix();

    static std::shared_ptr<Matrix> instance(int32_t rows, int32_t columns);

    // A row or column count below 1 becomes 1; every element 0; the parabola sums reset.
    void allocate(int32_t rows, int32_t columns);

    int32_t rowCount() const { return m_rowCount; }
    int32_t columnCount() const { return m_columnCount; }

    // Outside the matrix a read gives 0 and a write does nothing.
    double get(int32_t row, int32_t column) const;
    void put(int32_t row, int32_t column, double value);

    // Gaussian elimination with partial pivoting on copies: the solution as a rows x 1 matrix.
    std::shared_ptr<Matrix> solve(const std::shared_ptr<Matrix>& rightHandSide);

    // Least-squares parabola y = c2·x² + c1·x + c0 through running sums. parabola_solution()
    // writes the normal equations into this (3 x 3) matrix and returns (c2, c1, c0) as 3 x 1.
    void prepSums();
    void parabola_add(double x, double y);
    std::shared_ptr<Matrix> parabola_solution();

    int32_t m_rowCount = 1;
    int32_t m_columnCount = 1;
    std::vector<std::vector<double>> m_data;

    // Parabola sums: n, Σy, Σxy, Σx²y, Σx⁴, Σx³, Σx², Σx.
    double m_n = 0;
    double m_sumY = 0;
    double m_sumXY = 0;
    double m_sumXXY = 0;
    double m_sumX4 = 0;
    double m_sumX3 = 0;
    double m_sumX2 = 0;
    double m_sumX = 0;
};

} // namespace Velmora
