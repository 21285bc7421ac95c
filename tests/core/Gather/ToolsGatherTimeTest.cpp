/*
 * Checks the gather tools that shift traces in time, resample, mute, rescale, flag or fill them
 * and scramble their coordinates, on small gathers whose results can be worked out by hand.
 * twoTraces builds the usual input: one trace at offset 100 and one at offset 0, both holding a
 * ramp, so a sample's value tells its original index. The tools edit the gather in place, and the
 * outcome is read back through samplesOf, column or a serialized record; capture wraps calls whose
 * reports or printed lines matter. Several tests chain calls on one gather, so their expected
 * values depend on the order.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Rectangle.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"
#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Copies m_length floats out of the trace, so the vector stays as it is when a later tool call
// changes the samples.
std::vector<float> samplesOf(const std::shared_ptr<Trace>& t)
{
    return std::vector<float>(t->m_samples->m_data, t->m_samples->m_data + t->m_samples->m_length);
}

// ramp(3) gives 1, 2, 3. With the default start index k holds k + 1 and no value is zero, so a 0
// in a result was written by the tool.
std::vector<float> ramp(int n, float start = 1)
{
    std::vector<float> v;
    for (int i = 0; i < n; ++i)
        v.push_back(start + static_cast<float>(i));
    return v;
}

// Turns the gather into bytes, so two gathers, or one gather before and after a call, compare in a
// single check.
Bytes record(const std::shared_ptr<Gather>& g)
{
    auto b = Buffer::instance(16);
    g->serialize(b);
    return written(b);
}

// Two traces with offsets 100 and 0, elevations and shifts; samples ramp from 1.
std::shared_ptr<Gather> twoTraces(int samples = 20, float interval = 4)
{
    auto g = headerGather({{"Trace", "Offset"}, {"Trace", "Pick_User"}, {"Shot", "Elevation"}, {"Station", "Elevation"}},
                          {{100, -9999, 5, 5}, {0, 10, 5, 5}});
    for (int i = 0; i < 2; ++i) {
        // The pointer shares the gather's own trace, so these writes change g itself.
        auto t = g->getTrace(i, false);
        setSamples(t, ramp(samples));
        t->m_sampleInterval = interval;
    }
    return g;
}

} // namespace

TEST(ToolsGatherTime, TimeShiftsAndMoveout)
{
    auto g = twoTraces();
    // A shift set beforehand shows that the moveout is added to what the trace holds: offset 0
    // contributes nothing and the 3 survives, where an assignment would leave 0.
    g->getTrace(1, false)->m_timeShift = 3;
    Tools_Gather::applyLMO(g, 0.2); // floor 0.5
    // The velocity 0.2 is raised to 0.5, so offset 100 gives 100 / 0.5 = 200 s, or 200000 ms,
    // taken off the shift.
    EXPECT_FLOAT_EQ(g->getTrace(0, false)->m_timeShift, -200000.0f);
    EXPECT_FLOAT_EQ(g->getTrace(1, false)->m_timeShift, 3.0f);

    Tools_Gather::lmo_shiftPicks(g, 1000, "Pick_User");
    // Offset 100 at 1000 m/s is 100 ms, so -9999 becomes -10099: the pick is shifted like any
    // other number. Offset 0 leaves the 10.
    EXPECT_EQ(column(*g, "Trace", "Pick_User"), (std::vector<double>{-10099, 10}));
    Tools_Gather::pick_add_time(g, 1, "Pick_User");
    EXPECT_EQ(column(*g, "Trace", "Pick_User"), (std::vector<double>{-10098, 11}));

    // In this header -9999 does count as no value. The first trace gets nothing from S, the second
    // gets 2 * 1.5 = 3, and the constant 1 that follows is added to both, giving 1 and 4.
    auto h = headerGather({{"Trace", "S"}}, {{-9999}, {2}});
    Tools_Gather::applyTimeShift(h, "Trace", "S", 1.5);
    Tools_Gather::applyTimeShift(h, 1.0f);
    EXPECT_FLOAT_EQ(h->getTrace(0, false)->m_timeShift, 1.0f);
    EXPECT_FLOAT_EQ(h->getTrace(1, false)->m_timeShift, 4.0f);
    Tools_Gather::clearTimeShifts(h, 7);
    // Clearing also sets the current start time, so it reads exactly 7 and the earlier shift of 4
    // no longer counts.
    EXPECT_FLOAT_EQ(h->getTrace(1, false)->getCurrentTime0(), 7.0f);
    EXPECT_FLOAT_EQ(h->getTrace(1, false)->m_timeShift, 0.0f);
}

TEST(ToolsGatherTime, Resampling)
{
    auto same = twoTraces(100, 4);
    const auto before = record(same);
    Tools_Gather::resample(same, 4.002f); // ratio 1.0005
    EXPECT_EQ(record(same), before);

    auto finer = twoTraces(100, 4);
    Tools_Gather::resample(finer, 2);
    // 100 samples at 4 ms span 400 ms, which takes 200 samples at 2 ms.
    EXPECT_EQ(finer->getTrace(0, false)->m_samples->m_length, 200u);
    EXPECT_FLOAT_EQ(finer->getTrace(0, false)->m_sampleInterval, 2.0f);

    auto coarser = twoTraces(20, 1);
    Tools_Gather::resample(coarser, 4);
    const auto c = samplesOf(coarser->getTrace(0, false));
    // 20 ms of data would fill 5 samples at 4 ms, yet the length comes out as 10. Samples 5 to 9
    // lie at 20 ms and later, past the last input at 19 ms, and repeat its value 20. Sample 1 lies
    // at 4 ms and takes the input value 5.
    ASSERT_EQ(c.size(), 10u);
    for (int i = 5; i < 10; ++i)
        EXPECT_FLOAT_EQ(c[size_t(i)], 20.0f) << i;
    EXPECT_FLOAT_EQ(c[1], 5.0f);

    // One common axis: 10 … 220 ms at 2 ms.
    auto g = twoTraces(100, 2);
    g->getTrace(0, false)->m_initialTime0 = 10;
    g->getTrace(1, false)->m_initialTime0 = 20;
    // The second trace's data end at 20 + 100 * 2 = 220 ms, so the axis has (220 - 10) / 2 = 105
    // samples. Both traces get this length and the earlier start.
    Tools_Gather::resetTimes(g, false, 2);
    for (int i = 0; i < 2; ++i) {
        auto t = g->getTrace(i, false);
        EXPECT_EQ(t->m_samples->m_length, 105u);
        EXPECT_FLOAT_EQ(t->getCurrentTime0(), 10.0f);
    }
    const auto late = samplesOf(g->getTrace(1, false));
    EXPECT_EQ(late[0], 0.0f);  // before its data
    EXPECT_EQ(late[5], 0.0f);  // its own first sample
    // Index 6 is 10 + 6 * 2 = 22 ms, one step after this trace's start at 20 ms, hence the second
    // ramp value.
    EXPECT_FLOAT_EQ(late[6], 2.0f);
    EXPECT_EQ(samplesOf(g->getTrace(0, false))[104], 0.0f); // past the first trace's data
    auto z = twoTraces(100, 2);
    Tools_Gather::resetTimes(z, true, 2);
    EXPECT_FLOAT_EQ(z->getTrace(0, false)->getCurrentTime0(), 0.0f);

    // Shift 0: the samples come back but their ends.
    auto s = twoTraces(20, 4);
    Tools_Gather::shiftTraces(s);
    auto expected = ramp(20);
    expected.front() = 0;
    expected.back() = 0;
    EXPECT_EQ(samplesOf(s->getTrace(0, false)), expected);
}

// One scratch serving gathers of other lengths and shifts in turn gives each the samples and
// headers the plain form gives it: nothing of an earlier gather stays in the work arrays.
TEST(ToolsGatherTime, ShiftScratchLeavesNothingBetweenGathers)
{
    struct Case {
        int samples;
        float shift0, shift1;
    };
    // Lengths go down and up again and the signs change, so work arrays used for 40 samples next
    // serve 20 or 7, where leftovers would show. At 4 ms a shift of 6 is one and a half samples
    // and 8 is exactly two, so fractional and whole shifts both occur.
    const std::vector<Case> cases = {{40, 6, -3}, {20, 0, 2.5f}, {40, -1, 8}, {7, 4, 0}, {40, 1.25f, 0}};
    // Lives outside the loop because a new scratch for each case would hide anything carried over.
    Tools_Gather::ShiftScratch scratch;
    for (size_t c = 0; c < cases.size(); ++c) {
        auto plain = twoTraces(cases[c].samples, 4);
        auto kept = twoTraces(cases[c].samples, 4);
        // The list copies shared pointers, so the shifts land in the two gathers themselves.
        for (const auto& g : {plain, kept}) {
            g->getTrace(0, false)->m_timeShift = cases[c].shift0;
            g->getTrace(1, false)->m_timeShift = cases[c].shift1;
        }
        Tools_Gather::shiftTraces(plain);
        Tools_Gather::shiftTraces(kept, scratch);
        EXPECT_EQ(record(kept), record(plain)) << c;
        EXPECT_EQ(samplesOf(kept->getTrace(1, false)), samplesOf(plain->getTrace(1, false))) << c;
        // The shift has gone into the samples, so the field must read 0; otherwise a second call
        // would apply it again.
        EXPECT_FLOAT_EQ(kept->getTrace(0, false)->m_timeShift, 0.0f) << c;
    }
    // A shift moves the samples: the case table is not a string of no-ops.
    auto shifted = twoTraces(40, 4);
    shifted->getTrace(0, false)->m_timeShift = 6;
    Tools_Gather::shiftTraces(shifted, scratch);
    EXPECT_NE(samplesOf(shifted->getTrace(0, false)), samplesOf(twoTraces(40, 4)->getTrace(0, false)));
}

TEST(ToolsGatherTime, ElevationStatics)
{
    auto one = twoTraces();
    one->clearTraces();
    one->insertTrace(traceOf(ramp(20), 0, 4));
    // With a single trace the serialized gather has to come back identical.
    const auto oneBefore = record(one);
    Tools_Gather::elevation_statics(one, 1000, false);
    EXPECT_EQ(record(one), oneBefore);

    auto g = twoTraces(20, 4);
    // This old shift of 8 ms would move the samples by two places at 4 ms. The statics discard it:
    // both traces have the same elevations, the new shift is 0, and the ramp stays in place with
    // its two ends zeroed, as after shiftTraces with shift 0.
    g->getTrace(0, false)->m_timeShift = 8;
    const auto c = capture([&] { Tools_Gather::elevation_statics(g, 1000, true); });
    auto expected = ramp(20);
    expected.front() = 0;
    expected.back() = 0;
    EXPECT_EQ(samplesOf(g->getTrace(0, false)), expected);
    EXPECT_FLOAT_EQ(g->getTrace(0, false)->m_timeShift, 0.0f);
    EXPECT_TRUE(c.printed("Tools_Gather::elevation_statics  n 0 sz 0 rz 0 shift 0"));
    // One line for a gather of two traces: the values are not printed per trace.
    EXPECT_EQ(c.linesStartingWith("Tools_Gather::elevation_statics"), 1);
}

TEST(ToolsGatherTime, AmplitudeMutesAndSynthetics)
{
    auto g = twoTraces(10, 4);
    setSamples(g->getTrace(1, false), {0, -4, 2, 0, 0, 0, 0, 0, 0, 0});
    // The scale comes from the largest value in the whole gather, the 10 at the end of the first
    // trace. So -4 becomes -4 / 10 = -0.4; scaling by the trace's own peak would give -1.
    Tools_Gather::rescale_amplitude(g, 1);
    EXPECT_FLOAT_EQ(samplesOf(g->getTrace(1, false))[1], -0.4f);
    EXPECT_FLOAT_EQ(samplesOf(g->getTrace(0, false))[9], 1.0f);

    auto dead = twoTraces(10, 4);
    std::vector<float> zeros(10, 0.0f);
    auto tiny = zeros;
    // Even 1e-30 keeps a trace alive: a dead trace has samples that are exactly zero, not just
    // small.
    tiny[3] = 1e-30f;
    setSamples(dead->getTrace(0, false), tiny);
    setSamples(dead->getTrace(1, false), zeros);
    auto third = traceOf({1, 2, 3, 4});
    // This trace has live samples but comes in flagged. The flag stays, so the tool sets flags
    // without taking earlier ones back.
    third->flag_put("DeadTrace", true);
    dead->insertTrace(third);
    Tools_Gather::flagDeadTraces(dead);
    EXPECT_FALSE(dead->getTrace(0, false)->flag_get("DeadTrace", false));
    EXPECT_TRUE(dead->getTrace(1, false)->flag_get("DeadTrace", false));
    EXPECT_TRUE(dead->getTrace(2, false)->flag_get("DeadTrace", false));

    // Offset 100 at 1000 m/s: sample 25 at 4 ms.
    auto above = twoTraces(40, 4);
    // With true the samples before the line are cleared, with false those after it. The sample on
    // the line is kept both ways, and index 25 of the ramp holds 26.
    Tools_Gather::linear_velocity(above, 1000, 0, true);
    auto a = samplesOf(above->getTrace(0, false));
    EXPECT_EQ(a[24], 0.0f);
    EXPECT_EQ(a[25], 26.0f);
    auto below = twoTraces(40, 4);
    Tools_Gather::linear_velocity(below, 1000, 0, false);
    auto b = samplesOf(below->getTrace(0, false));
    EXPECT_EQ(b[25], 26.0f);
    EXPECT_EQ(b[26], 0.0f);

    auto window = headerGather({{"Trace", "Offset"}, {"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"},
                                {"Station", "Northing"}},
                               {{100, 0, 0, 100, 0}, {100, 0, 0, 100, 0}});
    for (int i = 0; i < 2; ++i) {
        setSamples(window->getTrace(i, false), ramp(40));
        window->getTrace(i, false)->m_sampleInterval = 4;
    }
    auto second = window->getTrace(1, false);
    Tools_Gather::linear_velocity_window(window, 1000, 1000);
    auto w = samplesOf(window->getTrace(0, false));
    int kept = 0;
    for (float v : w)
        kept += v != 0 ? 1 : 0;
    // With both velocities at 1000 the window shrinks to the line itself, so just the sample at
    // 100 ms is left.
    EXPECT_EQ(kept, 1);
    EXPECT_EQ(w[25], 26.0f);
    Tools_Gather::linear_velocity_window(window, 2000, 1000); // first > last
    for (float v : samplesOf(second))
        EXPECT_EQ(v, 0.0f);

    auto syn = twoTraces(40, 4);
    Tools_Gather::synthetic_clear_data(syn);
    // The event lies at offset / velocity: 100 ms, or sample 25, on the first trace and 0 on the
    // second. The data were cleared before, so the peak reads exactly 1 with no ramp under it.
    Tools_Gather::synthetic_add_linear(syn, 1000, 0, 1, 30);
    EXPECT_EQ(samplesOf(syn->getTrace(0, false))[25], 1.0f);
    EXPECT_EQ(samplesOf(syn->getTrace(1, false))[0], 1.0f);

    auto noise = Gather::instance();
    noise->insertTrace(traceOf(std::vector<float>(100000, 0.0f)));
    noise->insertTrace(traceOf(std::vector<float>(100000, 0.0f)));
    Tools_Gather::synthetic_add_noise(noise, 0.5);
    const auto n0 = samplesOf(noise->getTrace(0, false));
    // The double lies in [-0.5, 0.5); rounding it to float can reach 0.5 itself.
    for (float v : n0)
        ASSERT_TRUE(v >= -0.5f && v <= 0.5f) << v;
    // Unequal traces show that the random sequence runs on from one trace to the next and is not
    // restarted.
    EXPECT_NE(n0, samplesOf(noise->getTrace(1, false)));

    Rectangle r(0, 0, 4, 3);
    EXPECT_EQ(r.getArea(), 12);
    r.move(1, 1);
    // A move shifts both corners by the same amount, so the size stays 4 by 3 and getSize below
    // yields 4 * 10 + 3 = 43.
    EXPECT_EQ((std::vector<int>{r.x1, r.y1, r.x2, r.y2}), (std::vector<int>{1, 1, 5, 4}));
    int width = 0, height = 0;
    r.getSize(&width, &height);
    EXPECT_EQ(width * 10 + height, 43);
    Rectangle zero;
    EXPECT_EQ((std::vector<int>{zero.x1, zero.y1, zero.x2, zero.y2}), (std::vector<int>{0, 0, 0, 0}));
}

// The mute line is drawn in shot time: on a trace whose first sample lies 40 ms before the shot,
// offset 100 at 1000 m/s (100 ms) is sample 35 at 4 ms, so samples 0..34 go.
TEST(ToolsGatherTime, LinearMuteHonoursTheTraceTimeZero)
{
    for (const float time0 : {-40.0f, 0.0f, 20.0f}) {
        // Sample k lies at time0 + 4k, which gives 35, 25 and 20 for the three start times; for
        // the last, 20 + 4 * 20 = 100 ms.
        const int first = int(std::trunc((100.0 - time0) / 4.0));
        for (const bool above : {true, false}) {
            auto g = twoTraces(60, 4);
            for (int i = 0; i < 2; ++i)
                g->getTrace(i, false)->m_initialTime0 = time0;
            Tools_Gather::linear_velocity(g, 1000, 0, above);
            const auto s = samplesOf(g->getTrace(0, false));
            for (int k = 0; k < 60; ++k) {
                // Sample first is kept in both directions. Comparing with 0 is enough because the
                // ramp has no zeros of its own.
                const bool muted = above ? k < first : k > first;
                EXPECT_EQ(s[size_t(k)] == 0.0f, muted) << "time0 " << time0 << " above " << above << " sample " << k;
            }
        }
    }
}

TEST(ToolsGatherTime, BadValuesAreRefusedOnce)
{
    // Each entry passes one zero or negative number in a call that is otherwise usable, so the
    // single report comes from that value. The name is printed when a check fails.
    const std::vector<std::pair<const char*, std::function<void(std::shared_ptr<Gather>)>>> calls = {
        {"lmo_shiftPicks(0)", [](auto g) { Tools_Gather::lmo_shiftPicks(g, 0, "Pick_User"); }},
        {"linear_velocity(0)", [](auto g) { Tools_Gather::linear_velocity(g, 0, 0, true); }},
        {"synthetic_add_linear(0)", [](auto g) { Tools_Gather::synthetic_add_linear(g, 0, 0, 1, 30); }},
        {"linear_velocity_window(0)", [](auto g) { Tools_Gather::linear_velocity_window(g, 0, 1000); }},
        {"elevation_statics(-1)", [](auto g) { Tools_Gather::elevation_statics(g, -1, false); }},
        {"resample(0)", [](auto g) { Tools_Gather::resample(g, 0); }},
        {"resetTimes(0)", [](auto g) { Tools_Gather::resetTimes(g, false, 0); }},
    };
    for (const auto& [name, call] : calls) {
        auto g = twoTraces();
        const auto before = record(g);
        const auto c = capture([&] { call(g); });
        EXPECT_EQ(c.reports, 1) << name;
        // A refusal has to come before the first write, since a half-processed gather would differ
        // here.
        EXPECT_EQ(record(g), before) << name;
    }

    // Per-trace problems: one report per call, whatever the number of traces.
    auto zeroInterval = twoTraces();
    for (int i = 0; i < 2; ++i)
        zeroInterval->getTrace(i, false)->m_sampleInterval = 0;
    EXPECT_EQ(capture([&] { Tools_Gather::linear_velocity(zeroInterval, 1000, 0, true); }).reports, 1);
    EXPECT_EQ(capture([&] { Tools_Gather::resample(zeroInterval, 2); }).reports, 1);

    auto shortTraces = Gather::instance();
    for (int i = 0; i < 3; ++i)
        shortTraces->insertTrace(traceOf({1, 2, 3}, 0, 4));
    // Three samples are too few to resample. The call reports once but still goes through all the
    // traces, so the last one also ends up with zero samples.
    const auto c = capture([&] { Tools_Gather::resample(shortTraces, 2); });
    EXPECT_EQ(c.reports, 1);
    for (float v : samplesOf(shortTraces->getTrace(2, false)))
        EXPECT_EQ(v, 0.0f);
}

TEST(ToolsGatherTime, CoordinateScrambler)
{
    // The shot sits at the centre, so the rotation can't move it and only the factors act: (1000,
    // 2000) goes to (750, 2500). The station lies 100 to the east and shows the rotation.
    const double xs = 1000, ys = 2000;
    auto make = [&] {
        return headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"},
                             {"Trace", "Offset"}, {"Trace", "CdpX"}},
                            {{xs, ys, xs + 100, ys, 100, 7}});
    };
    for (double angle : {0.0, 33.0, 90.0}) {
        auto g = make();
        Tools_Gather::scramble_coords(g, xs, ys, angle);
        EXPECT_NEAR(column(*g, "Shot", "Easting")[0], 0.75 * xs, 1e-9) << angle;
        EXPECT_NEAR(column(*g, "Shot", "Northing")[0], 1.25 * ys, 1e-9) << angle;
        // A quarter turn takes the station's 100 east to 100 north, so it lands at (750, 2600).
        if (angle == 90.0) {
            EXPECT_NEAR(column(*g, "Station", "Easting")[0], 0.75 * xs, 1e-9);
            EXPECT_NEAR(column(*g, "Station", "Northing")[0], 100 + 1.25 * ys, 1e-9);
        }
        // Rotating and moving the centre keep the distance from shot to station at 100, so Offset
        // still fits the new coordinates.
        EXPECT_EQ(column(*g, "Trace", "Offset")[0], 100);
        EXPECT_EQ(column(*g, "Trace", "CdpX")[0], 7);
        // The inverse: rotate back by −angle about the moved centre.
        const double t = -angle * M_PI / 180;
        for (const char* side : {"Shot", "Station"}) {
            const double e = column(*g, side, "Easting")[0] - 0.75 * xs, n = column(*g, side, "Northing")[0] - 1.25 * ys;
            const double e0 = e * std::cos(t) - n * std::sin(t) + xs, n0 = e * std::sin(t) + n * std::cos(t) + ys;
            EXPECT_NEAR(e0, std::string(side) == "Shot" ? xs : xs + 100, 1e-6);
            EXPECT_NEAR(n0, ys, 1e-6);
        }
    }
    // Station Northing is absent. With one of the four coordinates lacking, the shot stays where
    // it was instead of moving without its station.
    auto partial = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}}, {{1, 2, 3}});
    Tools_Gather::scramble_coords(partial, 10, 10, 45);
    EXPECT_EQ(column(*partial, "Shot", "Easting")[0], 1);

    // These defaults belong to a singleton shared by the whole test process. The factors are
    // therefore put back right after the call, before the checks; left at 2 and 3 they would reach
    // later scramble calls.
    auto defaults = QuandorAppData::singleton().defaults_get();
    ASSERT_TRUE(defaults);
    defaults->value_putDouble(Tools_Gather::ScrambleFactorAKey, 2.0);
    defaults->value_putDouble(Tools_Gather::ScrambleFactorBKey, 3.0);
    auto g = make();
    Tools_Gather::scramble_coords(g, xs, ys, 0);
    defaults->value_putDouble(Tools_Gather::ScrambleFactorAKey, Tools_Gather::ScrambleFactorADefault);
    defaults->value_putDouble(Tools_Gather::ScrambleFactorBKey, Tools_Gather::ScrambleFactorBDefault);
    EXPECT_NEAR(column(*g, "Shot", "Easting")[0], 2 * xs, 1e-9);
    EXPECT_NEAR(column(*g, "Shot", "Northing")[0], 3 * ys, 1e-9);
}

TEST(ToolsGatherTime, SmoothingStationKillsAndCommonAxisEnds)
{
    auto g = Gather::instance();
    g->insertTrace(traceOf({0, 0, 4, 0, 0}));
    // An argument of 0 changes nothing. With 1, a sample becomes half of itself plus a quarter of
    // each neighbour, so the spike of 4 spreads to 1, 2, 1.
    Tools_Gather::three_point_filter(g, 0);
    EXPECT_EQ(samplesOf(g->getTrace(0, false)), (std::vector<float>{0, 0, 4, 0, 0}));
    Tools_Gather::three_point_filter(g, 1);
    EXPECT_EQ(samplesOf(g->getTrace(0, false)), (std::vector<float>{0, 1, 2, 1, 0}));

    auto k = headerGather({{"Station", "StationID"}, {"Station", "Killed"}}, {{3, 0}, {4, 0}});
    // Killing station 4 sets both the header and the trace flag and leaves the header of station 3
    // at 0, so the list names station 4 alone.
    Tools_Gather::set_station_killed(k, 4, true);
    EXPECT_EQ(column(*k, "Station", "Killed"), (std::vector<double>{0, 1}));
    EXPECT_TRUE(k->getTrace(1, false)->flag_get("StationKilled", false));
    EXPECT_EQ(Tools_Gather::station_killed_list(k), (std::vector<int64_t>{4}));

    // The earlier trace's own last sample comes out 0 on the common axis.
    auto r = twoTraces(100, 2);
    r->getTrace(1, false)->m_initialTime0 = 20;
    Tools_Gather::resetTimes(r, false, 2);
    const auto first = samplesOf(r->getTrace(0, false));
    // The axis starts at 0, so index 98 is 196 ms and keeps its value, index 99 is the last input
    // at 198 ms, and index 100 lies past the data.
    EXPECT_FLOAT_EQ(first[98], 99.0f);
    EXPECT_EQ(first[99], 0.0f);
    EXPECT_EQ(first[100], 0.0f);
}
