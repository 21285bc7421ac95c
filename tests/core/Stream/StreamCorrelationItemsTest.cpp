// The trace correlation, windowed mixing, brute stack and trace-noise items.

#include "Stream/Stream_BruteStack.h"
#include "Stream/Stream_ComputeCorrelations.h"
#include "Stream/Stream_KillNoisyTraces.h"
#include "Stream/Stream_TraceMixer.h"

#include "StreamItemFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A Ricker wavelet at the sample index, amplitude 1, on zeros.
std::vector<float> spikeWavelet(size_t n, double centre, double widthSamples = 4)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        const double x = std::pow((static_cast<double>(i) - centre) / widthSamples, 2);
        v[i] = static_cast<float>((1 - 2 * x) * std::exp(-x));
    }
    return v;
}

std::vector<float> plus(std::vector<float> a, const std::vector<float>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
        a[i] += b[i];
    return a;
}

std::shared_ptr<Gather> timedGather(const std::vector<std::vector<float>>& traces, float time0)
{
    return samplesGather(traces, 4, time0);
}

} // namespace

TEST(StreamCorrelations, CoherenceOfNeighbours)
{
    const std::vector<float> trace = plus(spikeWavelet(200, 100), noise(200, 1, 0.3f));
    auto gather = timedGather({trace, trace, trace}, 0);
    makeItem<Stream_ComputeCorrelations>()->process(gather);
    for (int t = 0; t < 3; ++t) {
        auto attribute = gather->getTrace(t, false)->extra_get("CrossCorrMax");
        ASSERT_EQ(attribute->m_length, 200u);
        for (size_t i = 20; i < 180; ++i)
            EXPECT_NEAR(attribute->m_data[i], 1.0, 1e-5) << t << " " << i;
    }
    auto single = timedGather({trace}, 0);
    makeItem<Stream_ComputeCorrelations>()->process(single);
    auto zeros = single->getTrace(0, false)->extra_get("CrossCorrMax");
    EXPECT_EQ(std::vector<float>(zeros->m_data, zeros->m_data + 200), std::vector<float>(200, 0.0f));
    EXPECT_EQ(samplesOf(single, 0), trace);

    auto options = DataStore::instance();
    options->value_putBool("m_chkScaleTraces", true);
    auto mixed = timedGather({trace, noise(200, 7), plus(trace, noise(200, 8, 0.2f))}, 0);
    makeItem<Stream_ComputeCorrelations>(options)->process(mixed);
    for (int t = 0; t < 3; ++t) {
        auto attribute = mixed->getTrace(t, false)->extra_get("CrossCorrMax");
        const auto out = samplesOf(mixed, t);
        for (size_t i = 0; i < 200; ++i)
            ASSERT_EQ(out[i], attribute->m_data[i] * attribute->m_data[i]) << t << " " << i;
    }
}

TEST(StreamTraceMixer, WindowNormaliseAndMix)
{
    const size_t n = 300;
    const std::vector<float> wavelet = plus(spikeWavelet(n, 100), noise(n, 2, 0.05f));
    // Five traces of one group: windowed and normalised, not mixed. The window [-200, 200) at
    // 4 ms is 100 samples on a trace from -400 ms: samples 50 .. 149.
    auto five = timedGather(std::vector<std::vector<float>>(5, wavelet), -400);
    auto item = makeItem<Stream_TraceMixer>();
    item->process(five);
    EXPECT_EQ(item->m_windowSamples, 100);
    for (int t = 0; t < 5; ++t) {
        const auto out = samplesOf(five, t);
        double sum = 0;
        for (size_t k = 0; k < n; ++k) {
            if (k <= 50 || k >= 149) {
                ASSERT_EQ(out[k], 0.0f) << k;
            }
        }
        for (size_t k = 50; k < 150; ++k)
            sum += std::fabs(out[k]);
        EXPECT_NEAR(sum / 100, 10, 0.5);
        // Proportional to the input inside the window.
        EXPECT_NEAR(out[100] / wavelet[100], out[90] / wavelet[90], 1e-3);
    }

    // Neighbour counts.
    for (const auto& [count, half] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{10, 5}, std::pair{42, 21},
                                      std::pair{100, 21}}) {
        auto o = DataStore::instance();
        o->value_putInt32("m_cmbCount", count);
        auto it = makeItem<Stream_TraceMixer>(o);
        it->process(timedGather(std::vector<std::vector<float>>(5, wavelet), -400));
        EXPECT_EQ(it->m_halfWidth, half) << count;
    }

    // Four traces, or a window of fewer than 4 samples, pass unchanged.
    auto four = timedGather(std::vector<std::vector<float>>(4, wavelet), -400);
    makeItem<Stream_TraceMixer>()->process(four);
    EXPECT_EQ(allSamples(four), std::vector<std::vector<float>>(4, wavelet));
    for (const auto& [from, to] : {std::pair{"100", "100"}, std::pair{"100", "-100"}, std::pair{"0", "13"}}) {
        auto o = DataStore::instance();
        o->value_put("m_leCorrMinTime", from);
        o->value_put("m_leCorrMaxTime", to);
        auto g = timedGather(std::vector<std::vector<float>>(6, wavelet), -400);
        makeItem<Stream_TraceMixer>(o)->process(g);
        EXPECT_EQ(allSamples(g), std::vector<std::vector<float>>(6, wavelet)) << from << " " << to;
    }
}

TEST(StreamTraceMixer, LaterPositionsMixWithMixedWindows)
{
    // Seven identical traces: every correlation is 1 at lag 0 and every weight w is the same, so
    // each window stays proportional to the input. Position i adds its neighbours with factor w:
    // a0 = w + w, ai = w + w·a(i-1) + w (the earlier neighbour already mixed), a6 = w + w·a5.
    // (Mixing from the input windows alone would give a1 / a0 = 1.5.)
    const size_t n = 300;
    const std::vector<float> wavelet = plus(spikeWavelet(n, 100), noise(n, 4, 0.05f));
    auto gather = timedGather(std::vector<std::vector<float>>(7, wavelet), -400);
    auto item = makeItem<Stream_TraceMixer>();
    item->process(gather);
    const double w = item->m_elems[0]->m_weight;
    std::vector<double> a(7);
    a[0] = 2 * w;
    for (int i = 1; i < 6; ++i)
        a[static_cast<size_t>(i)] = w + w * a[static_cast<size_t>(i - 1)] + w;
    a[6] = w + w * a[5];
    const auto first = samplesOf(gather, 0);
    for (int i = 1; i < 7; ++i) {
        const auto out = samplesOf(gather, i);
        for (size_t k = 95; k < 106; ++k)
            ASSERT_NEAR(out[k] / first[k], a[static_cast<size_t>(i)] / a[0], 0.01 * a[static_cast<size_t>(i)] / a[0]) << i << " " << k;
    }
}

TEST(StreamBruteStack, WeightedSumsOfNeighbours)
{
    const size_t n = 300;
    const std::vector<float> wavelet = spikeWavelet(n, 100);
    const std::vector<float> flat(n, 1.0f);
    auto stack = [&](bool applyNoise, int32_t K) {
        auto o = DataStore::instance();
        o->value_putBool("m_chkApplyNoise", applyNoise);
        o->value_putInt32("m_cmbTraceCount", K);
        auto g = timedGather({wavelet, flat, wavelet}, -400);
        makeItem<Stream_BruteStack>(o)->process(g);
        return g;
    };
    // The window [-300, 300] is samples 25 .. 178 of the traces; plain sums inside, 0 outside.
    auto plain = stack(false, 1);
    for (size_t k = 30; k < 170; ++k) {
        ASSERT_NEAR(samplesOf(plain, 0)[k], wavelet[k] + 1, 1e-4) << k;
        ASSERT_NEAR(samplesOf(plain, 1)[k], 2 * wavelet[k] + 1, 1e-4) << k;
    }
    EXPECT_EQ(samplesOf(plain, 1)[10], 0.0f);
    EXPECT_EQ(samplesOf(plain, 1)[250], 0.0f);
    // The flat trace (windowed noise 1) weighs 0 for its neighbours; its own output is theirs.
    auto weighted = stack(true, 1);
    EXPECT_EQ(weighted->headerDouble(1, "Trace", "WindowedNoise"), 1.0);
    for (size_t k = 30; k < 170; ++k) {
        ASSERT_NEAR(samplesOf(weighted, 0)[k], wavelet[k], 1e-4) << k;
        ASSERT_NEAR(samplesOf(weighted, 1)[k], 2 * wavelet[k], 1e-4) << k;
    }
    // K at least the trace count: the samples stay.
    auto all = stack(false, 3);
    EXPECT_EQ(allSamples(all), (std::vector<std::vector<float>>{wavelet, flat, wavelet}));
}

TEST(StreamKillNoisyTraces, RatiosAndKill)
{
    const std::vector<float> quiet = spikeWavelet(500, 250);
    const std::vector<float> loud = noise(500, 5);
    const std::vector<float> shortNoise = noise(150, 6);
    auto gather = timedGather({loud, quiet, shortNoise}, 0);
    auto same = makeItem<Stream_KillNoisyTraces>()->process(gather);
    EXPECT_EQ(same, gather);
    EXPECT_GT(gather->headerDouble(0, "Trace", "NoiseRatio"), 0.5);
    EXPECT_GE(gather->headerDouble(1, "Trace", "NoiseRatio"), 0.0);
    EXPECT_LT(gather->headerDouble(1, "Trace", "NoiseRatio"), 0.01);
    EXPECT_EQ(gather->headerDouble(2, "Trace", "NoiseRatio"), 0.0);

    auto options = DataStore::instance();
    options->value_putBool("m_chk_kill", true);
    auto kept = makeItem<Stream_KillNoisyTraces>(options)->process(gather);
    ASSERT_NE(kept, gather);
    ASSERT_EQ(kept->traceCount(), 2);
    EXPECT_EQ(samplesOf(kept, 0), quiet);
    EXPECT_EQ(samplesOf(kept, 1), shortNoise);
    EXPECT_NE(kept->getTrace(0, false), gather->getTrace(1, false));
    EXPECT_EQ(gather->traceCount(), 3);
}
