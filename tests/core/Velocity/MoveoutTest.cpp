// Normal moveout of one trace and of gathers on worker threads.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Velocity/Moveout.h"
#include "Velocity/Moveout_Array.h"

#include "Capture.h"
#include "ThreadOverride.h"
#include "VelocityFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Checks the travel-time tables, stretch limits and output rows of normal moveout against formulas
// evaluated independently in double precision. A single Moveout first gets its input times from
// offset, velocity and optionally eta, and setInputData then maps a trace through those times and
// zeros the samples before the mute. The gather tests run the same two steps on worker threads
// through Moveout_Array and expect rows identical to the single-trace result, but in worker order.
// The Moveout and Moveout_Array objects are reused between calls, so a result has to be read or
// copied before the next compute.
std::shared_ptr<Array_Float_1D> constant(int n, float value)
{
    auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
    a->clear(value);
    return a;
}

// The moveout formulas in double precision, for an independent check.
double hyperbolic(double t, double x, double v)
{
    // Times are in ms while x / v is in seconds, so 1e-6 turns ms² into s² and 1000 turns the root
    // back into ms. For t = 800, x = 1000, v = 2000 this is sqrt(0.64 + 0.25) = 0.9434 s, or 943.4
    // ms.
    return v < 1 ? t : 1000.0 * std::sqrt(t * t * 1e-6 + x * x / (v * v));
}

double anelliptic(double t, double x, double v, double eta)
{
    const double t02 = t * t * 1e-6;
    // The 1e-20 keeps the division defined when both x and t are 0. With t = 500, x = 1000, v =
    // 2000, eta = 0.1 the fraction is 0.2e12 / 2.2e6 = 90909, u is 0.25 + 0.2273 = 0.4773, and the
    // time is about 690.8 ms.
    const double u = t02 + (x * x - 2 * eta * x * x * x * x / ((1 + 2 * eta) * x * x + t02 * v * v + 1e-20)) / (v * v);
    return u > 0 ? 1000.0 * std::sqrt(u) : 0.0;
}

} // namespace

TEST(Moveout, InputTimesFollowTheHyperbolicAndAnellipticForms)
{
    // Start 0 and a step of 1 ms make the sample index equal to the output time, so i can be
    // passed to the formulas directly.
    Moveout m(0, 1, 1000);
    struct Case {
        float offset, velocity;
    };
    for (const Case c : {Case{1000, 2000}, Case{0, 2000}, Case{500, 0}, Case{500, 0.5f}, Case{300, 1500}}) {
        m.compute_velocity(true, c.offset, c.velocity);
        for (int i = 0; i < 1000; ++i)
            ASSERT_NEAR(m.m_inputTimes->m_data[i], hyperbolic(i, c.offset, c.velocity), 1e-3)
                << c.offset << " " << c.velocity << " " << i;
    }
    // A velocity below 1 and offset 0 are the identity.
    m.compute_velocity(true, 500, 0.5f);
    EXPECT_EQ(m.m_inputTimes->m_data[400], 400.0f);
    m.compute_velocity(true, 0, 2000);
    EXPECT_EQ(m.m_inputTimes->m_data[400], 400.0f);
    // t = 800, x = 1000, v = 2000.
    m.compute_velocity(true, 1000, 2000);
    EXPECT_NEAR(m.m_inputTimes->m_data[800], 943.398, 1e-3);

    // Anelliptic with eta 0 equals the hyperbolic form, with eta 0.1 the anelliptic formula.
    std::vector<float> hyper(1000);
    // The table still holds the hyperbolic times for offset 1000 and velocity 2000; they are
    // copied because the next compute call overwrites m_inputTimes.
    for (int i = 0; i < 1000; ++i)
        hyper[static_cast<size_t>(i)] = m.m_inputTimes->m_data[i];
    m.compute_velocity_eta(true, 1000, 2000, constant(1000, 0));
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(m.m_inputTimes->m_data[i], hyper[static_cast<size_t>(i)], 1e-6 * hyper[static_cast<size_t>(i)] + 1e-4);
    // The eta overloads take velocity and eta as a number or as one value per sample; constant
    // arrays must give the same times as the plain numbers.
    m.compute_velocity_eta(true, 1000, constant(1000, 2000), 0.1f);
    for (int i = 0; i < 1000; ++i)
        ASSERT_NEAR(m.m_inputTimes->m_data[i], anelliptic(i, 1000, 2000, 0.1f), 1e-3) << i;
    m.compute_velocity_eta(true, 1000, constant(1000, 2000), constant(1000, 0.1f));
    EXPECT_NEAR(m.m_inputTimes->m_data[500], anelliptic(500, 1000, 2000, 0.1f), 1e-3);
}

TEST(Moveout, BadArraysAreReportedAndLeaveNoMoveout)
{
    Moveout m(0, 4, 100);
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { m.compute_velocity(true, 500, std::shared_ptr<Array_Float_1D>()); }, "Bad v"},
        {[&] { m.compute_velocity(true, 500, constant(50, 2000)); }, "Incorrect lengths"},
        {[&] { m.compute_velocity_eta(true, 500, 2000, nullptr); }, "Bad eta"},
        {[&] { m.compute_velocity_eta(true, 500, constant(100, 2000), constant(40, 0)); }, "Incorrect lengths"},
        {[&] { m.compute_velocity_eta(true, 500, nullptr, 0.1f); }, "Bad v"},
    };
    for (const auto& c : cases) {
        // A valid moveout is computed before the bad call, which puts about 320.2 ms at sample 50.
        // Finding 200 there afterwards (50 * 4 ms) shows that the failed call reset the table to
        // the identity instead of leaving the earlier times.
        m.compute_velocity(true, 500, 2000);
        const Captured out = capture(c.call);
        EXPECT_EQ(out.reports, 1) << c.message;
        EXPECT_TRUE(out.has(c.message)) << out.out;
        EXPECT_EQ(m.m_inputTimes->m_data[50], 200.0f) << c.message;
    }
}

TEST(Moveout, StretchMuteKeepsTheMuteSampleAndZerosBefore)
{
    Moveout m(0, 4, 100);
    m.compute_velocity(true, 1000, 2000);
    // Output samples at or before 0.1 ms have ratio 5; sample 0 copies sample 1.
    EXPECT_EQ(m.m_stretch->m_data[0], m.m_stretch->m_data[1]);
    // Sample 1 lies at -0.05 + 0.1 = 0.05 ms, inside the range up to 0.1 ms where the ratio is
    // fixed, so it is 5 even at offset 0.
    Moveout early(-0.05f, 0.1f, 10);
    early.compute_velocity(true, 0, 2000);
    EXPECT_EQ(early.m_stretch->m_data[1], 5.0f);

    // The limit is a percentage: 25 means a ratio of 1.25. The result is the last sample that
    // reaches it, so later samples must lie below.
    const int mute = m.stretch_sample(25);
    ASSERT_GT(mute, 0);
    EXPECT_GE(m.m_stretch->m_data[mute], 1.25f);
    for (int i = mute + 1; i < 100; ++i)
        ASSERT_LT(m.m_stretch->m_data[i], 1.25f);

    // The 200 input samples reach 796 ms, beyond the latest time looked up, sqrt(396² + 500²) =
    // 637.8 ms. A constant input therefore has to come out as 1 at the mute sample.
    auto samples = constant(200, 1.0f);
    m.setInputData(samples, 0, 4, 25);
    EXPECT_EQ(m.m_muteIndex, mute);
    for (int j = 0; j < mute; ++j)
        ASSERT_EQ(m.m_output->m_data[j], 0.0f);
    EXPECT_NEAR(m.m_output->m_data[mute], 1.0f, 1e-5);

    // The last sample already over the limit keeps only that sample.
    Moveout last(0, 4, 20);
    // Sample 19 is at 76 ms but reads its input at about 1335 ms, far over the limit. The 400
    // input samples below reach 1596 ms, so that read still finds data.
    last.compute_velocity(true, 2000, 1500);
    EXPECT_EQ(last.stretch_sample(25), 19);
    last.setInputData(constant(400, 1.0f), 0, 4, 25);
    EXPECT_EQ(last.m_output->m_data[18], 0.0f);
    EXPECT_NE(last.m_output->m_data[19], 0.0f);

    // Fewer than two samples: reported once, two used.
    const Captured small = capture([] {
        Moveout one(0, 4, 1);
        EXPECT_EQ(one.m_n, 2);
        one.compute_velocity(true, 100, 2000);
    });
    EXPECT_EQ(small.reports, 1);
}

TEST(Moveout_Array, RowsAreGroupedByWorkerAndEqualPerTraceMoveout)
{
    // The expected row order depends on exactly four workers: worker 0 takes traces 0 and 4, the
    // others one trace apiece, and the rows are joined worker by worker as 0, 4, 1, 2, 3.
    ThreadOverride threads(4);
    const int traces = 5;
    std::vector<float> offsets = {100, 200, 300, 400, 500};
    auto gather = offsetGather(offsets, 4.0f, 200, [](int i, int k) {
        return ricker(4.0f * static_cast<float>(k), 300.0f + 20.0f * static_cast<float>(i), 30.0f);
    });
    auto array = std::make_shared<Moveout_Array>(0, 4, 200);
    array->gather_ConstantVelocity(gather, 25, 1800);
    ASSERT_EQ(array->m_outputCount, traces);
    const std::vector<int> order = {0, 4, 1, 2, 3};
    Moveout single(0, 4, 200);
    for (int r = 0; r < traces; ++r) {
        const int t = order[static_cast<size_t>(r)];
        EXPECT_EQ(array->m_outputOffset->get(static_cast<uint64_t>(r)), offsets[static_cast<size_t>(t)]);
        single.compute_velocity(true, offsets[static_cast<size_t>(t)], 1800);
        single.setInputData(gather->getTrace(t, false)->m_samples, 0, 4, 25);
        EXPECT_EQ(array->m_outputMute->get(r), single.m_muteIndex);
        // Exact float equality is intended, since the threaded path must do the same arithmetic as
        // a single Moveout. The wavelet peak shifts by 20 ms per trace, so swapped rows would
        // differ.
        for (int j = 0; j < 200; ++j)
            ASSERT_EQ(array->m_outputTraces->m_data[r][j], single.m_output->m_data[j]) << r << " " << j;
    }

    // The velocity-function form and the moved-out gather.
    array->gather_ArrayVelocity(gather, 25, constant(200, 1800));
    ASSERT_EQ(array->m_outputCount, traces);
    auto out = array->output_Gather();
    ASSERT_EQ(out->traceCount(), traces);
    // Row 1 is trace 4 of the input, hence offset 500 and not 200.
    EXPECT_EQ(out->headerDouble(1, "Trace", "Offset"), 500.0);
    EXPECT_EQ(out->getTrace(1, false)->m_samples->m_data[100], array->m_outputTraces->m_data[1][100]);
    // A null function ends after the start: no output.
    array->gather_ArrayVelocity(gather, 25, nullptr);
    EXPECT_EQ(array->m_outputCount, 0);
}

TEST(Moveout_Array, OutputsGrowOnceAndEdgeGathersWork)
{
    ThreadOverride threads(3);
    auto array = std::make_shared<Moveout_Array>(0, 4, 50);
    EXPECT_EQ(array->m_outputTraces->m_length1, 99);
    auto many = offsetGather(std::vector<float>(150, 100.0f), 4.0f, 50, [](int, int k) { return float(k); });
    array->gather_ConstantVelocity(many, 25, 2000);
    EXPECT_EQ(array->m_outputCount, 150);
    // 150 rows do not fit in the initial 99, so the array is replaced by one with room to spare.
    EXPECT_EQ(array->m_outputTraces->m_length1, 250);
    // Holding the old pointer keeps that array alive, so the comparison below cannot be fooled by
    // a new array at the same address. 249 rows still fit in 250.
    auto rows = array->m_outputTraces;
    auto more = offsetGather(std::vector<float>(249, 100.0f), 4.0f, 50, [](int, int k) { return float(k); });
    array->gather_ConstantVelocity(more, 25, 2000);
    EXPECT_EQ(array->m_outputCount, 249);
    EXPECT_EQ(array->m_outputTraces, rows);

    // Without an "Offset" header: offset 0, so no moveout.
    auto plain = offsetGather({0, 0, 0}, 4.0f, 50, [](int, int k) { return float(k); }, false);
    array->gather_ConstantVelocity(plain, 25, 2000);
    ASSERT_EQ(array->m_outputCount, 3);
    EXPECT_EQ(array->m_outputOffset->get(uint64_t{0}), 0.0f);
    // The fill function returns the sample index, so with no moveout sample 20 must still read 20.
    EXPECT_NEAR(array->m_outputTraces->m_data[0][20], 20.0f, 1e-4);

    auto empty = Gather::instance(nullptr, nullptr, 0, 4, 50);
    array->gather_ConstantVelocity(empty, 25, 2000);
    EXPECT_EQ(array->m_outputCount, 0);
    EXPECT_EQ(array->output_Gather()->traceCount(), 0);
    array->gather_ConstantVelocity(nullptr, 25, 2000);
    EXPECT_EQ(array->m_outputCount, 0);
}
