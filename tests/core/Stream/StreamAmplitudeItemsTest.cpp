// The amplitude items, and what every processing item does with a null gather or without an
// option store.

#include "Stream/Stream_AGC.h"
#include "Stream/Stream_AmpSquared.h"
#include "Stream/Stream_AmplitudeRange.h"
#include "Stream/Stream_BruteStack.h"
#include "Stream/Stream_ComputeCorrelations.h"
#include "Stream/Stream_EdgeDetector.h"
#include "Stream/Stream_Filter_BandpPass.h"
#include "Stream/Stream_Filter_FFT_2D.h"
#include "Stream/Stream_Filter_FrequencyDespike.h"
#include "Stream/Stream_FlipPolarity.h"
#include "Stream/Stream_KillNoisyTraces.h"
#include "Stream/Stream_NLAMP.h"
#include "Stream/Stream_PatternRecognition_v1.h"
#include "Stream/Stream_PredictiveDecon.h"
#include "Stream/Stream_RMS.h"
#include "Stream/Stream_SimpleEnvelope.h"
#include "Stream/Stream_SpikingDecon.h"
#include "Stream/Stream_Synthetic.h"
#include "Stream/Stream_TraceMixer.h"
#include "Stream/Stream_TraceSQL.h"
#include "Stream/Stream_WhiteNoise.h"
#include "Shared/Numerics/MathTools.h"

#include "Capture.h"
#include "StreamItemFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// period is counted in samples and phase is in radians.
std::vector<float> sine(size_t n, double period, double amplitude = 1, double phase = 0)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * static_cast<double>(i) / period + phase));
    return v;
}

// A trace whose amplitude rises and falls, so that gain control has something to do.
std::vector<float> swelling(size_t n)
{
    // The factor is 21 at sample n / 3 and falls back to nearly 1 within some 120 samples; for n =
    // 1200 the loudest part is around sample 400.
    std::vector<float> v = sine(n, 13);
    for (size_t i = 0; i < n; ++i)
        v[i] *= static_cast<float>(1 + 20 * std::exp(-std::pow((static_cast<double>(i) - n / 3.0) / 40.0, 2)));
    return v;
}

// Applies the gain directly with a window in samples, bypassing the item. Comparing with it
// isolates how the item converts its option in milliseconds into samples. The samples are taken by
// value, so the caller's input stays as it was.
std::vector<float> agcReference(std::vector<float> samples, int32_t window)
{
    auto gather = samplesGather({samples});
    MathTools().applyAGC(gather->getTrace(0, false)->m_samples, window);
    return samplesOf(gather, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Every item

TEST(StreamItems, NullGatherAndMissingOptionStore)
{
    using Make = std::function<std::shared_ptr<StreamItem>(std::shared_ptr<DataStore>)>;
    // Pairs a factory with the one message its item must print when it has no option store.
    struct Row {
        Make make;
        const char* report;
    };
    const auto shared = std::make_shared<StreamSharedData>();
    // The tag carries only a type, from which the generic lambda builds a factory for that item.
    // The shared data is the same for all of them, while the option store is chosen at each call,
    // so one row can make an item with a store and another without.
    auto of = [&](auto tag) {
        using T = typename decltype(tag)::type;
        return Make([shared](std::shared_ptr<DataStore> o) { return std::make_shared<T>(shared, o); });
    };
    // The messages are compared in full, so each row must repeat its item's wording to the letter,
    // differences between rows included.
    const Row rows[] = {
        {of(std::type_identity<Stream_AGC>()), "Gather/stream_amplitude: Options null???"},
        {of(std::type_identity<Stream_RMS>()), "Gather/stream_amplitude: Options nul???"},
        {of(std::type_identity<Stream_NLAMP>()), "Gather/stream_amplitude: Options null???"},
        {of(std::type_identity<Stream_AmplitudeRange>()), "Gather/stream_amplitude: Options null???"},
        {of(std::type_identity<Stream_AmpSquared>()), "Gather/stream_amplitude: Options null???"},
        {of(std::type_identity<Stream_FlipPolarity>()), "Gather/stream_amplitude: Options null???"},
        {of(std::type_identity<Stream_EdgeDetector>()), "Gather/stream_amplitude: Options null???"},
        {of(std::type_identity<Stream_Filter_BandpPass>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_Filter_FrequencyDespike>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_Filter_FFT_2D>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_SpikingDecon>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_PredictiveDecon>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_SimpleEnvelope>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_WhiteNoise>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_ComputeCorrelations>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_TraceMixer>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_BruteStack>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_KillNoisyTraces>()), "Gather/stream_filter: Options null???"},
        {of(std::type_identity<Stream_PatternRecognition_v1>()), "Gather/stream_patternrecognition: Options null???"},
        {of(std::type_identity<Stream_TraceSQL>()), "Gather/stream_database: Options null???"},
        {of(std::type_identity<Stream_Synthetic>()), "Gather/stream_synthetic: Options null???"},
    };
    for (const Row& row : rows) {
        // A store is supplied here so that only the null gather is on trial. The result must be an
        // empty gather and not null, hence the ASSERT before it is used.
        auto item = row.make(DataStore::instance());
        SCOPED_TRACE(item->m_typeName);
        auto empty = item->process(nullptr);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->traceCount(), 0);

        auto bare = row.make(nullptr);
        auto gather = samplesGather({sine(64, 9), sine(64, 11), sine(64, 13)});
        Captured out = capture([&] { EXPECT_TRUE(bare->process(gather)); });
        // Comparing with a one-element list demands this message exactly once, although the gather
        // has three traces.
        EXPECT_EQ(out.fileMessages(), std::vector<std::string>{row.report}) << out.out;
        // The item goes on with a store of its own, which the next gather finds.
        ASSERT_TRUE(bare->m_options);
        // Run on the same item: a second report would mean that the store from the first run was
        // not kept.
        out = capture([&] { bare->process(samplesGather({sine(64, 9), sine(64, 11), sine(64, 13)})); });
        EXPECT_EQ(out.reports, 0) << out.out;
    }
}

// ---------------------------------------------------------------------------------------------
// Gain control and balance

TEST(StreamAmplitude, GainControlWindowInSamples)
{
    const std::vector<float> input = swelling(1200);
    struct Case {
        const char* window; // stored option, or null for none
        float interval;
        int32_t samples; // the window MathTools receives, 0 for unchanged
    };
    // The samples are the window in ms divided by the interval, after the window is limited to 100
    // to 4000 ms: 50 becomes 100 and 100 / 4 = 25, while 9000 becomes 4000 and gives 1000. The
    // limits apply to time and not to samples, as 6 and 40000 samples both occur. An interval of 0
    // counts as 0.01, so 400 / 0.01 = 40000.
    const Case cases[] = {
        {nullptr, 4, 100}, {"400", 4, 100}, {"50", 4, 25},   {"9000", 4, 1000},
        {"400", 0, 40000}, {"100", 25, 0}, // 4 samples: too few
        {"120", 20, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.window ? c.window : "default") + " at " + std::to_string(c.interval));
        auto options = DataStore::instance();
        // Without a stored option the item falls back to its own default of 400 ms, so the first
        // two cases agree.
        if (c.window)
            options->value_put("Window", c.window);
        auto gather = samplesGather({input}, c.interval);
        makeItem<Stream_AGC>(options)->process(gather);
        EXPECT_EQ(samplesOf(gather, 0), c.samples ? agcReference(input, c.samples) : input);
    }
    // The gain control did change the trace.
    EXPECT_NE(agcReference(input, 100), input);

    auto options = DataStore::instance();
    std::vector<std::string> lines;
    makeItem<Stream_AGC>(options)->appendDescription(lines);
    // The second item is built on the same store and so picks up the new value. Both append to the
    // same list, which must keep the first line.
    options->value_put("Window", "250");
    makeItem<Stream_AGC>(options)->appendDescription(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Window: 400.000000", "Window: 250.000000"}));
    EXPECT_TRUE(Stream_AGC::instance(nullptr, options));
}

TEST(StreamAmplitude, BalanceToMeanAbsoluteTen)
{
    // Each trace is scaled alone so that its mean absolute value becomes 10. For {2, -6} the mean
    // is 4 and the factor 2.5, giving 5 and -15. The silent trace has mean 0 and must stay at zero
    // instead of being divided by it.
    auto gather = samplesGather({{1, -1, 1, -1}, {0, 0, 0, 0}, {2, -6}});
    auto item = makeItem<Stream_RMS>();
    item->process(gather);
    EXPECT_EQ(samplesOf(gather, 0), (std::vector<float>{10, -10, 10, -10}));
    EXPECT_EQ(samplesOf(gather, 1), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(samplesOf(gather, 2), (std::vector<float>{5, -15}));
    std::vector<std::string> lines;
    item->appendDescription(lines);
    EXPECT_TRUE(lines.empty());
}

// ---------------------------------------------------------------------------------------------
// Nonlinear amplitude

TEST(StreamAmplitude, NonlinearGainFollowsTheEnvelope)
{
    // |x| = 1 everywhere: with half 1 the running sum is 2 except at the last sample (1).
    const std::vector<float> ones(30, 1.0f);
    // Takes the options as text, the way they are stored, with the window in ms and the level in
    // percent: "50" is the level 0.5.
    auto run = [&](const std::vector<float>& samples, const char* window, const char* percent, float interval) {
        auto options = DataStore::instance();
        options->value_put("m_slider_window", window);
        options->value_put("m_slider_percent", percent);
        auto gather = samplesGather({samples}, interval);
        makeItem<Stream_NLAMP>(options)->process(gather);
        return samplesOf(gather, 0);
    };
    // 20 ms at 10 ms is 2 samples: half 1. Gain 1 at the largest envelope, 1/p at p times it.
    std::vector<float> out = run(ones, "20", "50", 10);
    for (size_t k = 0; k + 1 < out.size(); ++k)
        EXPECT_EQ(out[k], 1.0f) << k;
    // The envelope at the last sample is 1 against a largest value of 2, which is exactly the
    // level 0.5, so its gain is 1 / 0.5 = 2.
    EXPECT_FLOAT_EQ(out.back(), 2.0f);

    // A window of 0, 1 or 2 samples uses half 1.
    Stream_NLAMP item(nullptr, DataStore::instance());
    for (int32_t window : {0, 1, 2}) {
        auto a = samplesGather({ones})->getTrace(0, false)->m_samples;
        // compute takes the level as a fraction and the window in samples, unlike the stored
        // options. It works in place, so every round starts from a new array.
        item.compute(a, 0.5, window);
        EXPECT_EQ(std::vector<float>(a->m_data, a->m_data + 30), out) << window;
    }
    // Levels are clamped to [0.01, 0.99].
    for (const auto& [level, clamped] : {std::pair{0.0, 0.01}, std::pair{1.0, 0.99}, std::pair{-3.0, 0.01}}) {
        // Two separate copies of the same trace are needed because each call overwrites its input.
        auto a = samplesGather({swelling(200)})->getTrace(0, false)->m_samples;
        auto b = samplesGather({swelling(200)})->getTrace(0, false)->m_samples;
        item.compute(a, level, 9);
        item.compute(b, clamped, 9);
        EXPECT_EQ(std::vector<float>(a->m_data, a->m_data + 200), std::vector<float>(b->m_data, b->m_data + 200));
    }
    // 21 samples with 300 ms at 4 ms (75 samples, half 37): unchanged; so are short and silent traces.
    EXPECT_EQ(run(swelling(21), "300", "20", 4), swelling(21));
    EXPECT_EQ(run(swelling(20), "20", "20", 1), swelling(20));
    EXPECT_EQ(run(std::vector<float>(100, 0.0f), "20", "20", 1), std::vector<float>(100, 0.0f));
    // An interval of 0 takes the 0.01 floor: 2000 samples, more than the trace, so no change.
    EXPECT_EQ(run(swelling(100), "20", "20", 0), swelling(100));
    // A negative interval ends at the same floor as 0.
    EXPECT_EQ(run(swelling(100), "20", "20", -4), swelling(100));
    // The counterpart to the checks above: with a usable interval this very trace does change, so
    // the unchanged results come from the limits and not from the input.
    EXPECT_NE(run(swelling(100), "20", "20", 1), swelling(100));
}

// ---------------------------------------------------------------------------------------------
// Range, squaring, polarity and edges

TEST(StreamAmplitude, SampleRules)
{
    auto run = [](std::shared_ptr<StreamItem> item, const std::vector<float>& samples) {
        auto gather = samplesGather({samples});
        item->process(gather);
        return samplesOf(gather, 0);
    };
    // The power is stored as text, and a new store for each item keeps the cases apart.
    auto power = [](const char* p) {
        auto o = DataStore::instance();
        o->value_put("m_slider_power", p);
        return makeItem<Stream_AmplitudeRange>(o);
    };
    // The power acts on the absolute value and the sign is put back, so -3 gives -9.
    EXPECT_EQ(run(power("2"), {-3, 0, 2, 1}), (std::vector<float>{-9, 0, 4, 1}));
    // The same power on only 3 samples changes nothing: the trace is too short for this item.
    EXPECT_EQ(run(power("2"), {-3, 0, 2}), (std::vector<float>{-3, 0, 2}));
    EXPECT_EQ(run(power("0.5"), {-4, 0, 9, 1}), (std::vector<float>{-2, 0, 3, 1}));
    // Clamped to 10: 2^10.
    EXPECT_FLOAT_EQ(run(power("50"), {2, 1, 1, 1})[0], 1024.0f);
    const std::vector<float> wave = swelling(50);
    // Power 1 should return the input, but it is compared with a tolerance relative to each sample
    // because the result may differ by rounding.
    const std::vector<float> same = run(power("1"), wave);
    for (size_t i = 0; i < wave.size(); ++i)
        EXPECT_NEAR(same[i], wave[i], 1e-5 * std::fabs(wave[i])) << i;

    // Squaring keeps the sign too, and here 3 samples are enough.
    EXPECT_EQ(run(makeItem<Stream_AmpSquared>(), {-2, 0, 3}), (std::vector<float>{-4, 0, 9}));

    auto gather = samplesGather({wave});
    // A polarity of -1 is set beforehand to show that the item neither consults it nor updates it:
    // the samples are negated both times and the field stays at -1.
    gather->getTrace(0, false)->m_polarity = -1;
    auto flip = makeItem<Stream_FlipPolarity>();
    flip->process(gather);
    EXPECT_EQ(samplesOf(gather, 0)[3], -wave[3]);
    // Negation is exact in floating point, so a second pass restores the trace bit for bit and no
    // tolerance is needed.
    flip->process(gather);
    EXPECT_EQ(samplesOf(gather, 0), wave);
    EXPECT_EQ(gather->getTrace(0, false)->m_polarity, -1);
}

TEST(StreamAmplitude, EdgeDetectorOnAConstantEnvelope)
{
    const int n = 80;
    std::vector<float> input(n);
    // The sign alternates while the absolute value stays at 3, so the windows before and after a
    // sample see the same level and their ratio is 1.
    for (int k = 0; k < n; ++k)
        input[k] = (k % 2 == 0) ? 3.0f : -3.0f;
    for (const auto& [L, G] : {std::pair{3, 1}, std::pair{5, 2}, std::pair{20, 1}}) {
        SCOPED_TRACE(std::to_string(L) + " " + std::to_string(G));
        auto options = DataStore::instance();
        options->value_putInt32("m_lewindow", L);
        options->value_putInt32("m_legap", G);
        auto gather = samplesGather({input});
        makeItem<Stream_EdgeDetector>(options)->process(gather);
        const std::vector<float> out = samplesOf(gather, 0);
        float sum = 0;
        for (float v : input)
            sum += v;
        // The 80 alternating samples cancel, so for this input the sum and the bias are both 0.
        const float bias = (sum / n) / n;
        EXPECT_EQ(out.front(), 0.0f);
        EXPECT_EQ(out.back(), 0.0f);
        for (int k = 1; k < n - 1; ++k) {
            // No ratio near the ends; a ratio of 1 where neither window reaches an end sample.
            const bool noRatio = k < G + 2 || k > n - G - 3;
            // With L = 3 and G = 1 this holds for k from 4 to 75, while noRatio covers k below 3
            // and above 76. Samples 3 and 76 fall in neither group and are not checked, because a
            // window there touches an end sample.
            const bool inner = k - G - (L - 1) > 0 && k + G + (L - 1) < n - 1;
            if (noRatio) {
                EXPECT_EQ(out[k], input[k] - bias) << k;
            } else if (inner) {
                // A small tolerance is allowed here because the ratio is computed and may miss 1
                // by rounding; where no ratio is applied, the comparison above is exact.
                EXPECT_NEAR(out[k], input[k] - bias, 1e-4) << k;
            }
        }
    }
    // Traces of 3 samples or fewer are skipped.
    auto tiny = samplesGather({{1, 2, 3}});
    makeItem<Stream_EdgeDetector>()->process(tiny);
    EXPECT_EQ(samplesOf(tiny, 0), (std::vector<float>{1, 2, 3}));
}
