// The frequency filtering items: band-pass, frequency despike and the 2-D spectral filter.

#include "Stream/Stream_Filter_BandpPass.h"
#include "Stream/Stream_Filter_FFT_2D.h"
#include "Stream/Stream_Filter_FrequencyDespike.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include "Capture.h"
#include "StreamItemFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The interval is in milliseconds, hence the factor 0.001. At 2 ms, 20 Hz repeats every 25
// samples.
std::vector<float> sineHz(size_t n, double hz, double intervalMs, double amplitude = 1)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) * intervalMs * 0.001));
    return v;
}

// A Ricker wavelet of the peak frequency centred at the time (ms).
std::vector<float> ricker(size_t n, double intervalMs, double centreMs, double hz = 30, double amplitude = 1)
{
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        // Time goes to seconds because it is multiplied by a frequency in Hz. The centre is
        // counted from the first sample, not from the trace's initial time.
        const double t = (static_cast<double>(i) * intervalMs - centreMs) * 0.001;
        const double x = M_PI * M_PI * hz * hz * t * t;
        // The value is the amplitude at the centre and changes sign where x = 0.5.
        v[i] = static_cast<float>(amplitude * (1 - 2 * x) * std::exp(-x));
    }
    return v;
}

// numpy's rfft of the zero-padded trace times the trapezoid, back with irfft.
std::vector<double> bandPassReference(const std::vector<float>& x, double intervalMs, const std::vector<double>& c)
{
    // The transform length is the next power of two, at least 4: 500 samples give N = 512, and at
    // 2 ms the bins lie about 0.977 Hz apart. The ramps use strict comparisons, so a bin exactly
    // on corner 1 or corner 4 keeps the gain 0; that is why DC is removed even when corner 1 is 0.
    const std::string script = "import numpy as np\n"
                               "x=np.array(" + pyList(x) + ",dtype=np.float64)\n"
                               "n=len(x); N=max(4,1<<(n-1).bit_length()); dt=" + std::to_string(intervalMs) + "\n"
                               "c=[" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," +
                               std::to_string(c[2]) + "," + std::to_string(c[3]) + "]\n"
                               "f=np.arange(N//2+1)/(N*0.001*dt)\n"
                               "H=np.zeros_like(f)\n"
                               "up=(f>c[0])&(f<c[1]); H[up]=(f[up]-c[0])/(c[1]-c[0])\n"
                               "H[(f>=c[1])&(f<=c[2])]=1\n"
                               "dn=(f>c[2])&(f<c[3]); H[dn]=(c[3]-f[dn])/(c[3]-c[2])\n"
                               "print(*np.fft.irfft(np.fft.rfft(x,N)*H,N)[:n])\n";
    return pythonNumbers(script);
}

// Stores the corners exactly as given, neither ordered nor clamped, so that the item has to do
// both.
std::shared_ptr<DataStore> corners(double a, double b, double c, double d)
{
    auto o = DataStore::instance();
    o->value_putDouble("Corner1", a);
    o->value_putDouble("Corner2", b);
    o->value_putDouble("Corner3", c);
    o->value_putDouble("Corner4", d);
    return o;
}

void expectNear(const std::vector<float>& got, const std::vector<double>& want, double tolerance)
{
    // Guards the indexing below. An ASSERT in a helper leaves only the helper, so the calling test
    // goes on after a mismatch.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ASSERT_NEAR(got[i], want[i], tolerance) << i;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Band-pass

TEST(StreamFilter, BandPassMatchesTheNumpyTrapezoid)
{
    const size_t n = 500;
    // 20 Hz lies on the flat part of the default trapezoid, between 6 and 35 Hz; 60 Hz lies above
    // the last corner at 45 Hz.
    const std::vector<float> low = sineHz(n, 20, 2);
    const std::vector<float> high = sineHz(n, 60, 2);
    auto gather = samplesGather({low, high}, 2);
    makeItem<Stream_Filter_BandpPass>()->process(gather);
    expectNear(samplesOf(gather, 0), bandPassReference(low, 2, {3, 6, 35, 45}), 1e-4);
    expectNear(samplesOf(gather, 1), bandPassReference(high, 2, {3, 6, 35, 45}), 1e-4);
    // 20 Hz passes (amplitude about 1 away from the ends), 60 Hz does not.
    float peakLow = 0, peakHigh = 0;
    // Samples 100 to 399 stay clear of the ends, where cutting off the sine disturbs the filtered
    // amplitude.
    for (size_t i = 100; i < 400; ++i) {
        peakLow = std::max(peakLow, std::fabs(samplesOf(gather, 0)[i]));
        peakHigh = std::max(peakHigh, std::fabs(samplesOf(gather, 1)[i]));
    }
    EXPECT_NEAR(peakLow, 1.0, 0.05);
    EXPECT_LT(peakHigh, 0.05);

    // Corners out of order become increasing 0.01 Hz apart; a corner 1 of 0 still keeps DC out;
    // values beyond [0, 200] are clamped first.
    const std::vector<float> mixed = [&] {
        // Mixes a sine near the corners of the first case, the 20 Hz sine and a constant 3, so
        // that a filter letting DC through would be off by a visible offset.
        std::vector<float> v = sineHz(n, 40.02, 2);
        for (size_t i = 0; i < n; ++i)
            v[i] += 3 + low[i];
        return v;
    }();
    struct Case {
        std::vector<double> given, effective;
    };
    // Each corner is raised to at least 0.01 above the one before: 40, 10, 30, 20 becomes 40,
    // 40.01, 40.02, 40.03. Clamping comes first, so 300 and 400 both become 200 and the last is
    // then raised to 200.01, past the clamp limit.
    for (const Case& c : {Case{{40, 10, 30, 20}, {40, 40.01, 40.02, 40.03}}, Case{{0, 6, 35, 45}, {0, 6, 35, 45}},
                          Case{{-5, 6, 300, 400}, {0, 6, 200, 200.01}}}) {
        auto g = samplesGather({mixed}, 2);
        makeItem<Stream_Filter_BandpPass>(corners(c.given[0], c.given[1], c.given[2], c.given[3]))->process(g);
        expectNear(samplesOf(g, 0), bandPassReference(mixed, 2, c.effective), 1e-3);
    }

    std::vector<std::string> lines;
    makeItem<Stream_Filter_BandpPass>()->appendDescription(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Corner 1: 3.000000", "Corner 2: 6.000000", "Corner 3: 35.000000",
                                               "Corner 4: 45.000000"}));
}

// ---------------------------------------------------------------------------------------------
// Despike

TEST(StreamFilter, DespikeRemovesAStrongSinusoid)
{
    const size_t n = 500;
    // The wavelet is centred on sample 250 with amplitude 10. The hum is ten times stronger and,
    // at 25 Hz, lies within the wavelet's own band, so removing it must not take the neighbouring
    // frequencies along.
    std::vector<float> wavelet = ricker(n, 2, 500, 30, 10);
    std::vector<float> input = wavelet;
    const std::vector<float> hum = sineHz(n, 25, 2, 100);
    for (size_t i = 0; i < n; ++i)
        input[i] += hum[i];

    auto run = [&](const char* level, const std::vector<float>& samples) {
        auto o = DataStore::instance();
        // A null level leaves the option unset, so the item runs with its default; otherwise the
        // level is stored as text.
        if (level)
            o->value_put("m_leSpikeLevel", level);
        auto g = samplesGather({samples}, 2);
        makeItem<Stream_Filter_FrequencyDespike>(o)->process(g);
        return samplesOf(g, 0);
    };
    const std::vector<float> out = run(nullptr, input);
    double left = 0, hummed = 0;
    // Compares the energy of what is left beside the wavelet with the energy of the hum. Below 1 %
    // in energy means below a tenth in amplitude. The three samples at each end are left out
    // because the item sets them to 0, as checked next.
    for (size_t i = 3; i + 3 < n; ++i) {
        left += std::pow(out[i] - wavelet[i], 2);
        hummed += std::pow(hum[i], 2);
    }
    EXPECT_LT(left, 0.01 * hummed);
    for (size_t i : {0, 1, 2, 497, 498, 499})
        EXPECT_EQ(out[i], 0.0f) << i;
    // The level is clamped to [0.01, 10.999].
    EXPECT_EQ(run("50", input), run("10.999", input));
    EXPECT_EQ(run("0", input), run("0.01", input));
    // Nine samples or fewer pass as they are.
    const std::vector<float> short9 = sineHz(9, 25, 2, 100);
    EXPECT_EQ(run(nullptr, short9), short9);
}

// ---------------------------------------------------------------------------------------------
// 2-D filter

TEST(StreamFilter, TwoDimensionalFilterWorksOnACopyLineByLine)
{
    // One shot; stations of line 2 out of order (6 traces) and of line 3 (3 traces).
    const std::vector<LinePoint> where = {{1, 1, 2, 105}, {1, 1, 3, 2}, {1, 1, 2, 101}, {1, 1, 2, 104},
                                          {1, 1, 3, 1},   {1, 1, 2, 103}, {1, 1, 2, 102}, {1, 1, 3, 3},
                                          {1, 1, 2, 100}};
    std::vector<std::vector<float>> samples;
    for (size_t i = 0; i < where.size(); ++i) {
        // The arrival moves 4 ms later with each trace in input order, and each trace gets its own
        // noise seed, so no two traces are alike and a mix-up in sorting shows.
        std::vector<float> s = ricker(600, 2, 400 + 4.0 * static_cast<double>(i));
        const std::vector<float> nz = noise(600, static_cast<uint32_t>(i));
        for (size_t k = 0; k < s.size(); ++k)
            s[k] += 0.05f * nz[k];
        samples.push_back(s);
    }
    auto input = lineGather(where, samples, 2);
    // The 600 samples now run from -500 to 698 ms, which puts the first wavelet, 400 ms after the
    // start, at -100 ms, inside the filter's window.
    for (int i = 0; i < input->traceCount(); ++i)
        input->getTrace(i, false)->m_initialTime0 = -500;
    // Taken before processing, to prove that the input is left alone and to compare the output
    // with the original samples.
    const auto before = allSamples(input);

    auto item = makeItem<Stream_Filter_FFT_2D>();
    std::shared_ptr<Gather> out;
    const Captured run = capture([&] { out = item->process(input); });
    EXPECT_EQ(run.reports, 0) << run.out;
    ASSERT_NE(out, input);
    EXPECT_EQ(allSamples(input), before);
    EXPECT_EQ(counters(input), (std::vector<int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Sorted by station line and point.
    EXPECT_EQ(counters(out), (std::vector<int64_t>{8, 2, 6, 5, 3, 0, 4, 1, 7}));
    // Line 3 has only three traces: unchanged.
    for (int i = 6; i < 9; ++i)
        EXPECT_EQ(samplesOf(out, i), before[static_cast<size_t>(counters(out)[static_cast<size_t>(i)])]);
    // Line 2: zero outside the window [-300, 496) ms (and at its first sample time), filtered inside.
    for (int i = 0; i < 6; ++i) {
        const std::vector<float> s = samplesOf(out, i);
        double inside = 0;
        for (size_t k = 0; k < s.size(); ++k) {
            // At 2 ms, -300 ms is sample 100 and 496 ms is sample 498, so only samples 101 to 497
            // may differ from 0.
            const double t = -500 + 2.0 * static_cast<double>(k);
            if (t <= -300 || t >= 496)
                ASSERT_EQ(s[k], 0.0f) << i << " " << k;
            else
                inside += std::fabs(s[k]);
        }
        EXPECT_GT(inside, 0) << i;
        EXPECT_NE(s, before[static_cast<size_t>(counters(out)[static_cast<size_t>(i)])]);
    }
    // 200 samples spaced 4 ms apart reach from -300 to 496 ms, half as dense as the 2 ms input.
    EXPECT_EQ(item->m_windowSamples, 200);
    ASSERT_TRUE(item->m_panel);
    EXPECT_EQ(item->m_panel->m_length1, 6);
    EXPECT_GT(item->m_info.size(), 9u);

    // The panels of the last group: one line for each fifth column.
    const Captured panel = capture([&] { item->panel_filter(); });
    // 200 window samples at every fifth index give 40 lines, s 0 to s 195.
    EXPECT_EQ(panel.linesStartingWith("Stream_Filter_FFT_2D::panel_filter()  s "), 40) << panel.out;
    EXPECT_TRUE(panel.out.find("panel_filter()  s 195 min ") != std::string::npos);
}

TEST(StreamFilter, TwoDimensionalFilterOfMixedAndSmallGathers)
{
    // Every trace its own shot and station: one group in input order.
    std::vector<LinePoint> where;
    std::vector<std::vector<float>> samples;
    // The shot points fall from 10 to 5 while the stations rise from 20 to 25, since (i * 7) % 6
    // equals i here. Ordering by shot would reverse the counters expected below.
    for (int i = 0; i < 6; ++i) {
        where.push_back({1, 10 - i, 2, 20 + (i * 7) % 6});
        samples.push_back(ricker(400, 4, 100 + 8.0 * i));
    }
    auto mixed = lineGather(where, samples, 4);
    auto out = makeItem<Stream_Filter_FFT_2D>()->process(mixed);
    EXPECT_EQ(counters(out), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
    // Shows that the six traces were filtered together; groups of one trace would have come back
    // unchanged.
    EXPECT_NE(samplesOf(out, 0), samples[0]);

    // Fewer than four traces: an unfiltered copy.
    auto small = lineGather({where.begin(), where.begin() + 3}, {samples.begin(), samples.begin() + 3}, 4);
    auto copy = makeItem<Stream_Filter_FFT_2D>()->process(small);
    EXPECT_NE(copy, small);
    EXPECT_EQ(allSamples(copy), allSamples(small));

    // Pure noise over the whole window: with the noisy-trace check every window is zeroed.
    std::vector<std::vector<float>> noisy;
    for (int i = 0; i < 6; ++i)
        noisy.push_back(noise(400, 100 + static_cast<uint32_t>(i)));
    // Builds a new gather for each run, so both settings start from the same samples. Starting at
    // -400 ms, the 400 samples at 4 ms cover the whole window.
    auto noiseGather = [&] {
        auto g = lineGather(where, noisy, 4);
        for (int i = 0; i < g->traceCount(); ++i)
            g->getTrace(i, false)->m_initialTime0 = -400;
        return g;
    };
    // Run with the default options, where the noisy-trace check is on. The samples outside the
    // window are zeroed as well, so whole traces become 0.
    auto on = makeItem<Stream_Filter_FFT_2D>()->process(noiseGather());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(samplesOf(on, i), std::vector<float>(400, 0.0f)) << i;
    auto options = DataStore::instance();
    options->value_putBool("m_chkIgnoreNoisyTraces", false);
    auto off = makeItem<Stream_Filter_FFT_2D>(options)->process(noiseGather());
    // The same noise with the check off leaves something behind, so the zeros above come from the
    // check and not from the filter itself.
    EXPECT_NE(samplesOf(off, 0), std::vector<float>(400, 0.0f));
}
