#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/HTI_Math.h"
#include "Shared/Numerics/MathTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace Velmora;

namespace {

std::shared_ptr<Array_Float_1D> trace(const std::vector<float>& v)
{
    auto t = Array_Float_1D::instance(v.size());
    t->confirm_length(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        t->m_data[i] = v[i];
    return t;
}

std::vector<float> values(const std::shared_ptr<Array_Float_1D>& t)
{
    return std::vector<float>(t->m_data, t->m_data + t->m_length);
}

} // namespace

TEST(HTI_Math, CosineFit)
{
    const double pi = std::numbers::pi;
    HTI_Math hti(30);
    for (int j = 0; j < 14; ++j)
        hti.set(j, 10, 1);
    EXPECT_FALSE(hti.compute());
    hti.set(14, 10, 1);
    EXPECT_TRUE(hti.compute());

    hti.clear();
    for (int j = 0; j < 30; ++j) {
        const double az = (j + 0.5) * pi / 30;
        hti.set(j, 10 + 2 * std::cos(2 * (az - pi / 3)), 1);
    }
    ASSERT_TRUE(hti.compute());
    EXPECT_NEAR(hti.m_mean, 10, 1e-9);
    EXPECT_NEAR(hti.m_phi, pi / 3, 1e-12);
    // The amplitude grid steps by a tenth of the mean absolute residual: the point nearest 2.
    const double step = hti.m_meanAbsResidual / 10;
    EXPECT_NEAR(hti.m_amplitude, std::round(2 / step) * step, 1e-12);
    EXPECT_NEAR(hti.m_amplitude, 2.0297, 1e-3);
    EXPECT_NEAR(hti.m_percent, hti.m_amplitude * 10, 1e-6);

    HTI_Math flat(30);
    // Weights large enough that the 1e-10 guard is lost in the sum: the mean is exactly 7,
    // every residual 0, and the first grid point wins.
    for (int j = 0; j < 30; ++j)
        flat.set(j, 7e6, 1e6);
    flat.set(3, 100, 0.05); // too light: ignored
    ASSERT_TRUE(flat.compute());
    EXPECT_EQ(flat.m_phi, 0);
    EXPECT_EQ(flat.m_amplitude, 0);
    EXPECT_EQ(flat.m_percent, 0);
    EXPECT_EQ(flat.m_ratios->m_data[3], 7);

    HTI_Math zeroMean(30);
    for (int j = 0; j < 30; ++j)
        zeroMean.set(j, j % 2 ? 1 : -1, 1);
    ASSERT_TRUE(zeroMean.compute());
    EXPECT_EQ(zeroMean.m_percent, 0);
}

TEST(MathTools, AGC)
{
    MathTools tools;
    // A spike in a long quiet trace: window 5 acts as 10, 2000 as 1000.
    for (auto [request, actual] : std::vector<std::pair<int, int>>{{5, 10}, {10, 10}, {2000, 1000}, {1000, 1000}}) {
        std::vector<float> v(3000, 0.0f);
        v[1500] = 1;
        v[1500 + actual / 2] = 1; // at the edge of the spike's window
        v[1500 + actual / 2 + 1] = 1; // just outside it
        auto t = trace(v);
        tools.applyAGC(t, request);
        // Sample 1500 sees two samples in its window, the outer one only itself and
        // one neighbour: the gain tells the window apart.
        const float inner = t->m_data[1500];
        EXPECT_GT(inner, 0) << request;
        auto reference = trace(v);
        MathTools other;
        other.applyAGC(reference, actual);
        EXPECT_EQ(values(t), values(reference)) << request;
    }

    std::vector<float> alternating(500);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 ? -3.0f : 3.0f;
    auto t = trace(alternating);
    tools.applyAGC(t, 50);
    for (size_t i = 0; i < alternating.size(); ++i)
        EXPECT_NEAR(std::fabs(t->m_data[i]), 3.0f, 1e-5) << i;
    EXPECT_NEAR(t->max(), 3.0f, 1e-5);

    std::vector<float> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    t = trace(ten);
    tools.applyAGC(t, 10);
    EXPECT_EQ(values(t), ten);
    std::vector<float> silent(100, 0.0f);
    t = trace(silent);
    tools.applyAGC(t, 10);
    EXPECT_EQ(values(t), silent);
    tools.applyAGC(nullptr, 10);

    // A trace longer than the first work arrays grows them.
    std::vector<float> longer(5000, 2.0f);
    t = trace(longer);
    tools.applyAGC(t, 10);
    EXPECT_NEAR(t->m_data[4999], 2.0f, 1e-5);
}

TEST(MathTools, CenterOfEnergy)
{
    std::vector<float> v(200, 0.5f); // exact squares: equal energies compare equal
    for (int i = 100; i < 106; ++i)
        v[i] = 5;
    auto t = trace(v);
    MathTools tools;
    tools.center_of_energy(t, 10);
    // Centres 100 ... 105 all hold the burst and five quiet samples: the first wins (95 ... 105).
    std::vector<float> expected(200, 0.0f);
    for (int i = 95; i <= 105; ++i)
        expected[i] = v[i];
    auto reference = trace(expected);
    reference->filter_threepoint();
    for (int i = 0; i < 200; ++i)
        EXPECT_FLOAT_EQ(t->m_data[i], reference->m_data[i]) << i;
}
