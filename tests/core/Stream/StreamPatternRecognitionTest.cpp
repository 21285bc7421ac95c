// The pattern recognition item: window, taper and outputs, slope stacks, correlation stacks and
// the chain lengths of the second phase.

#include "Stream/Stream_PatternRecognition.h"
#include "Stream/Stream_PatternRecognition_Connections.h"
#include "Stream/Stream_PatternRecognition_Trace.h"
#include "Stream/Stream_PatternRecognition_v1.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include "StreamItemFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The axis runs from -500 to 698 ms (-500 + 2 · 599), so the -300 to 300 ms window these tests
// expect lies wholly inside it, with samples on both sides that must come out as zero. Window
// index 0 falls on trace sample 100.
constexpr float kInterval = 2;
constexpr float kTime0 = -500;
constexpr size_t kSamples = 600;

// Ricker wavelet with its peak of 1 at the centre. Times come in as ms and are turned into seconds
// to match the frequency in Hz; at 25 Hz the sign changes about 9 ms either side of the peak.
double rickerAt(double tMs, double centreMs, double hz = 25)
{
    const double t = (tMs - centreMs) * 0.001;
    const double x = M_PI * M_PI * hz * hz * t * t;
    return (1 - 2 * x) * std::exp(-x);
}

// Traces of a linear event (centre + dip·i ms on trace i) plus uniform noise of the level.
std::vector<std::vector<float>> linearEvent(int traces, double centreMs, double dipMs, double noise, uint32_t seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::vector<float>> all;
    for (int i = 0; i < traces; ++i) {
        std::vector<float> s(kSamples);
        for (size_t k = 0; k < kSamples; ++k) {
            const double t = kTime0 + kInterval * static_cast<double>(k);
            s[k] = static_cast<float>(rickerAt(t, centreMs + dipMs * i) + noise * u(engine));
        }
        all.push_back(s);
    }
    return all;
}

std::shared_ptr<Gather> prGather(const std::vector<std::vector<float>>& traces)
{
    return samplesGather(traces, kInterval, kTime0);
}

std::shared_ptr<DataStore> prOptions(std::initializer_list<std::pair<const char*, const char*>> values)
{
    auto o = DataStore::instance();
    for (const auto& [key, value] : values)
        o->value_put(key, value);
    return o;
}

// Mean over samples of the squared stack along the event over the total energy (1 for
// identical traces along it), inside [from, to) ms of trace 0's time axis.
double semblance(const std::vector<std::vector<float>>& traces, int dipSamples, double from, double to)
{
    // With m identical traces a sample a adds (m·a)² to stacked and m·a² to energy, so the result
    // is m²a² / (m · m·a²) = 1; incoherent traces come near 1/m. The window must hold some energy,
    // as the result divides by it.
    double stacked = 0, energy = 0;
    const int m = static_cast<int>(traces.size());
    for (size_t k = 0; k < kSamples; ++k) {
        const double t = kTime0 + kInterval * static_cast<double>(k);
        if (t < from || t >= to)
            continue;
        double sum = 0;
        for (int i = 0; i < m; ++i) {
            // A shift that leaves the trace makes the whole measure 0, so a partial stack is not
            // reported. A negative index wraps to a huge size_t and is caught by the same test.
            const size_t at = k + static_cast<size_t>(dipSamples * i);
            if (at >= kSamples)
                return 0;
            sum += traces[static_cast<size_t>(i)][at];
            energy += std::pow(traces[static_cast<size_t>(i)][at], 2);
        }
        stacked += sum * sum;
    }
    return stacked / (m * energy);
}

} // namespace

TEST(StreamPatternRecognition, DefaultsGiveTheTaperedWindow)
{
    const auto input = linearEvent(4, 0, 8, 0.1, 1);
    auto gather = prGather(input);
    auto item = makeItem<Stream_PatternRecognition_v1>();
    EXPECT_EQ(item->process(gather), gather);
    // A window of 600 ms at 2 ms holds 600 / 2 + 1 = 301 samples, both ends counted.
    EXPECT_EQ(item->m_sampleCount, 301);
    EXPECT_FALSE(gather->m_displayAsImage);
    EXPECT_TRUE(gather->m_symmetricColourRange);
    for (int i = 0; i < 4; ++i) {
        const std::vector<float> out = samplesOf(gather, i);
        for (size_t k = 0; k < kSamples; ++k) {
            const double t = kTime0 + kInterval * static_cast<double>(k);
            // The window's two end samples have a taper of 0, so they are checked together with
            // the samples outside it, as exact zeros.
            if (t <= -300 || t >= 300) {
                ASSERT_EQ(out[k], 0.0f) << i << " " << k;
                continue;
            }
            const int j = static_cast<int>(std::lround((t + 300) / kInterval));
            // The taper ramps over 25 samples at each end: j = 5 (-290 ms) gives 0.2, j = 290
            // gives (300 - 290) / 25 = 0.4, and j from 25 to 275 gives 1.
            const double taper = j < 25 ? j / 25.0 : (300 - j < 25 ? (300 - j) / 25.0 : 1.0);
            ASSERT_NEAR(out[k], input[static_cast<size_t>(i)][k] * taper, 1e-6) << i << " " << k;
        }
    }
    ASSERT_GE(item->m_records.size(), 5u);
    EXPECT_EQ(item->m_records[0]->m_sampleCount, 301);

    // Slopes made odd; two traces pass untouched, three are processed.
    for (const auto& [given, slopes] : {std::pair{"20", 21}, std::pair{"7", 7}, std::pair{"2", 7}}) {
        // An even count goes up to the next odd number (20 to 21) and a count that is too small
        // goes up to 7. The first dimension of m_slopeMeans shows the count in use.
        auto it = makeItem<Stream_PatternRecognition_v1>(prOptions({{"m_leNumTime", given}}));
        it->process(prGather(input));
        EXPECT_EQ(it->m_records[0]->m_slopeMeans->m_length1, slopes) << given;
    }
    // Untouched covers the samples outside the window too: they keep their noise here, where a
    // processed gather has zeros.
    auto two = prGather({input[0], input[1]});
    makeItem<Stream_PatternRecognition_v1>()->process(two);
    EXPECT_EQ(allSamples(two), (std::vector<std::vector<float>>{input[0], input[1]}));
    auto three = prGather({input[0], input[1], input[2]});
    makeItem<Stream_PatternRecognition_v1>()->process(three);
    EXPECT_NE(samplesOf(three, 0), input[0]);
}

TEST(StreamPatternRecognition, OutputsAndDisplayHints)
{
    const auto input = linearEvent(5, 0, 4, 0.1, 2);
    struct Case {
        const char* method;
        const char* output;
        float inside; // every window sample, or NaN to skip
        bool attribute;
    };
    for (const Case& c : {Case{"1", "5", 1e12f, true}, Case{"0", "1", 0.0f, true}, Case{"0", "3", 0.0f, true},
                          Case{"1", "2", NAN, false}, Case{"2", "6", NAN, true}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.output);
        auto gather = prGather(input);
        makeItem<Stream_PatternRecognition_v1>(prOptions({{"m_cmbMethodPhase1", c.method}, {"m_cmbOutput", c.output}}))
            ->process(gather);
        EXPECT_EQ(gather->m_displayAsImage, c.attribute);
        EXPECT_EQ(gather->m_symmetricColourRange, !c.attribute);
        // NaN compares unequal even to itself, so the marker needs isnan; such cases check just
        // the display flags.
        if (std::isnan(c.inside))
            continue;
        for (int i = 0; i < 5; ++i) {
            const std::vector<float> out = samplesOf(gather, i);
            for (size_t k = 0; k < kSamples; ++k) {
                const double t = kTime0 + kInterval * static_cast<double>(k);
                // These constant outputs carry no taper: the sample at -298 ms must already hold
                // the full value, where the taper of the default output would leave 1/25 of it.
                ASSERT_EQ(out[k], (t <= -300 || t >= 300) ? 0.0f : c.inside) << i << " " << k;
            }
        }
    }
}

TEST(StreamPatternRecognition, SlopeStacksFollowTheDip)
{
    // 4 ms (two samples) per trace; 20 ms at the outermost neighbour over 10 slopes a side is one
    // sample per slope step, so the event lies on slope index +2.
    const int traces = 9;
    const auto input = linearEvent(traces, -40, 4, 0.3, 5);
    auto options = prOptions({{"m_cmbMethodPhase1", "1"}, {"m_leMaxTime", "20"}});
    auto forward = prGather(input);
    auto item = makeItem<Stream_PatternRecognition_v1>(options);
    item->process(forward);
    for (int i = 2; i < traces - 2; ++i) {
        auto slope = item->m_records[static_cast<size_t>(i)]->array_float("SlopeAtMinError");
        // On trace 4 the event is at -40 + 16 = -24 ms, which is window index (-24 + 300) / 2 =
        // 138.
        const int at = static_cast<int>(std::lround((-40 + 4.0 * i + 300) / kInterval));
        EXPECT_EQ(slope->m_data[at], 2.0f) << i;
    }
    const auto out = allSamples(forward);
    // The range moves with the event by two samples a trace, from -80 to 0 ms on trace 0 to -48 to
    // 32 ms on trace 8. That is well inside the untapered part, so the taper has no share in the
    // rise.
    EXPECT_GT(semblance(out, 2, -80, 0), semblance(input, 2, -80, 0));

    // Reversed order: the same traces reversed and the slopes negated.
    auto reversedInput = input;
    // Reversing the traces turns the dip of 4 ms per trace into -4 ms, so trace i of the forward
    // run is compared with trace traces - 1 - i of the backward one.
    std::reverse(reversedInput.begin(), reversedInput.end());
    auto backward = prGather(reversedInput);
    auto mirror = makeItem<Stream_PatternRecognition_v1>(options);
    mirror->process(backward);
    for (int i = 0; i < traces; ++i) {
        const auto a = samplesOf(forward, i);
        const auto b = samplesOf(backward, traces - 1 - i);
        for (size_t k = 0; k < kSamples; ++k)
            ASSERT_NEAR(a[k], b[k], 1e-4) << i << " " << k;
        auto sa = item->m_records[static_cast<size_t>(i)]->array_float("SlopeAtMinError");
        auto sb = mirror->m_records[static_cast<size_t>(traces - 1 - i)]->array_float("SlopeAtMinError");
        // The slopes must be exact opposites, even where noise rules; a slope of 0 passes because
        // 0.0 and -0.0 compare equal.
        for (int k = 0; k < 301; ++k)
            ASSERT_EQ(sa->m_data[k], -sb->m_data[k]) << i << " " << k;
    }
}

TEST(StreamPatternRecognition, CorrelationStacks)
{
    // Incoherent noise: each output stays close to its own smoothed window.
    const auto noise = linearEvent(6, 1e6, 0, 1, 9);
    // A centre of 1e6 ms lies so far off the axis that the wavelet's exponential underflows to 0,
    // which leaves six traces of pure noise.
    auto gather = prGather(noise);
    auto item = makeItem<Stream_PatternRecognition_v1>(prOptions({{"m_cmbMethodPhase1", "2"}}));
    item->process(gather);
    for (int i = 0; i < 6; ++i) {
        Stream_PatternRecognition_Trace own;
        own.prepInput(gather->getTrace(i, false), 301, true, kInterval, -300);
        // process has written its result into gather, so the reference window is prepared from a
        // new one-trace gather of the original noise.
        auto mine = prGather({noise[static_cast<size_t>(i)]});
        own.prepInput(mine->getTrace(0, false), 301, true, kInterval, -300);
        auto smooth = own.array_float("WorkArray");
        smooth->filter_threepoint();
        smooth->rms();
        auto work = item->m_records[static_cast<size_t>(i)]->array_float("WorkArray");
        double dot = 0, aa = 0, bb = 0;
        for (int k = 0; k < 301; ++k) {
            dot += work->m_data[k] * smooth->m_data[k];
            aa += work->m_data[k] * work->m_data[k];
            bb += smooth->m_data[k] * smooth->m_data[k];
        }
        // The normalised dot product ignores scale: it is 1 for equal shapes whatever their
        // amplitudes, while two independent noise windows would come near 0.
        EXPECT_GT(dot / std::sqrt(aa * bb), 0.9) << i;
    }

    // A coherent event of 6 ms (three samples) per trace: every output keeps its own event time.
    const auto event = linearEvent(6, -60, 6, 0.0, 1);
    auto coherent = prGather(event);
    makeItem<Stream_PatternRecognition_v1>(prOptions({{"m_cmbMethodPhase1", "2"}}))->process(coherent);
    for (int i = 0; i < 6; ++i) {
        const auto out = samplesOf(coherent, i);
        const size_t peak = static_cast<size_t>(std::max_element(out.begin(), out.end()) - out.begin());
        // Trace 2 peaks at -60 + 12 = -48 ms, sample (-48 + 500) / 2 = 226. The tolerance of one
        // sample is a third of the step between neighbours, so an output pulled to a neighbour's
        // time fails.
        const double want = (-60 + 6.0 * i - kTime0) / kInterval;
        EXPECT_NEAR(static_cast<double>(peak), want, 1.0) << i;
    }
}

TEST(StreamPatternRecognition, ChainsOfPeaksShareTheirLength)
{
    const auto input = linearEvent(4, 0, 0, 0.0, 1);
    auto gather = prGather(input);
    auto item = makeItem<Stream_PatternRecognition_v1>();
    item->process(gather);
    // phase2 works on the records that process leaves in the item, so it has to come second. With
    // no dip and no noise the four traces are identical and their peaks line up at the same index.
    item->phase2();
    for (int i = 0; i < 4; ++i) {
        auto& r = *item->m_records[static_cast<size_t>(i)];
        ASSERT_FALSE(r.m_peaks.empty());
        const int32_t at = 150; // time 0 in the window
        // at() throws on a missing key, so this assertion comes first and ends the test before the
        // lookups below.
        ASSERT_TRUE(r.m_peakMap.count(at)) << i;
        // Four peaks joined trace to trace make three links, and each of the four records carries
        // the full length of 3, not its own place in the chain.
        EXPECT_EQ(r.m_pathLengths->get(at), 3) << i;
        EXPECT_TRUE(r.m_peakMap.at(at)->m_isPeak);
        EXPECT_GT(r.array_float("PathLength")->m_data[at], 0.0f);
    }
    EXPECT_EQ(item->m_records[0]->m_peakMap.at(150)->m_linkCount, 0);
    EXPECT_EQ(item->m_records[1]->m_peakMap.at(150)->m_linkCount, 1);
    EXPECT_DOUBLE_EQ(gather->headerDouble(0, "Trace", "Pattern_MaxScalar"), 0.75);

    // The helpers process does not call.
    item->apply_amplitude_balance();
    EXPECT_GT(item->m_records[0]->m_averageAbsoluteValue, 0.0f);
    Stream_PatternRecognition empty;
    (void)empty;
}
