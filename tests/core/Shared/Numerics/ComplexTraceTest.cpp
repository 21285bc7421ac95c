/*
 * Checks ComplexTrace against signals whose envelope, phase, frequency and quadrature are known in
 * closed form. A test builds samples with cosine(), wraps them with floats(), and passes them to
 * compute() with a start time, a sample interval in milliseconds and an FFT_1D object. It then
 * reads the result arrays directly or through getters that take a time. Refused input is observed
 * through capture(), which runs a lambda and hands back what was reported. The last test shares
 * one transform between traces, so compute() must not depend on what the transform served before.
 */
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/ComplexTrace.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"

#include "Capture.h"
#include "SignalFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A cosine of f Hz sampled every dt ms, plus an offset.
std::vector<float> cosine(size_t n, double hz, double dtMs, double offset = 0.0)
{
    std::vector<float> v(n);
    for (size_t t = 0; t < n; ++t)
        v[t] = static_cast<float>(offset + std::cos(2.0 * M_PI * hz * static_cast<double>(t) * dtMs / 1000.0));
    return v;
}

// Folds an angle into [-pi, pi] so that phases can be compared across the branch cut. With a step
// of 0.314, a phase going from 3.0 to -2.969 differs by -5.969; subtracting the step gives -6.283,
// which folds to about 0.
double wrap(double angle)
{
    return std::remainder(angle, 2.0 * M_PI);
}

} // namespace

TEST(ComplexTrace, CosineGivesUnitEnvelopeSteadyPhaseAndItsFrequency)
{
    auto fft = FFT_1D::instance();
    ComplexTrace ct;
    ct.compute(floats(cosine(1000, 25.0, 2.0)), 0.0f, 2.0f, fft);
    ASSERT_TRUE(ct.m_valid);
    EXPECT_EQ(ct.m_numSamples, 1000);
    EXPECT_EQ(ct.m_powerOfTwo, 1024);
    // Phase advance per sample: 2 * pi * 25 Hz * 0.002 s is about 0.314 rad, or 20 samples per
    // cycle.
    const double step = 2.0 * M_PI * 25.0 * 0.002;
    // The ends are skipped because 1000 samples in a transform of 1024 do not form a periodic
    // signal, which disturbs the results there.
    for (int i = 100; i < 900; ++i) {
        EXPECT_NEAR(ct.m_magnitude->m_data[i], 1.0, 0.02) << i;
        EXPECT_NEAR(wrap(ct.m_phase->m_data[i + 1] - ct.m_phase->m_data[i] - step), 0.0, 0.01) << i;
        EXPECT_NEAR(ct.m_frequency->m_data[i], 25.0, 0.5) << i;
        // The quadrature trace of a cosine is the sine.
        EXPECT_NEAR(ct.m_imag->m_data[i], std::sin(step * i), 0.02) << i;
    }
    EXPECT_NEAR(ct.getFrequency(1000.0f), 25.0, 0.5);
    // 801 ms / 2 ms is 400.5, and sample 400 is expected: the getter drops the fraction instead of
    // interpolating.
    EXPECT_EQ(ct.getPhase(801.0f), ct.m_phase->m_data[400]);
}

TEST(ComplexTrace, MeanEntersEnvelopeAndPhaseButNotQuadrature)
{
    // A whole trace of N samples, so that the mean is bin 0 alone (32 cycles in 1024 samples).
    auto fft = FFT_1D::instance();
    ComplexTrace plain, shifted;
    plain.compute(floats(cosine(1024, 15.625, 2.0)), 0.0f, 2.0f, fft);
    shifted.compute(floats(cosine(1024, 15.625, 2.0, 3.0)), 0.0f, 2.0f, fft);
    // At sample 0 the real part is 3 + 1 and the quadrature is about 0, so the envelope is near 4.
    // Without the mean it would be near 1.
    EXPECT_GT(shifted.m_magnitude->m_data[0], 3.5f);
    for (int i = 0; i < 1024; ++i) {
        EXPECT_NEAR(shifted.m_imag->m_data[i], plain.m_imag->m_data[i], 1e-4) << i;
        const double x = shifted.m_real->m_data[i];
        const double y = shifted.m_imag->m_data[i];
        EXPECT_NEAR(shifted.m_magnitude->m_data[i], std::sqrt(x * x + y * y), 1e-4) << i;
        EXPECT_NEAR(shifted.m_phase->m_data[i], std::atan2(y, x), 1e-4) << i;
    }
}

TEST(ComplexTrace, TimeQueriesAndWindowedPower)
{
    auto fft = FFT_1D::instance();
    ComplexTrace ct;
    ct.compute(floats(cosine(200, 10.0, 4.0)), 0.0f, 4.0f, fft);
    float value = 1.0f;
    // -4 ms at a 4 ms interval is index -1, which is reported and yields 0. The variable starts at
    // 1 so that the 0 must come from the call.
    Captured c = capture([&] { value = ct.getMagnitude(-4.0f); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("Bad index"));
    EXPECT_EQ(value, 0.0f);
    // -1 / 4 is -0.25 and truncates toward zero to index 0, so times less than one interval early
    // still read the first sample. Likewise 7.9 / 4 = 1.975 reads sample 1.
    EXPECT_EQ(ct.getMagnitude(-1.0f), ct.m_magnitude->m_data[0]);
    EXPECT_EQ(ct.getMagnitude(7.9f), ct.m_magnitude->m_data[1]);

    // Seventeen envelope samples every 0.5 ms over an 8 ms window.
    ct.m_magnitude->clear(1.0f);
    // With the envelope set to ones the sum equals the number of samples taken: 8 / 0.5 + 1 = 17.
    EXPECT_FLOAT_EQ(ct.getPower(100.0f, 8.0f), 17.0f / 1e6f);
    EXPECT_EQ(ct.getPower(100.0f, -2.0f), 0.0f);
    // Times before the start count as 0 and are not reported one by one.
    c = capture([&] {
        // The window runs from -4 to 4 ms. The times from -3.5 to -0.5 truncate to index 0 and
        // still count, which leaves 16 of 17. Around -10 ms the window ends at -6 ms, so nothing
        // counts.
        value = ct.getPower(0.0f, 8.0f);
        EXPECT_EQ(ct.getPower(-10.0f, 8.0f), 0.0f);
    });
    EXPECT_EQ(c.reports, 0);
    EXPECT_FLOAT_EQ(value, 16.0f / 1e6f); // -4 lies a whole interval before the start
}

TEST(ComplexTrace, DegenerateInputs)
{
    auto fft = FFT_1D::instance();
    ComplexTrace ct;
    // A zero interval is replaced by 0.0001, and an all-zero trace gets a tiny positive envelope
    // of 1e-20 with phase and frequency exactly 0.
    ct.compute(floats(std::vector<float>(300, 0.0f)), 10.0f, 0.0f, fft);
    EXPECT_EQ(ct.m_sampleInterval, 0.0001f);
    ASSERT_TRUE(ct.m_valid);
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(ct.m_magnitude->m_data[i], 1e-20f);
        ASSERT_EQ(ct.m_phase->m_data[i], 0.0f);
        ASSERT_EQ(ct.m_frequency->m_data[i], 0.0f);
    }

    short four[4] = {1, 2, 3, 4};
    Captured c = capture([&] {
        ct.compute(four, 4, 0.0f, 4.0f, fft);
        ct.compute(std::shared_ptr<Array_Float_1D>(), 0.0f, 4.0f, fft);
    });
    EXPECT_EQ(c.reports, 2);
    EXPECT_TRUE(c.has("(pData == 0 || length < 5 || fft.isNull())"));
    EXPECT_TRUE(c.has("(input.isNull() || fft.isNull())"));
    // The object was valid after the zero trace, so a refused compute() must also withdraw the
    // earlier validity.
    EXPECT_FALSE(ct.m_valid);

    ComplexTrace fresh;
    c = capture([&] { fresh.computeFrequency(); });
    EXPECT_TRUE(c.has("!m_valid"));
}

TEST(ComplexTrace, ShortSamplesGiveTheFloatAttributes)
{
    std::mt19937 gen(5);
    std::uniform_int_distribution<int> u(-1000, 1000);
    std::vector<short> samples(333);
    std::vector<float> values(333);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<short>(u(gen));
        values[i] = samples[i];
    }
    auto fft = FFT_1D::instance();
    ComplexTrace fromShort, fromFloat;
    fromShort.compute(samples.data(), 333, 5.0f, 2.0f, fft);
    fromFloat.compute(floats(values), 5.0f, 2.0f, fft);
    ASSERT_TRUE(fromShort.m_valid);
    // The loop runs past the 333 input samples to the padded length of 512, so the tails must
    // agree as well.
    for (int i = 0; i < 512; ++i) {
        ASSERT_EQ(fromShort.m_magnitude->m_data[i], fromFloat.m_magnitude->m_data[i]) << i;
        ASSERT_EQ(fromShort.m_phase->m_data[i], fromFloat.m_phase->m_data[i]) << i;
        ASSERT_EQ(fromShort.m_frequency->m_data[i], fromFloat.m_frequency->m_data[i]) << i;
    }
}

TEST(ComplexTrace, OneTransformServesTracesOfDifferentLengths)
{
    const auto a = cosine(1000, 25.0, 2.0);
    const auto b = cosine(300, 40.0, 1.0, 0.5);
    auto shared = FFT_1D::instance();
    ComplexTrace first, second, again, alone;
    first.compute(floats(a), 0.0f, 2.0f, shared);
    second.compute(floats(b), 0.0f, 1.0f, shared);
    // Repeating the long trace after the short one shows whether a change of transform length
    // leaves anything behind; equality is exact because the arithmetic is the same.
    again.compute(floats(a), 0.0f, 2.0f, shared);
    alone.compute(floats(b), 0.0f, 1.0f, FFT_1D::instance());
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(again.m_magnitude->m_data[i], first.m_magnitude->m_data[i]) << i;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(second.m_magnitude->m_data[i], alone.m_magnitude->m_data[i]) << i;
        ASSERT_EQ(second.m_frequency->m_data[i], alone.m_frequency->m_data[i]) << i;
    }
}
