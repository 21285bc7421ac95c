// The deconvolution, envelope and noise items.

#include "Stream/StreamRandomTable.h"
#include "Stream/Stream_PredictiveDecon.h"
#include "Stream/Stream_SimpleEnvelope.h"
#include "Stream/Stream_SpikingDecon.h"
#include "Stream/Stream_WhiteNoise.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Numerics/PredictiveDeconvolution.h"
#include "Shared/Numerics/SpikingDeconvolution.h"

#include "StreamItemFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds a sine of the given period, in samples, under a Gaussian centred on n/2 with a width of
// n/5 samples. At the ends the Gaussian is exp(-2.5²), about 0.002, so the trace starts and stops
// almost silently.
std::vector<float> wave(size_t n, double period, double amplitude = 1)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * static_cast<double>(i) / period) *
                                  std::exp(-std::pow((static_cast<double>(i) - n / 2.0) / (n / 5.0), 2)));
    return v;
}

// Restores the system's random source when a test ends.
struct SeedGuard {
    // The seed is state shared through static calls, so the guard has to exist before the item
    // whose table is to be predictable.
    explicit SeedGuard(uint32_t seed) { StreamRandomTable::setTestSeed(seed); }
    // As a destructor this also runs when a failed ASSERT returns from the test early, so the
    // fixed seed does not leak into later tests.
    ~SeedGuard() { StreamRandomTable::setTestSeed(std::nullopt); }
};

} // namespace

// Only the positions of the three largest outputs are checked, not their signs or sizes. The
// untouched trace would fail: its largest magnitudes are 1.0 at 50, 0.7 at 120 and 0.6 at 51,
// which beats the 0.5 at 200.
TEST(StreamDecon, SpikingDeconvolutionFindsTheSpikes)
{
    // A minimum-phase wavelet (zeros of 1 + 0.6z + 0.2z² lie outside the unit circle) on three spikes.
    const size_t n = 300;
    const std::vector<size_t> at = {50, 120, 200};
    const std::vector<float> amplitude = {1.0f, -0.7f, 0.5f};
    const float wavelet[] = {1.0f, 0.6f, 0.2f};
    std::vector<float> trace(n, 0.0f);
    // Convolves the spikes with the wavelet: samples 50 to 52 become 1, 0.6, 0.2 and samples 120
    // to 122 become -0.7, -0.42, -0.14. The spikes are at least 70 samples apart, so the copies do
    // not overlap.
    for (size_t s = 0; s < at.size(); ++s)
        for (size_t k = 0; k < 3; ++k)
            trace[at[s] + k] += amplitude[s] * wavelet[k];
    auto gather = samplesGather({trace});
    makeItem<Stream_SpikingDecon>()->process(gather);
    const std::vector<float> out = samplesOf(gather, 0);
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    // Ranks indices by magnitude, because the middle spike is negative; only the first three
    // places need to be in order.
    std::partial_sort(order.begin(), order.begin() + 3, order.end(),
                      [&](size_t a, size_t b) { return std::fabs(out[a]) > std::fabs(out[b]); });
    std::vector<size_t> largest(order.begin(), order.begin() + 3);
    // The ranking is by size, while the expected positions ascend, and vector equality compares
    // element by element.
    std::sort(largest.begin(), largest.end());
    EXPECT_EQ(largest, at);
}

namespace {

// The item with the two options stored reaches its deconvolution object with the clamped values,
// and gives what that object gives on its own.
template <class Item, class Decon>
void expectClamped(const char* secondKey, int32_t length, int32_t second, int32_t wantLength, int32_t wantSecond,
                   std::function<void(Decon&, int32_t)> setSecond, std::function<double(Decon&)> getSecond)
{
    // The helper runs in loops over several cases, so a failure has to name the option values that
    // caused it.
    SCOPED_TRACE(std::string(secondKey) + " " + std::to_string(length) + " " + std::to_string(second));
    const std::vector<float> input = wave(400, 17);
    auto o = DataStore::instance();
    o->value_putInt32("m_leFilterLength", length);
    o->value_putInt32(secondKey, second);
    auto item = makeItem<Item>(o);
    auto g = samplesGather({input});
    item->process(g);
    EXPECT_EQ(item->m_decon->m_operatorLength, wantLength);
    EXPECT_EQ(getSecond(*item->m_decon), wantSecond);
    // A bare object set straight to the expected values, bypassing the options. The second setting
    // is a different member in each class, hence the callbacks.
    Decon direct;
    direct.m_operatorLength = wantLength;
    setSecond(direct, wantSecond);
    auto expected = samplesGather({input});
    direct.apply(expected->getTrace(0, false)->m_samples, true);
    // Exact equality is intended: with the same settings and input, both paths should run the same
    // arithmetic, so a setting that is stored but not used would show up here.
    EXPECT_EQ(samplesOf(g, 0), samplesOf(expected, 0));
}

} // namespace

TEST(StreamDecon, OptionsAreClampedBeforeUse)
{
    struct Case {
        int32_t length, second, wantLength, wantSecond;
    };
    // One case below both limits, one above both and one inside: length 3 rises to 7, 1000 falls
    // to 300 and 40 stays; the percentage is held to 0 .. 100.
    for (const Case& c : {Case{3, -5, 7, 0}, Case{1000, 500, 300, 100}, Case{40, 3, 40, 3}})
        expectClamped<Stream_SpikingDecon, SpikingDeconvolution>(
            "m_lePercent", c.length, c.second, c.wantLength, c.wantSecond,
            [](SpikingDeconvolution& d, int32_t v) { d.m_prewhitening = v; },
            [](SpikingDeconvolution& d) { return d.m_prewhitening; });
    // Same limits for the length, but the lag has a lower limit of 1, so a stored 0 becomes 1.
    for (const Case& c : {Case{3, 0, 7, 1}, Case{1000, 500, 300, 100}, Case{40, 3, 40, 3}})
        expectClamped<Stream_PredictiveDecon, PredictiveDeconvolution>(
            "m_leLag", c.length, c.second, c.wantLength, c.wantSecond,
            [](PredictiveDeconvolution& d, int32_t v) { d.m_lag = v; },
            [](PredictiveDeconvolution& d) { return static_cast<double>(d.m_lag); });
}

TEST(StreamEnvelope, HilbertAndPeakEnvelopes)
{
    const size_t n = 300;
    std::vector<float> x = wave(n, 11);
    std::mt19937 engine(3);
    std::uniform_real_distribution<float> u(-0.05f, 0.05f);
    for (auto& v : x)
        v += u(engine);
    auto options = DataStore::instance();
    options->value_putBool("m_chkUseHilbert", true);
    auto gather = samplesGather({x});
    makeItem<Stream_SimpleEnvelope>(options)->process(gather);
    // The reference pads with zeros to a power of two before the transform and cuts back
    // afterwards: for 300 samples, 299 has 9 bits, so N is 512. The padding length affects the
    // envelope, so it has to match the item's.
    const std::vector<double> reference =
        pythonNumbers("import numpy as np\nfrom scipy.signal import hilbert\nx=np.array(" + pyList(x) +
                      ")\nN=1<<(len(x)-1).bit_length()\nprint(*np.abs(hilbert(x,N))[:len(x)])\n");
    // Has to stop the test on a mismatch, since the loop below indexes the reference by sample.
    ASSERT_EQ(reference.size(), n);
    const std::vector<float> out = samplesOf(gather, 0);
    // Leaves 20 samples at each end uncompared; writing k + 20 < n avoids an unsigned subtraction.
    for (size_t k = 20; k + 20 < n; ++k)
        EXPECT_NEAR(out[k], reference[k], 1e-3) << k;

    // The peak envelope: 0 at both ends, |x| at the peaks of |x|; traces of 1 or 2 samples become 0.
    auto peaks = samplesGather({x, {5}, {-2, 3}, {1, -4, 2}});
    makeItem<Stream_SimpleEnvelope>()->process(peaks);
    const std::vector<float> env = samplesOf(peaks, 0);
    ASSERT_EQ(env.size(), n);
    EXPECT_EQ(env.front(), 0.0f);
    EXPECT_EQ(env.back(), 0.0f);
    // Equal neighbours count as peaks too, because both comparisons are >=.
    for (size_t k = 2; k + 2 < n; ++k)
        if (std::fabs(x[k]) >= std::fabs(x[k - 1]) && std::fabs(x[k]) >= std::fabs(x[k + 1])) {
            EXPECT_EQ(env[k], std::fabs(x[k])) << k;
        }
    EXPECT_EQ(samplesOf(peaks, 1), std::vector<float>{0});
    EXPECT_EQ(samplesOf(peaks, 2), (std::vector<float>{0, 0}));
    // The magnitudes are 1, 4, 2, so the one peak is the middle sample, and the ends are forced to
    // 0.
    EXPECT_EQ(samplesOf(peaks, 3), (std::vector<float>{0, 4, 0}));

    std::vector<std::string> lines;
    makeItem<Stream_SimpleEnvelope>()->appendDescription(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Spike level: 3.000000", "Max iterations: 6"}));
}

TEST(StreamWhiteNoise, TableAndNoise)
{
    {
        // The inner block ends the guard before the next item is made, so only this table uses the
        // fixed seed.
        const SeedGuard seed(1234);
        auto item = makeItem<Stream_WhiteNoise>();
        std::mt19937 engine(1234);
        ASSERT_EQ(item->m_table->m_length, 1000000u);
        for (uint64_t i = 0; i < 1000000; ++i) {
            // Maps [0, 1) to [-1, 1). Each value uses up two 32-bit words of the engine, so the
            // entries have to be generated in index order.
            const double want = 2 * std::generate_canonical<double, 53>(engine) - 1;
            ASSERT_EQ(item->m_table->m_data[i], want) << i;
        }
        // The first output is the low word.
        std::mt19937 words(1234);
        // Separate statements fix the order of the two draws; inside one expression it would be
        // unspecified.
        const uint64_t low = words();
        const uint64_t high = words();
        EXPECT_EQ(item->m_table->m_data[0], 2 * (static_cast<double>(low + (high << 32)) / 18446744073709551616.0) - 1);
    }

    const std::vector<std::vector<float>> shape = {wave(100, 9, 4), wave(150, 7, 2), std::vector<float>(80, 0.0f)};
    auto item = Stream_WhiteNoise::instance(std::make_shared<StreamSharedData>(), DataStore::instance());
    auto first = samplesGather(shape);
    auto second = samplesGather(shape);
    item->process(first);
    item->process(second);
    // Equal results for equal gathers mean that each process call starts again at the beginning of
    // the table.
    EXPECT_EQ(allSamples(first), allSamples(second));
    // The noise is scaled by the trace's peak, so a trace of zeros stays zero.
    EXPECT_EQ(samplesOf(first, 2), std::vector<float>(80, 0.0f));
    // Noise of at most half the trace's peak, from the table in order across the traces.
    for (int t = 0; t < 2; ++t) {
        const auto& in = shape[static_cast<size_t>(t)];
        const float peak = std::max(*std::max_element(in.begin(), in.end()), -*std::min_element(in.begin(), in.end()));
        const std::vector<float> out = samplesOf(first, t);
        // Trace 0 uses up entries 0 to 99, so trace 1 starts at entry 100.
        const size_t offset = t == 0 ? 0 : 100;
        for (size_t j = 0; j < in.size(); ++j) {
            ASSERT_LE(std::fabs(out[j] - in[j]), 0.5f * peak + 1e-5f);
            ASSERT_NEAR(out[j], in[j] + item->m_table->m_data[offset + j] * peak * 0.5, 1e-4);
        }
    }
    auto other = samplesGather(shape);
    item->clone()->process(other);
    // A clone has to add different noise to the same gather.
    EXPECT_NE(allSamples(other), allSamples(first));

    auto quiet = DataStore::instance();
    quiet->value_putDouble("m_leNoiseLevel", 0);
    quiet->value_putDouble("m_leSineLevel", 0);
    auto unchanged = samplesGather(shape);
    makeItem<Stream_WhiteNoise>(quiet)->process(unchanged);
    EXPECT_EQ(allSamples(unchanged), shape);

    // A sine alone: cos(j·2π/wavelength + i) times the peak times the sine level.
    auto sine = DataStore::instance();
    sine->value_putDouble("m_leNoiseLevel", 1);
    sine->value_putDouble("m_leSineLevel", 0.5);
    sine->value_putDouble("m_leSineWavelength", 10);
    auto table = makeItem<Stream_WhiteNoise>(sine);
    // The noise level is 1 here, so the table has to be zeroed between creating the item and
    // processing for the sine to stand alone.
    std::fill_n(table->m_table->m_data, table->m_table->m_length, 0.0);
    auto g = samplesGather({std::vector<float>(20, 1.0f), std::vector<float>(20, -2.0f)});
    table->process(g);
    for (size_t j = 0; j < 20; ++j) {
        // The wavelength is 10 samples, so at j = 5 the cosine is -1 and the output is 1 - 0.5 =
        // 0.5.
        EXPECT_NEAR(samplesOf(g, 0)[j], 1 + std::cos(j * 6.2831852 / 10) * 0.5, 1e-5);
        // The trace index 1 shifts the phase by one radian, and the peak is the magnitude 2, not
        // -2: at j = 0 the output is -2 + cos(1), about -1.46.
        EXPECT_NEAR(samplesOf(g, 1)[j], -2 + std::cos(j * 6.2831852 / 10 + 1) * 2 * 0.5, 1e-5);
    }
}
