// The first-break picking and pick-editing items: which gathers they leave alone, the columns
// they record, option bounds, the QC ratio, averaging, and the traces the editing items write.
#include "Shared/Base/DataTypeTools.h"
#include "Stream/Stream_AmpOnset.h"
#include "Stream/Stream_EnergyOnset.h"
#include "Stream/Stream_OutlierFix.h"
#include "Stream/Stream_PickAverage.h"
#include "Stream/Stream_PickerCopy.h"
#include "Stream/Stream_PickerQC.h"
#include "Stream/Stream_PickerSetValue.h"
#include "Stream/Stream_PickerTAP.h"
#include "Stream/Stream_PickerTimeZero.h"
#include "Stream/Stream_SnapToEvent.h"

#include "Gather/Picker.h"
#include "Shared/Geometry/Polygon.h"

#include "ShotLineGather.h"
#include "StreamItemFixtures.h"

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Four traces of a clear arrival at sample 60 (240 ms at 4 ms) after quiet samples, with a pick
// column "Pick_User" of 240 ms.
std::shared_ptr<Gather> arrivalGather()
{
    // After 60 quiet samples of 0 to 0.02 comes a square wave of ±1 with a period of four samples,
    // 20 samples long (240 to 316 ms). It is fifty times the largest quiet value, so a picker has
    // one clear place to stop.
    std::vector<float> s(200, 0.0f);
    for (size_t k = 0; k < s.size(); ++k)
        s[k] = 0.01f * float((k * 7) % 3);
    for (size_t k = 60; k < 80; ++k)
        s[k] = (k % 4 < 2) ? 1.0f : -1.0f;
    auto gather = samplesGather({s, s, s, s}, 4);
    const int32_t pick = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    for (int i = 0; i < 4; ++i)
        gather->getTrace(i, false)->putHeader_Double(pick, 240);
    return gather;
}

// The test below relies on this order: its acts table and its expected columns and titles go by
// position. The six items share one StreamSharedData but have an options store each.
std::vector<std::shared_ptr<StreamItem>> allSix(const std::shared_ptr<StreamSharedData>& shared)
{
    return {std::make_shared<Stream_EnergyOnset>(shared, DataStore::instance()),
            std::make_shared<Stream_AmpOnset>(shared, DataStore::instance()),
            std::make_shared<Stream_SnapToEvent>(shared, DataStore::instance()),
            std::make_shared<Stream_PickerTimeZero>(shared, DataStore::instance()),
            std::make_shared<Stream_PickerTAP>(shared, DataStore::instance()),
            std::make_shared<Stream_PickerQC>(shared, DataStore::instance())};
}

} // namespace

TEST(StreamPickingItems, TimeWindowedGathersPassFourItemsAndColumnsAreRecorded)
{
    auto shared = std::make_shared<StreamSharedData>();
    const auto items = allSix(shared);
    const bool acts[6] = {false, true, false, false, false, true};
    for (size_t k = 0; k < items.size(); ++k) {
        SCOPED_TRACE(items[k]->m_typeName);
        auto gather = arrivalGather();
        // Having this column is enough to mark the gather as time-windowed; no value is put in it.
        // It is added before the columns are counted, so that it does not show up as a change made
        // by the item.
        gather->m_dictionary->index("Trace", "TimeWindow_TimeShift", DataType::Float64);
        const size_t columnsBefore = gather->m_dictionary->m_list.size();
        const auto before = column(*gather, "Trace", "Pick_User");
        items[k]->process(gather);
        const bool changed =
            gather->m_dictionary->m_list.size() != columnsBefore || column(*gather, "Trace", "Pick_User") != before;
        EXPECT_EQ(changed, acts[k]);
    }
    // Only the amplitude onset recorded its column (the QC item never marks one).
    EXPECT_EQ(shared->pickColumns(), (std::map<std::string, bool>{{"Pick_AmplitudeOnset", true}}));

    // New shared data keeps the record of the first loop out of this one. Six items leave four
    // columns: the energy onset and the snap both use Pick_User, which the map holds once, and the
    // QC item records none.
    auto run = std::make_shared<StreamSharedData>();
    const auto ran = allSix(run);
    for (const auto& item : ran)
        item->process(arrivalGather());
    EXPECT_EQ(run->pickColumns(),
              (std::map<std::string, bool>{{"Pick_AmplitudeOnset", true},
                                           {"Pick_NearestTime", true},
                                           {"Pick_Threshhold", true},
                                           {"Pick_User", true}}));
    // pickMods appends in call order and, unlike the map, keeps Pick_User twice; the QC item adds
    // nothing, so six items give five entries.
    std::vector<std::string> columns, titles;
    for (const auto& item : ran)
        item->pickMods(columns, titles);
    EXPECT_EQ(columns,
              std::vector<std::string>(
                  {"Pick_User", "Pick_AmplitudeOnset", "Pick_User", "Pick_NearestTime", "Pick_Threshhold"}));
    EXPECT_EQ(titles,
              std::vector<std::string>({"Energy onset", "Amplitude onset", "Snap to event", "Pick event nearest time",
                                        "Threshold auto picker"}));
}

TEST(StreamPickingItems, ThresholdPickerBoundsAndDescriptions)
{
    // The limits are 1 and 99: 0 is raised to 1 and 150 lowered to 99, while 42 passes. The clamp
    // is seen through the description, so it has to act before any gather is processed.
    const struct {
        double threshold;
        const char* line;
    } cases[] = {{0, "Threshold: 1.000000"}, {150, "Threshold: 99.000000"}, {42, "Threshold: 42.000000"}};
    for (const auto& c : cases) {
        auto options = DataStore::instance();
        options->value_putDouble("Threshhold", c.threshold);
        auto item = makeItem<Stream_PickerTAP>(options);
        std::vector<std::string> lines;
        item->appendDescription(lines);
        EXPECT_EQ(lines, std::vector<std::string>({"Name: Pick_Threshhold", c.line}));
    }
    // A null gather still names the default column.
    auto item = makeItem<Stream_PickerTAP>();
    // A null gather is answered with an empty gather, not with null, so the result can be used at
    // once.
    EXPECT_EQ(item->process(nullptr)->traceCount(), 0);
    EXPECT_EQ(item->m_pickName, "Pick_Threshhold");
    EXPECT_TRUE(item->m_picksModified);

    // Threshold picks at the arrival; the first run flag is cleared after a gather.
    auto gather = arrivalGather();
    item->process(gather);
    EXPECT_FALSE(item->m_firstRun);
    // The slack of 8 ms is two samples either side of the arrival's start.
    for (const double pick : column(*gather, "Trace", "Pick_Threshhold"))
        EXPECT_NEAR(pick, 240, 8);
}

TEST(StreamPickingItems, QcRatioKeepsPicksWithoutKillAndPicksWithoutSignalBefore)
{
    // Samples of 1 before 300 ms and 2 after it; picks at 150 (too early), -9999, 400 and 600 ms.
    std::vector<float> s(250, 1.0f);
    for (size_t k = 75; k < s.size(); ++k)
        s[k] = 2.0f;
    std::vector<float> quiet(250, 0.0f);
    auto gather = samplesGather({s, s, s, quiet}, 4);
    const int32_t pick = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    // The long window is 200 ms here (50 samples of 4 ms), so the pick at 150 ms has too little
    // trace before it. -9999 stands for no pick, and 600 ms falls on the silent trace.
    const double picks[4] = {150, -9999, 400, 600};
    for (int i = 0; i < 4; ++i)
        gather->getTrace(i, false)->putHeader_Double(pick, picks[i]);

    // Without the kill box no pick is removed, the early one included.
    auto item = makeItem<Stream_PickerQC>();
    item->process(gather);
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), std::vector<double>({150, -9999, 400, 600}));
    EXPECT_FALSE(modified(gather, 0));
    EXPECT_FALSE(modified(gather, 1));
    EXPECT_FALSE(modified(gather, 2));
    // The third ratio is 2 / 1.52, about 1.32. That is below the cutoff of 2 used further down,
    // and yet the pick at 400 ms stays, as the kill box is off.
    const std::vector<double> ratio = column(*gather, "Trace", "STA_LTA");
    EXPECT_EQ(ratio[0], 0);
    // At 400 ms (sample 100): STA over 13 samples all 2; LTA over 50 samples, 26 of 2 and 24 of 1.
    EXPECT_NEAR(ratio[2], 2.0 / ((26 * 2.0 + 24 * 1.0) / 50), 1e-5);
    EXPECT_EQ(ratio[3], 0); // nothing before the pick: the ratio stays 0 and the pick stays
    EXPECT_TRUE(item->m_pickName == "NotUsed");

    // The LTA window is kept at least 10 ms above the STA window: 20 with 50 becomes 60; with the
    // kill box (and no ratio cutoff) a pick too early for that window goes.
    auto options = DataStore::instance();
    // Picks at 55 and 65 ms sit either side of the widened 60 ms window; had 20 ms been taken as
    // given, both would have stayed. The cutoff of 0 takes the ratio out of play, so the loss of
    // the first pick is due to the window alone.
    options->value_putDouble("m_leWindowLTA", 20);
    options->value_putBool("m_chkKill", true);
    options->value_putDouble("m_sliderCutoff", 0);
    auto early = samplesGather({s, s}, 4);
    const int32_t earlyPick = early->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    early->getTrace(0, false)->putHeader_Double(earlyPick, 55);
    early->getTrace(1, false)->putHeader_Double(earlyPick, 65);
    makeItem<Stream_PickerQC>(options)->process(early);
    EXPECT_EQ(column(*early, "Trace", "Pick_User"), std::vector<double>({-9999, 65}));

    // With the kill box a ratio below the cutoff (2) removes the pick.
    auto killing = DataStore::instance();
    killing->value_putBool("m_chkKill", true);
    // At 800 ms (sample 200) the long window reaches back to sample 151, which is past the step at
    // 75, so both averages are 2 and the ratio is 1.
    auto flat = samplesGather({s}, 4);
    flat->getTrace(0, false)->putHeader_Double(flat->m_dictionary->index("Trace", "Pick_User", DataType::Float64), 800);
    makeItem<Stream_PickerQC>(killing)->process(flat);
    EXPECT_EQ(column(*flat, "Trace", "Pick_User"), std::vector<double>({-9999}));
}

// Noise traces with pre-trigger (first sample at -100 ms, 1 ms) and a square-wave arrival on some;
// which picks pass the thresholder is computed again with numpy, for both states of the kill box.
TEST(StreamPickingItems, QcThresholderPassesThePicksNumpyPasses)
{
    const float time0 = -100;
    // With the first sample at -100 ms and a long window of 200 ms a pick must be later than 100
    // ms; 99.5 and 101 test that limit from either side. Where there is an arrival it starts 14 or
    // 15 samples before the pick's own sample (235 against 250 for the pick at 150 ms), so it
    // fills a larger share of the short window than of the long one.
    const struct {
        double pick;
        int arrival; // sample of the arrival's start, -1 for none
    } cases[] = {{150, 235}, {120, -1}, {50, 135}, {99.5, 185}, {101, 186},
                 {-9999, 235}, {250, -1}, {180, 265}, {40, -1}, {260, 345}};
    const int n = int(std::size(cases));
    std::vector<std::vector<float>> traces;
    for (int i = 0; i < n; ++i) {
        std::vector<float> s = noise(400, 17 + uint32_t(i), 0.1f);
        if (cases[i].arrival >= 0)
            for (int k = cases[i].arrival; k < 400; ++k)
                s[size_t(k)] = (k % 4 < 2) ? 1.0f : -1.0f;
        traces.push_back(s);
    }
    // The script prints three numbers per trace: whether the pick passes, whether it came too
    // early, and the ratio; the checks below read them with a stride of 3. It averages absolute
    // values over the last 50 and 200 samples up to the pick, and a long average of almost 0
    // counts as a pass.
    std::string py = "import numpy as np\nt0=-100.0\ndt=1.0\nsta=50.0\nlta=200.0\ncut=2.0\nrows=[";
    for (int i = 0; i < n; ++i)
        py += (i ? "," : "") + std::string("(") + std::to_string(cases[i].pick) + "," + pyList(traces[i]) + ")";
    py += "]\n"
          "def avg(s,k,m):\n"
          "    a=np.abs(np.asarray(s,dtype=np.float64)[max(k-m+1,0):k+1])\n"
          "    return a.mean() if k>0 and len(a) else 0.0\n"
          "for p,s in rows:\n"
          "    if not (p-t0>lta):\n"
          "        print(0, 1, 0); continue\n"
          "    k=int((p-t0)/dt)\n"
          "    a=avg(s,k,int(sta/dt+0.5)); b=avg(s,k,int(lta/dt+0.5))\n"
          "    r=np.float32(a/b) if b>1e-10 else 0.0\n"
          "    print(1 if (b<=1e-10 or r>=cut) else 0, 0, r)\n";
    const std::vector<double> expected = pythonNumbers(py);
    ASSERT_EQ(expected.size(), size_t(3 * n));
    int passing = 0, rejected = 0;
    for (const bool kill : {false, true}) {
        SCOPED_TRACE(kill ? "kill" : "keep");
        // Each state of the kill box gets a new gather, because process changes the picks in
        // place.
        auto gather = samplesGather(traces, 1, time0);
        const int32_t slot = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
        for (int i = 0; i < n; ++i)
            gather->getTrace(i, false)->putHeader_Double(slot, cases[i].pick);
        auto options = DataStore::instance();
        options->value_putBool("m_chkKill", kill);
        makeItem<Stream_PickerQC>(options)->process(gather);
        const std::vector<double> picks = column(*gather, "Trace", "Pick_User");
        const std::vector<double> ratios = column(*gather, "Trace", "STA_LTA");
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(cases[i].pick);
            const bool passes = expected[size_t(3 * i)] != 0;
            const double ratio = expected[size_t(3 * i + 2)];
            EXPECT_NEAR(ratios[size_t(i)], ratio, 1e-4 * (1 + ratio));
            // Close to the cutoff, float and double arithmetic could put the ratio on different
            // sides of 2, so the fixture must keep clear of it for the comparison to mean
            // anything.
            ASSERT_GT(std::fabs(ratio - 2.0), 1e-3) << "fixture ratio too close to the cutoff";
            const double kept = (!kill || passes) ? cases[i].pick : -9999.0;
            EXPECT_EQ(picks[size_t(i)], kept);
            // The flag follows the rejection, not a change of value: the trace that already holds
            // -9999 fails the length test (-9999 + 100 is not above 200) and is expected to be
            // flagged when the box is on.
            EXPECT_EQ(modified(gather, i), kill && !passes);
            // Picks are counted with the kill box on and without the missing one, so the minimums
            // below rest on real picks. They stop the test from passing on a fixture where the
            // picks all go the same way.
            if (kill && cases[i].pick != -9999) {
                passing += passes;
                rejected += !passes;
            }
        }
    }
    // The fixture holds picks of both kinds, early ones among the rejected.
    EXPECT_GE(passing, 3);
    EXPECT_GE(rejected, 4);
}

TEST(StreamPickingItems, PickAverageMeansAndSpread)
{
    // The mean divides by the count plus 0.001: 100 and 102 give 202 / 2.001 = 100.95, a little
    // under 101. A single pick gives 100 / 1.001 = 99.90, with a spread of exactly 0 rather than
    // its distance from that mean. A value of 0.5 does not count as a pick, so nothing is left to
    // average.
    const struct {
        const char* what;
        std::vector<double> sources;
        double maxDeviation;
        double target;
        double deviation;
    } cases[] = {
        {"two picks",
         {100, 102},
         20,
         202 / 2.001,
         std::sqrt((std::pow(100 - 202 / 2.001, 2) + std::pow(102 - 202 / 2.001, 2)) / 2.001)},
        {"one pick", {100, -9999}, 20, 100 / 1.001, 0},
        {"none above 1", {0.5, -9999}, 20, -9999, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto gather = headerGather({{"Trace", "A"}, {"Trace", "B"}}, {c.sources});
        auto options = DataStore::instance();
        // "Missing" names no column of the gather. It must be passed over without adding to the
        // count, or the divisor would become 3.001.
        options->list_put("m_listWidget", {"A", "Missing", "B"});
        options->value_putDouble("m_leMaxStdDev", c.maxDeviation);
        auto item = makeItem<Stream_PickAverage>(options);
        item->process(gather);
        EXPECT_DOUBLE_EQ(column(*gather, "Trace", "Pick_AmplitudeOnset")[0], c.target);
        EXPECT_DOUBLE_EQ(column(*gather, "Trace", "StandardDeviation")[0], c.deviation);
    }
    // A spread above the limit is refused: 100 and 110 spread by about 5 against a limit of 3.
    auto gather = headerGather({{"Trace", "A"}, {"Trace", "B"}}, {{100, 110}});
    auto options = DataStore::instance();
    options->list_put("m_listWidget", {"A", "B"});
    options->value_putDouble("m_leMaxStdDev", 3);
    makeItem<Stream_PickAverage>(options)->process(gather);
    // The refused average is written as -9999, yet its spread is still recorded: the mean is
    // 104.95, the deviations are -4.95 and 5.05, and the spread comes to about 5.00.
    EXPECT_EQ(column(*gather, "Trace", "Pick_AmplitudeOnset")[0], -9999);
    const double mean = 210 / 2.001;
    EXPECT_DOUBLE_EQ(column(*gather, "Trace", "StandardDeviation")[0],
                     std::sqrt((std::pow(100 - mean, 2) + std::pow(110 - mean, 2)) / 2.001));

    // Nothing listed present: the gather passes and nothing is recorded.
    auto shared = std::make_shared<StreamSharedData>();
    auto none = DataStore::instance();
    none->list_put("m_listWidget", {"Nope"});
    auto plain = headerGather({{"Trace", "A"}}, {{100}});
    Stream_PickAverage(shared, none).process(plain);
    EXPECT_FALSE(plain->m_dictionary->exists("Trace", "Pick_AmplitudeOnset"));
    EXPECT_TRUE(shared->pickColumns().empty());
}

namespace {

// Five traces of one shot at x = 0 to stations at x = 100 .. 500, with picks "Pick_Back1" of
// 10, 20, .. 50 and "Pick_User" of -9999.
std::shared_ptr<Gather> offsetGather()
{
    // The shot at 0 and the stations on the x axis make the offset equal to the station's x, so
    // trace i has an offset of 100 · (i + 1).
    ShotLineGather g;
    float samples[10] = {};
    for (int i = 0; i < 5; ++i)
        g.add(1, 0, 0, 100 + i, 100.0 * (i + 1), 0, samples, 10, 4);
    auto gather = g.gather();
    const int32_t back = gather->m_dictionary->index("Trace", "Pick_Back1", DataType::Float64);
    const int32_t user = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    for (int i = 0; i < 5; ++i) {
        gather->getTrace(i, false)->putHeader_Double(back, 10.0 * (i + 1));
        gather->getTrace(i, false)->putHeader_Double(user, -9999);
        // The flag is up on all five traces beforehand, so a test can see an item take it down on
        // the traces it does not select.
        gather->getTrace(i, false)->flag_put("PickModified", true);
    }
    return gather;
}

} // namespace

TEST(StreamPickingItems, CopyAndSetValueWriteAndFlagOnlyTheSelectedTraces)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto options = DataStore::instance();
    options->value_put("Pick_From", "Pick_Back1");
    options->value_putInt32("Offset_Method", 1);
    options->value_putDouble("MinOffset", 150);
    options->value_putDouble("MaxOffset", 350);
    auto gather = offsetGather();
    Stream_PickerCopy copy(shared, options);
    copy.process(gather);
    // Offsets of 200 and 300 lie within 150 to 350, which selects traces 1 and 2 and copies their
    // 20 and 30. The options name no destination, so the item falls back on Pick_User.
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), std::vector<double>({-9999, 20, 30, -9999, -9999}));
    // False on traces 0, 3 and 4 means that process cleared the flag the fixture had set.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(modified(gather, i), i == 1 || i == 2) << i;
    std::vector<std::string> lines;
    copy.appendDescription(lines);
    EXPECT_EQ(lines, std::vector<std::string>({"Name: Pick_User", "Max offset: 350.000000"}));

    // The set-value item clamps its value; its own polygon (stations at x 250 .. 450) selects.
    auto setOptions = DataStore::instance();
    setOptions->value_put("Pick_Name", "Pick_Back1");
    setOptions->value_putDouble("Value", 120000);
    setOptions->value_putInt32("Polygon_StationMethod", 1);
    auto polygon = std::make_shared<Polygon>();
    // The box spans x from 250 to 450 and y from -10 to 10, so the stations at 300 and 400 with y
    // = 0 lie clear of its edges: traces 2 and 3.
    polygon->add(250, -10);
    polygon->add(450, -10);
    polygon->add(450, 10);
    polygon->add(250, 10);
    setOptions->buffer_Polygon_put("Polygon", polygon);
    auto other = offsetGather();
    Stream_PickerSetValue set(shared, setOptions);
    set.process(other);
    // The value 120000 is brought down to the upper limit of 99999 before it is written.
    EXPECT_EQ(column(*other, "Trace", "Pick_Back1"), std::vector<double>({10, 20, 99999, 99999, 50}));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(modified(other, i), i == 2 || i == 3) << i;
    EXPECT_TRUE(other->tempPick_Exists("Pick_Back1"));

    // No trace selected: nothing written, the column still recorded.
    auto empty = std::make_shared<StreamSharedData>();
    // The largest offset in the fixture is 500, so a range of 5000 to 6000 selects nothing. This
    // item has a StreamSharedData of its own because the two runs above have already used the
    // other one.
    auto far = DataStore::instance();
    far->value_putInt32("Offset_Method", 1);
    far->value_putDouble("MinOffset", 5000);
    far->value_putDouble("MaxOffset", 6000);
    far->value_putDouble("Value", 42);
    auto untouched = offsetGather();
    Stream_PickerSetValue(empty, far).process(untouched);
    EXPECT_EQ(column(*untouched, "Trace", "Pick_User"), std::vector<double>(5, -9999));
    EXPECT_EQ(empty->pickColumns(), (std::map<std::string, bool>{{"Pick_User", true}}));
}

TEST(StreamPickingItems, OutlierFixNeedsTheTrendHeaders)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto options = DataStore::instance();
    options->value_putInt32("m_leOutlierLoops", 0);
    Stream_OutlierFix item(shared, options);
    auto gather = offsetGather();
    item.process(gather);
    EXPECT_TRUE(shared->pickColumns().empty());
    EXPECT_EQ(item.m_pickName, "Pick_Threshhold");

    auto trended = offsetGather();
    // The presence of the headers is enough: the columns are created with no values put in them.
    // The same item is used again, so a gather it passed over must not stop it from handling the
    // next.
    for (const char* name : {"Offset", "Trend_Velocity", "Trend_Time"})
        trended->m_dictionary->index("Trace", name, DataType::Float64);
    item.process(trended);
    EXPECT_EQ(shared->pickColumns(), (std::map<std::string, bool>{{"Pick_Threshhold", true}}));
    EXPECT_TRUE(trended->tempPick_Exists("Pick_Threshhold"));
    EXPECT_TRUE(modified(trended, 0));
}
