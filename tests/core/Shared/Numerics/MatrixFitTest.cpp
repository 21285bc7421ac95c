/*
 * Exercises the matrix solver and the line, parabola, plane and robust fits, mostly with data
 * whose exact answer is known. The fits follow one pattern: observations are added one at a time,
 * a solve step follows, and the results are then read from members or getters. Much of the
 * checking concerns input that determines no solution, where the classes differ: some return
 * false, some give zeros, some keep their earlier results, and one yields NaN.
 */
#include "Shared/Numerics/LineFit.h"
#include "Shared/Numerics/LinearFit.h"
#include "Shared/Numerics/MathTools.h"
#include "Shared/Numerics/Matrix.h"
#include "Shared/Numerics/PlanarFit.h"

#include "Capture.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Needs at least one row, and takes the column count from the first, so the rows must have equal
// length.
std::shared_ptr<Matrix> matrixOf(const std::vector<std::vector<double>>& rows)
{
    auto m = Matrix::instance(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c)
            m->put(static_cast<int32_t>(r), static_cast<int32_t>(c), rows[r][c]);
    return m;
}

// The shape solve returns on failure. It is a real matrix and not null, so a caller has to look at
// the row count to tell it from a solution.
bool isZeroOneByOne(const std::shared_ptr<Matrix>& m)
{
    return m && m->rowCount() == 1 && m->columnCount() == 1 && m->get(0, 0) == 0;
}

} // namespace

TEST(Matrix, SolvePivotsAndLeavesInputs)
{
    auto a = matrixOf({{0, 1}, {1, 0}});
    auto b = matrixOf({{2}, {3}});
    auto x = a->solve(b);
    ASSERT_EQ(x->rowCount(), 2);
    EXPECT_EQ(x->get(0, 0), 3);
    EXPECT_EQ(x->get(1, 0), 2);
    EXPECT_EQ(a->get(0, 0), 0);
    EXPECT_EQ(a->get(0, 1), 1);
    EXPECT_EQ(b->get(0, 0), 2);
    EXPECT_EQ(b->get(1, 0), 3);

    // The second equation is twice the first, so solutions exist but are not unique, and this
    // still counts as singular.
    Captured c = capture([&] { x = matrixOf({{1, 2}, {2, 4}})->solve(matrixOf({{1}, {2}})); });
    EXPECT_TRUE(c.has("Singular matrix"));
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(isZeroOneByOne(x));

    auto shape = Matrix::instance(0, 5);
    EXPECT_EQ(shape->rowCount(), 1);
    EXPECT_EQ(shape->columnCount(), 5);
}

TEST(Matrix, ShapeErrorsInPrecedence)
{
    struct Case {
        std::shared_ptr<Matrix> a;
        std::shared_ptr<Matrix> b;
        std::string message;
    };
    // The first three cases break more than one rule, which fixes the order of the checks: null
    // right-hand side, square matrix, row count, column count. The 2 by 3 matrix with a 5 by 2
    // right-hand side, for example, is reported only as not square.
    const std::vector<Case> cases = {
        {Matrix::instance(2, 3), nullptr, "rightHandSide.isNull()"},
        {Matrix::instance(2, 3), Matrix::instance(5, 2), "m_rowCount != m_columnCount"},
        {Matrix::instance(2, 2), Matrix::instance(3, 2), "rightHandSide->rowCount() != m_columnCount"},
        {Matrix::instance(2, 2), Matrix::instance(2, 2), "rightHandSide->columnCount() != 1"},
    };
    for (const auto& k : cases) {
        std::shared_ptr<Matrix> x;
        Captured c = capture([&] { x = k.a->solve(k.b); });
        EXPECT_EQ(c.messages(), std::vector<std::string>{k.message});
        EXPECT_TRUE(isZeroOneByOne(x)) << k.message;
    }

    // Copying from a null pointer reports the problem and yields the same 1 by 1 zero matrix as a
    // failed solve.
    std::shared_ptr<Matrix> copy;
    Captured c = capture([&] { copy = std::make_shared<Matrix>(std::shared_ptr<Matrix>()); });
    EXPECT_TRUE(c.has("matrix.isNull()"));
    EXPECT_TRUE(isZeroOneByOne(copy));
    auto source = matrixOf({{1, 2, 3}, {4, 5, 6}});
    Matrix same(source);
    EXPECT_EQ(same.rowCount(), 2);
    EXPECT_EQ(same.columnCount(), 3);
    EXPECT_EQ(same.get(1, 2), 6);
    Matrix fromRaw(source.get());
    EXPECT_EQ(fromRaw.get(0, 1), 2);
}

TEST(Matrix, RandomSystemsAgreeWithEigen)
{
    // The fixed seed makes the systems repeatable from run to run.
    std::mt19937 generator(1234);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int n = 2; n <= 8; ++n) {
        Eigen::MatrixXd e(n, n);
        Eigen::VectorXd rhs(n);
        auto a = Matrix::instance(n, n);
        auto b = Matrix::instance(n, 1);
        for (int r = 0; r < n; ++r) {
            for (int c = 0; c < n; ++c) {
                e(r, c) = u(generator) + (r == c ? n : 0); // diagonally dominant: well conditioned
                a->put(r, c, e(r, c));
            }
            rhs(r) = u(generator);
            b->put(r, 0, rhs(r));
        }
        const Eigen::VectorXd reference = e.partialPivLu().solve(rhs);
        auto x = a->solve(b);
        ASSERT_EQ(x->rowCount(), n);
        // The tolerance is relative for solutions larger than 1 and absolute below that, so values
        // near zero do not demand impossible precision.
        for (int r = 0; r < n; ++r)
            EXPECT_NEAR(x->get(r, 0), reference(r), 1e-10 * std::max(1.0, std::fabs(reference(r))));
    }
}

TEST(Fits, ExactFitsAndDegenerateInput)
{
    Matrix parabola(3, 3);
    for (double x : {-1.0, 0.5, 2.0})
        parabola.parabola_add(x, 2 * x * x - x + 3);
    // Coefficients come back with the highest power first: 2, -1, 3 for 2x² - x + 3.
    auto p = parabola.parabola_solution();
    ASSERT_EQ(p->rowCount(), 3);
    EXPECT_NEAR(p->get(0, 0), 2, 1e-12);
    EXPECT_NEAR(p->get(1, 0), -1, 1e-12);
    EXPECT_NEAR(p->get(2, 0), 3, 1e-12);

    LineFit line;
    line.add(0, 1);
    line.add(2, 5);
    EXPECT_DOUBLE_EQ(line.a(), 2);
    EXPECT_DOUBLE_EQ(line.b(), 1);
    // One point, or two points with the same x, defines no slope. Both getters then return 0,
    // which looks the same as a fitted line y = 0.
    LineFit one;
    one.add(3, 4);
    EXPECT_EQ(one.a(), 0);
    EXPECT_EQ(one.b(), 0);
    LineFit vertical;
    vertical.add(3, 4);
    vertical.add(3, 9);
    EXPECT_EQ(vertical.a(), 0);
    EXPECT_EQ(vertical.b(), 0);

    PlanarFit plane;
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {1, 0}, {0, 1}, {2, 3}})
        plane.add(x, y, 2 * x - 3 * y + 5);
    plane.finishAdd();
    EXPECT_TRUE(plane.m_solved);
    EXPECT_NEAR(plane.m_a, 2, 1e-12);
    EXPECT_NEAR(plane.m_b, -3, 1e-12);
    EXPECT_NEAR(plane.m_c, 5, 1e-12);
    // Overwrites the sums to make the next solve fail. The coefficients of the earlier solve stay
    // in place, so m_solved has to be checked before they are used.
    plane.m_sumX = plane.m_sumY = 0;
    plane.m_count = 2;
    plane.finishAdd();
    EXPECT_FALSE(plane.m_solved);
    EXPECT_NEAR(plane.m_a, 2, 1e-12);

    // A fuzz of 2 replaces the point by four, offset by half of it in x and y, all with z = 7.
    // Hence sumXX = 4 and sumZ = 28, while the signs cancel in sumX and sumXY.
    PlanarFit fuzz;
    fuzz.addWithFuzz(0, 0, 7, 2);
    // (-1,-1), (-1,1), (1,-1), (1,1): the sums the four points give.
    EXPECT_EQ(fuzz.m_count, 4);
    EXPECT_EQ(fuzz.m_sumX, 0);
    EXPECT_EQ(fuzz.m_sumXX, 4);
    EXPECT_EQ(fuzz.m_sumXY, 0);
    EXPECT_EQ(fuzz.m_sumZ, 28);
    PlanarFit order;
    order.addWithFuzz(0, 0, 7, 2);
    // Without the reset the count would reach 8.
    order.clear();
    order.addWithFuzz(0, 0, 7, 2);
    EXPECT_EQ(order.m_count, 4);
}

TEST(Fits, AffineSums)
{
    MathTools m;
    m.add_QRS(1 + 2 * 0 - 0, 0, 0);
    m.add_QRS(1 + 2 * 1 - 3, 1, 3);
    // Marker values show that a solve with too few observations returns false without writing to
    // the results.
    m.m_Q = 11, m.m_R = 12, m.m_S = 13;
    EXPECT_FALSE(m.compute_QRS());
    EXPECT_EQ(m.m_Q, 11);
    EXPECT_EQ(m.m_R, 12);
    EXPECT_EQ(m.m_S, 13);
    m.add_QRS(1 + 2 * 4 + 1, 4, -1);
    EXPECT_TRUE(m.compute_QRS());
    EXPECT_NEAR(m.m_Q, 1, 1e-12);
    EXPECT_NEAR(m.m_R, 2, 1e-12);
    EXPECT_NEAR(m.m_S, -1, 1e-12);

    MathTools singular;
    // Three observations are enough in number, but b and c are equal in each, so this failure
    // comes from the solver and is reported as a singular matrix.
    for (double b : {0.0, 1.0, 2.0})
        singular.add_QRS(b, b, b);
    bool ok = true;
    Captured c = capture([&] { ok = singular.compute_QRS(); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(c.has("Singular matrix"));
    EXPECT_EQ(singular.m_Q, 0);
    EXPECT_EQ(singular.m_R, 0);
    EXPECT_EQ(singular.m_S, 0);

    MathTools qr;
    qr.init_QR();
    qr.add_QR(5, 1);
    qr.m_Q = 7;
    EXPECT_FALSE(qr.compute_QR());
    EXPECT_EQ(qr.m_Q, 7);
    // The two-parameter form fits value = Q + R * b: from (1, 5) and (3, 9) the slope is 2 and Q
    // is 5 - 2 = 3.
    qr.add_QR(9, 3);
    EXPECT_TRUE(qr.compute_QR());
    EXPECT_NEAR(qr.m_Q, 3, 1e-12);
    EXPECT_NEAR(qr.m_R, 2, 1e-12);
    EXPECT_EQ(qr.m_S, 0);
}

TEST(Fits, RobustLine)
{
    LinearFit fit;
    for (int i = 0; i < 10; ++i)
        fit.m_entries.push_back(std::make_shared<LinearFitEntry>(i, 3.0 * i + 1, 1));
    // The line y = 3x + 1 gives 16 at x = 5, so this point is 184 too high.
    fit.m_entries.push_back(std::make_shared<LinearFitEntry>(5, 200, 1));
    ASSERT_TRUE(fit.compute_iterate(1));
    const double firstSlope = fit.m_slope;
    // Further passes lower the weight of points with large residuals, so the slope may not end
    // further from 3 than after a single pass.
    ASSERT_TRUE(fit.compute_iterate(7));
    EXPECT_LT(std::fabs(fit.m_slope - 3), std::fabs(firstSlope - 3) + 1e-15);
    EXPECT_LT(std::fabs(fit.m_intercept - 1), 5.0);
    // The outlier ends far less weighted than the points on the line.
    EXPECT_LT(fit.m_entries.back()->m_effectiveWeight, 0.01 * fit.m_entries[0]->m_effectiveWeight);

    LinearFit single;
    single.m_entries.push_back(std::make_shared<LinearFitEntry>(1, 1, 1));
    EXPECT_FALSE(single.compute_iterate(7));
    LinearFit narrow;
    narrow.m_entries.push_back(std::make_shared<LinearFitEntry>(1, 1, 1));
    // The x values differ by 0.5e-10, too little spread to define a slope.
    narrow.m_entries.push_back(std::make_shared<LinearFitEntry>(1 + 0.5e-10, 2, 1));
    EXPECT_FALSE(narrow.compute_iterate(7));

    LinearFit two;
    two.m_entries.push_back(std::make_shared<LinearFitEntry>(1, 4, 1));
    // The weight of 0 does not remove this point: the line still runs through (1, 4) and (3, 10).
    // Such an exact fit leaves residuals near zero, where ratios of them could become NaN, so the
    // derived values are checked as well.
    two.m_entries.push_back(std::make_shared<LinearFitEntry>(3, 10, 0));
    ASSERT_TRUE(two.compute_iterate(7));
    EXPECT_NEAR(two.m_slope, 3, 1e-9);
    EXPECT_NEAR(two.m_intercept, 1, 1e-9);
    for (const auto& e : two.m_entries) {
        EXPECT_FALSE(std::isnan(e->m_effectiveWeight));
        EXPECT_FALSE(std::isnan(e->m_robustFactor));
        EXPECT_FALSE(std::isnan(e->m_residual));
    }
    EXPECT_FALSE(std::isnan(two.m_meanResidual) || std::isnan(two.m_threshold));

    // Calling compute_fit directly with no entries gives NaN results, whereas compute_iterate
    // refuses input that is too small by returning false.
    LinearFit empty;
    empty.compute_fit(false, 1);
    EXPECT_TRUE(std::isnan(empty.m_intercept) && std::isnan(empty.m_slope));
    EXPECT_TRUE(std::isnan(empty.m_meanResidual) && std::isnan(empty.m_threshold));
}

TEST(Fits, LineFitSelfTest)
{
    LineFit line;
    // test() runs on this object and leaves its last data set in it, which is why the getters can
    // be checked afterwards.
    Captured c = capture([&] { line.test(); });
    EXPECT_EQ(c.linesStartingWith("LineFit::test() a = "), 3);
    // The last set is y = 5x + 10 with small noise over 10001 points.
    EXPECT_NEAR(line.a(), 5, 0.05);
    EXPECT_NEAR(line.b(), 10, 0.5);
}
