/*
 * Runs the linear Radon transform on synthetic gathers whose event times are known, so the peak's
 * row and column can be worked out by hand. insert_gather sets the input, forward stacks it along
 * lines into a panel of velocity rows and τ columns, and simple_inverse rebuilds traces from the
 * rows inside a velocity band. The inverse depends on the panel, so forward has to run first.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Gather/Radon_Linear.h"

#include "Capture.h"
#include "Shared/Base/DataTypeTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 24 traces of 600 samples at 1 ms, offsets first + 25·j, a Gaussian pulse at eventTime(x).
std::shared_ptr<Gather> gather(double firstOffset, const std::function<double(double)>& eventTime, int traces = 24,
                               bool withOffset = true)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 1, 600);
    // Without offsets the same values go into a column called Other, so the gather differs only in
    // lacking Trace/Offset.
    const int32_t slot = withOffset ? g->m_dictionary->index("Trace", "Offset", DataType::Float64)
                                    : g->m_dictionary->index("Trace", "Other", DataType::Float64);
    for (int j = 0; j < traces; ++j) {
        auto trace = g->appendTrace();
        const double x = firstOffset + 25.0 * j;
        trace->putHeader_Double(slot, x);
        trace->m_samples->confirm_length(600);
        const double t0 = eventTime(x);
        // The pulse has height 1 and a standard deviation of 2 samples. At 1 ms per sample, the
        // index i is also the time in ms.
        for (int i = 0; i < 600; ++i)
            trace->m_samples->m_data[i] = static_cast<float>(std::exp(-0.5 * (i - t0) * (i - t0) / 4.0));
    }
    return g;
}

// Row and column of the panel maximum.
std::pair<int, int> peak(const Array_Float_2D& panel)
{
    // Only a strictly larger value replaces the best, so ties keep the first position in row
    // order.
    std::pair<int, int> best{0, 0};
    for (int k = 0; k < panel.m_length1; ++k)
        for (int i = 0; i < panel.m_length2; ++i)
            if (panel.m_data[k][i] > panel.m_data[best.first][best.second])
                best = {k, i};
    return best;
}

} // namespace

TEST(Radon_Linear, SlantStackFindsLinearEvents)
{
    Radon_Linear radon;
    radon.insert_gather(gather(0, [](double x) { return 20 + 1000 * x / 1500; }));
    ASSERT_EQ(radon.m_traceInterpolators.size(), 24u);
    // 21 rows from 1000 to 3000 are 100 apart, so 1500 is row 5; 201 columns over 0 to 200 ms are
    // 1 ms apart, so τ = 20 is column 20.
    radon.forward(0, 200, 201, 1000, 3000, 21);
    ASSERT_TRUE(radon.m_panel);
    EXPECT_EQ(radon.m_panel->m_length1, 21);
    EXPECT_EQ(radon.m_panel->m_length2, 201);
    EXPECT_EQ(peak(*radon.m_panel), std::make_pair(5, 20)); // v = 1500, τ = 20
    // The panel holds an average, not a sum: 24 aligned pulses of height 1 give about 1.
    EXPECT_NEAR(radon.m_panel->m_data[5][20], 1, 1e-2); // cubic reads between samples
    EXPECT_FLOAT_EQ(static_cast<float>(radon.simple_sum(20, 1500)), radon.m_panel->m_data[5][20]);
    // Zero velocity has no finite slope and yields 0.
    EXPECT_EQ(radon.simple_sum(20, 0), 0);

    // Negative offsets follow the sign of x.
    radon.insert_gather(gather(-575, [](double x) { return 420 + 1000 * x / 1500; }));
    // Columns start at 400 here, so τ = 420 is again column 20. Using the absolute offset would
    // tilt the line the wrong way and lose the peak.
    radon.forward(400, 440, 41, 1000, 3000, 21);
    EXPECT_EQ(peak(*radon.m_panel), std::make_pair(5, 20)); // v = 1500, τ = 420

    // A flat event peaks at its own time on the fastest (nearly flat) row.
    radon.insert_gather(gather(0, [](double) { return 100; }));
    // At 1e7 the farthest offset, 575, is delayed by only 0.06 ms, so the last row stacks almost
    // flat; time 100 is column 50.
    radon.forward(50, 150, 101, 1000, 1e7, 3);
    EXPECT_EQ(radon.m_rowVelocities.back(), 1e7);
    int best = 0;
    for (int i = 0; i < 101; ++i)
        if (radon.m_panel->m_data[2][i] > radon.m_panel->m_data[2][best])
            best = i;
    EXPECT_EQ(best, 50);

    radon.forward(0, 100, 11, 1000, 3000, 3);
    EXPECT_EQ(radon.m_rowVelocities, (std::vector<double>{1000, 2000, 3000}));
    EXPECT_EQ(radon.m_rowInterpolators.size(), 3u);
}

TEST(Radon_Linear, RefusalsAndInverse)
{
    Radon_Linear radon;
    // A null gather, one with only two traces and one without offsets leave no panel, and raise no
    // report.
    for (auto g : {std::shared_ptr<Gather>(), gather(0, [](double) { return 50; }, 2),
                   gather(0, [](double) { return 50; }, 24, false)}) {
        radon.insert_gather(g);
        Captured c = capture([&] { radon.forward(0, 100, 11, 1000, 3000, 3); });
        EXPECT_EQ(c.reports, 0);
        EXPECT_FALSE(radon.m_panel);
    }

    radon.insert_gather(gather(0, [](double x) { return 50 + 1000 * x / 2000; }));
    // Unusable parameters are reported once each, unlike unusable gathers: a single τ, a single
    // velocity, and a negative start velocity whose range would pass through zero.
    for (auto [tauCount, vStart, vCount] : std::vector<std::tuple<int, double, int>>{
             {1, 1000, 3}, {11, 1000, 1}, {11, -1000, 3}}) {
        Captured c = capture([&] { radon.forward(0, 100, tauCount, vStart, 1000, vCount); });
        EXPECT_EQ(c.reports, 1);
        EXPECT_FALSE(radon.m_panel);
    }

    // Without a panel the inverse is an empty gather, not null.
    radon.simple_inverse(0, 1e9);
    EXPECT_EQ(radon.m_inverse->traceCount(), 0);

    radon.forward(0, 400, 401, 1000, 3000, 21);
    // An empty band still returns all 24 traces, filled with zeros.
    radon.simple_inverse(5000, 6000); // no row velocity in the band
    ASSERT_EQ(radon.m_inverse->traceCount(), 24);
    for (int j = 0; j < 24; ++j) {
        auto t = radon.m_inverse->getTrace(j, false);
        for (uint64_t i = 0; i < t->m_samples->m_length; ++i)
            ASSERT_EQ(t->m_samples->m_data[i], 0);
    }
    // Rebuilt from the rows around 2000: the event comes back at its time on each trace.
    radon.simple_inverse(1900, 2100);
    auto t = radon.m_inverse->getTrace(10, false);
    int best = 0;
    for (int i = 0; i < 600; ++i)
        if (t->m_samples->m_data[i] > t->m_samples->m_data[best])
            best = i;
    EXPECT_NEAR(best, 50 + 1000 * 250.0 / 2000, 2);
}
