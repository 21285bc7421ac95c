/*
 * Runs two sinusoid estimators on synthetic traces with known period, phase and amplitude, and
 * reads the results from the estimators' public fields. The traces come from cosine() and are
 * wrapped by samples(); frequencies are in radians per sample, so a period of 16 samples is 2π/16.
 * Several tests run one estimator again and again, so each run has to set m_computed anew and not
 * keep the last run's answer. The scan and event tests call the inner steps directly and therefore
 * prepare the state those steps read.
 */
#include "Shared/Arrays/Array_Float_1D.h"
#include "Gather/DominantFrequency.h"
#include "Gather/DominantFrequency_V2.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const double kTwoPi = 2 * std::numbers::pi;

// Gives back a copy, so a test can still compare the array with its vector after a filter has
// changed the array.
std::shared_ptr<Array_Float_1D> samples(const std::vector<float>& v)
{
    auto a = Array_Float_1D::instance(v.size());
    a->confirm_length(v.size());
    std::copy(v.begin(), v.end(), a->m_data);
    return a;
}

// The period is counted in samples and the phase in radians. Values are computed in double and
// narrowed once at the end.
std::vector<float> cosine(int n, double period, double phase, double amplitude = 1, double offset = 0)
{
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<float>(offset + amplitude * std::cos(i * kTwoPi / period + phase));
    return v;
}

} // namespace

TEST(DominantFrequency_V2, FitsOneSinusoid)
{
    DominantFrequency_V2 df;
    df.computeDominantFrequency(samples(cosine(400, 16, 0.5, 2, 7)));
    ASSERT_TRUE(df.m_computed);
    // About 0.00245 radians per sample, against a target of 0.3927.
    const double coarse = 4 * 6.2831852 / 512 / 20;
    EXPECT_NEAR(df.m_optimumFrequency, kTwoPi / 16, coarse);
    EXPECT_GT(df.m_optimumCrossCorr, 0.99);
    EXPECT_NEAR(df.m_mean, 7, 1e-3);
    // The sign is free: an amplitude of -2 with the phase moved by π describes the same sinusoid.
    EXPECT_NEAR(std::fabs(df.m_optimumAmplitude), 2, 0.2);
    EXPECT_GT(df.m_energySine / df.m_energyOutput, 10);
    EXPECT_EQ(df.m_residual->m_length, 400u);
    // The residual plus the fitted sinusoid gives back the demeaned trace.
    for (int i = 0; i < 400; i += 37)
        EXPECT_NEAR(df.m_residual->m_data[i] + df.m_optimumAmplitude *
                                                   std::cos(i * df.m_optimumFrequency + df.m_optimumPhase),
                    df.m_demeaned->m_data[i], 1e-4);

    // Runs that end early.
    df.computeDominantFrequency(samples(std::vector<float>(100, 4.0f)));
    // A constant trace is all zeros once its mean is removed. The flag was true after the run
    // above, so this also shows that it is cleared.
    EXPECT_FALSE(df.m_computed);
    df.computeDominantFrequency(samples(cosine(64, 64, 0))); // one period: the peak lies in bin 1
    EXPECT_FALSE(df.m_computed);
    df.computeDominantFrequency(nullptr);
    EXPECT_FALSE(df.m_computed);
    Captured c = capture([&] { df.computeDominantFrequency(samples({1, -1})); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(df.m_computed);
}

TEST(DominantFrequency_V2, VerboseUsesTheTransformLength)
{
    DominantFrequency_V2 df;
    df.m_verbose = true;
    // Eight samples of period 4 hold two cycles, so the peak is at index 2; the printed maximum is
    // 4·2π/8, about 3.14.
    Captured c = capture([&] { df.computeDominantFrequency(samples(cosine(8, 4, 0))); });
    std::ostringstream expected;
    expected << " maximumFrequency " << 4 * 6.2831852 / 8;
    EXPECT_NE(c.out.find(" best_index 2"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find(expected.str()), std::string::npos) << c.out;
    EXPECT_EQ(c.linesStartingWith("computeDominantFrequency PHASE "), 2);
}

TEST(DominantFrequency_V2, GridTiesKeepTheFirstPoint)
{
    // One sample: every test point with cos(p) > 0 correlates exactly 1 (float squares are
    // exact in double), so the scan must keep the first point met.
    DominantFrequency_V2 df;
    // The scan is called without computeDominantFrequency, so the trace, the work array and the
    // best correlation so far are set by hand. With sample 0 alone the frequency has no effect,
    // since cos(0·f + p) = cos(p).
    df.m_demeaned = samples({1});
    df.m_sine = samples({0});
    df.m_optimumCrossCorr = 0;
    df.scanFrequenceAndPhase(0.1, 0.5, 0, 1, 1);
    EXPECT_EQ(df.m_optimumCrossCorr, 1);
    EXPECT_EQ(df.m_optimumPhase, 0);
    EXPECT_EQ(df.m_optimumFrequency, 0.1);
}

TEST(DominantFrequency_V2, FilterRemovesSinusoids)
{
    DominantFrequency_V2 df;
    auto flat = samples(std::vector<float>(50, 2.0f));
    // False means that nothing was removed, and the trace must then be unchanged.
    EXPECT_FALSE(df.filter(flat, 0, 0));
    EXPECT_EQ(flat->m_data[0], 2.0f);

    // A long trace with a quiet stretch fails the noise test.
    std::vector<float> quiet = cosine(400, 16, 0);
    for (int i = 100; i < 200; ++i)
        quiet[i] = 0;
    auto q = samples(quiet);
    EXPECT_FALSE(df.filter(q, 0, 0));
    EXPECT_EQ(q->m_data[5], quiet[5]);

    // A short trace skips the noise test (its quiet half would fail it).
    std::vector<float> shortTrace = cosine(60, 8, 0);
    for (int i = 30; i < 60; ++i)
        shortTrace[i] = 0;
    auto s = samples(shortTrace);
    EXPECT_TRUE(df.filter(s, 0, 0));

    // Sinusoids and noise, threshold 0: five are removed, the ends are zeroed.
    std::mt19937 generator(3);
    // The seed is fixed, and the filtered trace, the hand-made one and the energy sum all start
    // from the same mix, so they can be compared value for value.
    std::normal_distribution<double> noise(0, 0.3);
    std::vector<float> mix(400);
    for (int i = 0; i < 400; ++i)
        mix[i] = static_cast<float>(3 * std::cos(i * kTwoPi / 16) + 2 * std::cos(i * kTwoPi / 40 + 1) +
                                    1.5 * std::cos(i * kTwoPi / 7 + 2) + noise(generator));
    auto m = samples(mix);
    DominantFrequency_V2 counted;
    EXPECT_TRUE(counted.filter(m, 0, 0));
    // The same five removals done by hand give the same trace: exactly five passes ran.
    DominantFrequency_V2 manual;
    auto work = samples(mix);
    // Each pass fits the current trace, takes the residual with its mean as the next input, and
    // zeroes two samples at each end. The zeroing belongs inside the loop because the next fit
    // sees those zeros.
    for (int pass = 0; pass < 5; ++pass) {
        manual.computeDominantFrequency(work);
        ASSERT_TRUE(manual.m_computed && manual.m_energySine > 0);
        std::copy_n(manual.m_residualPlusMean->m_data, 400, work->m_data);
        work->m_data[0] = work->m_data[1] = work->m_data[398] = work->m_data[399] = 0;
    }
    // The filter leaves three zeros at each end where the loop above leaves two, so samples 2 and
    // 397 are expected to be 0 and not the value in work.
    for (int i = 0; i < 400; ++i)
        EXPECT_EQ(m->m_data[i], i < 3 || i > 396 ? 0.0f : work->m_data[i]) << i;
    for (int i : {0, 1, 2, 397, 398, 399})
        EXPECT_EQ(m->m_data[i], 0) << i;
    // The sinusoids carry 4.5 + 2 + 1.125 = 7.625 of mean power and the noise about 0.09, so the
    // limit of 20% leaves room for imperfect fits. The zeroed ends are left out of both sums.
    double before = 0, after = 0;
    for (int i = 3; i < 397; ++i) {
        before += mix[i] * mix[i];
        after += m->m_data[i] * m->m_data[i];
    }
    EXPECT_LT(after, 0.2 * before);
}

TEST(DominantFrequency_V2, EventPhaseScan)
{
    DominantFrequency_V2 df;
    // The event methods work on what prepArrays stores, so it must succeed first. 200 samples of
    // period 20 hold ten cycles.
    ASSERT_TRUE(df.prepArrays(samples(cosine(200, 20, 0.7))));
    EXPECT_GT(df.m_peakCount, 5);
    EXPECT_EQ(df.event_error(0, 0), 0);
    EXPECT_TRUE(df.m_expectedPeaks.empty());
    df.event_scanPhase(kTwoPi / 20, 0, kTwoPi);
    // The best phase lies near the true one (within a scan step of 2π/30 and the picks' spread).
    const double d = std::remainder(df.m_eventPhase - 0.7, kTwoPi);
    // The remainder folds the difference into -π to π, so a phase found one full turn away still
    // counts as close.
    EXPECT_LT(std::fabs(d), 0.5);
    EXPECT_EQ(df.event_errorList({}, {1, 2}, 5), 0);
    // 1 lies 0.5 from 1.5; 10 is 8.5 from its nearest value, beyond the limit of 5, and adds
    // nothing to the result.
    EXPECT_DOUBLE_EQ(df.event_errorList({1, 10}, {1.5f, 30}, 5), 0.5);
}

TEST(DominantFrequency, ZeroCrossingEstimator)
{
    DominantFrequency df;
    df.computeDominantFrequency(samples(cosine(400, 16, 0.5, 2, 1)));
    ASSERT_TRUE(df.m_computed);
    // A wider tolerance than the 0.00245 used for the other estimator on the same period.
    EXPECT_NEAR(df.m_optimumFrequency, kTwoPi / 16, 0.01);
    EXPECT_GT(df.m_optimumCrossCorr, 0.99);
    EXPECT_NEAR(std::fabs(df.m_optimumAmplitude), 2, 0.2);
    df.computeDominantFrequency(samples(std::vector<float>(100, 1.0f)));
    EXPECT_FALSE(df.m_computed);
    df.computeDominantFrequency(samples(cosine(40, 30, 0))); // fewer than 3 crossings
    EXPECT_FALSE(df.m_computed);
}

TEST(DominantFrequency_V2, SelfTest)
{
    DominantFrequency_V2 df;
    // The self-test leaves its results in the object, which is why they can be read after the
    // call.
    Captured c = capture([&] { df.test(); });
    EXPECT_TRUE(df.m_computed);
    EXPECT_EQ(c.linesStartingWith("computeDominantFrequency INITIAL "), 1);
    EXPECT_EQ(c.linesStartingWith("computeOutput "), 1);
    EXPECT_NEAR(df.m_optimumFrequency, kTwoPi / 16, 4 * 6.2831852 / 512 / 20);
}
