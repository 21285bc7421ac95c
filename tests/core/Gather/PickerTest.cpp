#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

std::shared_ptr<Array_Float_1D> arrayOf(const std::vector<float>& values)
{
    auto array = Array_Float_1D::instance(values.size());
    array->insertArray(values.size(), values.data(), true);
    return array;
}

// Vertex of the parabola through three samples, as the pickers refine an event.
float vertex(int i, float prev, float cur, float next)
{
    const float b = (next - prev) * 0.5f;
    const float a = (prev + next) * 0.5f - cur;
    return static_cast<float>(i) - b / (2.0f * a);
}

// A trace of n zero samples with symmetric triangular peaks (0.5, 1, 0.5) at the given samples.
std::vector<float> peaksAt(int n, const std::vector<int>& peaks)
{
    std::vector<float> s(static_cast<size_t>(n), 0.0f);
    for (const int p : peaks) {
        s[static_cast<size_t>(p)] = 1.0f;
        s[static_cast<size_t>(p - 1)] = 0.5f;
        s[static_cast<size_t>(p + 1)] = 0.5f;
    }
    return s;
}

// Traces at display positions 0, 1, 2, ..., all drawn and in view, 1 ms sampling from 0.
std::shared_ptr<Gather> displayGather(int traces, int samples)
{
    auto gather = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, samples);
    for (int i = 0; i < traces; ++i) {
        auto trace = gather->appendTrace();
        trace->m_worldX = i;
        trace->m_drawn = true;
        trace->m_inView = true;
    }
    return gather;
}

int pickSlotOf(const std::shared_ptr<Gather>& gather)
{
    return gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
}

double pickOf(const std::shared_ptr<Gather>& gather, int index)
{
    return gather->getTrace(index, false)->getHeader_Double(pickSlotOf(gather));
}

void setAllPicks(const std::shared_ptr<Gather>& gather, double value)
{
    const int slot = pickSlotOf(gather);
    for (int i = 0; i < gather->traceCount(); ++i)
        gather->getTrace(i, false)->putHeader_Double(slot, value);
}

} // namespace

TEST(PickerNames, EventsAndStandardColumns)
{
    const std::vector<std::pair<int, std::string>> toText = {
        {0, "Peak"}, {1, "Trough"}, {2, "PlusToMinus"}, {3, "MinusToPlus"}, {4, "Peak"}, {9, "Peak"}};
    for (const auto& [value, text] : toText)
        EXPECT_EQ(Picker::getStringFromPickEvent(static_cast<PickEvent>(value)), text) << value;

    const std::vector<std::pair<std::string, PickEvent>> fromText = {
        {"Peak", PickEvent::Peak},           {"Trough", PickEvent::Trough},
        {"PlusToMinus", PickEvent::PlusToMinus}, {"MinusToPlus", PickEvent::MinusToPlus},
        {"None", PickEvent::None},           {"peak", PickEvent::None},
        {"", PickEvent::None},               {"Peak ", PickEvent::None}};
    for (const auto& [text, event] : fromText)
        EXPECT_EQ(Picker::getPickEventFromString(text), event) << text;

    EXPECT_EQ(Picker::getPickEventStringList(), (std::vector<std::string>{"Peak", "Trough", "PlusToMinus",
                                                                          "MinusToPlus"}));
    EXPECT_EQ(Picker::getCommonPickNames(),
              (std::vector<std::string>{"Pick_User", "Pick_Back1", "Pick_Back2", "Pick_Back3", "Pick_Threshhold",
                                        "Pick_NN", "Pick_NearestTime", "Pick_Time", "Pick_AmplitudeOnset"}));

    auto picker = Picker::instance();
    EXPECT_EQ(picker->m_tableName, "Trace");
    EXPECT_EQ(picker->m_columnName, "Pick_User");
    picker->setTableColumn("Station", "Pick_Stack");
    EXPECT_EQ(picker->m_tableName, "Station");
    EXPECT_EQ(picker->m_columnName, "Pick_Stack");
}

TEST(PickerSearch, NearestEventsAsOneTable)
{
    const float none = -9999.0f;
    struct Case {
        const char* name;
        std::vector<float> samples;
        float position;
        bool any;
        PickEvent event;
        float expected;
    };
    const std::vector<float> twoSamples = {1.0f, -1.0f};
    const std::vector<float> flatTop = {0.0f, 1.0f, 1.0f, 0.0f};
    const std::vector<float> negative = {-3.0f, -1.0f, -2.0f, -4.0f, -1.5f, -3.0f};
    const std::vector<float> twoPeaks = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};
    const std::vector<float> crossings = {1.0f, 0.5f, -0.5f, -1.0f, 0.5f};
    const std::vector<Case> cases = {
        {"two samples peak", twoSamples, 0.5f, true, PickEvent::Peak, none},
        {"two samples trough", twoSamples, 0.5f, true, PickEvent::Trough, none},
        {"two samples plus-to-minus", twoSamples, 0.5f, false, PickEvent::PlusToMinus, none},
        {"two samples minus-to-plus", twoSamples, 0.5f, false, PickEvent::MinusToPlus, none},
        {"flat top", flatTop, 0.0f, false, PickEvent::Peak, 1.5f},
        {"negative only, with any", negative, 4.0f, true, PickEvent::Peak, vertex(4, -4.0f, -1.5f, -3.0f)},
        {"negative only, with any, far left", negative, 0.0f, true, PickEvent::Peak, vertex(1, -3.0f, -1.0f, -2.0f)},
        {"negative troughs", negative, 3.2f, false, PickEvent::Trough, vertex(3, -2.0f, -4.0f, -1.5f)},
        {"equal distance: the earlier", twoPeaks, 2.5f, false, PickEvent::Peak, 1.0f},
        {"plus-to-minus", crossings, 0.0f, false, PickEvent::PlusToMinus, 1.5f},
        // The last pair is not searched, so the crossing between samples 3 and 4 is missed.
        {"last pair not searched", crossings, 3.5f, false, PickEvent::MinusToPlus, none},
        {"no event for None", flatTop, 1.0f, true, PickEvent::None, none},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Picker::getNearest(c.samples.data(), static_cast<int>(c.samples.size()), c.position, c.any,
                                           c.event),
                        c.expected)
            << c.name;

    // Without any, negative peaks do not count.
    EXPECT_EQ(Picker::getNearestPeak(negative.data(), 6, 4.0f, false), none);
    // Positive troughs likewise.
    const std::vector<float> positive = {3.0f, 1.0f, 2.0f};
    EXPECT_EQ(Picker::getNearestTrough(positive.data(), 3, 1.0f, false), none);
    EXPECT_FLOAT_EQ(Picker::getNearestTrough(positive.data(), 3, 1.0f, true), vertex(1, 3.0f, 1.0f, 2.0f));
}

TEST(PickerSearch, EventListsAndArrayForms)
{
    EXPECT_EQ(Picker::getListOfPlusToMinus(arrayOf({1.0f, -1.0f})), std::vector<float>{0.5f});
    EXPECT_EQ(Picker::getListOfPeaks(arrayOf({0.0f, 1.0f, 1.0f, 0.0f})), (std::vector<float>{1.5f, 1.5f}));
    EXPECT_FLOAT_EQ(Picker::getNearestPeak(arrayOf({0.0f, 1.0f, 1.0f, 0.0f}), 0.0f, false), 1.5f);
    EXPECT_TRUE(Picker::getListOfPeaks(arrayOf({-3.0f, -1.0f, -2.0f, -4.0f})).empty());

    // The lists take the last pair too; a pair that starts at exactly 0 is not a plus-to-minus crossing.
    const auto crossings = arrayOf({1.0f, 0.5f, -0.5f, -1.0f, 0.5f, 0.0f, -1.0f, -1.0f, -1.0f, -1.0f});
    const auto minusToPlus = Picker::getListOfMinusToPlus(crossings);
    ASSERT_EQ(minusToPlus.size(), 1u);
    EXPECT_FLOAT_EQ(minusToPlus[0], 4.0f - 0.5f / 1.5f);
    EXPECT_EQ(Picker::getListOfPlusToMinus(crossings), (std::vector<float>{1.5f, 5.0f}));
    // The trough at 6 is the first sample of a flat bottom.
    const auto troughs = Picker::getListOfTroughs(crossings);
    ASSERT_EQ(troughs.size(), 2u);
    EXPECT_FLOAT_EQ(troughs[0], vertex(3, -0.5f, -1.0f, 0.5f));
    EXPECT_FLOAT_EQ(troughs[1], 6.5f);

    const std::shared_ptr<Array_Float_1D> null;
    EXPECT_EQ(Picker::getNearestPeak(null, 1.0f, true), 0.0f);
    EXPECT_EQ(Picker::getNearestTrough(null, 1.0f, true), 0.0f);
    EXPECT_EQ(Picker::getNearestPlusToMinus(null, 1.0f), 0.0f);
    EXPECT_EQ(Picker::getNearestMinusToPlus(null, 1.0f), 0.0f);
    EXPECT_TRUE(Picker::getListOfPeaks(null).empty());
    EXPECT_TRUE(Picker::getListOfTroughs(null).empty());
    EXPECT_TRUE(Picker::getListOfPlusToMinus(null).empty());
    EXPECT_TRUE(Picker::getListOfMinusToPlus(null).empty());
}

TEST(PickerSearch, ThresholdPickOnARamp)
{
    const std::vector<float> ramp = {0.0f, 0.2f, 0.5f, 1.0f, 0.6f, 0.1f, -0.3f, -1.0f, -0.4f, 0.0f};
    const int n = static_cast<int>(ramp.size());
    const float peak = vertex(3, 0.5f, 1.0f, 0.6f);
    const float trough = vertex(7, -0.3f, -1.0f, -0.4f);
    struct Case {
        float fraction;
        PickEvent event;
        float expected;
    };
    const std::vector<Case> cases = {
        {0.4f, PickEvent::Peak, peak},          {0.4f, PickEvent::Trough, trough},
        {0.4f, PickEvent::PlusToMinus, trough}, {0.4f, PickEvent::None, trough},
        // Not clamped here: a fraction above 1 finds no sample.
        {1.5f, PickEvent::Peak, -9999.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(Picker::makeThresholdPick(ramp.data(), n, c.fraction, c.event), c.expected)
            << static_cast<int>(c.event) << " " << c.fraction;

    const std::vector<float> zeros(10, 0.0f);
    EXPECT_EQ(Picker::makeThresholdPick(zeros.data(), 10, 0.5f, PickEvent::Peak), -9999.0f);
    EXPECT_EQ(Picker::makeThresholdPick(zeros.data(), 10, 0.5f, PickEvent::Trough), -9999.0f);
}

TEST(PickerMakePick, TimesEventsAndFlags)
{
    Picker picker;
    const int slot = 3;
    auto trace = std::make_shared<Trace>(20, 10, 100.0f, 4.0f);
    trace->m_timeShift = -10.0f;
    setSamples(trace, peaksAt(20, {5, 12}));

    // None: the given time less the time shift.
    EXPECT_DOUBLE_EQ(picker.makePick(trace, PickEvent::None, 150.0, slot), 160.0);
    EXPECT_DOUBLE_EQ(trace->getHeader_Double(slot), 160.0);
    EXPECT_TRUE(trace->m_flags.at("PickModified"));

    // Peak near displayed 106 (sample 4) snaps to sample 5 at 120 ms.
    EXPECT_DOUBLE_EQ(picker.makePick(trace, PickEvent::Peak, 106.0, slot), 120.0);
    // The polarity-corrected samples are searched.
    trace->polarity_set(-1);
    EXPECT_DOUBLE_EQ(picker.makePick(trace, PickEvent::Trough, 106.0, slot), 120.0);
    trace->polarity_set(1);

    // No peak: no pick (not the search's -9999 position made a time, 100 - 9999 x 4).
    auto flat = std::make_shared<Trace>(20, 10, 100.0f, 4.0f);
    EXPECT_DOUBLE_EQ(picker.makePick(flat, PickEvent::Peak, 120.0, slot), -9999.0);
    EXPECT_DOUBLE_EQ(flat->getHeader_Double(slot), -9999.0);
    EXPECT_TRUE(flat->m_flags.at("PickModified"));

    // p x interval is rounded to float before time zero is added.
    auto fine = std::make_shared<Trace>(20, 10, 0.1f, 0.1f);
    const double time = 1.23456789;
    const double p = (time - 0.0 - static_cast<double>(0.1f)) / static_cast<double>(0.1f);
    const double expected = static_cast<double>(static_cast<float>(p * static_cast<double>(0.1f)) + 0.1f);
    EXPECT_DOUBLE_EQ(picker.makePick(fine, PickEvent::None, time, slot), expected);
    EXPECT_NE(expected, time);

    // A null trace writes nothing and gives the time back.
    EXPECT_DOUBLE_EQ(picker.makePick(nullptr, PickEvent::Peak, 42.0, slot), 42.0);
}

TEST(PickerMakePick, ZeroIntervalLeavesTheTraceWithOneReport)
{
    Picker picker;
    auto trace = std::make_shared<Trace>(20, 10, 0.0f, 0.0f);
    trace->putHeader_Double(2, 55.0);
    const Captured one = capture([&] {
        EXPECT_DOUBLE_EQ(picker.makePick(trace, PickEvent::Peak, 10.0, 2), -9999.0);
    });
    EXPECT_EQ(one.reports, 1);
    EXPECT_DOUBLE_EQ(trace->getHeader_Double(2), 55.0);
    EXPECT_EQ(trace->m_flags.count("PickModified"), 0u);

    // An operation over many such traces reports once.
    auto gather = displayGather(3, 20);
    for (int i = 0; i < 3; ++i)
        gather->getTrace(i, false)->m_sampleInterval = 0.0f;
    const Captured many = capture([&] {
        EXPECT_EQ(picker.addCursorTime(gather, 5.0, PickEvent::Peak), 1);
        EXPECT_EQ(picker.addRight(gather, -1.0, 5.0, PickEvent::Peak), 0);
    });
    EXPECT_EQ(many.reports, 2);
    EXPECT_FALSE(modified(gather, 0));
}

TEST(PickerLookup, NearestByDisplayPosition)
{
    auto gather = displayGather(5, 10);
    gather->getTrace(2, false)->m_drawn = false;
    gather->getTrace(1, false)->m_inView = false;

    struct Case {
        double x;
        int any, drawn, less, greater;
    };
    const std::vector<Case> cases = {
        {2.1, 2, 3, 2, 3},     // trace 2 is in view but not drawn
        {1.2, 1, 1, 0, 2},     // trace 1 is out of view
        {1.5, 1, 1, 0, 2},     // equally near 1 and 2: the first
        {-3.0, 0, 0, -9999, 0},
        {9.0, 4, 4, 4, -9999},
        {4.0, 4, 4, 3, -9999}, // strictly less / greater
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Picker::findNearest_WorldX(gather, c.x, false), c.any) << c.x;
        EXPECT_EQ(Picker::findNearest_WorldX(gather, c.x, true), c.drawn) << c.x;
        EXPECT_EQ(Picker::findNearest_WorldX_LessThan(gather, c.x), c.less) << c.x;
        EXPECT_EQ(Picker::findNearest_WorldX_GreaterThan(gather, c.x), c.greater) << c.x;
    }
    EXPECT_EQ(Picker::findNearest_WorldX(nullptr, 1.0, false), -9999);
    EXPECT_EQ(Picker::findNearest_WorldX(Gather::instance(), 1.0, false), -9999);

    EXPECT_TRUE(Picker::confirmIncreasingWorldX(gather));
    EXPECT_TRUE(Picker::confirmIncreasingWorldX(nullptr));
    gather->getTrace(3, false)->m_worldX = 1.5;
    const Captured printed = capture([&] {
        EXPECT_FALSE(Picker::confirmIncreasingWorldX(gather));
    });
    EXPECT_EQ(printed.out, "Picker::confirmIncreasingWorldX  3   2   1.5\n");
}

TEST(PickerManual, KillOperations)
{
    Picker picker;
    auto gather = displayGather(6, 10);
    gather->getTrace(0, false)->m_inView = false;
    gather->getTrace(5, false)->m_drawn = false;

    // The slot is created even when nothing is written.
    EXPECT_EQ(picker.killLeft(gather, -5.0, -9999.0), 0);
    EXPECT_TRUE(gather->m_dictionary->exists("Trace", "Pick_User"));
    setAllPicks(gather, 50.0);

    // Left of 2: trace 1 only (trace 0 is out of view, trace 2 lies exactly at x).
    EXPECT_EQ(picker.killLeft(gather, 2.0, -9999.0), 1);
    EXPECT_DOUBLE_EQ(pickOf(gather, 0), 50.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 1), -9999.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 2), 50.0);
    EXPECT_TRUE(modified(gather, 1));
    EXPECT_FALSE(modified(gather, 0));

    // Right of 3: traces 4 and 5, with the value given.
    EXPECT_EQ(picker.killRight(gather, 3.0, 7.0), 2);
    EXPECT_DOUBLE_EQ(pickOf(gather, 4), 7.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 5), 7.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 3), 50.0);

    // Single: the nearest drawn trace (5 is not drawn, so 4).
    EXPECT_EQ(picker.killSingle(gather, 5.2, -1.0), 1);
    EXPECT_DOUBLE_EQ(pickOf(gather, 4), -1.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 5), 7.0);

    // No drawn trace: nothing, but the slot of the picker's own name is made.
    auto hidden = displayGather(2, 10);
    for (int i = 0; i < 2; ++i)
        hidden->getTrace(i, false)->m_drawn = false;
    picker.setTableColumn("Trace", "Pick_Back1");
    EXPECT_EQ(picker.killSingle(hidden, 0.0, -9999.0), 0);
    EXPECT_TRUE(hidden->m_dictionary->exists("Trace", "Pick_Back1"));
    EXPECT_EQ(picker.killSingle(nullptr, 0.0, -9999.0), 0);
    EXPECT_EQ(picker.killLeft(nullptr, 0.0, -9999.0), 0);
    EXPECT_EQ(picker.killRight(nullptr, 0.0, -9999.0), 0);
}

TEST(PickerManual, AddSingleAndCursorTime)
{
    Picker picker;
    auto gather = displayGather(4, 30);
    for (int i = 0; i < 4; ++i)
        setSamples(gather->getTrace(i, false), peaksAt(30, {10 + i}));
    gather->getTrace(1, false)->flag_put("DeadTrace", true);
    gather->getTrace(3, false)->m_drawn = false;

    // No drawn trace: 0 and no slot yet.
    auto hidden = displayGather(1, 30);
    hidden->getTrace(0, false)->m_drawn = false;
    EXPECT_EQ(picker.addSingle(hidden, 0.0, 10.0, PickEvent::Peak), 0);
    EXPECT_FALSE(hidden->m_dictionary->exists("Trace", "Pick_User"));

    EXPECT_EQ(picker.addSingle(gather, 0.1, 8.0, PickEvent::Peak), 1);
    EXPECT_DOUBLE_EQ(pickOf(gather, 0), 10.0);
    // A dead trace counts but is not picked.
    EXPECT_EQ(picker.addSingle(gather, 1.0, 8.0, PickEvent::Peak), 1);
    EXPECT_FALSE(modified(gather, 1));

    setAllPicks(gather, -9999.0);
    EXPECT_EQ(picker.addCursorTime(gather, 13.0, PickEvent::Peak), 1);
    EXPECT_DOUBLE_EQ(pickOf(gather, 0), 10.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 1), 11.0); // every drawn trace, dead or not
    EXPECT_DOUBLE_EQ(pickOf(gather, 2), 12.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 3), -9999.0);
    EXPECT_EQ(picker.addCursorTime(nullptr, 0.0, PickEvent::Peak), 0);
}

TEST(PickerManual, AddLeftAndRightFollowTheEvent)
{
    Picker picker;
    // Trace i has peaks at 10 + 3i and 19 + 3i ms; every trace is shifted by -4 ms, so a pick P
    // shows at P - 4.
    auto gather = displayGather(6, 60);
    for (int i = 0; i < 6; ++i) {
        auto trace = gather->getTrace(i, false);
        setSamples(trace, peaksAt(60, {10 + 3 * i, 19 + 3 * i}));
        trace->m_timeShift = -4.0f;
    }

    // From trace 5 (nearest left of 5.5) down to trace 0, each trace picked near the last pick.
    EXPECT_EQ(picker.addLeft(gather, 5.5, 21.0, PickEvent::Peak), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(pickOf(gather, i), 10.0 + 3 * i) << i;
        EXPECT_TRUE(modified(gather, i));
    }

    // Nothing left of x.
    setAllPicks(gather, -9999.0);
    gather->clearPickModFlags();
    EXPECT_EQ(picker.addLeft(gather, -0.5, 21.0, PickEvent::Peak), 0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 0), -9999.0);
    EXPECT_FALSE(modified(gather, 0));

    // Right of 2.5: traces 3 to 5, skipping a dead one and one out of view.
    gather->getTrace(4, false)->flag_put("DeadTrace", true);
    gather->getTrace(1, false)->m_inView = false;
    EXPECT_EQ(picker.addRight(gather, 2.5, 15.0, PickEvent::Peak), 2);
    EXPECT_DOUBLE_EQ(pickOf(gather, 3), 19.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 4), -9999.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 5), 25.0);
    EXPECT_EQ(picker.addRight(gather, 5.0, 15.0, PickEvent::Peak), 0);

    // Left of 2.5 starts at trace 2, skips trace 1 (out of view) and ends at trace 0, which is
    // picked near trace 2's pick.
    EXPECT_EQ(picker.addLeft(gather, 2.5, 12.0, PickEvent::Peak), 2);
    EXPECT_DOUBLE_EQ(pickOf(gather, 2), 16.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 1), -9999.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 0), 19.0);
}

TEST(PickerManual, TrackingThatFindsNoEventStoresNoPick)
{
    // Undelayed traces (time zero 0 and 5 ms): traces 0 and 2 have a peak, trace 1 none. The key
    // tracks across trace 1 without a pick there, at either sampling, and goes on from trace 0's
    // pick to trace 2's peak.
    for (const float dt : {0.25f, 2.0f}) {
        for (const float t0 : {0.0f, 5.0f}) {
            SCOPED_TRACE("dt " + std::to_string(dt) + " t0 " + std::to_string(t0));
            Picker picker;
            auto gather = Gather::instance(nullptr, nullptr, t0, dt, 80);
            for (int i = 0; i < 3; ++i) {
                auto trace = gather->appendTrace();
                trace->m_worldX = i;
                trace->m_drawn = true;
                trace->m_inView = true;
                setSamples(trace, i == 1 ? std::vector<float>(80, 0.0f) : peaksAt(80, {30 + 2 * i}));
            }
            setAllPicks(gather, 77.0);
            EXPECT_EQ(picker.addRight(gather, -0.5, t0 + 30 * dt, PickEvent::Peak), 2);
            EXPECT_DOUBLE_EQ(pickOf(gather, 0), t0 + 30.0 * dt);
            EXPECT_DOUBLE_EQ(pickOf(gather, 1), -9999.0);
            EXPECT_TRUE(modified(gather, 1));
            EXPECT_DOUBLE_EQ(pickOf(gather, 2), t0 + 34.0 * dt);
            // Leftwards the same: nothing on trace 1 either.
            setAllPicks(gather, 77.0);
            EXPECT_EQ(picker.addLeft(gather, 2.5, t0 + 34 * dt, PickEvent::Trough), 0);
            for (int i = 0; i < 3; ++i)
                EXPECT_DOUBLE_EQ(pickOf(gather, i), -9999.0) << i;
        }
    }
}

TEST(PickerManual, PolylinePicks)
{
    Picker picker;
    auto gather = displayGather(6, 200);
    gather->getTrace(5, false)->flag_put("PickModified", true);
    // Drawn, in-view and dead states are not consulted.
    gather->getTrace(2, false)->m_drawn = false;
    gather->getTrace(3, false)->flag_put("DeadTrace", true);

    std::vector<std::pair<double, double>> one = {{1.0, 10.0}};
    EXPECT_EQ(picker.makePolyLinePicks(gather, one, PickEvent::None), 0);
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "Pick_User"));
    EXPECT_TRUE(modified(gather, 5));

    // The vertical segment at 0.5 is ignored; the second spans (0.5, 3.5].
    std::vector<std::pair<double, double>> points = {{0.5, 10.0}, {0.5, 50.0}, {3.5, 80.0}};
    EXPECT_EQ(picker.makePolyLinePicks(gather, points, PickEvent::None), 3);
    EXPECT_FALSE(modified(gather, 5));
    EXPECT_FALSE(modified(gather, 0));
    EXPECT_DOUBLE_EQ(pickOf(gather, 0), 0.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 1), 55.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 2), 65.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 3), 75.0);
    EXPECT_TRUE(modified(gather, 3));

    // Where two segments span a trace, the lower-numbered one gives the time.
    std::vector<std::pair<double, double>> folded = {{0.0, 0.0}, {4.0, 40.0}, {2.0, 100.0}};
    EXPECT_EQ(picker.makePolyLinePicks(gather, folded, PickEvent::None), 4);
    EXPECT_DOUBLE_EQ(pickOf(gather, 3), 30.0);
    EXPECT_DOUBLE_EQ(pickOf(gather, 4), 40.0);

    std::vector<std::pair<double, double>> vertical = {{1.0, 10.0}, {1.0 + 1e-6, 50.0}};
    EXPECT_EQ(picker.makePolyLinePicks(gather, vertical, PickEvent::None), 0);
    EXPECT_EQ(picker.makePolyLinePicks(nullptr, points, PickEvent::None), 0);
}

TEST(PickerManual, AddLeftAndRightCarryTheTimePastAZeroIntervalTrace)
{
    // Trace i has an early peak at 10 + 3i ms and a late one at 40 + 3i ms, shifted by -4 ms.
    // Trace 2 has a sample interval of 0: it gets no pick, and the time carried from trace 3
    // (or 1) goes on to the traces beyond it unchanged, so they follow the late event.
    struct Case {
        const char* name;
        bool left;
        double x, time;
        std::vector<double> expected;
    };
    const double kept = 77.0;
    const std::vector<Case> cases = {
        {"left", true, 5.5, 51.0, {40.0, 43.0, kept, 49.0, 52.0, 55.0}},
        {"right", false, -0.5, 36.0, {40.0, 43.0, kept, 49.0, 52.0, 55.0}},
    };
    Picker picker;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto gather = displayGather(6, 80);
        for (int i = 0; i < 6; ++i) {
            auto trace = gather->getTrace(i, false);
            setSamples(trace, peaksAt(80, {10 + 3 * i, 40 + 3 * i}));
            trace->m_timeShift = -4.0f;
        }
        setAllPicks(gather, kept);
        gather->getTrace(2, false)->m_sampleInterval = 0.0f;

        int picked = 0;
        const Captured run = capture([&] {
            picked = c.left ? picker.addLeft(gather, c.x, c.time, PickEvent::Peak)
                            : picker.addRight(gather, c.x, c.time, PickEvent::Peak);
        });
        EXPECT_EQ(picked, 5);
        EXPECT_EQ(run.reports, 1);
        EXPECT_EQ(run.fileMessages(), std::vector<std::string>{"Gather/picker: sample interval <= 0"});
        for (int i = 0; i < 6; ++i) {
            EXPECT_DOUBLE_EQ(pickOf(gather, i), c.expected[static_cast<size_t>(i)]) << i;
            EXPECT_EQ(modified(gather, i), i != 2) << i;
        }
    }
}
