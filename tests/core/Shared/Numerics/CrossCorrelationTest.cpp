/*
 * Checks both forms of CrossCorrelation: the object that correlates two equally long sample arrays
 * over a range of whole shifts, and the static functions that read two interpolated traces at
 * chosen times. The array form leaves its results in members, with the correlation for shift h
 * stored at index h plus the largest shift, and is compared with a double-precision reference. The
 * static form is driven by Formula objects, which evaluate a function and log the times requested.
 * A positive shift means that the second trace lags the first.
 */
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/CrossCorrelation.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<Array_Float_1D> samples(const std::vector<float>& v)
{
    // The copy writes v.size() floats straight through m_data, so the length is confirmed before
    // it.
    auto a = Array_Float_1D::instance(v.size());
    a->confirm_length(v.size());
    std::copy(v.begin(), v.end(), a->m_data);
    return a;
}

// A trace given by a formula, recording the times it was asked for.
class Formula : public ArrayInterpolator1D {
public:
    explicit Formula(std::function<float(float)> f) : m_f(std::move(f)) {}
    // The remaining overrides are empty because a formula has no coefficients to prepare and no
    // stored extrema.
    void prepareCoefficients() override {}
    float interpolate(float x) override
    {
        m_times.push_back(x);
        return m_f(x);
    }
    using ArrayInterpolator1D::interpolate;
    void computeExtrema(bool) override {}
    void computeMinima(bool) override {}
    std::function<float(float)> m_f;
    std::vector<float> m_times;
};

// A bell centred on sample at, plus a ramp of 0.01 per sample. The ramp does not move with the
// bell, so two pulses are not exact shifted copies and a refined shift is only compared within
// 0.1.
std::vector<float> pulse(int n, int at)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = std::exp(-0.05f * (i - at) * (i - at)) + 0.01f * i;
    return v;
}

} // namespace

TEST(CrossCorrelation, ShiftsAndRefinement)
{
    CrossCorrelation cc;
    EXPECT_EQ(cc.m_correlations->m_length, 21u);
    auto a = samples(pulse(80, 30));
    // Requests up to 5 all give 11 values, 2 * 5 + 1, so the range never shrinks below 5 shifts
    // each way. A request of 8 gives 17.
    for (int request : {0, 3, 5}) {
        cc.computeCrossCorrelation(a, a, request);
        EXPECT_EQ(cc.m_correlations->m_length, 11u) << request;
    }
    EXPECT_EQ(cc.m_bestShift, 0);
    EXPECT_NEAR(cc.m_maxCorrelation, 1, 1e-6);
    EXPECT_NEAR(cc.m_shift, 0, 1e-4);
    cc.computeCrossCorrelation(a, a, 8);
    EXPECT_EQ(cc.m_correlations->m_length, 17u);
    // The next call needs the same 17 values and must reuse this array instead of allocating
    // another.
    auto* before = cc.m_correlations.get();
    auto b = samples(pulse(80, 33));
    cc.computeCrossCorrelation(a, b, 8);
    EXPECT_EQ(cc.m_correlations.get(), before);
    EXPECT_TRUE(cc.m_found);
    EXPECT_EQ(cc.m_bestShift, 3);
    EXPECT_NEAR(cc.m_shift, 3, 0.1);

    // The correlations against a double-precision reference (means over the whole arrays).
    std::mt19937 generator(7);
    std::normal_distribution<double> noise(0, 1);
    std::vector<float> x(200), y(200);
    for (int i = 0; i < 200; ++i) {
        x[i] = static_cast<float>(noise(generator));
        // y repeats x four samples later with noise of half its strength, so the best shift must
        // be 4. The first four samples are noise alone.
        y[i] = static_cast<float>(0.5 * noise(generator) + (i >= 4 ? x[i - 4] : 0));
    }
    cc.computeCrossCorrelation(samples(x), samples(y), 10);
    double ma = 0, mb = 0;
    for (int i = 0; i < 200; ++i)
        ma += x[i], mb += y[i];
    ma /= 200, mb /= 200;
    for (int h = -10; h <= 10; ++h) {
        double s11 = 0, s22 = 0, s12 = 0;
        // Only pairs with both indices inside the arrays are summed. For h = -10, j runs from 10
        // to 199, which gives 190 pairs.
        for (int j = std::max(0, -h); j < std::min(200, 200 - h); ++j) {
            s11 += (x[j] - ma) * (x[j] - ma);
            s22 += (y[j + h] - mb) * (y[j + h] - mb);
            s12 += (x[j] - ma) * (y[j + h] - mb);
        }
        EXPECT_NEAR(cc.m_correlations->m_data[h + 10], s12 / std::sqrt(s11 * s22), 1e-5) << h;
    }
    EXPECT_EQ(cc.m_bestShift, 4);

    // A best shift at the edge is kept whole.
    auto c = samples(pulse(80, 37));
    // The pulses are 7 samples apart but only 5 are allowed, so the largest shift wins. It has no
    // neighbour beyond it to refine with, hence exactly 5.
    cc.computeCrossCorrelation(a, c, 5);
    EXPECT_EQ(cc.m_bestShift, 5);
    EXPECT_EQ(cc.m_shift, 5.0f);
}

TEST(CrossCorrelation, NoCandidates)
{
    CrossCorrelation cc;
    std::vector<float> up(50), down(50);
    for (int i = 0; i < 50; ++i) {
        up[i] = static_cast<float>(i);
        down[i] = static_cast<float>(-i);
    }
    // A rising line against a falling one correlates negatively at each shift tried. Only a
    // positive correlation counts as a candidate, so the results stay at 0.
    cc.computeCrossCorrelation(samples(up), samples(down), 5);
    EXPECT_FALSE(cc.m_found);
    EXPECT_EQ(cc.m_bestShift, 0);
    EXPECT_EQ(cc.m_shift, 0);
    EXPECT_EQ(cc.m_maxCorrelation, 0);
    // A constant trace has no deviation from its mean, so the normalizing product is 0. The stored
    // correlations must be 0, not NaN.
    cc.computeCrossCorrelation(samples(std::vector<float>(50, 3.0f)), samples(up), 5);
    EXPECT_FALSE(cc.m_found);
    for (uint64_t i = 0; i < cc.m_correlations->m_length; ++i)
        EXPECT_EQ(cc.m_correlations->m_data[i], 0);

    Captured out = capture([&] {
        cc.computeCrossCorrelation(nullptr, samples(up), 5);
        cc.computeCrossCorrelation(samples(up), samples(std::vector<float>(49)), 5);
    });
    EXPECT_TRUE(out.printed("CrossCorrelation::computeCrossCorrelation nullptr"));
    EXPECT_TRUE(out.printed("CrossCorrelation::computeCrossCorrelation bad len"));
    EXPECT_FALSE(cc.m_found);
}

TEST(CrossCorrelation, InterpolatedTraces)
{
    auto a = std::make_shared<Formula>([](float t) { return std::sin(t); });
    auto b = std::make_shared<Formula>([](float t) { return std::sin(t - 0.5f); });
    // The arguments after the traces are start, end, step and shift. An end before the start, or a
    // step that is not positive, returns 0; such a step could never advance from start to end.
    EXPECT_EQ(CrossCorrelation::computeCrossCorrelation(a, b, 2, 1, 0.1f, 0), 0);
    EXPECT_EQ(CrossCorrelation::computeCrossCorrelation(a, b, 0, 5, 0, 0), 0);
    EXPECT_EQ(CrossCorrelation::computeCrossCorrelation(a, b, 0, 5, -1, 0), 0);
    EXPECT_EQ(CrossCorrelation::computeMaxCrossCorrelation(a, b, 0, 5, 0, 1), 0);
    EXPECT_EQ(CrossCorrelation::computeCrossCorrelation(nullptr, b, 0, 5, 0.1f, 0), 0);

    // Earlier calls may have logged times, so the log is emptied before the single read is
    // checked.
    a->m_times.clear();
    const float single = CrossCorrelation::computeCrossCorrelation(a, b, 1, 1, 0.1f, 0.25f);
    EXPECT_EQ(a->m_times, std::vector<float>{1});
    // The shift is added to the time of the second trace only: 1 + 0.25.
    EXPECT_EQ(b->m_times.back(), 1.25f);
    EXPECT_NEAR(single, 1, 1e-6); // one sample: sign agreement only

    // b lags by 0.5, so reading it 0.5 later gives sin(t) again and a correlation of 1.
    EXPECT_NEAR(CrossCorrelation::computeCrossCorrelation(a, b, 0, 20, 0.05f, 0.5f), 1, 1e-5);
    const float best = CrossCorrelation::computeMaxCrossCorrelation(a, b, 0, 20, 0.05f, 1);
    EXPECT_NEAR(best, 1, 1e-3);
    auto neg = std::make_shared<Formula>([](float t) { return -std::sin(t); });
    // Within 0.2 of zero shift the negated sine correlates negatively throughout, and the maximum
    // is then reported as 0 rather than as a negative number.
    EXPECT_EQ(CrossCorrelation::computeMaxCrossCorrelation(a, neg, 0, 20, 0.5f, 0.2f), 0);
}
