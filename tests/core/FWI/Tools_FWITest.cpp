// The waveform comparison: correlation and shift per trace, the approximate-time threshold,
// inputs it leaves alone, and traces of different lengths.

#include "Capture.h"

#include "FWI/Tools_FWI.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces of a 40 Hz wavelet at 2 ms whose peak lies at `peak` + `delay` samples; the second
// kind of gather carries the approximate times.
std::shared_ptr<Gather> wavelets(const std::vector<double>& times, int delay, int samples = 200, bool withTimes = true)
{
    // The slot is -1 without times; it is used only under the same flag further down, so it never
    // reaches a trace.
    auto g = Gather::instance();
    const int32_t slot = withTimes ? g->m_dictionary->index("Trace", FWI::ApproximateTime, DataType::Float64) : -1;
    for (size_t i = 0; i < times.size(); ++i) {
        auto t = g->appendTrace();
        std::vector<float> s(static_cast<size_t>(samples));
        // At 2 ms per sample trace i peaks at 100 + 10·i ms when the delay is 0: sample 50 is 100
        // ms, sample 55 is 110 ms.
        const double peak = 50 + 5.0 * double(i) + delay;
        for (int k = 0; k < samples; ++k) {
            // A Ricker wavelet plus a weak sine. The sine depends on k alone and does not move
            // with the delay, so a delayed trace is not an exact shifted copy; that is why its
            // correlation is held to 0.02 and not to 1e-12.
            const double a = std::pow(M_PI * 40 * 0.002 * (k - peak), 2);
            s[size_t(k)] = float((1 - 2 * a) * std::exp(-a) + 0.01 * std::sin(0.7 * k));
        }
        t->insertArray(s.size(), s.data(), true);
        t->m_sampleInterval = 2;
        if (withTimes)
            t->putHeader_Double(slot, times[i]);
    }
    return g;
}

// Reads a Float64 trace header by name. The index call creates a column that is absent, so this
// must not be used to ask whether a column exists.
double header(const std::shared_ptr<Gather>& g, int i, const std::string& name)
{
    return g->m_traceList[size_t(i)]->getHeader_Double(g->m_dictionary->index("Trace", name, DataType::Float64));
}

} // namespace

TEST(Tools_FWI, CorrelationAndShiftPerTrace)
{
    // Trace 2 sits exactly at the threshold of 20 passed below, which pins that the threshold
    // itself is excluded.
    const std::vector<double> times = {100, 110, 20, 120};
    auto first = wavelets(times, 0);
    auto same = wavelets(times, 0);
    const Captured c = capture([&] { Tools_FWI::analysis_basic(first, same, 40, 10, 20); });
    EXPECT_TRUE(c.printed("Tools_FWI::analysis_basic  cw 11 ms 5 nw 6")) << c.out;
    for (int i : {0, 1, 3}) {
        EXPECT_NEAR(header(same, i, FWI::FWI_MaxCorr), 1, 1e-12) << i;
        EXPECT_EQ(header(same, i, FWI::FWI_CorrShift), 0) << i;
        EXPECT_GT(header(same, i, FWI::FWI_WindowNoise), 0) << i;
        EXPECT_LT(header(same, i, FWI::FWI_WindowNoise), 1) << i;
    }
    // At 20 ms and below nothing is measured.
    EXPECT_EQ(header(same, 2, FWI::FWI_MaxCorr), 0);
    EXPECT_EQ(header(same, 2, FWI::FWI_WindowNoise), 0);

    // Three samples later: a shift of 6 ms, found when the largest shift allows it.
    auto later = wavelets(times, 3);
    Tools_FWI::analysis_basic(first, later, 40, 6, 20);
    for (int i : {0, 1, 3}) {
        EXPECT_EQ(header(later, i, FWI::FWI_CorrShift), 6) << i;
        EXPECT_NEAR(header(later, i, FWI::FWI_MaxCorr), 1, 0.02) << i;
    }
    // The true shift is still 6 ms, but only 2 ms are allowed, so the result must stay within that
    // bound.
    Tools_FWI::analysis_basic(first, later, 40, 2, 20);
    EXPECT_LE(header(later, 0, FWI::FWI_CorrShift), 2);
}

TEST(Tools_FWI, InputsItLeavesAlone)
{
    const std::vector<double> times = {100, 110};
    auto first = wavelets(times, 0);
    // Asks with exists, which adds nothing; header() would create the very column whose absence is
    // checked.
    auto untouched = [](const std::shared_ptr<Gather>& g) {
        return !g->m_dictionary->exists("Trace", FWI::FWI_MaxCorr);
    };
    auto second = wavelets(times, 0);
    Tools_FWI::analysis_basic(nullptr, second, 40, 10, 20);
    Tools_FWI::analysis_basic(first, nullptr, 40, 10, 20);
    // One trace against two: a differing trace count leaves the second gather alone.
    Tools_FWI::analysis_basic(wavelets({100}, 0), second, 40, 10, 20);
    EXPECT_TRUE(untouched(second));
    auto noTimes = wavelets(times, 0, 200, false);
    Tools_FWI::analysis_basic(first, noTimes, 40, 10, 20);
    EXPECT_TRUE(untouched(noTimes));
    auto empty = Gather::instance();
    // The time column is defined here, so its absence cannot be what stops the analysis of a
    // gather without traces.
    empty->m_dictionary->index("Trace", FWI::ApproximateTime, DataType::Float64);
    const Captured c = capture([&] { Tools_FWI::analysis_basic(Gather::instance(), empty, 40, 10, 20); });
    EXPECT_TRUE(untouched(empty));
    EXPECT_EQ(c.reports, 0);
}

TEST(Tools_FWI, ShortFirstTracesAreReadWithinTheirLength)
{
    // The first gather's traces end inside the windows of the second's.
    auto first = wavelets({100, 110}, 0, 56);
    auto second = wavelets({100, 110}, 0, 200);
    const Captured c = capture([&] { Tools_FWI::analysis_basic(first, second, 40, 10, 20); });
    EXPECT_EQ(c.reports, 0);
    for (int i : {0, 1}) {
        const double corr = header(second, i, FWI::FWI_MaxCorr);
        EXPECT_TRUE(std::isfinite(corr) && corr > 0 && corr <= 1 + 1e-12) << i << " " << corr;
    }
}
