// The picking, pick-editing, moveout and time-window item editors, driven as the panel and a
// user drive them, over a stream without a merge and over a merge built the way users build one.

#include "ViewTest.h"

#include "../../core/Job/JobMergeFixture.h"
#include "Capture.h"
#include "StreamEditorTestRows.h"
#include "SyntheticMergeFixture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/SingleChildWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/MergeModelSelectionWidget.h"
#include "Shared/OffsetRangeWidget_Grid.h"
#include "Shared/PolygonActionWidget_Grid.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamEditorControlWidget.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI_AGC.h"
#include "Stream/StreamItem_UI_AmpOnset.h"
#include "Stream/StreamItem_UI_EnergyOnset.h"
#include "Stream/StreamItem_UI_LMO.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamItem_UI_MoveoutAANS.h"
#include "Stream/StreamItem_UI_MoveoutDelayTime.h"
#include "Stream/StreamItem_UI_MoveoutDelayTime_Branch.h"
#include "Stream/StreamItem_UI_MoveoutTrend.h"
#include "Stream/StreamItem_UI_MoveoutVNS.h"
#include "Stream/StreamItem_UI_OutlierFix.h"
#include "Stream/StreamItem_UI_PickAverage.h"
#include "Stream/StreamItem_UI_PickerQC.h"
#include "Stream/StreamItem_UI_PickerSetValue.h"
#include "Stream/StreamItem_UI_PickerTAP.h"
#include "Stream/StreamItem_UI_PickerTimeZero.h"
#include "Stream/StreamItem_UI_SnapToEvent.h"
#include "Stream/StreamItem_UI_TimeWindow.h"
#include "Stream/StreamSharedData.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The settings both trend editors start with. The plain trend row adds its three window keys to
// them through with(), while the azimuthal row uses them as they are, so a change here alters what
// is expected of both.
const Values kTrendKeys = {{"CDP", "1"}, {"Shot", "1"}, {"Station", "1"}, {"m_leBulk", "0"}};

// Merges two tables of expected settings; on a shared key the entry from more wins. It therefore
// serves both to add keys and to change one: with(kTomoSwitches, {{"applyStationResidual", "0"}})
// gives the four switches with that one turned from "1" to "0". The base is taken by value, so the
// shared constants stay unchanged.
Values with(Values base, const Values& more)
{
    for (const auto& [key, value] : more)
        base[key] = value;
    return base;
}

// Expected in the store of both tomography editors, although the AANS form shows only two boxes
// and the VNS form four. The keys without a box are still recorded with these defaults.
const Values kTomoSwitches = {{"applyShotResidual", "1"},
                              {"applyStationResidual", "1"},
                              {"useGaussSeidelTerms", "1"},
                              {"useEikonalCode", "0"}};

// In registration order.
const std::vector<EditorRow>& editors()
{
    // Built once, on the first call, and shared by the tests that loop over every editor:
    // defaults, registry lookup and drawing. A new row is picked up by all three. The settings are
    // compared as text, so the spelling of a number counts: values held by sliders carry six
    // decimals ("50.000000"), while those typed in a line edit are kept as written ("40").
    static const std::vector<EditorRow> rows = {
        {make<StreamItem_UI_OutlierFix>(), "StreamItem_UI_OutlierFix", "Stream_OutlierFix", "Picking",
         "Repair outlying picks",
         {{"PickEvent", "Peak"}, {"Pick", "Pick_Threshhold"}, {"m_leOutlierDT", "15"}, {"m_leOutlierLoops", "1"},
          {"m_chkKillOutliers", "0"}, {"m_leOutlierKillDT", "200"}}},
        {make<StreamItem_UI_SnapToEvent>(), "StreamItem_UI_SnapToEvent", "Stream_SnapToEvent", "Picking",
         "Snap to event",
         {{"Pick_From", "Pick_User"}, {"Pick_To", "Pick_User"}, {"PickEvent", "Peak"}, {"Shift", "0.000000"}}},
        {make<StreamItem_UI_PickerTAP>(), "StreamItem_UI_PickerTAP", "Stream_PickerTAP", "Picking",
         "Threshold auto picker",
         {{"Threshhold", "50.000000"}, {"PickEvent", "Peak"}, {"Pick", "Pick_Threshhold"}, {"m_chkSTALTA", "0"},
          {"m_leShortWindow", "40"}, {"m_leLongWindow", "100"}, {"m_sliderCutoff", "2.000000"}, {"m_chkVelFan", "0"},
          {"m_leFanMinVel", "1000"}, {"m_leFanMaxVel", "22000"}, {"m_chkOutliers", "0"}, {"m_leOutlierDT", "40"},
          {"m_leOutlierLoops", "1"}, {"m_chkKillOutliers", "0"}, {"m_leOutlierKillDT", "200"}}},
        {make<StreamItem_UI_PickerTimeZero>(), "StreamItem_UI_PickerTimeZero", "Stream_PickerTimeZero", "Picking",
         "Pick event nearest time", {{"PickEvent", "Peak"}, {"Pick", "Pick_NearestTime"}, {"Shift", "0.000000"}}},
        {make<StreamItem_UI_AmpOnset>(), "StreamItem_UI_AmpOnset", "Stream_AmpOnset", "Picking", "Amplitude onset",
         {{"Pick", "Pick_AmplitudeOnset"}, {"m_lePercent", "50.000000"}}},
        {make<StreamItem_UI_PickerQC>(), "StreamItem_UI_PickerQC", "Stream_PickerQC", "Picking", "STA/LTA Thresholder",
         {{"m_comboName", "Pick_User"}, {"m_leWindowSTA", "50"}, {"m_leWindowLTA", "200"},
          {"m_leHeaderName", "STA_LTA"}, {"m_chkKill", "0"}, {"m_sliderCutoff", "2.000000"}}},
        {make<StreamItem_UI_PickerSetValue>(), "StreamItem_UI_PickerSetValue", "Stream_PickerSetValue", "Picking",
         "Set pick value", {}, true, false},
        {make<StreamItem_UI_EnergyOnset>(), "StreamItem_UI_EnergyOnset", "Stream_EnergyOnset", "Picking",
         "Energy onset",
         {{"Pick_From", "Pick_User"}, {"Pick_To", "Pick_User"}, {"m_leWindowMin", "-100"}, {"m_leWindowMax", "100"},
          {"m_lePercent", "30"}, {"m_chkUseHilbert", "0"}},
         true, false},
        {make<StreamItem_UI_PickAverage>(), "StreamItem_UI_PickAverage", "Stream_PickAverage", "Picking",
         "Pick averaging", {{"Pick", "Pick_Back3"}, {"m_leMaxStdDev", "20"}}},
        {make<StreamItem_UI_TimeWindow>(), "StreamItem_UI_TimeWindow", "Stream_TimeWindow", "Moveout",
         "Select time window", {{"m_leTime", "-300"}, {"m_leDigi", "4"}, {"m_leSamples", "200"}}},
        {make<StreamItem_UI_LMO>(), "StreamItem_UI_LMO", "Stream_LMO", "Moveout", "LMO - linear moveout",
         {{"Velocity", "4000.000000"}, {"m_chkZeroMean", "0"}, {"m_chkUseDistance", "0"}}},
        {make<StreamItem_UI_MoveoutTrend>(), "StreamItem_UI_MoveoutTrend", "Stream_MoveoutTrend", "Moveout",
         "Moveout trend",
         with(kTrendKeys, {{"m_chkCreateWindowedGather", "0"}, {"m_leWindowT0", "-300"}, {"m_leWindowNumSamp", "200"}})},
        {make<StreamItem_UI_MoveoutTrendAzimuth>(), "StreamItem_UI_MoveoutTrendAzimuth", "Stream_MoveoutTrend_Azimuth",
         "Moveout", "Moveout trend - azimuthal version", kTrendKeys},
        {make<StreamItem_UI_MoveoutDelayTime>(), "StreamItem_UI_MoveoutDelayTime", "Stream_MoveoutDelayTime", "Moveout",
         "Apply delay time solution",
         {{"ModelName_DelayTime", ""}, {"m_chkRemoveTraces", "1"}, {"m_chkApplyVel", "1"}, {"m_chkApplyShotDT", "1"},
          {"m_chkApplyStationDT", "1"}, {"m_chkApplyAnis", "0"}, {"m_cmbUphole", "0"}, {"m_cmbWater", "0"}}},
        {make<StreamItem_UI_MoveoutDelayTime_Branch>(), "StreamItem_UI_MoveoutDelayTime_Branch",
         "Stream_MoveoutDelayTime_Branch", "Moveout", "Apply times computed using branch",
         {{"ModelName_DelayTime", ""}}},
        {make<StreamItem_UI_MoveoutVNS>(), "StreamItem_UI_MoveoutVNS", "Stream_MoveoutVNS", "Moveout",
         "Apply VNS tomography travel times", with(kTomoSwitches, {{"ModelName_VNS", ""}})},
        {make<StreamItem_UI_MoveoutAANS>(), "StreamItem_UI_MoveoutAANS", "Stream_MoveoutAANS", "Moveout",
         "Apply AANS tomography travel times", with(kTomoSwitches, {{"ModelName_AANS", ""}})},
    };
    return rows;
}

// The JobMerge fixture with picks ("Pick_User", "Pick_Back1"), opened.
struct PickMerge {
    // The order of these three members matters, because members are initialised in the order they
    // are declared: the files must exist before the merge is opened from them, and the merge
    // before the shared data refers to it. They are destroyed in reverse, so the files outlive
    // this object's hold on the merge.
    JobMerge files{3, 12, 200, nullptr, 1, true};
    std::shared_ptr<Program_Merge> merge = files.open();
    // The lambda reads merge through this, which works only because merge is declared above and
    // already has its value.
    std::shared_ptr<StreamSharedData> shared = [this] {
        auto s = std::make_shared<StreamSharedData>();
        s->m_merge = merge;
        return s;
    }();

    // Makes a model the merge can list: a folder <merge path>/<kind>/<name> holding a small
    // Description.file. The kind is the folder name, such as "DelayTime" or "AANS". The tests call
    // this before they build an editor, so that the chooser finds the model when it is filled.
    void addModel(const std::string& kind, const std::string& name)
    {
        const std::string folder = files.path() + "/" + kind + "/" + name;
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is closed and on disk when this statement ends.
        std::ofstream(folder + "/Description.file") << "x";
    }

    // Takes a row of the shot table, not a shot number: the ShotID is looked up first, and the
    // merge gathers by that. Each call fills a new Gather, so a test can process one copy and then
    // ask for the same row again to get data the first run has not touched.
    std::shared_ptr<Gather> shot(int row)
    {
        auto shots = merge->geometry_Shot();
        const int64_t id =
            shots->getInt64(static_cast<size_t>(row), static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
        auto g = Gather::instance();
        capture([&] { merge->gather(g, static_cast<long>(id), true, "Shot"); });
        return g;
    }
};

// Returns the texts in list order, so comparing them checks the order and the absence of extra
// entries as well as the names.
QStringList entries(QComboBox* list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

} // namespace

// Runs every row of the table through the same check with a single shared data object that has no
// merge, so the defaults have to come out without one.
TEST(StreamPickMoveoutEditors, EachOwnsItsOperatorAndRecordsItsDefaults)
{
    auto shared = std::make_shared<StreamSharedData>();
    for (const auto& row : editors())
        expectEditorRow(row, shared);
}

// Looks each editor up in both ways the registry offers, by class name with a store and by menu
// title, and checks that both lead to the same class. The lists of titles are then compared in
// full, so a renamed, moved or added kind shows up here.
TEST(StreamPickMoveoutEditors, RegistryHoldsThemInTableOrder)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItem_UI_List registry(shared);
    for (const auto& row : editors()) {
        // Names the class in any failure message of this turn; without it a failure in the loop
        // would not tell which row it came from.
        SCOPED_TRACE(row.className);
        auto store = DataStore::instance();
        auto editor = registry.getUsingClassName(row.className, store);
        // This has to be an ASSERT, since the next lines dereference the editor.
        ASSERT_TRUE(editor);
        // The editor must work on the very store it was given. These are pointers, so a copy with
        // equal contents would fail.
        EXPECT_EQ(editor->m_parameters, store);
        EXPECT_EQ(editor->m_item->m_typeName, row.typeName);
        // Only the class name of this editor is read, so no store is passed.
        auto byTitle = registry.getUsingDescription(row.title, nullptr);
        ASSERT_TRUE(byTitle);
        EXPECT_EQ(byTitle->className(), row.className);
    }
    EXPECT_EQ(registry.processors("Moveout"),
              (std::vector<std::string>{"Select time window", "LMO - linear moveout", "Moveout trend",
                                        "Moveout trend - azimuthal version", "Apply delay time solution",
                                        "Apply times computed using branch", "Apply VNS tomography travel times",
                                        "Apply AANS tomography travel times"}));
    // Category names are matched with regard to case, unlike the pick and model names in the
    // editors below.
    EXPECT_TRUE(registry.processors("moveout").empty());
    // The picking titles keep the table's order (other picking kinds may sit between them).
    std::vector<std::string> picking;
    // The outer loop runs over the registry's titles, so the collected order is the registry's;
    // the table only decides which titles are kept.
    for (const auto& title : registry.processors("Picking"))
        for (const auto& row : editors())
            if (row.title == title)
                picking.push_back(title);
    EXPECT_EQ(picking, (std::vector<std::string>{"Repair outlying picks", "Snap to event", "Threshold auto picker",
                                                 "Pick event nearest time", "Amplitude onset", "STA/LTA Thresholder",
                                                 "Set pick value", "Energy onset", "Pick averaging"}));
    // With these the table is complete: 42 kinds in ten categories.
    EXPECT_EQ(registry.m_items.size(), 42u);
    EXPECT_EQ(registry.categories(),
              (std::vector<std::string>{"Database", "Amplitude", "Picking", "Moveout", "Time shifts", "Signal processing",
                                        "Trace selection", "Gather sorting", "Pattern recognition", "Synthetics"}));
    // One more than the nine titles compared above: the registry also holds a picking kind that
    // has no row in this table, which the filter has dropped.
    EXPECT_EQ(registry.processors("Picking").size(), 10u);
}

// Opens every editor over a merge with picks and one delay time model, and grabs a picture of each
// form under its class name.
TEST(StreamPickMoveoutEditors, FormsAreDrawn)
{
    PickMerge m;
    m.addModel("DelayTime", "line");
    for (const auto& row : editors()) {
        SCOPED_TRACE(row.className);
        auto editor = row.make(m.shared, DataStore::instance());
        QWidget* form = editor->editorWidget();
        // The form gets its preferred size but at least 420 by 240, so the 320 by 60 strip
        // examined below lies inside it even when an editor asks for little room.
        form->resize(form->sizeHint().expandedTo(QSize(420, 240)));
        const QImage image = showAndGrab(form, "pick-moveout-" + row.className);
        expectDrawn(image, QRect(0, 0, 320, 60), form->palette().color(QPalette::Window));
        // The form is detached and hidden before the editor goes out of scope at the end of the
        // turn, so that it does not remain on screen for the next one.
        editor->clearEditorWidgetParent();
        form->hide();
    }
}

// Follows one editor through its life: opening the form leaves the store alone, Return and a tick
// box only raise the signal, and a new pick column writes everything that was pending. The steps
// build on each other, so the signal counts accumulate and the order cannot be changed.
TEST(StreamPickMoveoutEditors, ThresholdPickerKeepsItsPickNameAndClampsOnlyWhatItShows)
{
    PickMerge m;
    const auto versions = m.merge->trace_pickVersions();
    // These two checks guard the test itself. If the merge already had "Pick_Refined", the name
    // would be listed anyway, and the count of one extra entry below would prove nothing.
    ASSERT_NE(std::find(versions.begin(), versions.end(), "Pick_User"), versions.end());
    ASSERT_EQ(std::find(versions.begin(), versions.end(), "Pick_Refined"), versions.end());

    // The merge lacks the picker's column: the name is listed, selected and written back as it was.
    auto store = DataStore::instance();
    // Each value tries a different rule: a pick name the merge does not have, a threshold above
    // the slider's range, a cutoff within its range, and an event that is not on offer.
    store->value_put("Pick", "Pick_Refined");
    store->value_put("Threshhold", "150");
    store->value_put("m_sliderCutoff", "7");
    store->value_put("PickEvent", "PlusToMinus");
    StreamItem_UI_PickerTAP tap(m.shared, store);
    tap.editorWidget();
    EXPECT_EQ(tap.m_comboPick->currentText(), "Pick_Refined");
    EXPECT_EQ(tap.m_comboPick->count(), static_cast<int>(versions.size()) + 1);
    EXPECT_EQ(entries(tap.m_comboEvent), (QStringList{"Peak", "Trough"}));
    // An unknown event falls back to the first entry, while an unknown pick name is added to its
    // list. The difference matters because a pick column may be created later by the run, whereas
    // the events are a fixed choice.
    EXPECT_EQ(tap.m_comboEvent->currentText(), "Peak");
    EXPECT_DOUBLE_EQ(tap.m_sliderThreshold->value(), 99.0);
    EXPECT_DOUBLE_EQ(tap.m_sliderCutoff->value(), 7.0);
    // The slider shows 99 for the stored 150, but opening the form must not change the stream: the
    // clamped number reaches the store only with a write-back.
    EXPECT_EQ(store->value_get("Threshhold"), "150");
    EXPECT_EQ(tap.m_tabs->count(), 3);
    EXPECT_EQ(tap.m_tabs->tabText(2), "Outlier edits");
    tap.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Pick"), "Pick_Refined");

    // Return in a text only tells the panel.
    QSignalSpy modified(&tap, SIGNAL(parametersModified()));
    tap.m_leOutlierLoops->setText("3");
    QTest::keyClick(tap.m_leOutlierLoops, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    // The store still has the "1" from the write-back above; the typed "3" waits in the form.
    EXPECT_EQ(store->value_get("m_leOutlierLoops"), "1");
    tap.m_chkVelFan->click();
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(store->value_get("m_chkVelFan"), "0");

    // Choosing another pick column writes the whole editor at once.
    tap.m_comboPick->setCurrentIndex(tap.m_comboPick->findText("Pick_User"));
    EXPECT_EQ(modified.count(), 3);
    EXPECT_EQ(store->value_get("Pick"), "Pick_User");
    // The two edits announced earlier, the loops and the velocity fan box, arrive only now,
    // together with the new column.
    EXPECT_EQ(store->value_get("m_leOutlierLoops"), "3");
    EXPECT_EQ(store->value_get("m_chkVelFan"), "1");
    // The stored 150 was shown as 99, and a slider is written with six decimals, hence
    // "99.000000".
    EXPECT_EQ(store->value_get("Threshhold"), "99.000000");
    EXPECT_EQ(store->value_get("m_sliderCutoff"), "7.000000");
    EXPECT_EQ(store->value_get("PickEvent"), "Peak");

    // Names match without regard to case; without a merge the standard names are offered.
    for (const auto& [shared, expected] :
         std::vector<std::pair<std::shared_ptr<StreamSharedData>, int>>{{m.shared, static_cast<int>(versions.size())},
                                                                         {std::make_shared<StreamSharedData>(), 9}}) {
        // Run once with the merge and once without. In both cases "pick_user" finds the listed
        // "Pick_User", so no entry is added: the count equals the merge's versions in the first
        // case and the nine standard names in the second. The write-back then replaces the stored
        // spelling by the listed one.
        auto lower = DataStore::instance();
        lower->value_put("Pick", "pick_user");
        StreamItem_UI_PickerTAP again(shared, lower);
        again.editorWidget();
        EXPECT_EQ(again.m_comboPick->currentText(), "Pick_User");
        EXPECT_EQ(again.m_comboPick->count(), expected);
        again.getParametersFromWidgets();
        EXPECT_EQ(lower->value_get("Pick"), "Pick_User");
    }
}

// Opens several pick editors on shared data that has no merge, so that their lists come from the
// standard names, and compares how each treats stored values that it does not offer or cannot
// show.
TEST(StreamPickMoveoutEditors, PickNamesAndEventsWithoutAMerge)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto store = DataStore::instance();
    store->value_put("m_comboName", "Pick_NN");
    StreamItem_UI_PickerQC qc(shared, store);
    qc.editorWidget();
    EXPECT_EQ(qc.m_comboName->itemText(0), "Pick_User");
    EXPECT_EQ(qc.m_comboName->currentText(), "Pick_NN");

    // An unknown name joins the list; an unknown event does not.
    auto near = DataStore::instance();
    // The column name is added to the list as it is, "trough" is matched to "Trough" despite its
    // case, and -5000 lies beyond this editor's shift range, so the slider stops at -1000.
    near->value_put("Pick", "My_Picks");
    near->value_put("PickEvent", "trough");
    near->value_put("Shift", "-5000");
    StreamItem_UI_PickerTimeZero zero(shared, near);
    zero.editorWidget();
    EXPECT_EQ(zero.m_comboPick->currentText(), "My_Picks");
    EXPECT_EQ(entries(zero.m_comboEvent), (QStringList{"Peak", "Trough", "None"}));
    EXPECT_EQ(zero.m_comboEvent->currentText(), "Trough");
    EXPECT_DOUBLE_EQ(zero.m_sliderShift->value(), -1000.0);
    // The copy gets its own store and builds its own form from it, so it has to clamp the shift by
    // itself. It also needs an operator of its own: if the two shared one, editing the copy would
    // change the original.
    auto copy = zero.clone(near->clone());
    copy->editorWidget();
    // The copy comes back as the base type. The cast is valid because it was cloned from an editor
    // of exactly this class.
    EXPECT_DOUBLE_EQ(static_cast<StreamItem_UI_PickerTimeZero&>(*copy).m_sliderShift->value(), -1000.0);
    EXPECT_EQ(copy->m_item->m_typeName, "Stream_PickerTimeZero");
    EXPECT_NE(copy->m_item, zero.m_item);

    auto snap = DataStore::instance();
    snap->value_put("Shift", "-5000");
    StreamItem_UI_SnapToEvent snapper(shared, snap);
    snapper.editorWidget();
    // The same -5000 that the previous editor cut to -1000 lies within this slider's range. The
    // two shift limits differ, so they must not be merged into one.
    EXPECT_DOUBLE_EQ(snapper.m_sliderShift->value(), -5000.0);

    // Slider reads never fail on text that is no number.
    auto odd = DataStore::instance();
    // Text that cannot be read as a number gives the editor's default of 50 rather than an
    // exception or zero.
    odd->value_put("m_lePercent", "abc");
    StreamItem_UI_AmpOnset onset(shared, odd);
    onset.editorWidget();
    EXPECT_DOUBLE_EQ(onset.m_sliderPercent->value(), 50.0);
}

// In this editor Return does more than tell the panel: the number is checked, the line edit is
// corrected and the store is written, all with one signal.
TEST(StreamPickMoveoutEditors, EnergyOnsetChecksItsNumbersOnWriteBack)
{
    // The pointer to member lets a table row name the line edit to type into, although each row
    // gets a fresh editor whose widgets do not exist yet when the table is built.
    struct Case {
        QLineEdit* StreamItem_UI_EnergyOnset::*edit;
        std::string key, typed, shown, stored;
    };
    // Text that is no number brings back the default, so "abc" becomes -100. A number outside the
    // limits moves to the nearest one: percent 150 becomes 99, percent 0.2 becomes 1, and -300000
    // becomes -200000. The form shows the plain number, while the store gets it with six decimals.
    const std::vector<Case> cases = {
        {&StreamItem_UI_EnergyOnset::m_leWindowMin, "m_leWindowMin", "abc", "-100", "-100.000000"},
        {&StreamItem_UI_EnergyOnset::m_lePercent, "m_lePercent", "150", "99", "99.000000"},
        {&StreamItem_UI_EnergyOnset::m_lePercent, "m_lePercent", "0.2", "1", "1.000000"},
        {&StreamItem_UI_EnergyOnset::m_leWindowMax, "m_leWindowMax", "-300000", "-200000", "-200000.000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key + " " + c.typed);
        auto store = DataStore::instance();
        StreamItem_UI_EnergyOnset editor(std::make_shared<StreamSharedData>(), store);
        editor.editorWidget();
        EXPECT_EQ(editor.m_leWindowMin->text(), "-100");
        QSignalSpy modified(&editor, SIGNAL(parametersModified()));
        // Resolved only after editorWidget() has built the form, because until then the member
        // does not point to a line edit of this editor.
        QLineEdit* edit = editor.*(c.edit);
        edit->setText(QString::fromStdString(c.typed));
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(modified.count(), 1);
        EXPECT_EQ(edit->text().toStdString(), c.shown);
        EXPECT_EQ(store->value_get(c.key), c.stored);
    }
}

// Shows the same split as the threshold picker: Return leaves the store as it was, and choosing a
// pick column writes the whole form, including the text typed before.
TEST(StreamPickMoveoutEditors, OutlierRepairAnnouncesTextsAndWritesOnAChoice)
{
    auto store = DataStore::instance();
    StreamItem_UI_OutlierFix editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    editor.m_leOutlierLoops->setText("4");
    QTest::keyClick(editor.m_leOutlierLoops, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("m_leOutlierLoops"), "1");
    // "Pick_Back1" comes from the standard names here, as there is no merge. If it were not
    // listed, findText would return -1 and the combo box would be left without a choice.
    editor.m_comboPick->setCurrentIndex(editor.m_comboPick->findText("Pick_Back1"));
    EXPECT_EQ(modified.count(), 2);
    // The whole store is compared, so an extra key written by the editor would fail as much as a
    // wrong value.
    EXPECT_EQ(values(store), (Values{{"PickEvent", "Peak"},
                                     {"Pick", "Pick_Back1"},
                                     {"m_leOutlierDT", "15"},
                                     {"m_leOutlierLoops", "4"},
                                     {"m_chkKillOutliers", "0"},
                                     {"m_leOutlierKillDT", "200"}}));
    // The clone reads a copy of the store, so seeing "4" and "Pick_Back1" in its form shows that
    // the values really went through the store and not just through the widgets.
    auto copy = editor.clone(store->clone());
    copy->editorWidget();
    auto& shown = static_cast<StreamItem_UI_OutlierFix&>(*copy);
    EXPECT_EQ(shown.m_comboPick->currentText(), "Pick_Back1");
    EXPECT_EQ(shown.m_leOutlierLoops->text(), "4");
    EXPECT_EQ(copy->m_item->m_typeName, "Stream_OutlierFix");
}

// The versions to average are a list selection, stored as a list and not as a single value. The
// test first writes back an untouched form, then lets the user choose, and last clears the choice.
TEST(StreamPickMoveoutEditors, PickAveragingKeepsItsVersionsUntilTheUserChooses)
{
    PickMerge m;
    auto store = DataStore::instance();
    // The merge has "Pick_Back1" but not "Pick_Gone". Both must come up selected; otherwise merely
    // opening and writing back the form would drop a version from the stream.
    store->list_put("m_listWidget", {"Pick_Back1", "Pick_Gone"});
    StreamItem_UI_PickAverage editor(m.shared, store);
    editor.editorWidget();
    QStringList selected;
    for (auto* item : editor.m_listWidget->selectedItems())
        selected << item->text();
    // Qt does not promise an order for selectedItems(), so the names are sorted before they are
    // compared.
    selected.sort();
    EXPECT_EQ(selected, (QStringList{"Pick_Back1", "Pick_Gone"}));
    editor.getParametersFromWidgets();
    EXPECT_EQ(store->list_get("m_listWidget"), (std::vector<std::string>{"Pick_Back1", "Pick_Gone"}));

    // Neither the output name nor the deviation tells the panel; "Apply options" writes all.
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    // Both edits are made on purpose without a signal, so the zero below covers the combo box as
    // well as Return in the line edit.
    editor.m_comboPick->setCurrentIndex(0);
    editor.m_leMaxStdDev->setText("12");
    QTest::keyClick(editor.m_leMaxStdDev, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 0);

    editor.m_listWidget->clearSelection();
    // Calling first() on an empty result is not allowed, so the names used here must be in the
    // list; the fixture's merge has both.
    for (const char* name : {"Pick_User", "Pick_Back1"})
        editor.m_listWidget->findItems(name, Qt::MatchExactly).first()->setSelected(true);
    QTest::mouseClick(editor.m_applyButton, Qt::LeftButton);
    EXPECT_EQ(modified.count(), 1);
    auto stored = store->list_get("m_listWidget");
    std::sort(stored.begin(), stored.end());
    EXPECT_EQ(stored, (std::vector<std::string>{"Pick_Back1", "Pick_User"}));
    EXPECT_EQ(store->value_get("m_leMaxStdDev"), "12");

    // An empty selection made by the user is stored as an empty list. The rule that keeps stored
    // names applies to versions that are missing from the merge, not to ones the user has
    // deselected.
    editor.m_listWidget->clearSelection();
    QTest::mouseClick(editor.m_applyButton, Qt::LeftButton);
    EXPECT_TRUE(store->list_get("m_listWidget").empty());
}

// This editor differs from most of the others in that it records no defaults when it is opened,
// which is why its row in the table has no settings. The store changes only through a write-back,
// and what that writes depends on whether the user has touched the form.
TEST(StreamPickMoveoutEditors, SetPickValueKeepsItsStoredLimitsUntilEdited)
{
    auto store = DataStore::instance();
    // The "7" and the "x" are not valid choices for their combo boxes. They are included to show
    // that an untouched form hands back even values it cannot display, while a later edit replaces
    // them.
    const Values stored = {{"Value", "12.5"},          {"Offset_Method", "1"}, {"MinOffset", "100"},
                           {"MaxOffset", "900"},       {"Polygon_ShotMethod", "2"}, {"Polygon_StationMethod", "7"},
                           {"Polygon_CdpMethod", "x"}};
    for (const auto& [key, value] : stored)
        store->value_put(key, value);
    StreamItem_UI_PickerSetValue editor(std::make_shared<StreamSharedData>(), store);
    // Created before the form is built, unlike in most tests here, so that a signal raised while
    // the widgets are being filled would be counted.
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    editor.editorWidget();
    EXPECT_EQ(modified.count(), 0);
    EXPECT_EQ(editor.m_leValue->text(), "12.5");
    EXPECT_EQ(editor.m_offsetRange->m_method->currentIndex(), 1);
    EXPECT_TRUE(editor.m_offsetRange->m_min->isEnabled());
    EXPECT_EQ(editor.m_offsetRange->m_max->text(), "900");
    EXPECT_EQ(editor.m_polygonAction->m_shot->currentIndex(), 2);
    // Nothing has been edited yet, so the store must come out equal to what went in, down to "7"
    // and "x".
    editor.getParametersFromWidgets();
    EXPECT_EQ(values(store), stored);

    // The user's choice enables the offsets, tells the panel, and the write-back takes the form.
    editor.m_offsetRange->m_method->setCurrentIndex(2);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_TRUE(editor.m_offsetRange->m_max->isEnabled());
    EXPECT_EQ(store->value_get("Offset_Method"), "1");
    editor.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Offset_Method"), "2");
    // After one edit the write-back takes every value from the form, so the stored "7" that could
    // not be shown becomes "0", even though the user changed only the offset method.
    EXPECT_EQ(store->value_get("Polygon_StationMethod"), "0");
    editor.m_offsetRange->m_method->setCurrentIndex(0);
    EXPECT_FALSE(editor.m_offsetRange->m_min->isEnabled());

    // Over an empty store the first write-back stores the seven values the form shows.
    auto fresh = DataStore::instance();
    StreamItem_UI_PickerSetValue blank(std::make_shared<StreamSharedData>(), fresh);
    blank.editorWidget();
    // Opening the form over an empty store adds no key; only the write-back below fills it.
    EXPECT_TRUE(values(fresh).empty());
    blank.getParametersFromWidgets();
    EXPECT_EQ(values(fresh), (Values{{"Value", "-9999"},
                                     {"Offset_Method", "0"},
                                     {"MinOffset", "0"},
                                     {"MaxOffset", "20000"},
                                     {"Polygon_ShotMethod", "0"},
                                     {"Polygon_StationMethod", "0"},
                                     {"Polygon_CdpMethod", "0"}}));
}

// Covers the form's combo boxes and tick boxes with bad stored values, then the model chooser in
// its different states: nothing stored, a stored name that is not listed, a name in another case,
// and no merge at all.
TEST(StreamPickMoveoutEditors, DelayTimeChoicesAreClampedAndUnknownModelsKept)
{
    PickMerge m;
    // Created in reverse order, yet the chooser lists "a" first: the tests below rely on "a" being
    // preselected and on "b" being entry 1.
    m.addModel("DelayTime", "b");
    m.addModel("DelayTime", "a");

    struct Case {
        const char* uphole;
        int shown;
        const char* stored;
    };
    // The list has three entries, so the index must lie between 0 and 2: "7" is cut to 2 and "-1"
    // raised to 0. The "y" is no number and gives 0, and "1" passes unchanged. The write-back
    // stores the corrected index.
    for (const Case& c : std::vector<Case>{{"7", 2, "2"}, {"-1", 0, "0"}, {"y", 0, "0"}, {"1", 1, "1"}}) {
        SCOPED_TRACE(c.uphole);
        auto store = DataStore::instance();
        store->value_put("m_cmbUphole", c.uphole);
        // Not a readable switch value, so the box shows its default, which is ticked, and "1" is
        // written back.
        store->value_put("m_chkApplyVel", "x");
        StreamItem_UI_MoveoutDelayTime editor(m.shared, store);
        editor.editorWidget();
        EXPECT_EQ(editor.m_cmbUphole->currentIndex(), c.shown);
        EXPECT_TRUE(editor.m_chkApplyVel->isChecked());
        // With no model stored, the first one is preselected, and the write-back records it.
        EXPECT_EQ(editor.m_model.m_chooser->m_combo->currentText(), "a");
        // The form has not been shown, so isVisible() would be false for every child.
        // isVisibleTo() asks instead whether the note would appear if the form did.
        EXPECT_FALSE(editor.m_model.m_missing->isVisibleTo(editor.m_editorWidget));
        editor.getParametersFromWidgets();
        EXPECT_EQ(store->value_get("m_cmbUphole"), c.stored);
        EXPECT_EQ(store->value_get("m_chkApplyVel"), "1");
        EXPECT_EQ(store->value_get("ModelName_DelayTime"), "a");
    }

    // Choosing an entry writes the whole editor and tells the panel once.
    auto store = DataStore::instance();
    // No folder of this name was made, so the stored model is missing from the chooser's list.
    store->value_put("ModelName_DelayTime", "Final");
    StreamItem_UI_MoveoutDelayTime editor(m.shared, store);
    editor.editorWidget();
    EXPECT_EQ(entries(editor.m_cmbUphole),
              (QStringList{"Do not apply uphole correction", "Use uphole time",
                           "Raypath correction (computed using refractor velocity)"}));
    // A model the merge no longer lists stays, with a red note, until the user chooses.
    EXPECT_TRUE(editor.m_model.m_missing->isVisibleTo(editor.m_editorWidget));
    EXPECT_NE(editor.m_model.m_missing->text().indexOf("Model Final not found in this merge"), -1);
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    editor.m_cmbUphole->setCurrentIndex(1);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("m_cmbUphole"), "1");
    EXPECT_EQ(store->value_get("m_cmbWater"), "0");
    // The choice above wrote the whole editor, yet the missing name was not replaced by the first
    // listed model. Otherwise changing the uphole correction would quietly switch the stream to
    // another solution.
    EXPECT_EQ(store->value_get("ModelName_DelayTime"), "Final");

    // Entry 1 is "b". Choosing a listed model is what finally replaces the stored name, and the
    // note disappears with it.
    editor.m_model.m_chooser->m_combo->setCurrentIndex(1);
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(store->value_get("ModelName_DelayTime"), "b");
    EXPECT_FALSE(editor.m_model.m_missing->isVisibleTo(editor.m_editorWidget));

    // The branch editor shares the rule; "A" matches "a" without regard to case.
    auto branch = DataStore::instance();
    // Only the case differs from the listed "b", so this counts as found, and the write-back
    // stores the listed spelling.
    branch->value_put("ModelName_DelayTime", "B");
    StreamItem_UI_MoveoutDelayTime_Branch byBranch(m.shared, branch);
    byBranch.editorWidget();
    byBranch.getParametersFromWidgets();
    EXPECT_EQ(branch->value_get("ModelName_DelayTime"), "b");

    // Without a merge the chooser is empty and a stored name stays.
    auto alone = DataStore::instance();
    alone->value_put("ModelName_VNS", "tomo");
    StreamItem_UI_MoveoutVNS vns(std::make_shared<StreamSharedData>(), alone);
    vns.editorWidget();
    EXPECT_EQ(vns.m_switches.size(), 4u);
    vns.getParametersFromWidgets();
    EXPECT_EQ(alone->value_get("ModelName_VNS"), "tomo");
}

TEST(StreamPickMoveoutEditors, TomographyEditorsShowTheirSwitchesAndListTheirModels)
{
    PickMerge m;
    m.addModel("AANS", "z");
    auto store = DataStore::instance();
    StreamItem_UI_MoveoutAANS aans(m.shared, store);
    aans.editorWidget();
    ASSERT_EQ(aans.m_switches.size(), 2u);
    QSignalSpy modified(&aans, SIGNAL(parametersModified()));
    // The box at index 1 stands for applyStationResidual, as the comparison below shows. One click
    // writes the entire editor, including the model "z", which was preselected as the only one on
    // offer.
    aans.m_switches[1]->click();
    EXPECT_EQ(modified.count(), 1);
    // The two switches that have no box in this form must still be in the store with their
    // defaults, so a write-back may not drop keys the form does not show.
    EXPECT_EQ(values(store), with(kTomoSwitches, {{"ModelName_AANS", "z"}, {"applyStationResidual", "0"}}));

    // No update fills the Gauss-Seidel residuals: the VNS editor's box for them is off, cannot be
    // switched on and says why, whatever the stored stream asked for.
    auto vnsStore = DataStore::instance();
    vnsStore->value_putBool("useGaussSeidelTerms", true);
    StreamItem_UI_MoveoutVNS vns(m.shared, vnsStore);
    vns.editorWidget();
    ASSERT_EQ(vns.m_switches.size(), 4u);
    // Boxes are found by position, so the text is checked first to make sure that the right one is
    // being tested.
    QCheckBox* gaussSeidel = vns.m_switches[2];
    EXPECT_EQ(gaussSeidel->text(), "Use residual terms generated by Gauss-Seidel");
    EXPECT_FALSE(gaussSeidel->isChecked());
    EXPECT_FALSE(gaussSeidel->isEnabled());
    EXPECT_TRUE(gaussSeidel->toolTip().startsWith("Not available: no model update computes Gauss-Seidel"));
    QTest::mouseClick(gaussSeidel, Qt::LeftButton);
    EXPECT_FALSE(gaussSeidel->isChecked());
    // The stream keeps what it held: the prediction takes the plain residuals either way.
    vns.getParametersFromWidgets();
    // The box is shown unticked, but its state is not written: the store keeps the "1" it was
    // given. Writing the form's state here would change a stream merely by opening it.
    EXPECT_EQ(vnsStore->value_get("useGaussSeidelTerms"), "1");
    // Only the one box is blocked; the switch after it can still be used.
    EXPECT_TRUE(vns.m_switches[3]->isEnabled());
}

// These editors do not agree on when an edit reaches the store. Return writes at once in the trend
// editor but only raises the signal in the time window, and a tick box in the LMO editor writes
// the whole form.
TEST(StreamPickMoveoutEditors, TrendTimeWindowAndLmoForms)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto trend = DataStore::instance();
    trend->value_put("m_chkCreateWindowedGather", "1");
    trend->value_put("m_leWindowT0", "-500");
    trend->value_put("m_leWindowNumSamp", "400");
    StreamItem_UI_MoveoutTrend editor(shared, trend);
    editor.editorWidget();
    EXPECT_TRUE(editor.m_chkCreateWindowedGather->isChecked());
    EXPECT_EQ(editor.m_leWindowT0->text(), "-500");
    editor.getParametersFromWidgets();
    EXPECT_EQ(trend->value_get("m_leWindowT0"), "-500");
    EXPECT_EQ(trend->value_get("m_leWindowNumSamp"), "400");
    EXPECT_EQ(trend->value_get("m_chkCreateWindowedGather"), "1");
    QSignalSpy trendModified(&editor, SIGNAL(parametersModified()));
    editor.m_leBulk->setText("12");
    QTest::keyClick(editor.m_leBulk, Qt::Key_Return);
    EXPECT_EQ(trendModified.count(), 1);
    // Stored by Return itself, without a call to getParametersFromWidgets().
    EXPECT_EQ(trend->value_get("m_leBulk"), "12");
    editor.reload(); // no merge: only the write-back
    EXPECT_EQ(trendModified.count(), 2);

    auto azimuth = DataStore::instance();
    // The original is built on a store of its own, so the check below can tell whether the clone's
    // operator took the store passed to clone() or kept the original's.
    StreamItem_UI_MoveoutTrendAzimuth azi(shared, DataStore::instance());
    auto copy = azi.clone(azimuth);
    EXPECT_EQ(copy->m_item->m_typeName, "Stream_MoveoutTrend_Azimuth");
    EXPECT_EQ(copy->m_item->m_options, azimuth);

    // Return in the time window only tells the panel; the panel's write-back stores the text.
    auto window = DataStore::instance();
    StreamItem_UI_TimeWindow time(shared, window);
    time.editorWidget();
    QSignalSpy timeModified(&time, SIGNAL(parametersModified()));
    // The edits follow the order of the keys in the table: time, sample interval, number of
    // samples. Index 2 is therefore m_leSamples.
    time.m_texts.m_edits[2]->setText("512");
    QTest::keyClick(time.m_texts.m_edits[2], Qt::Key_Return);
    EXPECT_EQ(timeModified.count(), 1);
    EXPECT_EQ(window->value_get("m_leSamples"), "200");
    time.getParametersFromWidgets();
    EXPECT_EQ(window->value_get("m_leSamples"), "512");

    auto lmo = DataStore::instance();
    // Below the slider's minimum of 100, so the form shows 100 while the store keeps "50". The
    // click on the box further down writes the whole form, and the velocity becomes "100.000000"
    // along with it.
    lmo->value_put("Velocity", "50");
    StreamItem_UI_LMO moveout(shared, lmo);
    moveout.editorWidget();
    EXPECT_DOUBLE_EQ(moveout.m_sliderVelocity->value(), 100.0);
    EXPECT_EQ(lmo->value_get("Velocity"), "50");
    QSignalSpy lmoModified(&moveout, SIGNAL(parametersModified()));
    moveout.m_chkZeroMean->click();
    EXPECT_EQ(lmoModified.count(), 1);
    EXPECT_EQ(lmo->value_get("Velocity"), "100.000000");
    EXPECT_EQ(lmo->value_get("m_chkZeroMean"), "1");
}

namespace {

// Joins the samples of all traces into one list, trace by trace. It is a copy, so it can be taken
// before a run and compared afterwards, even if the run works on the same gather.
std::vector<float> samplesOf(Gather& g)
{
    std::vector<float> all;
    for (int i = 0; i < g.traceCount(); ++i) {
        auto& samples = *g.getTrace(i, false)->m_samples;
        for (uint64_t k = 0; k < samples.length(); ++k)
            all.push_back(samples.get(k));
    }
    return all;
}

// Reads one pick column from the trace headers, one value per trace, so the size of the result is
// also the number of traces.
std::vector<double> picksOf(Gather& g, const std::string& column)
{
    std::vector<double> picks;
    for (int i = 0; i < g.traceCount(); ++i)
        picks.push_back(g.headerDouble(i, "Trace", column));
    return picks;
}

} // namespace

// The geophysicist's path: gain and the threshold picker added from the menu of a panel over the
// merge, an edit that reaches the stream file at once, and a run over a shot of the merge.
TEST(StreamPickMoveoutEditors, PanelRunsGainAndTheThresholdPickerOverTheMerge)
{
    PickMerge m;
    // The folder has to exist before the panel is given a file name inside it, because the stream
    // file is written there.
    std::filesystem::create_directories(m.files.path() + "/Streams");
    const std::string path = m.files.path() + "/Streams/first.stream";
    QWidget host;
    host.resize(460, 760);
    auto* layout = new QVBoxLayout(&host);
    // Created without a parent, but addWidget() hands it to host, which deletes it. It must not be
    // deleted here.
    auto* panel = new StreamEditorWidget();
    layout->addWidget(panel);
    // The merge is set before any editor is added, so the editors find it when they build their
    // forms.
    panel->m_sharedData->m_merge = m.merge;
    panel->setFileName(path);

    for (const auto& [category, title] : std::vector<std::pair<QString, QString>>{
             {"Amplitude", "AGC - Automatic gain control"}, {"Picking", "Threshold auto picker"}}) {
        QAction* entry = menuEntry(panel->m_addMenu, category, title);
        ASSERT_NE(entry, nullptr) << title.toStdString();
        entry->trigger();
    }
    ASSERT_EQ(panel->m_sequence->count(), 2);
    StreamEditorControlWidget& rows = *panel->m_controlWidget;
    // The item added last is the selected one, so the picker's row is highlighted and its form is
    // the one on view.
    EXPECT_EQ(rows.m_selected, 1);
    EXPECT_EQ(rows.m_rowLabels[1]->styleSheet(), "background: lightgreen");
    auto* tap = dynamic_cast<StreamItem_UI_PickerTAP*>(panel->m_sequence->m_items[1].get());
    ASSERT_NE(tap, nullptr);
    // Only direct children are counted, since each form has many widgets of its own. There must be
    // exactly one: the panel shows the selected item's form, not a stack of them.
    const auto forms = panel->m_editorArea->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(forms.size(), 1);
    EXPECT_EQ(forms.first(), static_cast<QWidget*>(tap->m_editorWidget));
    EXPECT_EQ(tap->m_comboPick->currentText(), "Pick_Threshhold");

    // Return in the gain window rewrites the stream file at once.
    QTest::mouseClick(rows.m_rowLabels[0], Qt::LeftButton);
    auto* agc = dynamic_cast<StreamItem_UI_AGC*>(panel->m_sequence->m_items[0].get());
    ASSERT_NE(agc, nullptr);
    // Read straight before the edit and again straight after the key press, with no event loop in
    // between, so the file has to be written within the handling of Return.
    const auto before = readBytes(path);
    agc->m_leWindow->setText("120");
    QTest::keyClick(agc->m_leWindow, Qt::Key_Return);
    const auto after = readBytes(path);
    EXPECT_NE(before, after);
    const std::string text(after.begin(), after.end());
    EXPECT_NE(text.find("Window"), std::string::npos);
    EXPECT_NE(text.find("120"), std::string::npos);
    // The edit was made in the gain form, but the file must still hold the picker as well, since
    // it describes the whole sequence.
    EXPECT_NE(text.find("Pick_Threshhold"), std::string::npos);

    // The run in the window: gain changes the samples, the picker fills its own column only.
    auto shot = m.shot(1);
    ASSERT_GT(shot->traceCount(), 0);
    // Taken as copies before the run, so the comparisons below still mean something if the
    // sequence changes the gather it was given.
    const auto samplesBefore = samplesOf(*shot);
    const auto userBefore = picksOf(*shot, "Pick_User");
    const auto thresholdBefore = picksOf(*shot, "Pick_Threshhold");
    std::shared_ptr<Gather> out;
    StallMeter meter;
    const qint64 stall = meter.measure([&] { out = panel->m_sequence->processGather(shot); });
    EXPECT_LT(stall, 200);
    ASSERT_TRUE(out);
    // The size of the earlier pick list is the number of input traces, so this checks that the run
    // neither drops nor adds any.
    ASSERT_EQ(out->traceCount(), static_cast<int>(userBefore.size()));
    EXPECT_NE(samplesOf(*out), samplesBefore);
    EXPECT_EQ(picksOf(*out, "Pick_User"), userBefore);
    EXPECT_NE(picksOf(*out, "Pick_Threshhold"), thresholdBefore);
    EXPECT_EQ(panel->m_sequence->pick_modifiedList(), std::vector<std::string>{"Pick_Threshhold"});

    // The runnable form gives the same result on a fresh copy of the shot.
    auto flow = panel->stream_STL();
    ASSERT_TRUE(flow->readOk());
    // The shot is gathered anew, because the first one has already gone through the gain and would
    // not give a fair comparison.
    auto again = flow->processGather(m.shot(1));
    ASSERT_TRUE(again);
    EXPECT_EQ(samplesOf(*again), samplesOf(*out));
    EXPECT_EQ(picksOf(*again, "Pick_Threshhold"), picksOf(*out, "Pick_Threshhold"));

    // The gain row was selected for the edit above, so the picker's row has to be selected again
    // before the picture is taken.
    QTest::mouseClick(rows.m_rowLabels[1], Qt::LeftButton);
    const QImage image = showAndGrab(&host, "panel-threshold-picker");
    const QRect label = rows.m_rowLabels[1]->geometry().translated(rows.mapTo(&host, QPoint(0, 0)));
    // The point lies 3 pixels in from the right edge and 3 below the top, where it should meet
    // background and not the label's text. The colour 144, 238, 144 is the "lightgreen" of the
    // style sheet.
    expectColor(image, label.topLeft() + QPoint(label.width() - 3, 3), QColor(144, 238, 144));
    const QRect area(panel->m_editorArea->mapTo(&host, QPoint(0, 0)), panel->m_editorArea->size());
    expectDrawn(image, area, host.palette().color(QPalette::Window));
}

// A merge of header-only datasets holds hand picks only: the pickers' own columns stay chosen.
TEST(StreamPickMoveoutEditors, PickersKeepTheirColumnOverAMergeWithoutIt)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok());
    auto shared = std::make_shared<StreamSharedData>();
    shared->m_merge = f.merge;
    // Makes sure the case is the intended one: with hand picks as the only version, neither
    // editor's default column can come from the merge.
    ASSERT_EQ(f.merge->trace_pickVersions(), std::vector<std::string>{"Pick_User"});

    auto store = DataStore::instance();
    StreamItem_UI_PickerTAP tap(shared, store);
    tap.editorWidget();
    // The merge's own version comes first and the picker's default column is added after it. If it
    // were not added, the combo box would fall back to "Pick_User", and a run would write over the
    // hand picks.
    EXPECT_EQ(entries(tap.m_comboPick), (QStringList{"Pick_User", "Pick_Threshhold"}));
    EXPECT_EQ(tap.m_comboPick->currentText(), "Pick_Threshhold");
    tap.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Pick"), "Pick_Threshhold");

    auto average = DataStore::instance();
    StreamItem_UI_PickAverage averaging(shared, average);
    averaging.editorWidget();
    EXPECT_EQ(averaging.m_comboPick->currentText(), "Pick_Back3");
    // The output column "Pick_Back3" joins the combo box but not the list of versions to average,
    // which offers only the merge's single one. None is selected at first, so the stored list
    // stays empty.
    EXPECT_EQ(averaging.m_listWidget->count(), 1);
    averaging.getParametersFromWidgets();
    EXPECT_EQ(average->value_get("Pick"), "Pick_Back3");
    EXPECT_TRUE(average->list_get("m_listWidget").empty());
}
