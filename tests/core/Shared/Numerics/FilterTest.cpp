/*
 * Checks a frequency-domain trace filter and the band-pass and low-pass gain curves that drive it.
 * A response holds corner frequencies in Hz and turns a frequency into a gain. The filter holds a
 * shared response, samples it into a table of power-of-two length when the trace length or sample
 * interval changes, and applies that table to the trace in place. Because the table is a cached
 * copy of the gains, the order of setCorners, setResponse and apply decides which corners a trace
 * sees, and several tests depend on that order.
 */
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FilterResponse_BandPass.h"
#include "Shared/Numerics/FilterResponse_LowPass.h"
#include "Shared/Numerics/Filter_FreqDomain.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Sum of (hz, amplitude) sinusoids sampled every dt ms, plus a mean.
std::shared_ptr<Array_Float_1D> sinusoids(size_t n, double dtMs, const std::vector<std::pair<double, double>>& parts,
                                          double mean = 0.0)
{
    // Parts share the phase 0.3, so two calls with the same parts give matching samples. That lets
    // a test build its expected trace separately from the one it filters.
    auto a = Array_Float_1D::instance(n);
    std::vector<float> v(n);
    for (size_t t = 0; t < n; ++t) {
        double x = mean;
        for (const auto& [hz, amplitude] : parts)
            x += amplitude * std::sin(2.0 * M_PI * hz * static_cast<double>(t) * dtMs / 1000.0 + 0.3);
        v[t] = static_cast<float>(x);
    }
    a->insertArray(n, v.data(), true);
    return a;
}

// Covers the half-open range [from, to), which must not be empty, since the sum is divided by to -
// from. Callers pass an inner range to keep the trace ends out of the result.
double rms(const std::shared_ptr<Array_Float_1D>& a, size_t from, size_t to)
{
    double sum = 0;
    for (size_t t = from; t < to; ++t)
        sum += a->m_data[t] * a->m_data[t];
    return std::sqrt(sum / static_cast<double>(to - from));
}

// Hands the response back through the reference parameter, so that a test can move the corners of
// the object the filter is already holding.
std::shared_ptr<Filter_FreqDomain> bandPassFilter(std::shared_ptr<FilterResponse_BandPass>& response)
{
    response = std::make_shared<FilterResponse_BandPass>();
    response->setCorners(3, 6, 35, 45);
    auto filter = std::make_shared<Filter_FreqDomain>();
    filter->setResponse(response);
    return filter;
}

} // namespace

// Corners are repaired from left to right: a negative first corner becomes 0, and a later one that
// is not above its predecessor is placed 0.01 Hz beyond it. So {10, 5, 35, 45} stores 10.01 for
// the 5 and leaves 35 and 45 alone. The return value tells whether the corners changed.
TEST(Filter, BandPassCornersAreOrderedAndKeptApart)
{
    struct Case {
        std::vector<float> request;
        std::vector<float> stored;
    };
    for (const Case& c : {Case{{3, 6, 35, 45}, {3, 6, 35, 45}},
                          Case{{0, 0, 0, 0}, {0, 0.01f, 0.02f, 0.03f}},
                          Case{{10, 5, 35, 45}, {10, 10.01f, 35, 45}},
                          Case{{-4, 0, 35, 45}, {0, 0.01f, 35, 45}}}) {
        FilterResponse_BandPass bp;
        EXPECT_TRUE(bp.setCorners(c.request[0], c.request[1], c.request[2], c.request[3]));
        EXPECT_FLOAT_EQ(bp.m_corner1, c.stored[0]);
        EXPECT_FLOAT_EQ(bp.m_corner2, c.stored[1]);
        EXPECT_FLOAT_EQ(bp.m_corner3, c.stored[2]);
        EXPECT_FLOAT_EQ(bp.m_corner4, c.stored[3]);
    }

    FilterResponse_BandPass bp;
    EXPECT_TRUE(bp.setCorners(0, 0, 0, 0));
    EXPECT_TRUE(bp.setCorners(0, 0, 0, 0)); // compared with the adjusted corners
    EXPECT_TRUE(bp.setCorners(3, 6, 35, 45));
    EXPECT_FALSE(bp.setCorners(3, 6, 35, 45));

    // The low-pass response accepts its two corners in either order and stores the smaller one as
    // the pass corner.
    FilterResponse_LowPass lp;
    lp.setCorners(50, 40);
    EXPECT_EQ(lp.m_passCorner, 40.0f);
    EXPECT_EQ(lp.m_stopCorner, 50.0f);
    EXPECT_TRUE(lp.m_changed);
}

TEST(Filter, NonFiniteCornersAreRefusedOnceAndTheOldOnesKept)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    for (const auto& corners : std::vector<std::vector<float>>{{3, nan, 35, 45}, {nan, 6, 35, 45}, {3, 6, 35, inf}}) {
        FilterResponse_BandPass bp;
        bp.setCorners(3, 6, 35, 45);
        // Starts as true so that the false expected below must come from setCorners itself.
        bool changed = true;
        const Captured c = capture([&] {
            changed = bp.setCorners(corners[0], corners[1], corners[2], corners[3]);
            // Every bin still gets a gain, without a report per bin.
            for (float f = 0; f < 100; f += 0.5f)
                EXPECT_TRUE(std::isfinite(bp.response(f)));
        });
        EXPECT_FALSE(changed);
        EXPECT_EQ(c.fileMessages(), (std::vector<std::string>{"Shared/filter: bad corner"}));
        // The old ramp from 3 to 6 Hz is still in force: 4.5 Hz is its midpoint and gives 0.5.
        EXPECT_FLOAT_EQ(bp.response(4.5f), 0.5f);
    }
    for (const auto& corners : std::vector<std::vector<float>>{{nan, 50}, {40, inf}}) {
        FilterResponse_LowPass lp;
        lp.setCorners(40, 50);
        const Captured c = capture([&] { lp.setCorners(corners[0], corners[1]); });
        EXPECT_EQ(c.fileMessages(), (std::vector<std::string>{"Shared/filter: bad corner"}));
        EXPECT_EQ(lp.m_passCorner, 40.0f);
        EXPECT_EQ(lp.m_stopCorner, 50.0f);
        EXPECT_FLOAT_EQ(lp.response(45), 0.5f);
    }
}

// The table must hold the whole trace, so a fractional length counts upwards: 4.5 needs 8 entries,
// and 1024.2 needs 2048 although 1024 is itself a power of two. The smallest table has 4 entries,
// which is also what a NaN length gets.
TEST(Filter, TableLengthCoversAFractionalTraceLength)
{
    auto response = std::make_shared<FilterResponse_BandPass>();
    Filter_FreqDomain filter;
    filter.setResponse(response);
    for (const auto& [length, power] :
         std::vector<std::pair<float, int32_t>>{{4.0f, 4}, {4.5f, 8}, {0.5f, 4}, {std::nanf(""), 4}, {1000.0f, 1024}, {1024.2f, 2048}}) {
        filter.computeFilter(2.0f, length);
        EXPECT_EQ(filter.m_powerOfTwo, power) << length;
    }
}

TEST(Filter, GainCurves)
{
    FilterResponse_BandPass bp;
    bp.setCorners(3, 6, 35, 45);
    FilterResponse_LowPass lp;
    lp.setCorners(40, 50);
    struct Case {
        float f, bandPass, lowPass;
    };
    // Frequencies sit on the corners and on the ramp midpoints. The band-pass gain is 0 at 3 and
    // 45 Hz, 1 from 6 to 35, and 0.5 at 4.5 and 40; the low-pass gain falls from 1 at 40 to 0 at
    // 50.
    for (const Case c : {Case{0, 0, 1}, Case{3, 0, 1}, Case{4.5f, 0.5f, 1}, Case{6, 1, 1}, Case{35, 1, 1},
                         Case{40, 0.5f, 1}, Case{45, 0, 0.5f}, Case{50, 0, 0}, Case{80, 0, 0}}) {
        EXPECT_FLOAT_EQ(bp.response(c.f), c.bandPass) << c.f;
        EXPECT_FLOAT_EQ(lp.response(c.f), c.lowPass) << c.f;
    }
    // NaN compares false with any corner. The expected outcome is gain 0 together with a printed
    // message.
    Captured c = capture([&] { EXPECT_EQ(bp.response(std::nanf("")), 0.0f); });
    EXPECT_NE(c.out.find("MESSAGE: Should not reach here \n"), std::string::npos);
}

TEST(Filter, TableCoversTheBinsSymmetricallyAboutNyquist)
{
    std::shared_ptr<FilterResponse_BandPass> response;
    auto filter = bandPassFilter(response);
    // 1000 samples need a 1024-entry table, while m_length keeps the trace's own length.
    filter->apply(sinusoids(1000, 2.0, {{20, 1}}), 2.0f);
    ASSERT_EQ(filter->m_powerOfTwo, 1024);
    ASSERT_EQ(filter->m_filter->length(), 1024u);
    EXPECT_EQ(filter->m_length, 1000);
    EXPECT_EQ(filter->m_filter->m_data[0], 0.0f);
    EXPECT_EQ(filter->m_filter->m_data[512], response->response(250.0f));
    // Bins lie 1000 / (1024 * 2 ms) = 1 / 2.048 Hz apart, so bin 512 is the Nyquist frequency of
    // 250 Hz. Entry 1024 - i carries the negative frequency of bin i and needs the same gain for
    // the output to stay real. Bin 0 has no partner, and bin 512 is its own.
    for (int i = 1; i <= 512; ++i) {
        EXPECT_FLOAT_EQ(filter->m_filter->m_data[i], response->response(static_cast<float>(i / 2.048))) << i;
        EXPECT_EQ(filter->m_filter->m_data[1024 - i], filter->m_filter->m_data[i]) << i;
    }
}

TEST(Filter, InBandSignalPassesAndTheMeanIsRemoved)
{
    std::shared_ptr<FilterResponse_BandPass> response;
    auto filter = bandPassFilter(response);
    // The three sinusoids lie between 6 and 35 Hz, where the gain is 1, so the result should equal
    // the same sum without the mean of 4. Samples near the two ends are not compared, because the
    // cut-off sinusoids disturb them.
    auto trace = sinusoids(1000, 2.0, {{12, 1.0}, {21, 0.5}, {30, 0.25}}, 4.0);
    const auto expected = sinusoids(1000, 2.0, {{12, 1.0}, {21, 0.5}, {30, 0.25}});
    filter->apply(trace, 2.0f);
    EXPECT_EQ(trace->length(), 1000u);
    for (size_t t = 200; t < 800; ++t)
        EXPECT_NEAR(trace->m_data[t], expected->m_data[t], 0.05) << t;

    auto constant = Array_Float_1D::instance(500);
    constant->clear(3.0f);
    filter->apply(constant, 2.0f);
    EXPECT_LT(rms(constant, 100, 400), 0.05);

    // Out-of-band energy is removed.
    auto noise = sinusoids(1000, 2.0, {{90, 1.0}});
    filter->apply(noise, 2.0f);
    EXPECT_LT(rms(noise, 200, 800), 0.05);
}

// A unit sinusoid has an rms of about 0.707, so a result above 0.6 means that 20 Hz passed and one
// below 0.05 that it was removed. Moving the corners of a held response does not touch the table
// already built from it.
TEST(Filter, HeldResponseTakesEffectOnlyWhenTheTableIsRebuilt)
{
    std::shared_ptr<FilterResponse_BandPass> response;
    auto filter = bandPassFilter(response);
    auto run = [&](size_t n, float dt) {
        auto trace = sinusoids(n, dt, {{20, 1.0}});
        filter->apply(trace, dt);
        return rms(trace, n / 4, 3 * n / 4);
    };
    EXPECT_GT(run(1000, 2.0f), 0.6); // 20 Hz passes

    response->setCorners(3, 6, 10, 12); // 20 Hz now lies above the band
    EXPECT_GT(run(1000, 2.005f), 0.6);  // a change of 0.005 ms keeps the old table
    EXPECT_LT(run(1000, 2.02f), 0.05);  // more than 0.01 ms rebuilds it

    response->setCorners(3, 6, 35, 45);
    EXPECT_LT(run(1000, 2.02f), 0.05); // same length and interval: old table
    // 900 samples still fit a 1024-entry table, so the rebuild is triggered by the trace length
    // and not by the table size.
    EXPECT_GT(run(900, 2.02f), 0.6);   // a new length rebuilds

    // Setting the response raises the recompute flag even when it is the object already held.
    filter->setResponse(response);
    EXPECT_TRUE(filter->m_recompute);
}

TEST(Filter, NothingToFilterChangesNothing)
{
    Filter_FreqDomain filter;
    auto trace = sinusoids(300, 2.0, {{20, 1.0}});
    // The comparison below needs a copy with its own samples, since apply works in place.
    const auto before = trace->clone();
    Captured c = capture([&] {
        filter.apply(trace, 2.0f); // no response
        auto response = std::make_shared<FilterResponse_BandPass>();
        filter.setResponse(response);
        filter.apply(nullptr, 2.0f);
    });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(c.out, "");
    for (size_t t = 0; t < 300; ++t)
        ASSERT_EQ(trace->m_data[t], before->m_data[t]);
}

TEST(Filter, PowerOfTwoLengthWrapsItsEndOntoItsStart)
{
    // No padding beyond the next power of two: filtering is circular over N samples.
    std::shared_ptr<FilterResponse_BandPass> response;
    auto filter = bandPassFilter(response);
    auto trace = Array_Float_1D::instance(1024);
    trace->clear(0.0f);
    // The impulse sits four samples before the end. On a circle of 1024, samples 0 to 7 are its
    // neighbours at distances 4 to 11, so the filtered pulse reaches them; on a straight line they
    // would be over a thousand samples away.
    trace->m_data[1020] = 1.0f;
    filter->apply(trace, 2.0f);
    double early = 0;
    for (int t = 0; t < 8; ++t)
        early = std::max(early, std::fabs(static_cast<double>(trace->m_data[t])));
    EXPECT_GT(early, 0.01);
}
