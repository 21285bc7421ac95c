#include "Gather/Trace.h"
#include "Gather/WindowedTraceData.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "GatherFixtures.h"

#include "Gather/DominantFrequency_V2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

std::vector<float> valuesOf(const std::shared_ptr<Array_Float_1D>& array)
{
    return std::vector<float>(array->data(), array->data() + array->length());
}

} // namespace

TEST(WindowedTraceData, EnergyRatioOfWindowThirds)
{
    struct Case {
        const char* what;
        std::vector<float> samples; // window taken at times 0, 1, ... (one window sample per sample)
        int32_t count;
        double ratio;
    };
    const std::vector<Case> cases = {
        {"even energy, n divisible by 3", {2, -2, 2, -2, 2, -2, 2, -2, 2, 0, 0, 0}, 9, 1.0},
        {"first third zero", {0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0, 0}, 9, 0.0},
        {"last third zero", {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0}, 9, 0.0},
        {"all zero: floor keeps it 0", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 9, 0.0},
        {"n = 10 ignores the tenth sample", {1, 1, 1, 1, 1, 1, 1, 1, 1, 50, 50, 50}, 10, 1.0},
        {"thirds 1 : 4 : 2", {1, 1, 1, 2, 2, 2, 1.4142135f, 1.4142135f, 1.4142135f, 0, 0, 0}, 9, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowedTraceData data;
        data.insertTrace(traceOf(c.samples), 0, 1, c.count);
        ASSERT_TRUE(data.m_ready);
        EXPECT_NEAR(data.energy_ratio(), c.ratio, 1e-6);
    }
}

TEST(WindowedTraceData, WindowIsResampledOnItsOwnAxis)
{
    // Samples equal their index; time0 100 ms, 2 ms interval, shifted by 4 ms.
    std::vector<float> ramp(50);
    for (size_t k = 0; k < ramp.size(); ++k)
        ramp[k] = static_cast<float>(k);
    auto trace = traceOf(ramp, 100, 2);
    trace->shiftTime0(4);

    WindowedTraceData data;
    data.insertTrace(trace, 110, 1, 12);
    ASSERT_TRUE(data.m_ready);
    EXPECT_FLOAT_EQ(data.m_traceTime0, 104);
    EXPECT_FLOAT_EQ(data.m_traceInterval, 2);
    EXPECT_FLOAT_EQ(data.m_windowStart, 110);
    EXPECT_FLOAT_EQ(data.m_windowInterval, 1);
    ASSERT_EQ(data.m_windowSamples->length(), 12u);
    for (int k = 0; k < 12; ++k)
        EXPECT_NEAR(data.m_windowSamples->get(k), (110.0 + k - 104.0) / 2.0, 1e-5) << k;
    // Energies: thirds of 4 samples each, squares summed.
    double e[3] = {0, 0, 0};
    for (int k = 0; k < 12; ++k) {
        const double v = (6.0 + k) / 2.0;
        e[k / 4] += v * v;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(data.m_thirdEnergy[i], e[i], 1e-3);
    EXPECT_NEAR(data.energy_ratio(), e[0] / e[2], 1e-6);

    // A window of fewer than 10 samples keeps the array's minimum length; only n count.
    data.insertTrace(trace, 110, 1, 3);
    ASSERT_TRUE(data.m_ready);
    EXPECT_EQ(data.m_windowSamples->length(), Array_Float_1D::MinimumLength);
    EXPECT_NEAR(data.m_thirdEnergy[0], 9.0, 1e-4);
    EXPECT_NEAR(data.m_thirdEnergy[2], 16.0, 1e-4);

    // Arrays of matching length are kept for the next trace.
    data.insertTrace(trace, 110, 1, 12);
    const auto window = data.m_windowSamples;
    const auto copy = data.m_traceCopy;
    data.insertTrace(traceOf(ramp, 0, 1), 0, 1, 12);
    EXPECT_EQ(data.m_windowSamples, window);
    EXPECT_EQ(data.m_traceCopy, copy);
}

TEST(WindowedTraceData, UnusableInputLeavesNothingReady)
{
    WindowedTraceData data;
    // Before any trace the energies are 0, and so is the ratio.
    EXPECT_EQ(data.energy_ratio(), 0.0);
    EXPECT_FALSE(data.m_ready);

    auto good = traceOf(std::vector<float>(30, 1.0f));
    data.insertTrace(good, 0, 1, 9);
    ASSERT_TRUE(data.m_ready);

    data.insertTrace(nullptr, 0, 1, 9);
    EXPECT_FALSE(data.m_ready);
    EXPECT_EQ(data.energy_ratio(), 0.0);

    data.insertTrace(good, 0, 1, 9);
    auto twoSamples = traceOf({5, 5});
    data.insertTrace(twoSamples, 0, 1, 9);
    EXPECT_FALSE(data.m_ready);
    EXPECT_EQ(data.m_sourceTrace, twoSamples);
    EXPECT_EQ(data.energy_ratio(), 0.0);
    data.dominant_frequency_compute();
    EXPECT_FALSE(data.m_fitValid);
    EXPECT_EQ(data.m_sineToResidual, 0.0);

    // Three samples are enough for a window but not for the interpolator: silently zeros.
    std::vector<std::string> reports = capture([&] { data.insertTrace(traceOf({1, 2, 3}), 0, 1, 9); }).fileMessages();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(data.m_ready);
    EXPECT_EQ(data.energy_ratio(), 0.0);

    // A window without samples is a caller's error.
    reports = capture([&] { data.insertTrace(good, 0, 1, 0); }).fileMessages();
    EXPECT_EQ(reports, std::vector<std::string>{"Gather/gather: window sample count < 1"});
    EXPECT_FALSE(data.m_ready);
}

TEST(WindowedTraceData, ScalingsChangeOnlyTheCopy)
{
    const std::vector<float> samples(30, 3.0f);
    auto trace = traceOf(samples);
    WindowedTraceData data;
    data.insertTrace(trace, 0, 1, 9);
    ASSERT_NEAR(data.energy_ratio(), 1.0, 1e-12);

    const float factor = static_cast<float>((0.2 / 1.2) * (0.2 / 1.2));
    data.scale_by_energy_ratio();
    for (float v : valuesOf(data.m_traceCopy))
        EXPECT_FLOAT_EQ(v, 3.0f * factor);
    // The window and energies are not recomputed, so a second call multiplies again.
    data.scale_by_energy_ratio();
    for (float v : valuesOf(data.m_traceCopy))
        EXPECT_FLOAT_EQ(v, 3.0f * factor * factor);
    EXPECT_EQ(valuesOf(trace->m_samples), samples);
    // The interpolator follows the scaled copy.
    EXPECT_NEAR(data.m_interpolator->interpolate(4.5f), 3.0f * factor * factor, 1e-6);

    // A window of ratio 0 keeps the copy.
    std::vector<float> rising(30, 1.0f);
    for (int k = 0; k < 3; ++k)
        rising[k] = 0;
    data.insertTrace(traceOf(rising), 0, 1, 9);
    data.scale_by_energy_ratio();
    EXPECT_EQ(valuesOf(data.m_traceCopy), rising);

    // Without a sine fit the dominant-frequency scaling does nothing.
    data.insertTrace(trace, 0, 1, 9);
    data.dominant_frequency_compute();
    EXPECT_FALSE(data.m_fitValid);
    EXPECT_EQ(data.m_sineToResidual, 0.0);
    data.scale_by_dominant_frequency();
    EXPECT_EQ(valuesOf(data.m_traceCopy), samples);
}

TEST(WindowedTraceData, SineFitOfTheWindow)
{
    std::vector<float> wave(260);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = static_cast<float>(std::cos(i * 2 * 3.14159265358979 / 16 + 0.3));
    auto trace = traceOf(wave);
    WindowedTraceData data;
    data.insertTrace(trace, 10, 1, 200);
    data.dominant_frequency_compute();
    ASSERT_TRUE(data.m_fitValid);
    ASSERT_TRUE(data.m_sineFit->m_computed);
    EXPECT_DOUBLE_EQ(data.m_sineToResidual, data.m_sineFit->m_energySine / data.m_sineFit->m_energyOutput);
    EXPECT_GT(data.m_sineToResidual, 10);

    // White noise of the same energy as the sine: a ratio near 1.
    std::mt19937 generator(11);
    std::normal_distribution<double> noise(0, std::sqrt(0.5));
    std::vector<float> noisy = wave;
    for (float& v : noisy)
        v += static_cast<float>(noise(generator));
    data.insertTrace(traceOf(noisy), 10, 1, 200);
    data.dominant_frequency_compute();
    ASSERT_TRUE(data.m_fitValid);
    EXPECT_GT(data.m_sineToResidual, 0.5);
    EXPECT_LT(data.m_sineToResidual, 2);

    // The scaling damps the copy, again on a second call, and leaves the source alone.
    const double r = data.m_sineToResidual;
    const float factor = static_cast<float>((0.5 / (r + 0.5)) * (0.5 / (r + 0.5)));
    data.scale_by_dominant_frequency();
    for (size_t i = 0; i < noisy.size(); i += 13)
        EXPECT_FLOAT_EQ(data.m_traceCopy->data()[i], noisy[i] * factor);
    data.scale_by_dominant_frequency();
    for (size_t i = 0; i < noisy.size(); i += 13)
        EXPECT_NEAR(data.m_traceCopy->data()[i], noisy[i] * factor * factor, 1e-6);
    EXPECT_EQ(valuesOf(data.m_sourceTrace->m_samples), noisy);
}
