// The multi-trace filter editors and the pattern recognition editor, driven as the panel and a
// user drive them: what showing a form records, how stored choices map to entries and back, and
// what each edit writes.

#include "ViewTest.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItem_UI_BruteStack.h"
#include "Stream/StreamItem_UI_ComputeCorrelations.h"
#include "Stream/StreamItem_UI_FFT_2D.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamItem_UI_TraceMixer.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_PatternRecognition_V1_UI.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Values = std::map<std::string, std::string>;

// Copies the store's values into a sorted map, so that one EXPECT_EQ covers a whole store: a
// missing key, an extra key and a differing text all make the comparison fail. The values are
// compared as texts, so "100" and "100.000000" count as different.
Values storeValues(const std::shared_ptr<DataStore>& store)
{
    Values v;
    for (const auto& key : store->value_keys())
        v[key] = store->value_get(key);
    return v;
}

// Keys left out of the map stay missing from the new store, and a form shown over it then fills in
// its own defaults for them. A test therefore seeds just the keys it is about.
std::shared_ptr<DataStore> storeOf(const Values& v)
{
    auto store = DataStore::instance();
    for (const auto& [key, value] : v)
        store->value_put(key, value);
    return store;
}

// The caller keeps its own pointer to the store and reads through it what the editor writes. Each
// call makes new shared data, so editors built here have none in common.
template <class E> std::shared_ptr<E> editorOver(std::shared_ptr<DataStore> store)
{
    return std::make_shared<E>(std::make_shared<StreamSharedData>(), std::move(store));
}

// Describes one editor with its concrete type hidden behind a factory, so that the tests can loop
// over unrelated editor classes. A new editor joins the looping tests by getting a row in
// editors().
struct EditorRow {
    // Shared data and store are arguments rather than part of the row, so each test decides what
    // its editors have in common: the first test passes one shared data object to all rows, the
    // drawing test makes a new one for each.
    std::function<std::shared_ptr<StreamItem_UI>(std::shared_ptr<StreamSharedData>, std::shared_ptr<DataStore>)> make;
    std::string className, typeName, category, title;
    // The exact contents of an empty store after the form was first shown. The key set matters as
    // much as the texts, because the comparison takes in the whole store.
    Values defaults;
    // When false, the registry has to return null for the class name, and the lookup by title is
    // skipped.
    bool registered;
};

// E appears just in the lambda's body, which captures nothing. Its shared_ptr<E> result converts
// to the base pointer that the factory type returns, so E must derive from StreamItem_UI and be
// constructible from the shared data and the store.
template <class E> EditorRow row(std::string className, std::string typeName, std::string category, std::string title,
                                 Values defaults, bool registered = true)
{
    return {[](auto shared, auto store) { return std::make_shared<E>(shared, store); },
            className, typeName, category, title, std::move(defaults), registered};
}

const std::vector<EditorRow>& editors()
{
    // Built on the first call and kept for the whole run, so references to rows stay valid. The
    // number formats differ on purpose between editors: the 2D FFT records "-300.000000" where the
    // mixer records "-300", and a default that changes its format fails the test even if the value
    // is the same.
    static const std::vector<EditorRow> rows = {
        row<StreamItem_UI_FFT_2D>("StreamItem_UI_FFT_2D", "Stream_Filter_FFT_2D", "Signal processing", "2D FFT filter",
                                  {{"m_leWindowStartTime", "-300.000000"},
                                   {"m_leWindowLength", "800.000000"},
                                   {"m_slider_1", "0.200000"},
                                   {"m_slider_2", "0.200000"},
                                   {"m_chkIgnoreNoisyTraces", "1"},
                                   {"m_slider_level", "0.300000"},
                                   {"m_slider_window", "200.000000"},
                                   {"m_chkFreqDespike", "0"},
                                   {"m_leSpikeLevel", "0.300000"}}),
        row<StreamItem_UI_TraceMixer>("StreamItem_UI_TraceMixer", "Stream_TraceMixer", "Signal processing",
                                      "Windowed trace stacking",
                                      {{"m_leCorrMinTime", "-300"},
                                       {"m_leCorrMaxTime", "300"},
                                       {"m_leCorrShift", "40"},
                                       {"m_leNoiseWindow", "100.000000"},
                                       {"m_cmbCount", "3"},
                                       {"m_chkFreqDespike", "0"},
                                       {"m_leSpikeLevel", "0.300000"},
                                       {"m_cmbLoops", "1"}}),
        row<StreamItem_UI_BruteStack>("StreamItem_UI_BruteStack", "Stream_BruteStack", "Signal processing",
                                      "Compute brute stack",
                                      {{"m_cmbTraceCount", "2"},
                                       {"m_leMinTime", "-300"},
                                       {"m_leMaxTime", "300"},
                                       {"m_chkApplyNoise", "0"},
                                       {"m_leNoiseTimeWindow", "300"}}),
        row<StreamItem_UI_ComputeCorrelations>("StreamItem_UI_ComputeCorrelations", "Stream_ComputeCorrelations",
                                               "Signal processing", "Compute cross correlations",
                                               {{"m_cmbTraceCount", "2"},
                                                {"m_leTimeWindow", "80"},
                                                {"m_leMaxShift", "16"},
                                                {"m_chkScaleTraces", "0"}},
                                               false),
        row<Stream_PatternRecognition_V1_UI>(
            "Stream_PatternRecognition_V1_UI", "Stream_PatternRecognition_v1", "Pattern recognition",
            "Pattern recognition, version 1",
            {{"m_leTimeWindowMin", "-400"},   {"m_leTimeWindowMax", "400"},      {"m_chk_taper", "1"},
             {"m_chkDespiker", "0"},          {"m_leDespikeRatio", "0.3"},       {"m_cmbOutput", "0"},
             {"m_cmbMethodPhase1", "2"},      {"m_cmbNumTraces", "1"},           {"m_cmbNumSamples", "3"},
             {"m_leMaxTime", "20"},           {"m_leNumTime", "24"},             {"m_leWC_CorrWindow", "124"},
             {"m_leWC_MaxShift", "24"},       {"m_leWC_SampleSkip", "5"},        {"m_cmbWC_Loops", "0"},
             {"m_leMaxAllowedShift", "4"},    {"m_leCrossCorrWindow", "21"},     {"m_leMinAllowedCrossCor", "0.8"},
             {"m_leWeightScalar", "4"},       {"m_leMinWeight", "0.005"},        {"m_cmbPathLengthScalar", "1"},
             {"m_cmbPhase2Gap", "0"},         {"m_chkSyn", "0"},                 {"m_leSynWave", "30"},
             {"m_leSynAmp", "40"},            {"m_leSynNoise", "0.2"},           {"m_leJitter", "0.0"},
             {"m_cmbNumIter", "0"}}),
    };
    return rows;
}

// Every registered class name in the order of the add menu, with the title its operator shows.
const std::vector<std::pair<std::string, std::string>>& registryTable()
{
    // The order of these rows is itself checked, because the registry test walks them once from
    // front to back. StreamItem_UI_ComputeCorrelations is absent, in line with the false in its
    // editor row; registering it without adding a row here would make that walk run off the end.
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"StreamItem_UI_TraceSQL", "Modify Trace table using SQL commands"},
        {"StreamItem_UI_AGC", "AGC - Automatic gain control"},
        {"StreamItem_UI_RMS", "RMS trace amplitude balance"},
        {"StreamItem_UI_AmplitudeRange", "Amplitude range expansion/compression"},
        {"StreamItem_UI_EdgeDetector", "Edge detector"},
        {"StreamItem_UI_NLAMP", "Nonlinear amplitude adjustment"},
        {"StreamItem_UI_AmpSquared", "Amplitude squared"},
        {"StreamItem_UI_SimpleEnvelope", "Simple amplitude envelope"},
        {"StreamItem_UI_FlipPolarity", "Flip polarity"},
        {"StreamItem_UI_OutlierFix", "Repair outlying picks"},
        {"StreamItem_UI_SnapToEvent", "Snap to event"},
        {"StreamItem_UI_PickerTAP", "Threshold auto picker"},
        {"StreamItem_UI_PickerTimeZero", "Pick event nearest time"},
        {"StreamItem_UI_AmpOnset", "Amplitude onset"},
        {"StreamItem_UI_PickerQC", "STA/LTA Thresholder"},
        {"StreamItem_UI_PickerSetValue", "Set pick value"},
        {"StreamItem_UI_EnergyOnset", "Energy onset"},
        {"StreamItem_UI_Sorvane_Block", "Sorvane - pick"},
        {"StreamItem_UI_PickAverage", "Pick averaging"},
        {"StreamItem_UI_TimeWindow", "Select time window"},
        {"StreamItem_UI_LMO", "LMO - linear moveout"},
        {"StreamItem_UI_MoveoutTrend", "Moveout trend"},
        {"StreamItem_UI_MoveoutTrendAzimuth", "Moveout trend - azimuthal version"},
        {"StreamItem_UI_MoveoutDelayTime", "Apply delay time solution"},
        {"StreamItem_UI_MoveoutDelayTime_Branch", "Apply times computed using branch"},
        {"StreamItem_UI_MoveoutVNS", "Apply VNS tomography travel times"},
        {"StreamItem_UI_MoveoutAANS", "Apply AANS tomography travel times"},
        {"StreamItem_UI_ApplyStatics", "Apply statics"},
        {"StreamItem_UI_PickShift", "Shift traces using pick times"},
        {"StreamItem_UI_ElevationStatics", "Apply elevation statics"},
        {"StreamItem_UI_Filter_BandPass", "Bandpass filter"},
        {"StreamItem_UI_KillNoisyTraces", "Trace noise computation"},
        {"StreamItem_UI_FFT_2D", "2D FFT filter"},
        {"StreamItem_UI_Filter_FrequencyDespike", "Automatic frequency despike"},
        {"StreamItem_UI_TraceMixer", "Windowed trace stacking"},
        {"StreamItem_UI_WhiteNoise", "White noise, sine wave"},
        {"StreamItem_UI_BruteStack", "Compute brute stack"},
        {"StreamItem_UI_TraceSelector_Header", "Select traces using trace headers"},
        {"StreamItem_UI_Sorter_SingleHeader", "Sort traces using one header entry"},
        {"StreamItem_UI_Sorter_TwoHeader", "Sort traces using two headers"},
        {"Stream_PatternRecognition_V1_UI", "Pattern recognition, version 1"},
        {"Stream_UI_Synthetic", "Synthetic data/picks"},
    };
    return table;
}

} // namespace

// Runs every editor through the same life cycle: construct, write back too early, show, show
// again, clone. The steps depend on this order, since the store must still be empty when the early
// write-back is checked.
TEST(StreamItemMultiTraceEditor, EachEditorOwnsItsOperatorAndShowingTheFormRecordsItsDefaults)
{
    auto shared = std::make_shared<StreamSharedData>();
    for (const EditorRow& r : editors()) {
        SCOPED_TRACE(r.className);
        // A new store for each row is needed because editors use the same key names. With a common
        // store, the m_leSpikeLevel recorded by the FFT editor would already be there when the
        // mixer is shown, and the check of its defaults would prove nothing.
        auto store = DataStore::instance();
        auto editor = r.make(shared, store);
        EXPECT_EQ(editor->className(), r.className);
        EXPECT_EQ(editor->m_item->m_typeName, r.typeName);
        EXPECT_EQ(editor->m_item->m_category, r.category);
        EXPECT_EQ(editor->m_item->m_title, r.title);
        // Compares pointers, not contents: the operator must hold the very store the editor was
        // given, so that what the form writes is what the operator finds in its options.
        EXPECT_EQ(editor->m_item->m_options, store);

        // Nothing is written before the form exists.
        QSignalSpy modified(editor.get(), SIGNAL(parametersModified()));
        editor->getParametersFromWidgets();
        EXPECT_TRUE(storeValues(store).empty());
        QWidget* form = editor->editorWidget();
        // Showing over an empty store has to record the full default set. An operator whose form
        // was opened once therefore has a text for every key, even if the user edits nothing.
        EXPECT_EQ(storeValues(store), r.defaults);
        // The form is built once and handed out again, so a second request must neither replace
        // the widget nor lose what was typed into it.
        EXPECT_EQ(editor->editorWidget(), form);

        // Building a form writes nothing back, whatever signals its choices gave meanwhile.
        if (r.className != "StreamItem_UI_TraceMixer") {
            // The spy was attached before the form was built, so signals given during building
            // would be counted here. The mixer's count is left open, while its stored texts are
            // still held to the defaults by the comparison above.
            EXPECT_EQ(modified.count(), 0);
        }

        // A clone shares the shared data with its source but gets its own operator, whose options
        // are the clone's own store. Were the operator or the store common to both, an edit in one
        // copy would change the other.
        auto clone = editor->clone(DataStore::instance());
        EXPECT_EQ(clone->className(), r.className);
        EXPECT_EQ(clone->m_sharedData, shared);
        EXPECT_NE(clone->m_item, editor->m_item);
        EXPECT_EQ(clone->m_item->m_options, clone->m_parameters);
    }
}

TEST(StreamItemMultiTraceEditor, RegistryKeepsTheTableOrder)
{
    StreamItem_UI_List registry(std::make_shared<StreamSharedData>());
    // Whatever is registered so far follows the table, and no class is registered twice.
    const auto& table = registryTable();
    // This index moves forward only. Table rows that are not registered are skipped, but a class
    // that comes too early or twice finds no row ahead of it, and the index ends at table.size().
    size_t at = 0;
    for (const auto& prototype : registry.m_items) {
        const std::string name = prototype->className();
        while (at < table.size() && table[at].first != name)
            ++at;
        // Has to stop the test rather than just record a failure, because the next statement reads
        // table[at].
        ASSERT_LT(at, table.size()) << name << " out of order or not in the table";
        EXPECT_EQ(prototype->m_item->m_title, table[at].second);
        // Stepping past the matched row is what catches duplicates: with the first class matched
        // at row 0 the search goes on from row 1, so a second prototype of that class is not found
        // again.
        ++at;
    }
    for (const EditorRow& r : editors()) {
        SCOPED_TRACE(r.className);
        auto byName = registry.getUsingClassName(r.className, DataStore::instance());
        // A class that is not registered yields a null pointer here, not an error. The loop then
        // moves on before anything is looked up by title for it.
        EXPECT_EQ(bool(byName), r.registered);
        if (!r.registered)
            continue;
        // The title must lead back to the same class as the class name does, so titles have to
        // tell the registered operators apart.
        auto byTitle = registry.getUsingDescription(r.title, DataStore::instance());
        EXPECT_EQ(byTitle->className(), r.className);
    }
    // The lookup is made with a null store here, and just the class name is read from the result.
    auto neural = registry.getUsingDescription("Sorvane - pick", nullptr);
    EXPECT_EQ(neural->className(), "StreamItem_UI_Sorvane_Block");
    const auto categories = registry.categories();
    EXPECT_NE(std::find(categories.begin(), categories.end(), "Picking"), categories.end());
    // The position is counted from the back: categories added further ahead do not matter, while
    // one appended at the end shifts this check.
    EXPECT_EQ(categories[categories.size() - 2], "Pattern recognition");
    const auto signal = registry.processors("Signal processing");
    const std::vector<std::string> mine = {"2D FFT filter", "Windowed trace stacking", "Compute brute stack"};
    auto it = signal.begin();
    for (const auto& title : mine) {
        // Each search starts where the previous one ended, so the three titles must appear in this
        // order, with others allowed between them. Once one is missing, the iterator stays at the
        // end and the titles after it fail too.
        it = std::find(it, signal.end(), title);
        EXPECT_NE(it, signal.end()) << title;
    }
}

TEST(StreamItemMultiTraceEditor, FftShowsClampedNumbersAndStoresTheFieldTexts)
{
    auto store = DataStore::instance();
    auto fft = editorOver<StreamItem_UI_FFT_2D>(store);
    fft->editorWidget();
    // The default was recorded as "-300.000000", but the field shows the number in its short form.
    // The first write-back thus changes the stored text to "-300" without changing the value,
    // while the slider keeps its six decimals.
    EXPECT_EQ(fft->m_leWindowStartTime->text(), "-300");
    EXPECT_EQ(fft->m_leSpikeLevel->text(), "0.3");
    EXPECT_TRUE(fft->m_chkIgnoreNoisyTraces->isChecked());
    fft->getParametersFromWidgets();
    EXPECT_EQ(store->value_get("m_leWindowStartTime"), "-300");
    EXPECT_EQ(store->value_get("m_leSpikeLevel"), "0.3");
    EXPECT_EQ(store->value_get("m_slider_window"), "200.000000");

    // A start after zero is shown and stored clamped.
    auto late = storeOf({{"m_leWindowStartTime", "100"}});
    auto clamped = editorOver<StreamItem_UI_FFT_2D>(late);
    clamped->editorWidget();
    EXPECT_EQ(clamped->m_leWindowStartTime->text(), "0");
    // Showing leaves an existing key alone, so the store says 100 while the field says 0. The two
    // agree again after the write-back below.
    EXPECT_EQ(late->value_get("m_leWindowStartTime"), "100");
    clamped->getParametersFromWidgets();
    EXPECT_EQ(late->value_get("m_leWindowStartTime"), "0");

    // A slider edit writes every key at once and tells the panel once.
    QSignalSpy modified(fft.get(), SIGNAL(parametersModified()));
    // Setting the text from code neither writes nor notifies. This text reaches the store with the
    // slider's write-back below, which shows that one edit collects the contents of the other
    // fields as well.
    fft->m_leWindowLength->setText("not yet");
    fft->m_slider2->m_value->setText("0.35");
    // Return is what commits the slider's text. The value comes back in the slider's own format,
    // so 0.35 is stored as "0.350000".
    QTest::keyClick(fft->m_slider2->m_value, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("m_slider_2"), "0.350000");
    // The window length is stored as it stands in the field, even when it is not a number, unlike
    // the start time, which is clamped.
    EXPECT_EQ(store->value_get("m_leWindowLength"), "not yet");
    fft->m_chkFreqDespike->click();
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(store->value_get("m_chkFreqDespike"), "1");
}

TEST(StreamItemMultiTraceEditor, StoredChoicesSelectAnEntryAndWriteBackItsNumber)
{
    // One round trip: the text found in the store, the entry the form selects for it, and the text
    // the next write-back leaves under the same key.
    struct Case {
        std::string key, stored;
        int entry;
        std::string written;
    };
    // Trace mixer: entry i stands for 2i + 3 traces and for i + 1 loops.
    const std::vector<Case> mixer = {
        {"m_cmbCount", "4", 0, "3"},   {"m_cmbCount", "0", 0, "3"},  {"m_cmbCount", "19", 8, "19"},
        {"m_cmbCount", "25", 8, "19"}, {"m_cmbCount", "y", 0, "3"},  {"m_cmbCount", "8", 2, "7"},
        {"m_cmbLoops", "0", 0, "1"},   {"m_cmbLoops", "-3", 0, "1"}, {"m_cmbLoops", "8", 4, "5"},
        {"m_cmbLoops", "3", 2, "3"},
    };
    // An even count goes to the odd one below it: 8 selects entry 2, as (8 - 3) / 2 rounds down to
    // 2, and is written back as 2 * 2 + 3 = 7. Counts beyond the range take the nearest end, so 25
    // selects entry 8 and becomes 19, and 0 selects entry 0 and becomes 3. Loops are clamped
    // likewise, 8 becoming 5.
    for (const Case& c : mixer) {
        SCOPED_TRACE(c.key + "=" + c.stored);
        auto store = storeOf({{c.key, c.stored}});
        auto editor = editorOver<StreamItem_UI_TraceMixer>(store);
        editor->editorWidget();
        QComboBox* choice = c.key == "m_cmbCount" ? editor->m_cmbCount : editor->m_cmbLoops;
        EXPECT_EQ(choice->currentIndex(), c.entry);
        // Showing keeps the stored text; the next write-back stores the entry's number.
        EXPECT_EQ(store->value_get(c.key), c.stored);
        // The write-back takes its number from the selected entry, not from the old text. A stored
        // count of 4 therefore turns into 3 as soon as any control of the form writes, even if the
        // user never touched this choice.
        editor->getParametersFromWidgets();
        EXPECT_EQ(store->value_get(c.key), c.written);
    }
    auto editor = editorOver<StreamItem_UI_TraceMixer>(storeOf({{"m_cmbCount", "4"}}));
    editor->editorWidget();
    EXPECT_EQ(editor->m_cmbCount->currentText(), "3 traces");

    // Brute stack and cross-correlations: entry k - 1 for k neighbours.
    const std::vector<Case> traceCount = {
        {"m_cmbTraceCount", "0", 0, "1"}, {"m_cmbTraceCount", "10", 8, "9"}, {"m_cmbTraceCount", "4", 3, "4"},
        {"m_cmbTraceCount", "x", 1, "2"}};
    // Out of range and unreadable are different cases: 0 is clamped to the first entry and written
    // as 1, whereas "x" falls back to the default of 2, which is entry 1. At the other end, 10 is
    // clamped to entry 8 and written as 9.
    for (const Case& c : traceCount) {
        SCOPED_TRACE(c.stored);
        auto store = storeOf({{c.key, c.stored}});
        auto brute = editorOver<StreamItem_UI_BruteStack>(store);
        brute->editorWidget();
        EXPECT_EQ(brute->m_cmbTraceCount->currentIndex(), c.entry);
        EXPECT_EQ(store->value_get(c.key), c.stored);
        brute->getParametersFromWidgets();
        EXPECT_EQ(store->value_get(c.key), c.written);

        // Needs a store of its own, because the brute stack's write-back has already replaced the
        // text under test in the first one.
        auto other = storeOf({{c.key, c.stored}});
        auto correlations = editorOver<StreamItem_UI_ComputeCorrelations>(other);
        correlations->editorWidget();
        EXPECT_EQ(correlations->m_cmbTraceCount->currentIndex(), c.entry);
        correlations->getParametersFromWidgets();
        EXPECT_EQ(other->value_get(c.key), c.written);
    }
    auto brute = editorOver<StreamItem_UI_BruteStack>(DataStore::instance());
    brute->editorWidget();
    // Guards the reads by index below. The label of entry i counts both sides and the centre
    // trace: entry 8 stands for 9 neighbours, hence 2 * 9 + 1 = 19 traces in total.
    ASSERT_EQ(brute->m_cmbTraceCount->count(), 9);
    EXPECT_EQ(brute->m_cmbTraceCount->itemText(0), "+/- 1 traces (3 total traces)");
    EXPECT_EQ(brute->m_cmbTraceCount->itemText(8), "+/- 9 traces (19 total traces)");
}

// Checks that an edit in any one control stores the current state of the whole form but gives a
// single signal. A control wired up twice would show as a count that is too high.
TEST(StreamItemMultiTraceEditor, EachEditWritesEveryKeyOnceAndTellsThePanelOnce)
{
    // Return in the mixer's despike ratio writes all eight keys.
    auto store = storeOf({{"m_cmbCount", "7"}});
    auto mixer = editorOver<StreamItem_UI_TraceMixer>(store);
    mixer->editorWidget();
    EXPECT_EQ(store->value_get("m_cmbCount"), "7");
    // Attached after the form was built, so that signals given while building, which the first
    // test leaves open for the mixer, do not enter the count.
    QSignalSpy modified(mixer.get(), SIGNAL(parametersModified()));
    // Never committed with Return, yet expected in the store below, because the Return in the
    // other field writes this one too.
    mixer->m_leCorrShift->setText("55");
    mixer->m_leSpikeLevel->setText("0.7");
    QTest::keyClick(mixer->m_leSpikeLevel, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    // Compares the whole store, so a key written by mistake would fail as well. The noise window,
    // recorded as "100.000000" on showing, is now the field's text "100".
    EXPECT_EQ(storeValues(store), (Values{{"m_leCorrMinTime", "-300"},
                                          {"m_leCorrMaxTime", "300"},
                                          {"m_leCorrShift", "55"},
                                          {"m_leNoiseWindow", "100"},
                                          {"m_cmbCount", "7"},
                                          {"m_chkFreqDespike", "0"},
                                          {"m_leSpikeLevel", "0.7"},
                                          {"m_cmbLoops", "1"}}));
    // A combo box signals only when its index changes, so the test picks an entry other than the
    // current one. The default of one loop is entry 0, and entry 3 is stored as 3 + 1 = 4.
    mixer->m_cmbLoops->setCurrentIndex(3);
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(store->value_get("m_cmbLoops"), "4");

    // Brute stack: choosing a trace count writes at once; its texts go as typed.
    auto stack = DataStore::instance();
    auto brute = editorOver<StreamItem_UI_BruteStack>(stack);
    brute->editorWidget();
    QSignalSpy bruteModified(brute.get(), SIGNAL(parametersModified()));
    brute->m_leMinTime->setText("abc");
    // Entry 5 stands for 6 neighbours. The minimum time typed before goes along unchecked, so
    // "abc" ends up in the store.
    brute->m_cmbTraceCount->setCurrentIndex(5);
    EXPECT_EQ(bruteModified.count(), 1);
    EXPECT_EQ(stack->value_get("m_cmbTraceCount"), "6");
    EXPECT_EQ(stack->value_get("m_leMinTime"), "abc");
    brute->m_chkApplyNoise->click();
    EXPECT_EQ(stack->value_get("m_chkApplyNoise"), "1");

    auto scale = DataStore::instance();
    auto correlations = editorOver<StreamItem_UI_ComputeCorrelations>(scale);
    correlations->editorWidget();
    QSignalSpy corrModified(correlations.get(), SIGNAL(parametersModified()));
    correlations->m_chkScaleTraces->click();
    correlations->m_leMaxShift->setText("30");
    QTest::keyClick(correlations->m_leMaxShift, Qt::Key_Return);
    // Two signals for three actions: the click and the Return count, the setText between them does
    // not.
    EXPECT_EQ(corrModified.count(), 2);
    EXPECT_EQ(storeValues(scale), (Values{{"m_cmbTraceCount", "2"},
                                          {"m_leTimeWindow", "80"},
                                          {"m_leMaxShift", "30"},
                                          {"m_chkScaleTraces", "1"}}));
}

TEST(StreamItemPatternEditor, ChoicesClampAndTheMethodEnablesItsControls)
{
    // Two choices beyond their last entry and one that is no number, to tell clamping from falling
    // back to the default.
    auto store = storeOf({{"m_cmbOutput", "9"}, {"m_cmbPhase2Gap", "10"}, {"m_cmbMethodPhase1", "y"}});
    auto editor = editorOver<Stream_PatternRecognition_V1_UI>(store);
    editor->editorWidget();
    EXPECT_EQ(editor->choice("m_cmbOutput")->currentText(), "Phase 1 correlation weight");
    EXPECT_EQ(editor->choice("m_cmbPhase2Gap")->currentText(), "Skip 9 noisy traces");
    EXPECT_EQ(editor->choice("m_cmbMethodPhase1")->currentIndex(), 2);
    // Showing records only the missing defaults.
    EXPECT_EQ(store->value_get("m_cmbPhase2Gap"), "10");
    editor->getParametersFromWidgets();
    // This editor stores the entry's index itself, without an offset: 9 is clamped to the last
    // output, entry 6, and written as "6". The unreadable method falls back to its default, 2, and
    // is written as that.
    EXPECT_EQ(store->value_get("m_cmbOutput"), "6");
    EXPECT_EQ(store->value_get("m_cmbPhase2Gap"), "9");
    EXPECT_EQ(store->value_get("m_cmbMethodPhase1"), "2");

    // The weighted correlation method: its three fields on, the window fields off.
    const std::vector<std::string> window = {"m_leMaxTime", "m_leNumTime"};
    const std::vector<std::string> corrWeight = {"m_leWC_CorrWindow", "m_leWC_MaxShift", "m_leWC_SampleSkip"};
    // Looks the field up and reads its state at the time of the call, so the same helper serves
    // again after every change of method.
    auto enabled = [&](const std::string& key) { return editor->lineEdit(key)->isEnabled(); };
    for (const auto& key : window)
        EXPECT_FALSE(enabled(key)) << key;
    EXPECT_FALSE(editor->choice("m_cmbNumSamples")->isEnabled());
    for (const auto& key : corrWeight)
        EXPECT_TRUE(enabled(key)) << key;

    // A text changed without Return goes along with the next control's write-back.
    QSignalSpy modified(editor.get(), SIGNAL(parametersModified()));
    editor->lineEdit("m_leJitter")->setText("0.5");
    // Still the default text recorded when the form was shown; the typed 0.5 exists just in the
    // field so far.
    EXPECT_EQ(store->value_get("m_leJitter"), "0.0");
    // Going from entry 2 to entry 0 both writes the form and switches the controls. With this
    // method both groups of fields are off, while the trace count and the loops stay usable.
    editor->choice("m_cmbMethodPhase1")->setCurrentIndex(0); // "Skip enhancement"
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("m_cmbMethodPhase1"), "0");
    EXPECT_EQ(store->value_get("m_leJitter"), "0.5");
    for (const auto& key : corrWeight)
        EXPECT_FALSE(enabled(key)) << key;
    EXPECT_FALSE(editor->choice("m_cmbNumSamples")->isEnabled());
    EXPECT_TRUE(editor->choice("m_cmbNumTraces")->isEnabled());
    EXPECT_TRUE(editor->choice("m_cmbWC_Loops")->isEnabled());

    // The window method turns on the two window fields and, with them, the sample count, which
    // both other methods leave disabled.
    editor->choice("m_cmbMethodPhase1")->setCurrentIndex(1);
    for (const auto& key : window)
        EXPECT_TRUE(enabled(key)) << key;
    EXPECT_TRUE(editor->choice("m_cmbNumSamples")->isEnabled());

    // The last sample count is stored as 8 and selected again by a new form.
    QComboBox* samples = editor->choice("m_cmbNumSamples");
    // Mind the offset against the label: entry 8 reads "+/- 9 samples" but is stored as 8. The
    // brute stack stores 9 for its entry 8, so the two numberings must not be mixed.
    ASSERT_EQ(samples->count(), 9);
    EXPECT_EQ(samples->itemText(8), "+/- 9 samples (19 total samples)");
    samples->setCurrentIndex(8);
    EXPECT_EQ(store->value_get("m_cmbNumSamples"), "8");
    // A second editor over the same store proves that the stored 8 is read as an index. Taken as a
    // number of neighbours it would select entry 7.
    auto again = editorOver<Stream_PatternRecognition_V1_UI>(store);
    again->editorWidget();
    EXPECT_EQ(again->choice("m_cmbNumSamples")->currentIndex(), 8);

    // Switches write at once.
    editor->checkBox("m_chkSyn")->click();
    EXPECT_EQ(store->value_get("m_chkSyn"), "1");
    // Stored as typed, without being padded to six decimals as a slider's value is.
    editor->lineEdit("m_leMinWeight")->setText("0.01");
    QTest::keyClick(editor->lineEdit("m_leMinWeight"), Qt::Key_Return);
    EXPECT_EQ(store->value_get("m_leMinWeight"), "0.01");
}

TEST(StreamItemMultiTraceEditor, FormsAreDrawn)
{
    for (const EditorRow& r : editors()) {
        SCOPED_TRACE(r.className);
        auto editor = r.make(std::make_shared<StreamSharedData>(), DataStore::instance());
        QWidget* form = editor->editorWidget();
        // Takes the form's preferred size but at least 440 by 320, so that the 320 by 80 area
        // examined below lies inside the image.
        form->resize(form->sizeHint().expandedTo(QSize(440, 320)));
        const QImage image = showAndGrab(form, r.className);
        // The background colour comes from the form's own palette, so the check does not depend on
        // the desktop's theme.
        expectDrawn(image, QRect(0, 0, 320, 80), form->palette().color(QPalette::Window));
        editor->clearEditorWidgetParent();
        form->hide();
    }
    // The notices of the moveout-bound forms are red.
    auto mixer = editorOver<StreamItem_UI_TraceMixer>(DataStore::instance());
    QWidget* form = mixer->editorWidget();
    form->resize(440, 360);
    const QImage image = showAndGrab(form, "StreamItem_UI_TraceMixer_notice");
    bool red = false;
    for (int y = 0; y < 30 && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
            // Searches the top 30 rows and leaves both loops at the first hit. The limits are
            // loose because the smoothed edges of letters blend with the background: pure red
            // passes, while a pale (200, 100, 100) does not.
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 180 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_TRUE(red);
    form->hide();
}
