/*
 * Checks the small linear solver and the plane fit built up from single observations. Both signal
 * a system without a unique solution, the solver by a 1 by 1 zero matrix and a message, the fit by
 * returning false.
 */
#include "Shared/Numerics/MathTools.h"
#include "Shared/Numerics/Matrix.h"

#include "Capture.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(Matrix, SolveCases)
{
    // The zero diagonal forces a row exchange: the equations read x1 = 2 and x0 = 3.
    auto a = Matrix::instance(2, 2);
    a->put(0, 1, 1);
    a->put(1, 0, 1);
    auto b = Matrix::instance(2, 1);
    b->put(0, 0, 2);
    b->put(1, 0, 3);
    auto x = a->solve(b);
    ASSERT_EQ(x->rowCount(), 2);
    EXPECT_EQ(x->get(0, 0), 3);
    EXPECT_EQ(x->get(1, 0), 2);
    EXPECT_EQ(a->get(0, 1), 1); // the matrix itself is left alone

    auto singular = Matrix::instance(2, 2);
    singular->put(0, 0, 1);
    singular->put(0, 1, 2);
    singular->put(1, 0, 2);
    singular->put(1, 1, 4);
    std::shared_ptr<Matrix> s;
    const auto cap = capture([&] { s = singular->solve(b); });
    EXPECT_EQ(cap.fileMessages(), std::vector<std::string>{"Shared/quandor_math: Singular matrix"});
    EXPECT_EQ(s->rowCount(), 1);
    EXPECT_EQ(s->get(0, 0), 0);

    // A row count of 0 is raised to 1.
    EXPECT_EQ(Matrix(0, 5).rowCount(), 1);
    EXPECT_EQ(Matrix(0, 5).columnCount(), 5);
    const auto shape = capture([&] { EXPECT_EQ(Matrix::instance(2, 3)->solve(b)->rowCount(), 1); });
    EXPECT_TRUE(shape.has("m_rowCount != m_columnCount"));
}

// The model is value = Q + R * a + S * b, which 1 + a + 3b meets exactly here. Two observations
// are too few.
TEST(MathTools, PlaneFit)
{
    MathTools fit;
    fit.init_QRS();
    fit.add_QRS(1, 0, 0);
    fit.add_QRS(2, 1, 0);
    EXPECT_FALSE(fit.compute_QRS());
    EXPECT_EQ(fit.m_Q, 0);
    fit.add_QRS(4, 0, 1);
    fit.add_QRS(5, 1, 1);
    ASSERT_TRUE(fit.compute_QRS());
    EXPECT_NEAR(fit.m_Q, 1, 1e-12);
    EXPECT_NEAR(fit.m_R, 1, 1e-12);
    EXPECT_NEAR(fit.m_S, 3, 1e-12);

    // Points with a equal to b lie on one line and leave the plane undetermined.
    MathTools line;
    for (int k = 0; k < 3; ++k)
        line.add_QRS(k, k, 2 * k);
    bool ok = true;
    capture([&] { ok = line.compute_QRS(); });
    EXPECT_FALSE(ok);
}
