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
    virtual ~Matrix();

    static std::shared_ptr<Matrix> instance(int32_t rows, int32_t columns);

    // A row or column count below 1 becomes 1; every element 0.
    void allocate(int32_t rows, int32_t columns);

    int32_t rowCount() const { return m_rowCount; }
    int32_t columnCount() const { return m_columnCount; }

    // Outside the matrix a read gives 0 and a write does nothing.
    double get(int32_t row, int32_t column) const;
    void put(int32_t row, int32_t column, double value);

    // Gaussian elimination with partial pivoting on copies: the solution as a rows x 1 matrix.
    std::shared_ptr<Matrix> solve(const std::shared_ptr<Matrix>& rightHandSide);

    int32_t m_rowCount = 1;
    int32_t m_columnCount = 1;
    std::vector<std::vector<double>> m_data;
};

} // namespace Velmora
