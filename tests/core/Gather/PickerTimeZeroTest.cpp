// No first break before the shot: where a trace starts before its time zero (a recording delay),
// the automatic pickers and the tracking keys search from time zero on, as if the trace had been
// cut there; a hand-placed pick stays where it is put. On a fixture with a strong burst before the
// shot and on the reference line, whose traces start 100 ms before it.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include "GatherFixtures.h"
#include "ReferenceLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A 50 Hz Ricker wavelet, tau in ms from its peak.
float ricker(double tau)
{
    const double a = M_PI * 50.0 * tau / 1000.0;
    return static_cast<float>((1.0 - 2.0 * a * a) * std::exp(-a * a));
}

constexpr float kStart = -40.0f; // first sample of the delayed traces, ms
constexpr int kSamples = 200;    // at 1 ms

// Sample k of the line: a burst twice as strong as the arrival 30 ms before the shot, the arrival
// at 60 ms after it.
float lineSample(int k)
{
    const double t = kStart + k;
    return 2.0f * ricker(t + 30.0) + ricker(t - 60.0);
}

// Five equal traces at display x 0..4. cut: the same line from time zero on, on a trace starting
// there; shifted: every sample of the delayed trace on an axis that starts at 0 (how the trace
// was searched before the shot instant was known).
enum class Axis { Delayed, Cut, Shifted };

std::shared_ptr<Gather> lineGather(Axis axis)
{
    const int first = axis == Axis::Cut ? static_cast<int>(-kStart) : 0;
    const float t0 = axis == Axis::Delayed ? kStart : 0.0f;
    auto gather = Gather::instance(nullptr, nullptr, t0, 1.0f, kSamples - first);
    for (int i = 0; i < 5; ++i) {
        auto trace = gather->appendTrace();
        std::vector<float> s;
        for (int k = first; k < kSamples; ++k)
            s.push_back(lineSample(k));
        setSamples(trace, s);
        trace->m_initialTime0 = t0;
        trace->m_worldX = i;
        trace->m_inView = true;
        trace->m_drawn = true;
    }
    return gather;
}

double pickOf(const std::shared_ptr<Gather>& gather, int index, const std::string& column)
{
    return gather->getTrace(index, false)->getHeader_Double(
        gather->m_dictionary->index(WG::Trace, column, DataType::Float64));
}

void setColumn(const std::shared_ptr<Gather>& gather, const std::string& column, double value)
{
    const int slot = gather->m_dictionary->index(WG::Trace, column, DataType::Float64);
    for (int i = 0; i < gather->traceCount(); ++i)
        gather->getTrace(i, false)->putHeader_Double(slot, value);
}

// An operation asked on the delayed axis (ms after the shot); shift is added to every asked time
// for the shifted axis, whose picks then come back shift later.
struct Operation {
    std::string name;
    std::function<void(Picker&, const std::shared_ptr<Gather>&, double shift)> run;
    std::string column;
};

std::vector<Operation> automaticOperations()
{
    return {
        {"threshold 5 % peak",
         [](Picker& p, const std::shared_ptr<Gather>& g, double) { p.makeThresholdPicks(g, "P", 0.05f, PickEvent::Peak); },
         "P"},
        {"threshold 5 % trough",
         [](Picker& p, const std::shared_ptr<Gather>& g, double) {
             p.makeThresholdPicks(g, "P", 0.05f, PickEvent::Trough);
         },
         "P"},
        {"nearest time peak asked at -25 ms",
         [](Picker& p, const std::shared_ptr<Gather>& g, double shift) {
             p.makeNearestTimePicks(g, "P", static_cast<float>(-25.0 + shift), PickEvent::Peak, false);
         },
         "P"},
        {"snap to the peak nearest 5 ms",
         [](Picker& p, const std::shared_ptr<Gather>& g, double shift) {
             setColumn(g, "Pick_User", 5.0 + shift);
             p.snapToEvent(g, "Pick_User", "P", PickEvent::Peak, 0.0, false);
         },
         "P"},
        {"amplitude onset 30 %",
         [](Picker& p, const std::shared_ptr<Gather>& g, double) { p.makeAmplitudeOnsetPicks(g, "P", 0.3); }, "P"},
        {"energy onset 30 %",
         [](Picker& p, const std::shared_ptr<Gather>& g, double shift) {
             setColumn(g, "Pick_NN", 60.5 + shift);
             p.makeEnergyOnsetPicks(g, "Pick_NN", "P", -100.0, 20.0, false, 0.3, false);
         },
         "P"},
        {"energy onset 30 % of the Hilbert amplitude",
         [](Picker& p, const std::shared_ptr<Gather>& g, double shift) {
             setColumn(g, "Pick_NN", 60.5 + shift);
             p.makeEnergyOnsetPicks(g, "Pick_NN", "P", -100.0, 20.0, false, 0.3, true);
         },
         "P"},
        {"tracking key both ways from -25 ms",
         [](Picker& p, const std::shared_ptr<Gather>& g, double shift) {
             p.setTableColumn(WG::Trace, "P");
             p.addRight(g, 1.5, -25.0 + shift, PickEvent::Peak);
             p.addLeft(g, 1.5, -25.0 + shift, PickEvent::Peak);
         },
         "P"},
    };
}

} // namespace

// Every automatic search on the delayed trace gives what it gives on the trace cut at time zero,
// while the same search over the whole trace (the shifted axis) lands on the burst before the shot.
TEST(PickerTimeZero, AutomaticSearchesStartAtTheShot)
{
    for (const Operation& op : automaticOperations()) {
        SCOPED_TRACE(op.name);
        Picker picker;
        auto delayed = lineGather(Axis::Delayed);
        auto cut = lineGather(Axis::Cut);
        auto shifted = lineGather(Axis::Shifted);
        op.run(picker, delayed, 0.0);
        op.run(picker, cut, 0.0);
        op.run(picker, shifted, -kStart);
        // Times that are lags about zero (stacks) are searched on both sides of it.
        Picker lags;
        lags.m_fromTimeZero = false;
        auto lagged = lineGather(Axis::Delayed);
        op.run(lags, lagged, 0.0);
        for (int i = 0; i < 5; ++i) {
            const double pick = pickOf(delayed, i, op.column);
            EXPECT_NEAR(pick, pickOf(cut, i, op.column), 1e-4) << "trace " << i;
            EXPECT_GE(pick, 0.0) << "trace " << i;
            // The fixture shows the fault: searched over every sample, the pick lies before the shot.
            EXPECT_LT(pickOf(shifted, i, op.column) + kStart, 0.0) << "trace " << i;
            EXPECT_NEAR(pickOf(lagged, i, op.column), pickOf(shifted, i, op.column) + kStart, 1e-3) << "trace " << i;
        }
    }
}

// Searches that do not snap to an event are held at the shot instant.
TEST(PickerTimeZero, UnsnappedTimesStopAtTheShot)
{
    Picker picker;
    auto delayed = lineGather(Axis::Delayed);
    picker.makeNearestTimePicks(delayed, "P", -25.0f, PickEvent::None, false);
    picker.setTableColumn(WG::Trace, "Q");
    picker.addRight(delayed, 1.5, -25.0, PickEvent::None);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(pickOf(delayed, i, "P"), 0.0) << i;
        if (i >= 2) {
            EXPECT_DOUBLE_EQ(pickOf(delayed, i, "Q"), 0.0) << i;
        }
    }
}

// A hand click is the user's: it stays before the shot, snapped or not.
TEST(PickerTimeZero, AHandClickBeforeTheShotStays)
{
    Picker picker;
    picker.setTableColumn(WG::Trace, "P");
    auto gather = lineGather(Axis::Delayed);
    EXPECT_EQ(picker.addSingle(gather, 2.0, -25.0, PickEvent::None), 1);
    EXPECT_DOUBLE_EQ(pickOf(gather, 2, "P"), -25.0);
    EXPECT_EQ(picker.addSingle(gather, 3.0, -25.0, PickEvent::Peak), 1);
    EXPECT_NEAR(pickOf(gather, 3, "P"), -30.0, 0.05);
}

// The reference line, lag time A mapped (every trace starts 100 ms before the shot): the threshold
// picker at 5 % and the tracking key (both ways from the near trace at the person's pick there)
// put no pick before the shot; searched over the whole trace as before, they put many there.
TEST(PickerTimeZero, ReferenceLineHasNoPickBeforeTheShot)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    const auto person = referenceLinePicks(folder);

    auto map = SegyDictionary::instance();
    map->addPrestack();
    map->add(WG::Trace, SegyDictionary::LagTimeAColumn, SegyDictionary::LagTimeAByte, DataType::Int16,
             DataType::Int32, 1, SegyTraceHeaderOperations::None);
    map->add(WG::Shot, "ShotPoint", 16, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);
    map->add(WG::Station, "Receiver", 12, DataType::Int32, DataType::Int32, 1, SegyTraceHeaderOperations::None);

    struct Count {
        int picks = 0, before = 0;
        double earliest = 0;
        void add(double pick)
        {
            if (pick == Picker::NoPick)
                return;
            ++picks;
            if (pick < 0) {
                ++before;
                earliest = std::min(earliest, pick);
            }
        }
    };
    Count thresholdNow, thresholdBefore, trackNow, trackBefore;
    int traces = 0, handClicks = 0;
    for (int shot = 1; shot <= 31; ++shot) {
        char name[16];
        std::snprintf(name, sizeof name, "/sp%02d.sgy", shot);
        auto segy = Segy::instance();
        segy->setFileName(folder + name);
        ASSERT_TRUE(segy->fileOkay()) << name;
        auto gather = Gather::instance();
        ASSERT_EQ(segy->sequentialEnsemble(gather, map, true, true, 0, segy->traceCount(), false), 60) << name;
        const int shotSlot = gather->m_dictionary->index_if_exists(WG::Shot, "ShotPoint");
        const int receiverSlot = gather->m_dictionary->index_if_exists(WG::Station, "Receiver");
        int nearest = 0;
        double nearestOffset = 1e9, clickTime = 0;
        for (int i = 0; i < gather->traceCount(); ++i) {
            auto trace = gather->getTrace(i, false);
            ASSERT_FLOAT_EQ(trace->m_initialTime0, -100.0f);
            trace->m_worldX = i;
            trace->m_inView = true;
            trace->m_drawn = true;
            const auto at = person.find({trace->getHeader_Int32(shotSlot), trace->getHeader_Int32(receiverSlot)});
            if (at != person.end() && std::fabs(at->second.offset) < nearestOffset) {
                nearestOffset = std::fabs(at->second.offset);
                nearest = i;
                clickTime = at->second.pick;
            }
        }
        traces += gather->traceCount();
        // The same traces on an axis from 0: the whole trace searched, as before the shot instant
        // counted; its picks come back 100 ms late.
        auto whole = gather->clone();
        for (int i = 0; i < whole->traceCount(); ++i) {
            auto trace = whole->getTrace(i, false);
            trace->m_initialTime0 = 0.0f;
            // A copy does not carry the display's state.
            trace->m_worldX = i;
            trace->m_inView = true;
            trace->m_drawn = true;
        }

        Picker picker;
        picker.makeThresholdPicks(gather, "Pick_Threshhold", 0.05f, PickEvent::Peak);
        picker.makeThresholdPicks(whole, "Pick_Threshhold", 0.05f, PickEvent::Peak);
        picker.setTableColumn(WG::Trace, "Pick_Track");
        // The key "N" by default: both ways from the near trace, the click at the person's pick.
        for (const auto& [g, shift] : {std::pair{gather, 0.0}, std::pair{whole, 100.0}}) {
            picker.addRight(g, nearest - 0.5, clickTime + shift, PickEvent::Peak);
            picker.addLeft(g, nearest - 0.5, clickTime + shift, PickEvent::Peak);
        }
        // A column no picker wrote reads as no pick.
        for (const auto& g : {gather, whole})
            ASSERT_TRUE(g->m_dictionary->exists(WG::Trace, "Pick_Track"));
        for (int i = 0; i < gather->traceCount(); ++i) {
            thresholdNow.add(pickOf(gather, i, "Pick_Threshhold"));
            const double old = pickOf(whole, i, "Pick_Threshhold");
            thresholdBefore.add(old == Picker::NoPick ? old : old - 100.0);
            trackNow.add(pickOf(gather, i, "Pick_Track"));
            const double oldTrack = pickOf(whole, i, "Pick_Track");
            trackBefore.add(oldTrack == Picker::NoPick ? oldTrack : oldTrack - 100.0);
        }

        // A hand click 20 ms before the shot stays there.
        picker.setTableColumn(WG::Trace, "Pick_Hand");
        picker.addSingle(gather, nearest, -20.0, PickEvent::None);
        handClicks += pickOf(gather, nearest, "Pick_Hand") == -20.0 ? 1 : 0;
    }
    std::cout << "threshold 5 %: " << thresholdBefore.before << " of " << thresholdBefore.picks
              << " picks before the shot when the whole trace was searched (earliest " << thresholdBefore.earliest
              << " ms), " << thresholdNow.before << " of " << thresholdNow.picks << " now\n"
              << "tracking both ways: " << trackBefore.before << " of " << trackBefore.picks
              << " before the shot when the whole trace was searched (earliest " << trackBefore.earliest << " ms), "
              << trackNow.before << " of " << trackNow.picks << " now" << std::endl;
    EXPECT_EQ(traces, 1860);
    EXPECT_EQ(thresholdNow.before, 0);
    EXPECT_EQ(trackNow.before, 0);
    EXPECT_GT(thresholdNow.picks, 1800);
    EXPECT_GT(trackNow.picks, 1700);
    // The fixture shows the fault the searches had.
    EXPECT_GT(thresholdBefore.before, 100);
    EXPECT_GT(trackBefore.before, 0);
    EXPECT_EQ(handClicks, 31);
}
