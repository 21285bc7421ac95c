/*
 * The tests check the complex vector and matrix classes, above all two ways of computing a
 * determinant, which are compared with hand-worked values, with each other and with Eigen's LU.
 * Calls that should or should not complain run inside capture(), and the reports are counted next
 * to the results. The fast determinant keeps its work matrices in m_scratch between calls, so some
 * tests look at that member to see what was created, filled or reused.
 */
#include "Shared/Arrays/Array_Complex_1D.h"
#include "Shared/Arrays/Array_Complex_2D.h"
#include "Shared/Base/Errors.h"
#include "Capture.h"

#include <gtest/gtest.h>
#include <Eigen/Dense>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

using Complex = std::complex<double>;
using Rows = std::vector<std::vector<Complex>>;

// The column count comes from the first row, so there must be at least one row and none may be
// longer than the first.
std::shared_ptr<Array_Complex_2D> matrixOf(const Rows& rows)
{
    auto matrix = std::make_shared<Array_Complex_2D>(static_cast<int32_t>(rows.size()),
                                                     static_cast<int32_t>(rows[0].size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            matrix->m_data[i][j] = rows[i][j];
    return matrix;
}

// Real and imaginary parts are compared separately, each with an absolute tolerance.
void expectNear(Complex actual, Complex expected, double tolerance = 1e-12)
{
    EXPECT_NEAR(actual.real(), expected.real(), tolerance);
    EXPECT_NEAR(actual.imag(), expected.imag(), tolerance);
}

} // namespace

// New cells are zero, and a length below 1 is reported and raised to 1 while the good length is
// kept.
TEST(ArrayComplex, ConstructionStartsAtZero)
{
    Array_Complex_1D vector(5);
    ASSERT_EQ(vector.m_length, 5u);
    for (uint64_t i = 0; i < 5; ++i)
        EXPECT_EQ(vector.m_data[i], Complex(0, 0));

    std::shared_ptr<Array_Complex_2D> matrix;
    const Captured run = capture([&] { matrix = std::make_shared<Array_Complex_2D>(0, 3); });
    EXPECT_EQ(run.reports, 1);
    EXPECT_TRUE(reported(run, "length1 < 1"));
    EXPECT_EQ(matrix->m_length1, 1);
    EXPECT_EQ(matrix->m_length2, 3);
    for (int32_t j = 0; j < 3; ++j)
        EXPECT_EQ(matrix->m_data[0][j], Complex(0, 0));
}

TEST(ArrayComplex, CellAccess)
{
    Array_Complex_2D matrix(2, 2);
    matrix.add(0, 0, {1, 2});
    matrix.add(0, 0, {1, 2});
    EXPECT_EQ(matrix.get(0, 0), Complex(2, 4));
    matrix.put(1, 1, {-1, 0.5});
    EXPECT_EQ(matrix.get(1, 1), Complex(-1, 0.5));

    // Each axis is tried one past its end and at -1. A bad get returns zero here, so only the
    // report tells it from a real zero cell.
    const int32_t outside[][2] = {{2, 0}, {-1, 0}, {0, 2}, {0, -1}};
    for (const auto& p : outside) {
        const Captured run = capture([&] {
            EXPECT_EQ(matrix.get(p[0], p[1]), Complex(0, 0));
            matrix.put(p[0], p[1], {1, 1});
            matrix.add(p[0], p[1], {1, 1});
        });
        EXPECT_EQ(run.reports, 3) << p[0] << "," << p[1];
        EXPECT_TRUE(reported(run, "Bad index"));
    }
    // All four cells are read again to show that no rejected write landed in a neighbour.
    EXPECT_EQ(matrix.get(0, 0), Complex(2, 4));
    EXPECT_EQ(matrix.get(0, 1), Complex(0, 0));
    EXPECT_EQ(matrix.get(1, 0), Complex(0, 0));
    EXPECT_EQ(matrix.get(1, 1), Complex(-1, 0.5));
}

TEST(ArrayComplex, Normalize)
{
    // The divisor is the mean magnitude of the cells that count: |3 + 4i| = 5 and |1| = 1 average
    // to 3, and the two zeros are left out. So 3 + 4i becomes 1 + 4/3 i.
    auto matrix = matrixOf({{{3, 4}, {0, 0}}, {{0, 0}, {1, 0}}});
    matrix->normalize();
    expectNear(matrix->get(0, 0), {1, 4.0 / 3.0});
    expectNear(matrix->get(0, 1), {0, 0});
    expectNear(matrix->get(1, 0), {0, 0});
    expectNear(matrix->get(1, 1), {1.0 / 3.0, 0});

    // Magnitudes at or below 1e-30 neither count nor stop the scaling of the others.
    auto tiny = matrixOf({{{1e-31, 0}, {0, -2}}});
    tiny->normalize();
    expectNear(tiny->get(0, 1), {0, -1});
    // The tiny cell is left out of the mean, which is therefore 2, but it is still divided by it.
    EXPECT_EQ(tiny->get(0, 0).real(), 1e-31 / 2);

    // With no cell that counts there is no mean to divide by, and the zeros must stay zeros
    // instead of turning into NaN.
    Array_Complex_2D zeros(2, 2);
    zeros.normalize();
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            EXPECT_EQ(zeros.get(i, j), Complex(0, 0));
}

TEST(ArrayComplex, CopyFromASmallerArrayReportsOnce)
{
    Array_Complex_2D target(2, 2);
    for (int32_t i = 0; i < 2; ++i)
        for (int32_t j = 0; j < 2; ++j)
            target.put(i, j, {9, 9});
    // Cells the source lacks are overwritten with zero, not kept at 9 + 9i, and the three of them
    // give one report.
    const Captured run = capture([&] { target.copy_from(matrixOf({{{1, -1}}})); });
    EXPECT_EQ(run.reports, 1);
    EXPECT_TRUE(reported(run, "Bad index"));
    EXPECT_EQ(target.get(0, 0), Complex(1, -1));
    EXPECT_EQ(target.get(0, 1), Complex(0, 0));
    EXPECT_EQ(target.get(1, 0), Complex(0, 0));
    EXPECT_EQ(target.get(1, 1), Complex(0, 0));

    // A wider source is no error: its third column is ignored.
    const Captured larger = capture([&] { target.copy_from(matrixOf({{{1, 0}, {2, 0}, {3, 0}}, {{4, 0}, {5, 0}, {6, 0}}})); });
    EXPECT_EQ(larger.reports, 0);
    EXPECT_EQ(target.get(1, 1), Complex(5, 0));
}

TEST(ArrayComplex, DeterminantsOfKnownMatrices)
{
    const Complex i(0, 1);
    struct Case {
        std::string name;
        Rows rows;
        Complex expected;
    };
    // The expected values are worked out by expansion. The complex 3x3 gives (1 + i)(1 + i) + 6 =
    // 6 + 2i, and the swap case has a zero in the corner, which a method that divides by the first
    // pivot could not handle.
    const std::vector<Case> cases = {
        {"2x2", {{1, 2}, {3, 4}}, -2.0},
        {"diagonal", {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}}, 24.0},
        {"swap", {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, -1.0},
        {"imaginary", {{i, 0}, {0, i}}, -1.0},
        {"zero first row", {{0, 0, 0}, {1, 2, 3}, {4, 5, 7}}, 0.0},
        {"4x4", {{1, 2, 0, 1}, {0, 1, 3, 2}, {2, 0, 1, 1}, {1, 1, 1, 0}}, -15.0},
        {"complex 3x3", {{1.0 + i, 2, 0}, {0, i, 1}, {3, 0, 1.0 - i}}, (1.0 + i) * (i * (1.0 - i)) - 2.0 * (-3.0) + 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto matrix = matrixOf(c.rows);
        Complex slow, fast;
        const Captured run = capture([&] {
            slow = matrix->determinant_slow();
            fast = matrix->determinant();
        });
        EXPECT_EQ(run.reports, 0);
        expectNear(slow, c.expected);
        expectNear(fast, c.expected);
    }
}

TEST(ArrayComplex, FastDeterminantSkipsNegligibleColumnsAndReusesWorkArrays)
{
    auto matrix = matrixOf({{0, 0, 0}, {1, 2, 3}, {4, 5, 7}});
    EXPECT_EQ(matrix->determinant(), Complex(0, 0));
    // One work matrix for order 3 and one for order 2.
    ASSERT_EQ(matrix->m_scratch.size(), 2u);
    // No minor was filled: the order-2 work array is still all zero.
    const auto& minor = matrix->m_scratch.at(2);
    for (int32_t r = 0; r < 2; ++r)
        for (int32_t c = 0; c < 2; ++c)
            EXPECT_EQ(minor->m_data[r][c], Complex(0, 0));

    auto random = Array_Complex_2D::random_square(6);
    // The first call creates the work matrices; the second must find the same ones and not be
    // disturbed by what they still contain.
    const Complex first = random->determinant();
    std::vector<Array_Complex_2D*> workArrays;
    for (const auto& [order, work] : random->m_scratch)
        workArrays.push_back(work.get());
    EXPECT_EQ(workArrays.size(), 5u); // orders 2 to 6
    const Complex second = random->determinant();
    // Exact equality is right here, since the same steps on the same cells round the same way.
    EXPECT_EQ(first, second);
    std::vector<Array_Complex_2D*> again;
    for (const auto& [order, work] : random->m_scratch)
        again.push_back(work.get());
    EXPECT_EQ(again, workArrays);
}

TEST(ArrayComplex, DeterminantsAgreeWithLU)
{
    for (int32_t n = 4; n <= 8; ++n) {
        auto matrix = Array_Complex_2D::random_square(n);
        Eigen::MatrixXcd reference(n, n);
        bool inRange = true;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t j = 0; j < n; ++j) {
                reference(i, j) = matrix->m_data[i][j];
                // Gathered in one flag so that a bad random matrix gives one failure per order,
                // not one per cell.
                inRange = inRange && std::abs(matrix->m_data[i][j].real()) <= 1 && std::abs(matrix->m_data[i][j].imag()) <= 1;
            }
        EXPECT_TRUE(inRange) << n;
        const Complex lu = reference.partialPivLu().determinant();
        const Complex slow = matrix->determinant_slow();
        const Complex fast = matrix->determinant();
        // The tolerance scales with the determinant, whose size varies from matrix to matrix.
        EXPECT_LE(std::abs(slow - lu), 1e-9 * std::abs(lu)) << n;
        EXPECT_LE(std::abs(fast - lu), 1e-9 * std::abs(lu)) << n;
    }
}

TEST(ArrayComplex, DeterminantOfUnfitShapes)
{
    struct Case {
        int32_t rows, columns;
        std::vector<std::string> messages;
        bool isCell; // else NaN
    };
    // A matrix that is not square gives NaN, while a 1 by 1 matrix is reported as too small yet
    // still returns its only cell. The 1 by 3 case breaks both rules and gets both reports.
    const std::vector<Case> cases = {
        {2, 3, {"must be square"}, false},
        {3, 2, {"must be square"}, false},
        {1, 1, {"too small"}, true},
        {1, 3, {"must be square", "too small"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.columns));
        Array_Complex_2D matrix(c.rows, c.columns);
        matrix.put(0, 0, {5, -1});
        Complex slow, fast;
        const Captured run = capture([&] {
            slow = matrix.determinant_slow();
            fast = matrix.determinant();
        });
        // Both determinants report on their own, hence the factor 2; the 1 by 3 matrix makes 4
        // reports.
        EXPECT_EQ(run.reports, static_cast<int64_t>(2 * c.messages.size()));
        for (const auto& message : c.messages)
            EXPECT_TRUE(reported(run, message)) << message;
        for (const Complex& value : {slow, fast}) {
            if (c.isCell) {
                EXPECT_EQ(value, Complex(5, -1));
            } else {
                EXPECT_TRUE(std::isnan(value.real()) && std::isnan(value.imag()));
            }
        }
        // Unfit shapes are turned away before any work matrix is made.
        EXPECT_TRUE(matrix.m_scratch.empty());
    }
}

TEST(ArrayComplex, SelfCheckPrintsOneLinePerOrder)
{
    const Captured run = capture([] { Array_Complex_2D::test(); });
    EXPECT_EQ(run.reports, 0);
    std::vector<std::string> lines;
    size_t start = 0;
    // Splits at each newline and drops any text after the last one, so an unfinished line would
    // make the count below fall short.
    for (size_t end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(run.out.substr(start, end - start));
    // One line for each order from 4 to 10.
    ASSERT_EQ(lines.size(), 7u);
    for (int32_t n = 4; n <= 10; ++n) {
        // Order 4 is the first line, hence the offset. The matrices are random, so only the fixed
        // labels are compared and not the numbers between them.
        const std::string& line = lines[n - 4];
        const std::string head = "Array_Complex_2D::test()  n " + std::to_string(n) + " det_slow (";
        EXPECT_EQ(line.substr(0, head.size()), head);
        EXPECT_NE(line.find(") det_fast ("), std::string::npos);
        EXPECT_NE(line.find(") ts "), std::string::npos);
        EXPECT_NE(line.find(" tf "), std::string::npos);
    }
}
