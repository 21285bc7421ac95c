/*
 * Checks the spiking and predictive deconvolutions against filters obtained separately from a
 * dense solve of the same normal equations, and against small cases worked by hand. Each test sets
 * public parameters on an object, calls apply() on a trace and reads the trace or the filter and
 * output members. The second argument of apply() decides whether the result is written back into
 * the trace. The later tests cover dead traces, solves that fail and refused parameters, where
 * what is left in the trace and how often an error is reported both matter.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/PredictiveDeconvolution.h"
#include "Shared/Numerics/SpikingDeconvolution.h"

#include "Capture.h"
#include "SignalFixtures.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

std::vector<float> spike(size_t n, size_t at, float amplitude = 1.0f)
{
    std::vector<float> v(n, 0.0f);
    v[at] = amplitude;
    return v;
}

// A ringing wavelet repeated at random times, with a little noise.
std::vector<float> syntheticTrace(size_t n, unsigned seed)
{
    // The seed fixes the sequence, so a test that calls this again gets the same trace.
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> reflectivity(n, 0.0);
    // Spikes sit every 17 samples and only their amplitudes are random. The wavelet is 30 samples
    // long, so neighbouring echoes overlap.
    for (size_t t = 0; t < n; t += 17)
        reflectivity[t] = u(gen);
    std::vector<float> v(n, 0.0f);
    for (size_t t = 0; t < n; ++t) {
        double sum = 0.01 * u(gen);
        for (size_t j = 0; j < 30 && j <= t; ++j)
            sum += reflectivity[t - j] * std::exp(-0.15 * j) * std::cos(0.9 * j);
        v[t] = static_cast<float>(sum);
    }
    return v;
}

// Filters with f and keeps only the first x.size() outputs. Samples before the start count as 0,
// so y[0] is f(0) * x[0].
std::vector<double> causalConvolution(const Eigen::VectorXd& f, const std::vector<float>& x)
{
    std::vector<double> y(x.size(), 0.0);
    for (size_t t = 0; t < x.size(); ++t)
        for (size_t j = 0; j <= t && j < static_cast<size_t>(f.size()); ++j)
            y[t] += f(static_cast<Eigen::Index>(j)) * x[t - j];
    return y;
}

} // namespace

TEST(Deconvolution, SpikingTurnsAnImpulseIntoAScaledImpulse)
{
    for (double prewhitening : {0.0, 1.0, 10.0}) {
        SpikingDeconvolution decon;
        decon.m_prewhitening = prewhitening;
        auto trace = floats(spike(100, 30));
        decon.apply(trace, true);
        // A single unit spike has autocorrelation 1 at lag 0 and 0 elsewhere, so only the first
        // coefficient is non-zero: 1 / (1 + p / 100). For 10 percent that is 1 / 1.1, about 0.909.
        const float scale = static_cast<float>(1.0 / (1.0 + prewhitening / 100.0));
        EXPECT_EQ(trace->length(), 100u);
        for (size_t t = 0; t < 100; ++t)
            EXPECT_NEAR(trace->m_data[t], t == 30 ? scale : 0.0f, 1e-7) << prewhitening << " " << t;
    }
}

TEST(Deconvolution, SpikingFilterSolvesThePrewhitenedNormalEquations)
{
    struct Case {
        size_t n;
        int64_t L;
    };
    // The second trace is shorter than the operator: its lags from n on are 0.
    for (const Case c : {Case{400, 25}, Case{12, 21}}) {
        SCOPED_TRACE("n " + std::to_string(c.n));
        const auto x = syntheticTrace(c.n, 4);
        SpikingDeconvolution decon;
        decon.m_operatorLength = c.L;
        decon.m_prewhitening = 2.0;
        auto trace = floats(x);
        // With false the trace must stay as it was; the result is read from m_filtered instead.
        decon.apply(trace, false);
        EXPECT_EQ(values(trace), x);

        std::vector<double> row(static_cast<size_t>(c.L)), rhs(static_cast<size_t>(c.L), 0.0);
        for (size_t k = 0; k < row.size(); ++k)
            row[k] = lag(x, k);
        // Prewhitening of 2 percent enlarges the zero lag alone, which is the diagonal of the
        // system. The right-hand side asks for a unit spike at lag 0.
        row[0] *= 1.02;
        rhs[0] = 1.0;
        const Eigen::VectorXd f = denseToeplitzSolve(row, rhs);
        ASSERT_EQ(decon.m_filter->length(), static_cast<uint64_t>(c.L));
        for (int64_t j = 0; j < c.L; ++j)
            EXPECT_NEAR(decon.m_filter->m_data[j], f(j), 1e-8 * f.cwiseAbs().maxCoeff()) << j;
        // The expected output uses the reference filter, not the object's own, so an error in
        // either the solve or the filtering shows up.
        const auto y = causalConvolution(f, x);
        ASSERT_EQ(decon.m_filtered->length(), c.n);
        for (size_t t = 0; t < c.n; ++t)
            EXPECT_NEAR(decon.m_filtered->m_data[t], y[t], 1e-7) << t;
    }
}

TEST(Deconvolution, PredictiveTwoSpikeCase)
{
    const double a = 0.5;
    const size_t alpha = 4, t0 = 6;
    std::vector<float> x(40, 0.0f);
    x[t0] = 1.0f;
    x[t0 + alpha] = static_cast<float>(a);
    PredictiveDeconvolution decon;
    decon.m_lag = static_cast<int64_t>(alpha);
    decon.m_operatorLength = 1;
    auto trace = floats(x);
    decon.apply(trace, true);
    // The zero lag is 1 + 0.25 = 1.25 and lag 4 is 0.5, so the single coefficient is 0.5 / 1.25 =
    // 0.4.
    EXPECT_NEAR(decon.m_filter->m_data[0], a / (1 + a * a), 1e-12);
    for (size_t t = 0; t < 40; ++t) {
        // The output is x[t] - 0.4 * x[t - 4]. It keeps 1 at sample 6, leaves 0.5 - 0.4 = 0.1 at
        // 10, and adds -0.4 * 0.5 = -0.2 at 14.
        double expected = 0.0;
        if (t == t0)
            expected = 1.0;
        else if (t == t0 + alpha)
            expected = a * a * a / (1 + a * a);
        else if (t == t0 + 2 * alpha)
            expected = -a * a / (1 + a * a);
        EXPECT_NEAR(trace->m_data[t], expected, 1e-7) << t;
    }
}

TEST(Deconvolution, PredictiveFilterSolvesTheGappedNormalEquations)
{
    const auto x = syntheticTrace(500, 8);
    PredictiveDeconvolution decon;
    decon.m_lag = 6;
    decon.m_operatorLength = 20;
    auto trace = floats(x);
    decon.apply(trace, false);
    EXPECT_EQ(values(trace), x);

    std::vector<double> row(20), rhs(20);
    for (size_t k = 0; k < 20; ++k) {
        row[k] = lag(x, k);
        // The gap shows only on the right-hand side, which starts at lag 6 instead of 0; the
        // matrix is the ordinary autocorrelation.
        rhs[k] = lag(x, k + 6);
    }
    const Eigen::VectorXd f = denseToeplitzSolve(row, rhs);
    const auto p = causalConvolution(f, x);
    ASSERT_EQ(decon.m_output->length(), 500u);
    for (size_t t = 0; t < 500; ++t) {
        // Sample t is predicted from data at least 6 samples old. The first 6 outputs have no
        // prediction and are set to 0, not copied from the trace.
        const double expected = t < 6 ? 0.0 : x[t] - p[t - 6];
        ASSERT_NEAR(decon.m_output->m_data[t], expected, 1e-7) << t;
    }
    // 20 + 6 + 1 lags are held; the equations above read up to lag 19 + 6 = 25.
    EXPECT_EQ(decon.m_autocorrelation->length(), 27u);

    // A second call on the unchanged trace must give the same output, now narrowed to float and
    // written back.
    decon.apply(trace, true);
    for (size_t t = 0; t < 500; ++t)
        ASSERT_EQ(trace->m_data[t], static_cast<float>(decon.m_output->m_data[t]));
}

TEST(Deconvolution, DeadTracesAreSilentAndGiveTheDocumentedResult)
{
    // Amplitudes of 1e-8 make a zero lag of about 1e-14: dead, though not all zeros.
    std::vector<float> faint(100);
    for (size_t t = 0; t < faint.size(); ++t)
        faint[t] = t % 2 ? 1e-8f : -1e-8f;
    SpikingDeconvolution spiking;
    PredictiveDeconvolution predictive;
    predictive.m_lag = 5;
    Captured c = capture([&] {
        // Many dead traces pass through the same two objects, so a report on even one of them
        // would be counted.
        for (int k = 0; k < 200; ++k) {
            auto a = floats(faint);
            spiking.apply(a, true);
            for (size_t t = 0; t < 100; ++t)
                ASSERT_EQ(a->m_data[t], 0.0f);
            auto b = floats(faint);
            predictive.apply(b, true);
            // With nothing to predict, the predictive result is the trace itself after the lag,
            // while its first 5 samples are still 0. The spiking result is 0 throughout.
            for (size_t t = 0; t < 100; ++t)
                ASSERT_EQ(b->m_data[t], t < 5 ? 0.0f : faint[t]);
        }
    });
    EXPECT_EQ(c.reports, 0);

    // A dead trace right after a live one through the same objects: nothing of the live trace's
    // filter or output is carried over.
    const auto live = syntheticTrace(100, 5);
    const std::vector<std::pair<const char*, std::vector<float>>> deadTraces = {
        {"all zeros", std::vector<float>(100, 0.0f)}, {"faint", faint}};
    for (const auto& [name, dead] : deadTraces) {
        SCOPED_TRACE(name);
        SpikingDeconvolution spike;
        PredictiveDeconvolution predict;
        predict.m_lag = 5;
        c = capture([&] {
            for (int k = 0; k < 3; ++k) {
                auto before = floats(live);
                spike.apply(before, true);
                // The live trace must really have been changed; otherwise there would be no filter
                // that could leak into the dead trace, and the check would prove nothing.
                ASSERT_NE(values(before), live);
                auto a = floats(dead);
                spike.apply(a, true);
                for (size_t t = 0; t < 100; ++t)
                    ASSERT_EQ(a->m_data[t], 0.0f) << t;

                auto liveAgain = floats(live);
                predict.apply(liveAgain, true);
                ASSERT_NE(values(liveAgain), live);
                auto b = floats(dead);
                predict.apply(b, true);
                for (size_t t = 0; t < 100; ++t)
                    ASSERT_EQ(b->m_data[t], t < 5 ? 0.0f : dead[t]) << t;
            }
        });
        EXPECT_EQ(c.reports, 0);
    }
}

TEST(Deconvolution, FailedSolveIsReportedOncePerObject)
{
    // A prewhitening of -100 % empties the diagonal: no trace can be solved.
    SpikingDeconvolution decon;
    // The diagonal is multiplied by 1 - 100 / 100 = 0. Unlike a dead trace, this counts as an
    // error, but 50 failures on one object give a single report. The trace is zeroed each time.
    decon.m_prewhitening = -100.0;
    Captured c = capture([&] {
        for (int k = 0; k < 50; ++k) {
            auto trace = floats(syntheticTrace(200, 3));
            decon.apply(trace, true);
            for (size_t t = 0; t < 200; ++t)
                ASSERT_EQ(trace->m_data[t], 0.0f);
        }
    });
    EXPECT_EQ(c.reports, 1);
}

TEST(Deconvolution, ZeroOperatorLengthOrLagIsRefused)
{
    const auto x = syntheticTrace(100, 2);
    SpikingDeconvolution spiking;
    spiking.m_operatorLength = 0;
    PredictiveDeconvolution noLength;
    noLength.m_operatorLength = 0;
    PredictiveDeconvolution noLag;
    noLag.m_lag = 0;
    auto a = floats(x), b = floats(x), d = floats(x);
    Captured c = capture([&] {
        spiking.apply(a, true);
        noLength.apply(b, true);
        noLag.apply(d, true);
        // A null trace is ignored without a report, so four calls give three reports.
        spiking.apply(nullptr, true);
    });
    EXPECT_EQ(c.reports, 3);
    EXPECT_TRUE(c.has("Bad operator length 0"));
    EXPECT_TRUE(c.has("Bad lag 0"));
    // Refused parameters leave the trace untouched even though writing back was requested, whereas
    // a failed solve fills it with zeros.
    EXPECT_EQ(values(a), x);
    EXPECT_EQ(values(b), x);
    EXPECT_EQ(values(d), x);
}
