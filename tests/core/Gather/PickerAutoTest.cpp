#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

constexpr int kTraces = 24;
constexpr int kSamples = 400;
constexpr int kDead1 = 5;
constexpr int kDead2 = 17;
constexpr int kNegative = 11;

// First arrival (peak of the wavelet) of trace i in ms; the gather samples every 1 ms from 0.
int arrival(int i)
{
    return 120 + 4 * i;
}

// A 50 Hz Ricker wavelet, tau in ms from its peak.
float ricker(double tau)
{
    const double a = M_PI * 50.0 * tau / 1000.0;
    return static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
}

bool isLive(int i)
{
    return i != kDead1 && i != kDead2 && i != kNegative;
}

// 24 traces with a Ricker first arrival at arrival(i); traces 5 and 17 are dead and trace 11 is
// negative everywhere. Each trace carries ("Trace", "Counter") i, ConnectionID 1000 on even
// traces, and with offsets ("Trace", "Offset") 100 (i + 1).
std::shared_ptr<Gather> syntheticGather(bool withOffsets = true)
{
    auto gather = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, kSamples);
    const int counter = gather->m_dictionary->index("Trace", "Counter", DataType::Int64);
    const int connection = gather->m_dictionary->index("Trace", "ConnectionID", DataType::Int64);
    const int offset = withOffsets ? gather->m_dictionary->index("Trace", "Offset", DataType::Float64) : -1;
    for (int i = 0; i < kTraces; ++i) {
        auto trace = gather->appendTrace();
        std::vector<float> s(kSamples, 0.0f);
        if (i != kDead1 && i != kDead2)
            for (int k = 0; k < kSamples; ++k)
                s[static_cast<size_t>(k)] = ricker(k - arrival(i));
        if (i == kNegative)
            for (auto& v : s)
                v = -0.01f - std::fabs(v);
        setSamples(trace, s);
        trace->putHeader_Int64(counter, i);
        trace->putHeader_Int64(connection, i % 2 == 0 ? 1000 : 2000);
        if (withOffsets)
            trace->putHeader_Double(offset, 100.0 * (i + 1));
    }
    return gather;
}

int slotOf(const std::shared_ptr<Gather>& gather, const std::string& column)
{
    return gather->m_dictionary->index("Trace", column, DataType::Float64);
}

double valueOf(const std::shared_ptr<Gather>& gather, int index, const std::string& column)
{
    return gather->getTrace(index, false)->getHeader_Double(slotOf(gather, column));
}

void setValues(const std::shared_ptr<Gather>& gather, const std::string& column, const std::vector<double>& values)
{
    const int slot = slotOf(gather, column);
    for (int i = 0; i < gather->traceCount(); ++i)
        gather->getTrace(i, false)->putHeader_Double(slot, values[static_cast<size_t>(i)]);
}

void setAll(const std::shared_ptr<Gather>& gather, const std::string& column, double value)
{
    setValues(gather, column, std::vector<double>(static_cast<size_t>(gather->traceCount()), value));
}

// Picks only, no samples: n traces at 4 ms from time zero t0 with time shift.
std::shared_ptr<Gather> pickGather(const std::vector<double>& picks, float t0 = 0.0f, float shift = 0.0f)
{
    auto gather = Gather::instance(nullptr, nullptr, t0, 4.0f, 10);
    for (size_t i = 0; i < picks.size(); ++i)
        gather->appendTrace()->m_timeShift = shift;
    setValues(gather, "Pick_User", picks);
    return gather;
}

} // namespace

TEST(PickerThreshold, PeaksLandOnTheArrivals)
{
    Picker picker;
    auto gather = syntheticGather();
    EXPECT_EQ(picker.makeThresholdPicks(gather, "Trace", "Pick_Threshhold", 0.5f, PickEvent::Peak), kTraces);
    for (int i = 0; i < kTraces; ++i) {
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_Threshhold"), isLive(i) ? arrival(i) : -9999.0) << i;
        EXPECT_TRUE(modified(gather, i)) << i;
    }

    // Troughs: the side lobe before the arrival, 7.8 ms early for a 50 Hz Ricker wavelet.
    picker.makeThresholdPicks(gather, "Pick_Threshhold", 0.5f, PickEvent::Trough);
    for (int i : {0, 10, 23})
        EXPECT_NEAR(valueOf(gather, i, "Pick_Threshhold"), arrival(i) - 7.8, 0.3) << i;
    EXPECT_DOUBLE_EQ(valueOf(gather, kDead1, "Pick_Threshhold"), -9999.0);

    // Crossings are not threshold events: every pick is cleared.
    for (const auto event : {PickEvent::PlusToMinus, PickEvent::MinusToPlus, PickEvent::None}) {
        picker.makeThresholdPicks(gather, "Pick_Threshhold", 0.5f, event);
        for (int i = 0; i < kTraces; ++i)
            EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_Threshhold"), -9999.0);
    }
    EXPECT_EQ(picker.makeThresholdPicks(nullptr, "Trace", "Pick_Threshhold", 0.5f, PickEvent::Peak), 0);
}

TEST(PickerThreshold, FractionsAreClampedAndPicksInSinglePrecision)
{
    // Trace A: a faint bump at sample 3, a weak one at 20, the arrival at 40. Trace B: a peak of
    // 0.995 at 10 before the largest at 30. Time zero 5 ms, 2 ms sampling.
    auto gather = Gather::instance(nullptr, nullptr, 5.0f, 2.0f, 50);
    std::vector<float> a(50, 0.0f);
    std::vector<float> b(50, 0.0f);
    auto bump = [](std::vector<float>& s, int at, float height) {
        s[static_cast<size_t>(at)] = height;
        s[static_cast<size_t>(at - 1)] = height / 2;
        s[static_cast<size_t>(at + 1)] = height / 2;
    };
    bump(a, 3, 0.005f);
    bump(a, 20, 0.05f);
    bump(a, 40, 1.0f);
    bump(b, 10, 0.995f);
    bump(b, 30, 1.0f);
    setSamples(gather->appendTrace(), a);
    setSamples(gather->appendTrace(), b);

    struct Case {
        float fraction;
        double pickA, pickB;
    };
    const std::vector<Case> cases = {
        {0.0f, 5 + 2 * 20, 5 + 2 * 10},   // as 0.01: the faint bump does not reach it
        {0.01f, 5 + 2 * 20, 5 + 2 * 10},
        {1.0f, 5 + 2 * 40, 5 + 2 * 10},   // as 0.99: 0.995 reaches it
        {0.99f, 5 + 2 * 40, 5 + 2 * 10},
        {0.5f, 5 + 2 * 40, 5 + 2 * 10},
    };
    Picker picker;
    for (const auto& c : cases) {
        picker.makeThresholdPicks(gather, "Pick_Threshhold", c.fraction, PickEvent::Peak);
        EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_Threshhold"), c.pickA) << c.fraction;
        EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_Threshhold"), c.pickB) << c.fraction;
    }


    // A refined position: position x dt + t0, in float.
    auto refined = Gather::instance(nullptr, nullptr, 5.0f, 2.0f, 20);
    std::vector<float> c(20, 0.0f);
    c[9] = 0.5f;
    c[10] = 1.0f;
    c[11] = 0.8f;
    setSamples(refined->appendTrace(), c);
    picker.makeThresholdPicks(refined, "Pick_Threshhold", 0.5f, PickEvent::Peak);
    const float position = 10.0f - ((0.8f - 0.5f) * 0.5f) / (2.0f * ((0.5f + 0.8f) * 0.5f - 1.0f));
    EXPECT_DOUBLE_EQ(valueOf(refined, 0, "Pick_Threshhold"), static_cast<double>(position * 2.0f + 5.0f));
}

TEST(PickerNearestTime, PicksCountsAndDiagnostics)
{
    Picker picker;
    auto gather = syntheticGather();
    const Captured picked = capture([&] {
        EXPECT_EQ(picker.makeNearestTimePicks(gather, "Pick_NearestTime", 131.0f, PickEvent::Peak, false), kTraces);
    });
    const std::string& out = picked.out;
    // ConnectionID 1000 (even traces) and Counter at most 9: traces 0, 2, 4, 6, 8.
    EXPECT_EQ(picked.linesStartingWith("Picker::makeNearestTimePicks "), 5);
    EXPECT_NE(out.find("Picker::makeNearestTimePicks  n 2 samp 128 shift 131 approxPickTime 131 pick 128 "
                       "t->getInitialTime0() 0 t->getCurrentTime0() 0\n"),
              std::string::npos);
    for (int i = 0; i < kTraces; ++i) {
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_NearestTime"), isLive(i) ? arrival(i) : -9999.0) << i;
        EXPECT_TRUE(modified(gather, i));
    }

    // Without snapping the approximate time is taken on each trace's own shifted axis.
    gather->getTrace(3, false)->m_timeShift = 10.0f;
    picker.makeNearestTimePicks(gather, "Trace", "Pick_NearestTime", 131.0f, PickEvent::MinusToPlus, false);
    EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_NearestTime"), 131.0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 3, "Pick_NearestTime"), 121.0);

    // In view only: the other traces are neither picked nor counted.
    gather->clearPickModFlags();
    setAll(gather, "Pick_NearestTime", 77.0);
    for (int i = 0; i < 4; ++i)
        gather->getTrace(i, false)->m_inView = true;
    capture([&] { EXPECT_EQ(picker.makeNearestTimePicks(gather, "Pick_NearestTime", 131.0f, PickEvent::Peak, true), 4); });
    EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_NearestTime"), arrival(2));
    EXPECT_DOUBLE_EQ(valueOf(gather, 4, "Pick_NearestTime"), 77.0);
    EXPECT_FALSE(modified(gather, 4));
    EXPECT_EQ(picker.makeNearestTimePicks(nullptr, "Pick_NearestTime", 131.0f, PickEvent::Peak, false), 0);
}

TEST(PickerNearestTime, ZeroIntervalTracesAreSkippedWithOneReport)
{
    Picker picker;
    auto gather = syntheticGather();
    setAll(gather, "Pick_NearestTime", 77.0);
    gather->getTrace(1, false)->m_sampleInterval = 0.0f;
    gather->getTrace(3, false)->m_sampleInterval = -1.0f;
    const Captured skipped = capture([&] {
        EXPECT_EQ(picker.makeNearestTimePicks(gather, "Pick_NearestTime", 131.0f, PickEvent::Peak, false), kTraces - 2);
    });
    EXPECT_EQ(skipped.reports, 1);
    EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_NearestTime"), 77.0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 3, "Pick_NearestTime"), 77.0);
    EXPECT_FALSE(modified(gather, 1));
    EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_NearestTime"), arrival(2));
}

TEST(PickerSnap, SnapsExistingPicks)
{
    Picker picker;
    auto gather = syntheticGather();
    std::vector<double> from;
    for (int i = 0; i < kTraces; ++i)
        from.push_back(arrival(i) + 3.0);
    from[3] = -9999.0;
    from[4] = 0.0;
    setValues(gather, "Pick_User", from);
    setAll(gather, "Pick_Time", 77.0);

    EXPECT_EQ(picker.snapToEvent(gather, "Pick_User", "Pick_Time", PickEvent::Peak, 0.0, false), kTraces - 2);
    for (int i = 0; i < kTraces; ++i) {
        const double expected = (i == 3 || i == 4) ? 77.0 : (isLive(i) ? arrival(i) : -9999.0);
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_Time"), expected) << i;
    }
    EXPECT_FALSE(modified(gather, 3));

    // The shift moves the search start; PlusToMinus gives position 0, the time zero.
    EXPECT_EQ(picker.snapToEvent(gather, "Pick_User", "Pick_Time", PickEvent::Peak, -20.0, true), kTraces - 2);
    EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_Time"), arrival(0));
    picker.snapToEvent(gather, "Pick_User", "Pick_Time", PickEvent::PlusToMinus, 0.0, false);
    EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_Time"), 0.0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 3, "Pick_Time"), 77.0);

    // On a trace starting at 100 ms the search starts at the pick's own sample.
    auto late = Gather::instance(nullptr, nullptr, 100.0f, 1.0f, 60);
    std::vector<float> s(60, 0.0f);
    s[19] = 0.5f;
    s[20] = 1.0f;
    s[21] = 0.5f;
    s[49] = 0.5f;
    s[50] = 1.0f;
    s[51] = 0.5f;
    setSamples(late->appendTrace(), s);
    setValues(late, "Pick_User", {118.0});
    EXPECT_EQ(picker.snapToEvent(late, "Pick_User", "Pick_Time", PickEvent::Peak, 3.0, false), 1);
    EXPECT_DOUBLE_EQ(valueOf(late, 0, "Pick_Time"), 120.0);
    setValues(late, "Pick_User", {152.0});
    picker.snapToEvent(late, "Pick_User", "Pick_Time", PickEvent::PlusToMinus, 0.0, false);
    EXPECT_DOUBLE_EQ(valueOf(late, 0, "Pick_Time"), 100.0);
}

TEST(PickerOnsets, EnergyOnsetFindsTheArrival)
{
    Picker picker;
    for (const bool hilbert : {false, true}) {
        auto gather = syntheticGather();
        std::vector<double> input;
        for (int i = 0; i < kTraces; ++i)
            input.push_back(arrival(i));
        input[2] = 50.0;
        setValues(gather, "Pick_User", input);
        setAll(gather, "Pick_Time", 77.0);

        EXPECT_EQ(picker.makeEnergyOnsetPicks(gather, "Pick_User", "Pick_Time", -20.0, 20.0, false, 0.3, hilbert),
                  kTraces - 1)
            << hilbert;
        EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_Time"), 77.0);
        EXPECT_FALSE(modified(gather, 2));
        for (int i = 0; i < kTraces; ++i) {
            if (i == 2)
                continue;
            const double pick = valueOf(gather, i, "Pick_Time");
            if (i == kDead1 || i == kDead2) {
                EXPECT_DOUBLE_EQ(pick, -9999.0) << i;
            } else {
                EXPECT_GE(pick, arrival(i) - 15.0) << i << " " << hilbert;
                EXPECT_LE(pick, arrival(i)) << i << " " << hilbert;
            }
            EXPECT_TRUE(modified(gather, i));
        }
        // The source samples are not changed.
        EXPECT_FLOAT_EQ(gather->getTrace(0, false)->m_samples->get(static_cast<uint64_t>(arrival(0))), 1.0f);
    }
}

TEST(PickerOnsets, OnsetsFollowTheTraceTimeAxis)
{
    // The same samples on traces starting at 0 and at 100 ms give picks 100 ms apart.
    std::vector<float> s(200, 0.0f);
    for (int k = 0; k < 200; ++k)
        s[static_cast<size_t>(k)] = ricker(k - 60.0);
    Picker picker;
    std::vector<std::shared_ptr<Gather>> gathers;
    for (const float t0 : {0.0f, 100.0f}) {
        auto gather = Gather::instance(nullptr, nullptr, t0, 1.0f, 200);
        setSamples(gather->appendTrace(), s);
        setValues(gather, "Pick_User", {t0 + 60.0});
        gathers.push_back(gather);
    }
    for (const bool hilbert : {false, true}) {
        for (const auto& gather : gathers)
            picker.makeEnergyOnsetPicks(gather, "Pick_User", "Pick_Time", -20.0, 20.0, false, 0.3, hilbert);
        const double first = valueOf(gathers[0], 0, "Pick_Time");
        EXPECT_GT(first, 40.0);
        EXPECT_LT(first, 60.0);
        EXPECT_DOUBLE_EQ(valueOf(gathers[1], 0, "Pick_Time"), first + 100.0) << hilbert;
    }

    // Amplitude onset: the first sample reaching 0.3 of the largest peak, j x dt from time zero.
    int j = 0;
    while (s[static_cast<size_t>(j)] < 0.3f)
        ++j;
    for (size_t g = 0; g < gathers.size(); ++g) {
        EXPECT_EQ(picker.makeAmplitudeOnsetPicks(gathers[g], "Pick_AmplitudeOnset", 0.3), 0);
        EXPECT_DOUBLE_EQ(valueOf(gathers[g], 0, "Pick_AmplitudeOnset"), j + 100.0 * g);
    }
}

TEST(PickerOnsets, AmplitudeOnsetKeepsTracesWithoutAPositivePeak)
{
    Picker picker;
    auto gather = syntheticGather();
    setAll(gather, "Pick_AmplitudeOnset", 77.0);
    EXPECT_EQ(picker.makeAmplitudeOnsetPicks(gather, "Pick_AmplitudeOnset", 5.0), 0);
    for (int i = 0; i < kTraces; ++i) {
        if (!isLive(i)) {
            EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_AmplitudeOnset"), 77.0) << i;
            EXPECT_FALSE(modified(gather, i));
            continue;
        }
        // Fraction 5 acts as 0.99: the sample at the peak itself.
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_AmplitudeOnset"), arrival(i)) << i;
        EXPECT_TRUE(modified(gather, i));
    }
}

TEST(PickerKills, ShortToLongWindowRatio)
{
    Picker picker;
    auto gather = syntheticGather();
    std::vector<double> picks;
    for (int i = 0; i < kTraces; ++i)
        picks.push_back(arrival(i));
    picks[0] = arrival(0) + 40.0; // in the quiet after the wavelet
    picks[1] = 100.0;             // not later than the long window
    picks[kDead1] = 150.0;        // no energy: LTA 0 keeps it
    setValues(gather, "Pick_User", picks);

    EXPECT_EQ(picker.killPicksUsingSTALTA(gather, "Pick_User", 10.0, 100.0, 1.0), kTraces);
    EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_User"), -9999.0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_User"), -9999.0);
    EXPECT_TRUE(modified(gather, 1));
    EXPECT_DOUBLE_EQ(valueOf(gather, kDead1, "Pick_User"), 150.0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 10, "Pick_User"), arrival(10));
    EXPECT_FALSE(modified(gather, 10));

    // Every pick not later than the long window goes, whatever the amplitudes.
    setAll(gather, "Pick_User", 300.0);
    EXPECT_EQ(picker.killPicksUsingSTALTA(gather, "Pick_User", 10.0, 300.0, -100.0), kTraces);
    for (int i = 0; i < kTraces; ++i)
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_User"), -9999.0);
    EXPECT_EQ(picker.killPicksUsingSTALTA(nullptr, "Pick_User", 10.0, 100.0, 1.0), 0);
}

TEST(PickerKills, TrendDeviations)
{
    Picker picker;
    auto gather = pickGather({100.0, 250.0, -9999.0, 150.0});
    gather->getTrace(3, false)->m_timeShift = 100.0f; // expected pick -100
    EXPECT_EQ(picker.killTrendDeviations(gather, "Pick_User", 200.0), 4);
    const std::vector<double> expected = {100.0, -9999.0, -9999.0, -9999.0};
    const std::vector<bool> flagged = {false, true, false, true};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_User"), expected[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(modified(gather, i), flagged[static_cast<size_t>(i)]) << i;
    }
}

TEST(PickerKills, VelocityFan)
{
    Picker picker;
    auto bare = pickGather({1.0, 200.0});
    EXPECT_EQ(picker.killPicksUsingVelFan(bare, "Pick_User", 500.0, 5000.0), 0);
    EXPECT_DOUBLE_EQ(valueOf(bare, 0, "Pick_User"), 1.0);
    EXPECT_FALSE(modified(bare, 0));

    // Offsets 100, 200, ...: apparent velocity offset x 1000 / pick.
    auto gather = syntheticGather();
    std::vector<double> picks(kTraces, -9999.0);
    picks[0] = 1.0;    // killed: not above 1 ms
    picks[1] = 200.0;  // 1000 m/s
    picks[2] = 30.0;   // 10000 m/s, too fast
    picks[3] = 600.0;  // 667 m/s
    picks[4] = 2000.0; // 250 m/s, too slow
    setValues(gather, "Pick_User", picks);
    EXPECT_EQ(picker.killPicksUsingVelFan(gather, "Pick_User", 500.0, 5000.0), kTraces);
    const std::vector<double> expected = {-9999.0, 200.0, -9999.0, 600.0, -9999.0};
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_User"), expected[static_cast<size_t>(i)]) << i;
    for (int i = 0; i < kTraces; ++i)
        EXPECT_TRUE(modified(gather, i)) << i;
}

TEST(PickerRepick, TraceListForm)
{
    Picker picker;
    struct Case {
        const char* name;
        std::vector<double> picks;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"four traces", {100, 100, 150, 100}, {100, 100, 150, 100}},
        {"five: only trace 2", {100, 150, 150, 100, 100}, {100, 150, 100, 100, 100}},
        {"one side deviates", {100, 100, 150, 130, 140}, {100, 100, 150, 130, 140}},
        {"a neighbour without pick", {-9999, 100, 150, 100, 100}, {-9999, 100, 150, 100, 100}},
        {"within the limit", {100, 100, 110, 100, 100}, {100, 100, 110, 100, 100}},
        {"passes repeat", {100, 100, 150, 150, 100, 100, 100}, {100, 100, 100, 100, 100, 100, 100}},
    };
    for (const auto& c : cases) {
        auto gather = pickGather(c.picks);
        std::vector<std::shared_ptr<Trace>> traces;
        for (int i = 0; i < gather->traceCount(); ++i)
            traces.push_back(gather->getTrace(i, false));
        picker.minimizeDeviations(gather, "Pick_User", traces, PickEvent::None, 15.0);
        for (size_t i = 0; i < c.picks.size(); ++i)
            EXPECT_DOUBLE_EQ(valueOf(gather, static_cast<int>(i), "Pick_User"), c.expected[i]) << c.name << " " << i;
    }

    // Picks compare and re-pick on the shifted axis of traces that do not start at 0.
    auto shifted = pickGather({100, 100, 150, 100, 100}, 10.0f, 5.0f);
    std::vector<std::shared_ptr<Trace>> traces;
    for (int i = 0; i < 5; ++i)
        traces.push_back(shifted->getTrace(i, false));
    picker.minimizeDeviations(shifted, "Pick_User", traces, PickEvent::None, 15.0);
    EXPECT_DOUBLE_EQ(valueOf(shifted, 2, "Pick_User"), 100.0);
    EXPECT_TRUE(modified(shifted, 2));
    EXPECT_FALSE(modified(shifted, 1));
}

TEST(PickerRepick, GatherFormGroupsByLine)
{
    // One shot; station line 1 holds points 1..7, line 2 points 1..5, listed interleaved and
    // out of order. Each line has one outlier in its middle.
    auto gather = Gather::instance();
    auto& dict = *gather->m_dictionary;
    const int shotLine = dict.index("Shot", "LineNumber", DataType::Int64);
    const int shotPoint = dict.index("Shot", "PointNumber", DataType::Int64);
    const int shotIndex = dict.index("Shot", "PointIndex", DataType::Int64);
    const int line = dict.index("Station", "LineNumber", DataType::Int64);
    const int point = dict.index("Station", "PointNumber", DataType::Int64);
    dict.index("Trace", "Offset", DataType::Float64);
    const int pick = dict.index("Trace", "Pick_User", DataType::Float64);
    const std::vector<std::pair<int, int>> order = {{2, 3}, {1, 7}, {1, 4}, {2, 1}, {1, 1}, {2, 5},
                                                    {1, 2}, {2, 2}, {1, 6}, {1, 3}, {2, 4}, {1, 5}};
    for (const auto& [l, p] : order) {
        auto trace = gather->appendTrace();
        trace->putHeader_Int64(shotLine, 9);
        trace->putHeader_Int64(shotPoint, 9);
        trace->putHeader_Int64(shotIndex, 1);
        trace->putHeader_Int64(line, l);
        trace->putHeader_Int64(point, p);
        trace->putHeader_Double(pick, (l == 1 && p == 4) || (l == 2 && p == 3) ? 150.0 : 100.0);
    }
    Picker picker;
    picker.minimizeDeviations(gather, "Pick_User", PickEvent::None, 15.0);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        const int64_t l = trace->getHeader_Int64(line);
        const int64_t p = trace->getHeader_Int64(point);
        EXPECT_EQ(l, i < 7 ? 1 : 2) << i;
        EXPECT_EQ(p, i < 7 ? i + 1 : i - 6) << i;
        // Line 2 has fewer than 6 traces and keeps its outlier.
        EXPECT_DOUBLE_EQ(trace->getHeader_Double(pick), (l == 2 && p == 3) ? 150.0 : 100.0) << i;
    }

    // Neither one shot nor one station: all traces in gather order, at least 6 of them.
    auto six = pickGather({100, 100, 100, 150, 100, 100});
    six->m_dictionary->index("Trace", "Offset", DataType::Float64);
    picker.minimizeDeviations(six, "Pick_User", PickEvent::None, 15.0);
    EXPECT_DOUBLE_EQ(valueOf(six, 3, "Pick_User"), 100.0);
    auto five = pickGather({100, 100, 150, 100, 100});
    five->m_dictionary->index("Trace", "Offset", DataType::Float64);
    picker.minimizeDeviations(five, "Pick_User", PickEvent::None, 15.0);
    EXPECT_DOUBLE_EQ(valueOf(five, 2, "Pick_User"), 150.0);
    // Without offsets nothing happens.
    auto bare = pickGather({100, 100, 100, 150, 100, 100});
    picker.minimizeDeviations(bare, "Pick_User", PickEvent::None, 15.0);
    EXPECT_DOUBLE_EQ(valueOf(bare, 3, "Pick_User"), 150.0);
    picker.minimizeDeviations(nullptr, "Pick_User", PickEvent::None, 15.0);
}

TEST(PickerRepick, ZeroIntervalTraceIsNotRepicked)
{
    Picker picker;
    // Trace 2 cannot be re-picked in either pass; trace 7 is re-picked in the first.
    auto gather = pickGather({100, 100, 150, 100, 100, 100, 100, 150, 100, 100});
    gather->getTrace(2, false)->m_sampleInterval = 0.0f;
    std::vector<std::shared_ptr<Trace>> traces;
    for (int i = 0; i < gather->traceCount(); ++i)
        traces.push_back(gather->getTrace(i, false));
    const Captured minimized = capture([&] {
        picker.minimizeDeviations(gather, "Pick_User", traces, PickEvent::None, 15.0);
    });
    EXPECT_EQ(minimized.reports, 1);
    EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_User"), 150.0);
    EXPECT_FALSE(modified(gather, 2));
    EXPECT_DOUBLE_EQ(valueOf(gather, 7, "Pick_User"), 100.0);
}

TEST(PickerTimeWindow, ShiftIsTakenOffTheOwnSlot)
{
    Picker picker;
    auto gather = pickGather({100.0, -9999.0});
    EXPECT_EQ(picker.timeWindowTimeShift_Forward(gather), 0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_User"), 100.0);
    setAll(gather, "TimeWindow_TimeShift", 10.0);
    EXPECT_EQ(picker.timeWindowTimeShift_Forward(gather), 2);
    EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_User"), 90.0);
    EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_User"), -10009.0);
    EXPECT_FALSE(modified(gather, 0));
    EXPECT_EQ(picker.timeWindowTimeShift_Forward(nullptr), 0);
}

TEST(ToolsGatherLists, SameValuesDistinctValuesAndTraceLists)
{
    auto gather = Gather::instance();
    EXPECT_TRUE(Tools_Gather::confirmHeaderSame_Int64(gather, "Shot", "ShotID", false));
    EXPECT_FALSE(Tools_Gather::confirmHeaderSame_Int64(nullptr, "Shot", "ShotID", false));
    EXPECT_TRUE(Tools_Gather::uniqueHeaderList(nullptr, "Shot", "ShotID").empty());

    const int id = gather->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    for (const char* column : {"LineNumber", "PointNumber", "PointIndex"})
        gather->m_dictionary->index("Shot", column, DataType::Int64);
    gather->appendTrace()->putHeader_Int64(id, 5);
    EXPECT_TRUE(Tools_Gather::confirSameLPI(gather, "Shot", false));
    EXPECT_FALSE(Tools_Gather::confirSameLPI(gather, "Station", false));
    EXPECT_FALSE(Tools_Gather::confirmHeaderSame_Int64(gather, "Trace", "Missing", false));
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "Missing"));

    for (const int v : {3, 5, 1})
        gather->appendTrace()->putHeader_Int64(id, v);
    EXPECT_EQ(Tools_Gather::uniqueHeaderList(gather, "Shot", "ShotID"), (std::vector<int64_t>{1, 3, 5}));
    EXPECT_TRUE(Tools_Gather::uniqueHeaderList(gather, "Shot", "Missing").empty());

    std::vector<std::shared_ptr<Trace>> list = {gather->getTrace(1, false)};
    Tools_Gather::fillTraceList(gather, list, "Shot", "ShotID", 5);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], gather->getTrace(0, false));
    EXPECT_EQ(list[1], gather->getTrace(2, false));
    Tools_Gather::fillTraceList(gather, list, "Shot", "Missing", 5);
    EXPECT_TRUE(list.empty());

    // Verbose: the first difference is printed and reported, and the answer is still false.
    const Captured verbose = capture([&] {
        EXPECT_FALSE(Tools_Gather::confirmHeaderSame_Int64(gather, "Shot", "ShotID", true));
    });
    EXPECT_EQ(verbose.reports, 1);
    const std::string& out = verbose.out;
    EXPECT_NE(out.find("Tools_Gather::confirmHeaderSame_Int64  table Shot column ShotID val 5 v 3 n 1 "
                       "gather->traceCount() 4\n"),
              std::string::npos);
    EXPECT_NE(out.find("Headers dont match"), std::string::npos);
}

TEST(ToolsGatherLists, SameValueCheckLooksAtEveryTraceInUseAndNoSpare)
{
    // Which trace differs (none, the first after the start, the last in use, a spare past the
    // count) against the answer of comparing the traces in use one by one.
    for (const int differing : {-1, 1, 5, 7}) {
        auto gather = Gather::instance();
        const int slot = gather->m_dictionary->index("Shot", "LineNumber", DataType::Int64);
        for (int i = 0; i < 8; ++i)
            gather->appendTrace()->putHeader_Int64(slot, i == differing ? 9 : 4);
        gather->m_traceCount = 6; // traces 6 and 7 are spares
        bool same = true;
        for (int i = 1; i < 6; ++i)
            same = same && gather->m_traceList[static_cast<size_t>(i)]->getHeader_Int64(slot)
                               == gather->m_traceList[0]->getHeader_Int64(slot);
        EXPECT_EQ(Tools_Gather::confirmHeaderSame_Int64(gather, "Shot", "LineNumber", false), same) << differing;
        EXPECT_EQ(same, differing < 0 || differing >= 6) << differing;
    }
}

TEST(PickerNoEvent, FarNegativePositionIsTimeZeroLessFarSamples)
{
    // Trace 0 is dead, trace 1 rises to its last sample (no peak inside), trace 2 has one peak at
    // sample 20. Where a picker finds no event its -9999 position is turned into a time like any
    // other: t0 - 9999 dt, on each trace's own axis and without its time shift. A trace that
    // starts before its time zero is searched from the shot on, and no event there is no pick.
    struct Axis {
        float t0, dt;
    };
    const std::vector<Axis> axes = {{100.0f, 0.5f}, {-20.0f, 4.0f}, {7.5f, 2.0f}};
    Picker picker;
    for (const auto& axis : axes) {
        SCOPED_TRACE("t0 " + std::to_string(axis.t0) + " dt " + std::to_string(axis.dt));
        const double none = axis.t0 < 0 ? -9999.0 : axis.t0 - 9999.0 * axis.dt;
        const double peak = axis.t0 + 20.0 * axis.dt;
        auto gather = Gather::instance(nullptr, nullptr, axis.t0, axis.dt, 40);
        std::vector<float> ramp(40);
        for (size_t k = 0; k < ramp.size(); ++k)
            ramp[k] = static_cast<float>(k);
        std::vector<float> bump(40, 0.0f);
        bump[19] = 0.5f;
        bump[20] = 1.0f;
        bump[21] = 0.5f;
        setSamples(gather->appendTrace(), std::vector<float>(40, 0.0f));
        setSamples(gather->appendTrace(), ramp);
        setSamples(gather->appendTrace(), bump);
        for (int i = 0; i < 3; ++i)
            gather->getTrace(i, false)->m_timeShift = 10.0f;

        // Threshold: a dead trace has no sample to start from and keeps the cleared -9999; the
        // ramp reaches the threshold but has no peak to snap to.
        picker.makeThresholdPicks(gather, "Pick_Threshhold", 0.5f, PickEvent::Peak);
        EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_Threshhold"), -9999.0);
        EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_Threshhold"), none);
        EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_Threshhold"), peak);

        // Nearest time, asked on the displayed (shifted) axis at the bump.
        EXPECT_EQ(picker.makeNearestTimePicks(gather, "Pick_NearestTime", static_cast<float>(peak + 10.0),
                                              PickEvent::Peak, false),
                  3);
        EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_NearestTime"), none);
        EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_NearestTime"), none);
        EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_NearestTime"), peak);

        // Snap from a pick at the bump, for peaks and for troughs (the traces have none).
        setAll(gather, "Pick_User", peak);
        EXPECT_EQ(picker.snapToEvent(gather, "Pick_User", "Pick_Time", PickEvent::Peak, 0.0, false), 3);
        EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_Time"), none);
        EXPECT_DOUBLE_EQ(valueOf(gather, 1, "Pick_Time"), none);
        EXPECT_DOUBLE_EQ(valueOf(gather, 2, "Pick_Time"), peak);
        picker.snapToEvent(gather, "Pick_User", "Pick_Time", PickEvent::Trough, 0.0, false);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(valueOf(gather, i, "Pick_Time"), none) << i;
            EXPECT_TRUE(modified(gather, i)) << i;
        }
    }
}

TEST(PickerOnsets, EnergyOnsetIsAWholeSampleOnTheTraceAxis)
{
    // One spike at sample 30 on a 2 ms axis: the plain envelope is 0.25, 1, 0.25 around it, so a
    // fraction up to 0.25 starts the onset one sample early, a larger one at the spike itself.
    struct Case {
        double fraction;
        int sample;
    };
    const std::vector<Case> cases = {{0.2, 29}, {0.25, 29}, {0.3, 30}, {0.9, 30}};
    std::vector<float> s(80, 0.0f);
    s[30] = 1.0f;
    Picker picker;
    for (const float t0 : {0.0f, 100.0f}) {
        auto gather = Gather::instance(nullptr, nullptr, t0, 2.0f, 80);
        setSamples(gather->appendTrace(), s);
        setValues(gather, "Pick_User", {t0 + 60.0});
        for (const auto& c : cases) {
            EXPECT_EQ(picker.makeEnergyOnsetPicks(gather, "Pick_User", "Pick_Time", -20.0, 20.0, false, c.fraction,
                                                  false),
                      1);
            EXPECT_DOUBLE_EQ(valueOf(gather, 0, "Pick_Time"), t0 + c.sample * 2.0) << t0 << " " << c.fraction;
        }
        // The spike's own sample is untouched by the envelope copy.
        EXPECT_EQ(gather->getTrace(0, false)->m_samples->get(uint64_t{30}), 1.0f);
    }
}

TEST(PickerIntervals, ZeroIntervalTraceIsSkippedWithOneReportPerCall)
{
    // Trace 1 of the synthetic gather gets a sample interval of 0; every operation still works
    // on the good traces, leaves trace 1 as it was and reports once.
    using Run = std::function<int(Picker&, const std::shared_ptr<Gather>&)>;
    struct Case {
        const char* name;
        Run run;
        double pickAfterArrival; // where the input picks lie
        const char* column;      // what the operation writes
        int expectedCount;
        double low, high;        // the written value on good trace 2, relative to its arrival
    };
    const std::vector<Case> cases = {
        {"snap",
         [](Picker& p, const std::shared_ptr<Gather>& g) {
             return p.snapToEvent(g, "Pick_User", "Pick_Time", PickEvent::Peak, 0.0, false);
         },
         3.0, "Pick_Time", kTraces - 1, 0.0, 0.0},
        {"energy onset",
         [](Picker& p, const std::shared_ptr<Gather>& g) {
             return p.makeEnergyOnsetPicks(g, "Pick_User", "Pick_Time", -20.0, 20.0, false, 0.3, false);
         },
         3.0, "Pick_Time", kTraces - 1, -15.0, 0.0},
        // 40 ms after the arrival lies in the quiet: the ratio kill removes such picks.
        {"short to long window",
         [](Picker& p, const std::shared_ptr<Gather>& g) {
             return p.killPicksUsingSTALTA(g, "Pick_User", 10.0, 100.0, 1.0);
         },
         40.0, "Pick_User", kTraces, -9999.0 - arrival(2), -9999.0 - arrival(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto gather = syntheticGather();
        std::vector<double> picks;
        for (int i = 0; i < kTraces; ++i)
            picks.push_back(arrival(i) + c.pickAfterArrival);
        setValues(gather, "Pick_User", picks);
        setAll(gather, "Pick_Time", 77.0);
        gather->getTrace(1, false)->m_sampleInterval = 0.0f;
        const double before = valueOf(gather, 1, c.column);

        Picker picker;
        int count = 0;
        const Captured run = capture([&] { count = c.run(picker, gather); });
        EXPECT_EQ(count, c.expectedCount);
        EXPECT_EQ(run.reports, 1);
        EXPECT_EQ(run.fileMessages(), std::vector<std::string>{"Gather/picker: sample interval <= 0"});

        EXPECT_DOUBLE_EQ(valueOf(gather, 1, c.column), before);
        EXPECT_FALSE(modified(gather, 1));
        for (const int good : {0, 2, 10})
            EXPECT_TRUE(modified(gather, good)) << good;
        const double written = valueOf(gather, 2, c.column) - arrival(2);
        EXPECT_GE(written, c.low);
        EXPECT_LE(written, c.high);
    }
}
