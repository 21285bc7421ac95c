// The stream item editor frame, the registry and the amplitude editors, driven as the panel and
// a user drive them.

#include "Shared/Base/DataTypeTools.h"
#include "ViewTest.h"

#include "Capture.h"
#include "StreamEditorTestRows.h"
#include "TestSupport.h"

#include "Gather/GatherDictionary.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/SingleChildWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItem_UI_AGC.h"
#include "Stream/StreamItem_UI_AmpSquared.h"
#include "Stream/StreamItem_UI_AmplitudeRange.h"
#include "Stream/StreamItem_UI_ApplyStatics.h"
#include "Shared/Model_ColumnWidget.h"
#include "Stream/StreamItem_UI_EdgeDetector.h"
#include "Stream/StreamItem_UI_ElevationStatics.h"
#include "Stream/StreamItem_UI_FlipPolarity.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamItem_UI_NLAMP.h"
#include "Stream/StreamItem_UI_PickShift.h"
#include "Shared/ComboStringList.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Stream/StreamItem_UI_Filter_BandPass.h"
#include "Stream/StreamItem_UI_Filter_FrequencyDespike.h"
#include "Stream/StreamItem_UI_KillNoisyTraces.h"
#include "Stream/StreamItem_UI_RMS.h"
#include "Stream/StreamItem_UI_PredictiveDecon.h"
#include "Stream/StreamItem_UI_SimpleEnvelope.h"
#include "Stream/StreamItem_UI_Sorter_SingleHeader.h"
#include "Stream/StreamItem_UI_Sorter_TwoHeader.h"
#include "Stream/StreamItem_UI_TraceSelector_Header.h"
#include "Stream/StreamItem_UI_SpikingDecon.h"
#include "Stream/StreamItem_UI_TraceSQL.h"
#include "Stream/StreamItem_UI_WhiteNoise.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_UI_Synthetic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Three tests walk this table: the per-row check, the drawing test and the registry test. Despite
// the name, the rows reach past the Amplitude category into database, time shift, filter,
// deconvolution, selection, sorting and synthetic editors. A new row is therefore built, compared
// with its defaults, looked up by class name and, if it records defaults, drawn.
const std::vector<EditorRow>& amplitudeEditors()
{
    // The values follow the field order of EditorRow, so the trailing flags are positional. A lone
    // `false` sets `registered`, as in the two deconvolution rows; `true, false` leaves
    // `registered` on and clears `writeBackKeeps`, as for the edge detector and the synthetic. The
    // defaults are compared as exact text: "400" and "400.000000" are different values here. Being
    // static, the table is built on the first call and the returned reference stays valid.
    static const std::vector<EditorRow> rows = {
        {make<StreamItem_UI_TraceSQL>(), "StreamItem_UI_TraceSQL", "Stream_TraceSQL", "Database",
         "Modify Trace table using SQL commands", {{"SQL", ""}}},
        {make<StreamItem_UI_AGC>(), "StreamItem_UI_AGC", "Stream_AGC", "Amplitude", "AGC - Automatic gain control",
         {{"Window", "400"}}},
        {make<StreamItem_UI_RMS>(), "StreamItem_UI_RMS", "Stream_RMS", "Amplitude", "RMS trace amplitude balance", {}},
        {make<StreamItem_UI_AmplitudeRange>(), "StreamItem_UI_AmplitudeRange", "Stream_AmplitudeRange", "Amplitude",
         "Amplitude range expansion/compression", {{"m_slider_power", "1.000000"}}},
        {make<StreamItem_UI_EdgeDetector>(), "StreamItem_UI_EdgeDetector", "Stream_EdgeDetector", "Amplitude",
         "Edge detector", {{"m_lewindow", "10"}, {"m_legap", "1"}, {"m_leniter", "1"}}, true, false},
        {make<StreamItem_UI_NLAMP>(), "StreamItem_UI_NLAMP", "Stream_NLAMP", "Amplitude", "Nonlinear amplitude adjustment",
         {{"m_slider_window", "300.000000"}, {"m_slider_percent", "20.000000"}}},
        {make<StreamItem_UI_AmpSquared>(), "StreamItem_UI_AmpSquared", "Stream_AmpSquared", "Amplitude",
         "Amplitude squared", {}},
        {make<StreamItem_UI_SimpleEnvelope>(), "StreamItem_UI_SimpleEnvelope", "Stream_SimpleEnvelope", "Amplitude",
         "Simple amplitude envelope", {{"m_chkUseHilbert", "0"}}},
        {make<StreamItem_UI_FlipPolarity>(), "StreamItem_UI_FlipPolarity", "Stream_FlipPolarity", "Amplitude",
         "Flip polarity", {}},
        {make<StreamItem_UI_ApplyStatics>(), "StreamItem_UI_ApplyStatics", "Stream_ApplyStatics", "Time shifts",
         "Apply statics",
         {{"Project", ""}, {"Path", ""}, {"Type", "0"}, {"Model", ""}, {"Column", ""}, {"useStation", "1"},
          {"useShot", "1"}}},
        {make<StreamItem_UI_PickShift>(), "StreamItem_UI_PickShift", "Stream_PickShift", "Time shifts",
         "Shift traces using pick times", {{"Table", ""}, {"Column", ""}}},
        {make<StreamItem_UI_ElevationStatics>(), "StreamItem_UI_ElevationStatics", "Stream_ElevationStatics",
         "Time shifts", "Apply elevation statics",
         {{"m_le_datum", "3000"}, {"m_le_velocity", "10000"}, {"m_chk_zero_mean", "1"}, {"m_chk_shot", "1"},
          {"m_chk_station", "1"}}},
        {make<StreamItem_UI_Filter_BandPass>(), "StreamItem_UI_Filter_BandPass", "Stream_Filter_BandpPass",
         "Signal processing", "Bandpass filter", {{"Corner1", "3"}, {"Corner2", "6"}, {"Corner3", "30"}, {"Corner4", "40"}}},
        {make<StreamItem_UI_KillNoisyTraces>(), "StreamItem_UI_KillNoisyTraces", "Stream_KillNoisyTraces",
         "Signal processing", "Trace noise computation",
         {{"m_slider_window", "400.000000"}, {"m_slider_ratio", "0.500000"}, {"m_chk_kill", "0"}}},
        {make<StreamItem_UI_Filter_FrequencyDespike>(), "StreamItem_UI_Filter_FrequencyDespike",
         "Stream_Filter_FrequencyDespike", "Signal processing", "Automatic frequency despike",
         {{"m_leSpikeLevel", "0.3"}, {"MaxIter", "6"}}},
        {make<StreamItem_UI_SpikingDecon>(), "StreamItem_UI_SpikingDecon", "Stream_SpikingDecon", "Deconvolution",
         "Spiking deconvolution", {{"m_leFilterLength", "21"}, {"m_lePercent", "1"}}, false},
        {make<StreamItem_UI_PredictiveDecon>(), "StreamItem_UI_PredictiveDecon", "Stream_PredictiveDecon",
         "Deconvolution", "Predictive deconvolution", {{"m_leFilterLength", "21"}, {"m_leLag", "6"}}, false},
        {make<StreamItem_UI_WhiteNoise>(), "StreamItem_UI_WhiteNoise", "Stream_WhiteNoise", "Signal processing",
         "White noise, sine wave",
         {{"m_leNoiseLevel", "0.5"}, {"m_leSineLevel", "0.0"}, {"m_leSineWavelength", "12.0"}}},
        {make<StreamItem_UI_TraceSelector_Header>(), "StreamItem_UI_TraceSelector_Header", "Stream_TraceSelector_Header",
         "Trace selection", "Select traces using trace headers",
         {{"Table", ""}, {"Column", ""}, {"Minimum", "0"}, {"Maximum", "10000"}}},
        {make<StreamItem_UI_Sorter_SingleHeader>(), "StreamItem_UI_Sorter_SingleHeader", "Stream_Sorter_SingleHeader",
         "Gather sorting", "Sort traces using one header entry", {{"Table", ""}, {"Column", ""}}},
        {make<StreamItem_UI_Sorter_TwoHeader>(), "StreamItem_UI_Sorter_TwoHeader", "Stream_Sorter_TwoHeader",
         "Gather sorting", "Sort traces using two headers",
         {{"Table1", ""}, {"Column1", ""}, {"Table2", ""}, {"Column2", ""}}},
        {make<Stream_UI_Synthetic>(), "Stream_UI_Synthetic", "Stream_Synthetic", "Synthetics", "Synthetic data/picks",
         {{"m_leV0", "3000.000000"}, {"m_leV1", "5000.000000"}, {"m_leV2", "8000.000000"}, {"m_leV3", "11000.000000"},
          {"m_leZ1", "4800.000000"}, {"m_leZ2", "4000.000000"}, {"m_leZ3", "3000.000000"}, {"m_leNS", "400"},
          {"m_leDigi", "4.000000"}, {"m_leFreq", "35.000000"}, {"m_leNoiseAtMinOff", "100.000000"},
          {"m_leNoiseAtMaxOff", "500.000000"}, {"m_leNoiseMaxOff", "10000.000000"}},
         true, false},
    };
    return rows;
}

} // namespace

TEST(StreamItemEditor, EachEditorOwnsItsOperatorOverTheSharedStoreAndRecordsItsDefaults)
{
    // One shared object serves the whole loop, because the row check compares pointers: the editor
    // and its clones must hold this very object. The store is created afresh inside each row
    // check, so no keys leak from one row to the next.
    auto shared = std::make_shared<StreamSharedData>();
    for (const auto& row : amplitudeEditors())
        expectEditorRow(row, shared);
}

TEST(StreamItemEditor, NullSharedDataIsReportedOnceAndReplaced)
{
    // Declared outside the lambda so that the editor outlives the capture and can be inspected
    // afterwards.
    std::shared_ptr<StreamItem_UI> editor;
    // Both arguments are null. The editor has to create its own shared data and its own parameter
    // store during construction, before any form exists.
    const Captured c = capture([&] { editor = std::make_shared<StreamItem_UI_AGC>(nullptr, nullptr); });
    // Comparing the whole list checks the text and the count together: a second report, or an
    // extra message about the null store, would fail here.
    EXPECT_EQ(c.messages(), std::vector<std::string>{"Invalid flow"});
    ASSERT_TRUE(editor->m_sharedData);
    ASSERT_TRUE(editor->m_parameters);
    // The operator must point at the same replacements as the editor. If each made its own, values
    // written by the form would land in a store the operator does not read.
    EXPECT_EQ(editor->m_item->m_shared, editor->m_sharedData);
    EXPECT_EQ(editor->m_item->m_options, editor->m_parameters);
}

TEST(StreamItemEditor, DefaultPickEventComesFromTheMerge)
{
    // The shared data starts without a merge, which is the first of the three situations tried: no
    // merge, a merge without a pick event, and a merge that names one.
    auto shared = std::make_shared<StreamSharedData>();
    StreamItem_UI_AGC editor(shared, nullptr);
    EXPECT_EQ(editor.default_pick_event(), "Peak");

    TempDir dir;
    // The merge is built inside a capture so that whatever it reports is kept out of the test
    // output; the messages are not compared.
    capture([&] { shared->m_merge = std::make_shared<Program_Merge>("M", dir.str()); });
    if (!shared->m_merge->m_description)
        shared->m_merge->m_description = DataStore::instance();
    // Asking for the event while the description has no entry gives "Peak" and also records it.
    // The next line proves the recording: with the key still absent, the read would give its
    // fallback "?" instead.
    EXPECT_EQ(editor.default_pick_event(), "Peak");
    EXPECT_EQ(shared->m_merge->m_description->value_get("PickEvent", "?"), "Peak");
    // Once the description holds a value, that value wins over the default, and the same editor
    // sees the change on its next call without being rebuilt.
    shared->m_merge->m_description->value_put("PickEvent", "Trough");
    EXPECT_EQ(editor.default_pick_event(), "Trough");
}

TEST(StreamItemEditor, DestroyingAnEditorRemovesItsShownFormOnce)
{
    // The area is declared before the editor's scope, so it is still alive when the editor goes.
    // That is the order under test: the form is deleted by its editor while another widget is its
    // parent.
    SingleChildWidget area;
    // A QPointer becomes null when its object is destroyed, so the test can ask whether the form
    // is gone without touching freed memory.
    QPointer<QWidget> form;
    {
        auto editor = std::make_shared<StreamItem_UI_AGC>(std::make_shared<StreamSharedData>(), nullptr);
        form = editor->editorWidget();
        area.setWidget(form);
        ASSERT_EQ(form->parentWidget(), &area);
    }
    EXPECT_TRUE(form.isNull());
    // No child may remain in the area either. A leftover entry would be deleted again when the
    // area is destroyed at the end of the test.
    EXPECT_TRUE(area.findChildren<QWidget*>().isEmpty());

    // A form that was detached is still deleted by its editor.
    {
        auto editor = std::make_shared<StreamItem_UI_AGC>(std::make_shared<StreamSharedData>(), nullptr);
        form = editor->editorWidget();
        area.setWidget(form);
        // After this call the form has no parent, so Qt's parent-child ownership no longer deletes
        // it. The null check after the scope shows that the editor does so itself.
        editor->clearEditorWidgetParent();
        EXPECT_EQ(form->parentWidget(), nullptr);
    }
    EXPECT_TRUE(form.isNull());
}

TEST(StreamItemEditor, ReturnWritesTheStoreOnceAndEmitsOnce)
{
    auto store = DataStore::instance();
    StreamItem_UI_AGC agc(std::make_shared<StreamSharedData>(), store);
    // Building the form creates the line edit used below and records the default window "400". The
    // spy is attached afterwards, so it counts just what the key press causes.
    agc.editorWidget();
    QSignalSpy modified(&agc, SIGNAL(parametersModified()));
    // Setting the text from code does not commit it; the Return key on the next line does. No
    // number check stands in between, so "abc" reaches the store.
    agc.m_leWindow->setText("abc");
    QTest::keyClick(agc.m_leWindow, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    // The operator gets the text as typed.
    EXPECT_EQ(store->value_get("Window"), "abc");
}

TEST(StreamItemEditor, ReturnInAnyTextWritesEveryKeyAsTyped)
{
    auto store = DataStore::instance();
    StreamItem_UI_Filter_BandPass band(std::make_shared<StreamSharedData>(), store);
    band.editorWidget();
    QSignalSpy modified(&band, SIGNAL(parametersModified()));
    // The store is changed behind the form's back. Return in the third edit then writes the four
    // corners from the form, so Corner1 goes back to the "3" still shown there and this text is
    // lost.
    store->value_put("Corner1", "changed elsewhere");
    // The edits are indexed from zero in corner order, so index 2 is Corner3.
    band.m_texts.m_edits[2]->setText("abc");
    QTest::keyClick(band.m_texts.m_edits[2], Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    // Comparing the whole map also catches stray keys, which single reads would miss.
    EXPECT_EQ(values(store), (Values{{"Corner1", "3"}, {"Corner2", "6"}, {"Corner3", "abc"}, {"Corner4", "40"}}));

    // A clone over a copied store shows the copied corners.
    auto copy = band.clone(store->clone());
    // The clone gets a copy of the store, so its form must start from the stored "abc" and not
    // from the default "30".
    copy->editorWidget();
    EXPECT_EQ(static_cast<StreamItem_UI_Filter_BandPass&>(*copy).m_texts.m_edits[2]->text(), "abc");
    // The clone has an operator of its own; sharing one would let two editors steer the same
    // processing step.
    EXPECT_NE(copy->m_item, band.m_item);

    // The noise ratio is clamped to 0.999 when read, not to the slider's 0.99.
    for (const auto& [stored, shown] : std::vector<std::pair<std::string, double>>{{"0.995", 0.995}, {"1.5", 0.999}}) {
        // A fresh store per pair keeps the first ratio from influencing the second.
        auto noise = DataStore::instance();
        noise->value_put("m_slider_ratio", stored);
        StreamItem_UI_KillNoisyTraces kill(std::make_shared<StreamSharedData>(), noise);
        kill.editorWidget();
        EXPECT_NEAR(kill.m_sliderRatio->value(), shown, 1e-9) << stored;
        // Showing the form does not correct the store: with "1.5" stored, the slider shows 0.999
        // while the store still reads "1.5". The stored text changes when the form is written
        // back.
        EXPECT_EQ(noise->value_get("m_slider_ratio"), stored);
    }
}

TEST(StreamItemEditor, SqlTextKeepsItsLineBreaks)
{
    auto store = DataStore::instance();
    StreamItem_UI_TraceSQL sql(std::make_shared<StreamSharedData>(), store);
    sql.editorWidget();
    const std::string command = "UPDATE Trace\nSET Pick_User = 0\nWHERE rowid < 3;";
    sql.m_text->setPlainText(QString::fromStdString(command));
    // Editing the text alone writes nothing. The store still holds the empty command recorded when
    // the form was built.
    EXPECT_EQ(store->value_get("SQL"), "");
    QSignalSpy modified(&sql, SIGNAL(parametersModified()));
    // The button commits the text here, in contrast to the single-line editors, where Return does.
    // `findChild` takes the first push button below the form, so another button placed ahead of it
    // would change what this line clicks.
    QTest::mouseClick(sql.m_editorWidget->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("SQL"), command);
    // A second editor over the same store closes the round trip: the line breaks must survive both
    // the write and the reading back into the form.
    StreamItem_UI_TraceSQL again(std::make_shared<StreamSharedData>(), store);
    again.editorWidget();
    EXPECT_EQ(again.m_text->toPlainText().toStdString(), command);
}

TEST(StreamItemEditor, SyntheticOptionsAreClampedWhenShownAndStoredAsTyped)
{
    auto store = DataStore::instance();
    // The three stored values cover the ways an option can be unusable: 20000 lies above the upper
    // bound and shows as 10000, 50 lies below the lower bound and shows as 100, and "abc" is no
    // number and shows the default 5000.
    store->value_put("m_leV0", "20000");
    store->value_put("m_leNS", "50");
    store->value_put("m_leV1", "abc");
    Stream_UI_Synthetic synthetic(std::make_shared<StreamSharedData>(), store);
    synthetic.editorWidget();
    // The edits are addressed by position below, so the count is asserted first; a missing edit
    // would otherwise be an out-of-range access. Positions follow the order of the row in the
    // table above: 0 is m_leV0, 2 is m_leV2, 7 is m_leNS and 8 is m_leDigi.
    ASSERT_EQ(synthetic.m_edits.size(), 13u);
    EXPECT_EQ(synthetic.m_edits[0]->text(), "10000");
    EXPECT_EQ(synthetic.m_edits[1]->text(), "5000");
    EXPECT_EQ(synthetic.m_edits[7]->text(), "100");
    // The default is recorded as "4.000000" but displayed as "4". This re-formatting is why the
    // synthetic row does not expect an untouched form to write back the recorded text.
    EXPECT_EQ(synthetic.m_edits[8]->text(), "4");

    // Return only announces the change; the panel's write-back takes the texts as typed.
    QSignalSpy modified(&synthetic, SIGNAL(parametersModified()));
    synthetic.m_edits[2]->setText("99999");
    QTest::keyClick(synthetic.m_edits[2], Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    // Return has announced the change, yet the store still holds the old, unclamped value until
    // the write-back below.
    EXPECT_EQ(store->value_get("m_leV0"), "20000");
    synthetic.getParametersFromWidgets();
    // The write-back copies the displayed texts. V0 becomes "10000" because it was clamped when
    // shown, while V2 keeps "99999" because it was typed afterwards and nothing clamps on this
    // path.
    EXPECT_EQ(store->value_get("m_leV0"), "10000");
    EXPECT_EQ(store->value_get("m_leV1"), "5000");
    EXPECT_EQ(store->value_get("m_leV2"), "99999");
    EXPECT_EQ(store->value_get("m_leNS"), "100");
}

TEST(StreamItemEditor, EdgeDetectorClampsOnWriteBack)
{
    // The first three members are the texts typed into the form, the last three what the store
    // must hold after Return.
    struct Case {
        std::string window, gap, iter;
        std::string storedWindow, storedGap, storedIter;
    };
    // The cases bracket the limits. The window is held between 5 and 500 (3 gives 5, 600 gives
    // 500), the gap is cut to 100 and the iterations are held between 1 and 10. Text that is no
    // number falls back: "abc" to a window of 10, an empty gap to 2. That fallback differs from
    // the gap of 1 recorded for an empty store.
    const std::vector<Case> cases = {
        {"3", "1", "1", "5", "1", "1"},
        {"abc", "", "50", "10", "2", "10"},
        {"600", "200", "0", "500", "100", "1"},
    };
    for (const auto& c : cases) {
        // Names the typed texts in a failure message, since the checks below are the same lines
        // for each case.
        SCOPED_TRACE(c.window + "/" + c.gap + "/" + c.iter);
        auto store = DataStore::instance();
        StreamItem_UI_EdgeDetector editor(std::make_shared<StreamSharedData>(), store);
        editor.editorWidget();
        editor.m_leWindow->setText(QString::fromStdString(c.window));
        editor.m_leGap->setText(QString::fromStdString(c.gap));
        editor.m_leIter->setText(QString::fromStdString(c.iter));
        // Return in the window edit is enough to write the gap and the iterations as well.
        QTest::keyClick(editor.m_leWindow, Qt::Key_Return);
        EXPECT_EQ(store->value_get("m_lewindow"), c.storedWindow);
        EXPECT_EQ(store->value_get("m_legap"), c.storedGap);
        EXPECT_EQ(store->value_get("m_leniter"), c.storedIter);
        // The corrected values are also put back into the edits, so the form shows what the
        // operator will use: after typing "3" the user sees "5".
        EXPECT_EQ(editor.m_leWindow->text().toStdString(), c.storedWindow);
        EXPECT_EQ(editor.m_leGap->text().toStdString(), c.storedGap);
    }
}

TEST(StreamItemEditor, SlidersClampWhenShownAndStoreWhatTheyShow)
{
    auto store = DataStore::instance();
    // The stored window lies above the slider's upper bound of 2000 before the form is built.
    store->value_put("m_slider_window", "5000");
    StreamItem_UI_NLAMP nlamp(std::make_shared<StreamSharedData>(), store);
    nlamp.editorWidget();
    EXPECT_DOUBLE_EQ(nlamp.m_sliderWindow->value(), 2000.0);
    // Clamping on display leaves the store alone, so merely opening the form does not alter the
    // parameters.
    EXPECT_EQ(store->value_get("m_slider_window"), "5000");
    QSignalSpy modified(&nlamp, SIGNAL(parametersModified()));
    nlamp.m_sliderPercent->m_value->setText("35");
    QTest::keyClick(nlamp.m_sliderPercent->m_value, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    // Changing the percentage writes both sliders, and so the clamped window replaces the stored
    // "5000" although nobody touched it. Slider values are stored with six decimals, which the
    // expected texts must match.
    EXPECT_EQ(store->value_get("m_slider_window"), "2000.000000");
    EXPECT_EQ(store->value_get("m_slider_percent"), "35.000000");

    // A value beyond the bounds is stored unchanged and clamped only when next shown.
    auto power = DataStore::instance();
    StreamItem_UI_AmplitudeRange range(std::make_shared<StreamSharedData>(), power);
    range.editorWidget();
    // The user can raise a slider's bound through its own edit. The maximum goes up first, so that
    // the 25 entered next lies within the range.
    range.m_sliderPower->m_max->setText("30");
    QTest::keyClick(range.m_sliderPower->m_max, Qt::Key_Return);
    range.m_sliderPower->m_value->setText("25");
    QTest::keyClick(range.m_sliderPower->m_value, Qt::Key_Return);
    EXPECT_EQ(power->value_get("m_slider_power"), "25.000000");
    StreamItem_UI_AmplitudeRange rebuilt(std::make_shared<StreamSharedData>(), power);
    rebuilt.editorWidget();
    // The raised maximum is not among the stored parameters, so the rebuilt slider starts with its
    // own upper bound again and shows 10 for the stored 25.
    EXPECT_DOUBLE_EQ(rebuilt.m_sliderPower->value(), 10.0);
}

TEST(StreamItemEditor, FormsAreDrawn)
{
    for (const auto& row : amplitudeEditors()) {
        // Leaves out the editors that record nothing, such as the RMS balance and the polarity
        // flip.
        if (row.defaults.empty())
            continue;
        SCOPED_TRACE(row.className);
        auto editor = row.make(std::make_shared<StreamSharedData>(), DataStore::instance());
        QWidget* form = editor->editorWidget();
        // The form is made at least 420 by 240 whatever its size hint says, so the 320 by 60
        // region examined below lies inside it.
        form->resize(form->sizeHint().expandedTo(QSize(420, 240)));
        const QImage image = showAndGrab(form, row.className);
        expectDrawn(image, QRect(0, 0, 320, 60), form->palette().color(QPalette::Window));
        // The form is detached and hidden before the next pass. The editor still owns it and
        // deletes it when it goes out of scope at the end of this one.
        editor->clearEditorWidgetParent();
        form->hide();
    }
}

TEST(StreamItemRegistry, LooksEditorsUpByClassNameAndTitle)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItem_UI_List registry(shared);
    size_t registered = 0;
    for (const auto& row : amplitudeEditors()) {
        SCOPED_TRACE(row.className);
        // The rows marked as unregistered must be unknown to the registry: the lookup by class
        // name then returns null. They are skipped afterwards and not counted.
        if (!row.registered) {
            EXPECT_FALSE(registry.getUsingClassName(row.className, DataStore::instance()));
            continue;
        }
        ++registered;
        // The editor found must work on the store passed in and on the registry's shared data, so
        // a caller can restore a saved step by its class name and its parameters.
        auto store = DataStore::instance();
        auto editor = registry.getUsingClassName(row.className, store);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->className(), row.className);
        EXPECT_EQ(editor->m_parameters, store);
        EXPECT_EQ(editor->m_item->m_options, store);
        EXPECT_EQ(editor->m_sharedData, shared);
        // A null store is accepted in the lookup by title. The check of the class name also fails
        // if two entries carry the same title and the other one is found first.
        auto byTitle = registry.getUsingDescription(row.title, nullptr);
        ASSERT_TRUE(byTitle);
        EXPECT_EQ(byTitle->className(), row.className);
    }
    // Kinds of other tables are checked beside their editors; the order of all of them is checked
    // against the whole table there.
    EXPECT_GE(registry.m_items.size(), registered);
    // Prototypes never build their forms.
    for (const auto& prototype : registry.m_items)
        EXPECT_EQ(prototype->m_editorWidget, nullptr);

    // The key is the editor's class name, matched exactly: neither the operator's type name nor a
    // different letter case finds anything.
    EXPECT_FALSE(registry.getUsingClassName("Stream_AGC", DataStore::instance()));
    EXPECT_FALSE(registry.getUsingClassName("streamitem_ui_agc", DataStore::instance()));
    const std::vector<std::string> categories = registry.categories();
    ASSERT_FALSE(categories.empty());
    // The categories come in a fixed order and not alphabetically, since "Amplitude" would
    // otherwise precede "Database".
    EXPECT_EQ(categories.front(), "Database");
    EXPECT_EQ(categories.back(), "Synthetics");
    EXPECT_EQ(registry.processors("Amplitude").front(), "AGC - Automatic gain control");
    // Category names are case-sensitive too, and an unknown one yields an empty list.
    EXPECT_TRUE(registry.processors("amplitude").empty());

    // The extra key marks this store, so that the checks below can tell whether it was handed on
    // to the fallback.
    auto passed = DataStore::instance();
    passed->value_put("Kept", "x");
    std::shared_ptr<StreamItem_UI> fallback;
    // An unknown title is reported and answered with the RMS editor instead of null, unlike the
    // lookup by class name. The fallback gets a new, empty store, so parameters meant for another
    // kind do not end up in it.
    const Captured c = capture([&] { fallback = registry.getUsingDescription("No such item", passed); });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"Bad desc"});
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->className(), "StreamItem_UI_RMS");
    EXPECT_NE(fallback->m_parameters, passed);
    EXPECT_TRUE(fallback->m_parameters->value_keys().empty());

    std::shared_ptr<StreamItem_UI_List> unshared;
    // Without shared data the list reports the problem once and makes its own. The prototype
    // checked below must hold that same object, as a separate one would cut its editors off from
    // the list.
    const Captured n = capture([&] { unshared = StreamItem_UI_List::instance(nullptr); });
    EXPECT_EQ(n.messages(), std::vector<std::string>{"bad flow"});
    ASSERT_TRUE(unshared->m_sharedData);
    EXPECT_EQ(unshared->m_items.front()->m_sharedData, unshared->m_sharedData);
}

TEST(StreamItemEditor, ElevationStaticsStoresBoxesAtOnceAndTextsAsTyped)
{
    auto store = DataStore::instance();
    store->value_put("m_chk_station", "x"); // not a number: opens at the default
    StreamItem_UI_ElevationStatics editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    EXPECT_TRUE(editor.m_chkStation->isChecked());
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    // The box opens checked by default, so one click clears it and the store gets "0". `click()`
    // behaves like a user's click and sends the signals the editor listens to.
    editor.m_chkShot->click();
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(store->value_get("m_chk_shot"), "0");
    // The click writes the other box as well: the unreadable "x" has been replaced by "1", the
    // state the station box shows.
    EXPECT_EQ(store->value_get("m_chk_station"), "1");
    editor.m_leDatum->setText("high");
    QTest::keyClick(editor.m_leDatum, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 2);
    EXPECT_EQ(store->value_get("m_le_datum"), "high");
}

TEST(StreamItemEditor, PickShiftKeepsItsColumnUntilTheFirstDictionary)
{
    auto store = DataStore::instance();
    // The stored names differ in letter case from those in the dictionary below, so the later
    // match shows that case is ignored.
    store->value_put("Table", "shot");
    store->value_put("Column", "statics_b");
    StreamItem_UI_PickShift editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    EXPECT_EQ(editor.m_headerSelector->m_table->count(), 0);
    EXPECT_EQ(editor.m_headerSelector->m_column->count(), 0);
    // With no dictionary the combo boxes are empty. Writing back their empty texts would wipe the
    // stored choice, so the stored names must survive this call.
    editor.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Table"), "shot");
    EXPECT_EQ(store->value_get("Column"), "statics_b");

    auto dictionary = std::make_shared<GatherDictionary>();
    dictionary->index("Trace", "Offset", DataType::Float64);
    dictionary->index("SHOT", "Statics_B", DataType::Float64);
    dictionary->index("SHOT", "Elevation", DataType::Float64);
    dictionary->index("Station", "Elevation", DataType::Float64);
    // The dictionary is set directly and takes effect through `updateWidgets()`, which fills the
    // boxes and then looks for the stored names.
    editor.m_headerDictionary = dictionary;
    editor.updateWidgets();
    EXPECT_EQ(editor.m_headerSelector->m_table->currentText(), "SHOT");
    ASSERT_EQ(editor.m_headerSelector->m_column->count(), 2);
    // The columns are sorted by name: "Elevation" comes first although "Statics_B" was indexed
    // before it. The selection follows the stored name, not the first position.
    EXPECT_EQ(editor.m_headerSelector->m_column->itemText(0), "Elevation");
    EXPECT_EQ(editor.m_headerSelector->m_column->currentText(), "Statics_B");
    // The selector's signal only tells the panel; the panel writes back.
    EXPECT_EQ(store->value_get("Table"), "shot");
    // The write-back replaces the stored spelling with the dictionary's, so "shot" becomes "SHOT".
    editor.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Table"), "SHOT");
    EXPECT_EQ(store->value_get("Column"), "Statics_B");

    // Choosing another table reloads its columns before the panel hears of it.
    const int before = modified.count();
    // For an editable combo box `setCurrentText` changes just the text, while for others it
    // selects the entry. The following line selects by index and so covers both. How many signals
    // result depends on the kind of box, hence the check for more than before instead of an exact
    // count.
    editor.m_headerSelector->m_table->setCurrentText("Station");
    editor.m_headerSelector->m_table->setCurrentIndex(editor.m_headerSelector->m_table->findText("Station"));
    EXPECT_GT(modified.count(), before);
    // The old column "Statics_B" does not exist in this table, so its one column is selected.
    EXPECT_EQ(editor.m_headerSelector->m_column->currentText(), "Elevation");
    EXPECT_EQ(store->value_get("Table"), "SHOT");
}

TEST(StreamItemEditor, ApplyStaticsWithoutProjectKeepsItsChoice)
{
    // The first two members are the stored flags, `tables` is the entry the box must open at, and
    // the last two are the flags expected after the write-back.
    struct Row {
        const char *useShot, *useStation;
        int tables;
        const char *storedShot, *storedStation;
    };
    // Entry 0 stands for shot and station together, 1 for shot and 2 for station. Both flags off
    // has no entry of its own: it opens at 0 and is written back as "1" and "1".
    const std::vector<Row> rows = {
        {"0", "0", 0, "1", "1"}, {"1", "0", 1, "1", "0"}, {"0", "1", 2, "0", "1"}, {"1", "1", 0, "1", "1"}};
    for (const Row& row : rows) {
        auto store = DataStore::instance();
        store->value_put("Model", "Final");
        store->value_put("Column", "Statics_Total");
        store->value_put("Path", "unused");
        store->value_put("useShot", row.useShot);
        store->value_put("useStation", row.useStation);
        StreamItem_UI_ApplyStatics editor(std::make_shared<StreamSharedData>(), store);
        // The spy is attached before the form is built, unlike in most tests here, so that signals
        // sent during the building would be counted.
        QSignalSpy modified(&editor, SIGNAL(parametersModified()));
        editor.editorWidget();
        EXPECT_EQ(modified.count(), 0); // building the form writes nothing back
        EXPECT_EQ(editor.m_modelColumn->m_models->count(), 0);
        EXPECT_TRUE(editor.m_modelColumn->m_projectPath.empty());
        EXPECT_EQ(editor.m_modelColumn->m_tables->currentIndex(), row.tables);
        editor.getParametersFromWidgets();
        // No project is open, so the list of models is empty. The stored model, column and path
        // must pass through the write-back unchanged instead of being replaced by empty texts.
        EXPECT_EQ(store->value_get("Model"), "Final");
        EXPECT_EQ(store->value_get("Column"), "Statics_Total");
        EXPECT_EQ(store->value_get("Path"), "unused");
        EXPECT_EQ(store->value_get("useShot"), row.storedShot);
        EXPECT_EQ(store->value_get("useStation"), row.storedStation);
    }
}

namespace {

// Gives the selector and sorter tests the same dictionary. The order of the calls matters to them:
// the tables are not in alphabetical order, and "PointNumber" is indexed before "LineNumber", so
// sorted and unsorted lists can be told apart.
std::shared_ptr<GatherDictionary> threeTables()
{
    auto dictionary = std::make_shared<GatherDictionary>();
    dictionary->index("Trace", "Offset", DataType::Float64);
    dictionary->index("SHOT", "PointNumber", DataType::Int64);
    dictionary->index("SHOT", "LineNumber", DataType::Int64);
    dictionary->index("Station", "Elevation", DataType::Float64);
    return dictionary;
}

} // namespace

TEST(StreamItemEditor, TraceSelectorWritesAllFourOnReturnAndKeepsUnknownNames)
{
    auto store = DataStore::instance();
    store->value_put("Table", "shot");
    store->value_put("Column", "linenumber");
    StreamItem_UI_TraceSelector_Header editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    editor.updateWidgets(); // no dictionary yet: nothing changes
    EXPECT_EQ(editor.m_headerSelector->m_table->count(), 0);
    QSignalSpy modified(&editor, SIGNAL(parametersModified()));
    // Return in the maximum edit writes the four keys. The table and column boxes are still empty
    // at this point, so the stored names are kept and the minimum comes from its default "0".
    editor.m_leMaximum->setText("250");
    QTest::keyClick(editor.m_leMaximum, Qt::Key_Return);
    EXPECT_EQ(modified.count(), 1);
    EXPECT_EQ(values(store), (Values{{"Table", "shot"}, {"Column", "linenumber"}, {"Minimum", "0"}, {"Maximum", "250"}}));

    editor.m_headerDictionary = threeTables();
    editor.updateWidgets();
    ComboStringList* tables = editor.m_headerSelector->m_table;
    ComboStringList* columns = editor.m_headerSelector->m_column;
    ASSERT_EQ(tables->count(), 3);
    // Tables appear in the order in which they were first indexed, whereas the columns further
    // down are sorted by name. "SHOT" was indexed twice but is listed once.
    EXPECT_EQ(tables->itemText(0), "Trace");
    EXPECT_EQ(tables->itemText(1), "SHOT");
    EXPECT_EQ(tables->itemText(2), "Station");
    EXPECT_EQ(tables->currentText(), "SHOT");
    ASSERT_EQ(columns->count(), 2);
    EXPECT_EQ(columns->itemText(0), "LineNumber");
    EXPECT_EQ(columns->itemText(1), "PointNumber");
    EXPECT_EQ(columns->currentText(), "LineNumber");

    // Choosing another column tells the panel once and writes nothing by itself.
    const int before = modified.count();
    // Index 1 is "PointNumber" in the sorted list. The table stays the same, so exactly one signal
    // is expected.
    columns->setCurrentIndex(1);
    EXPECT_EQ(modified.count(), before + 1);
    EXPECT_EQ(store->value_get("Column"), "linenumber");
    editor.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Table"), "SHOT");
    EXPECT_EQ(store->value_get("Column"), "PointNumber");
}

TEST(StreamItemEditor, SortersKeepStoredNamesTheDictionaryLacks)
{
    auto store = DataStore::instance();
    // The first pair names a table and a column the dictionary lacks, the second pair exists in
    // it. This shows that the two selectors are handled independently.
    store->value_put("Table1", "Receiver");
    store->value_put("Column1", "Channel");
    store->value_put("Table2", "Trace");
    store->value_put("Column2", "Offset");
    StreamItem_UI_Sorter_TwoHeader editor(std::make_shared<StreamSharedData>(), store);
    editor.editorWidget();
    editor.getParametersFromWidgets();
    EXPECT_EQ(store->value_get("Table1"), "Receiver");
    editor.m_headerDictionary = threeTables();
    editor.updateWidgets();
    // An unknown name stays visible as the current choice. Falling back to the first table would
    // silently change the sort order at the next write-back.
    EXPECT_EQ(editor.m_headerSelector1->m_table->currentText(), "Receiver");
    EXPECT_EQ(editor.m_headerSelector1->m_column->currentText(), "Channel");
    EXPECT_EQ(editor.m_headerSelector2->m_column->currentText(), "Offset");
    editor.getParametersFromWidgets();
    EXPECT_EQ(values(store),
              (Values{{"Table1", "Receiver"}, {"Column1", "Channel"}, {"Table2", "Trace"}, {"Column2", "Offset"}}));

    auto copy = DataStore::instance();
    copy->value_put("Table", "Trace");
    // This editor is built over the two-header store, while its clone gets another one. The
    // clone's operator must use the store passed to `clone`, not that of its source.
    StreamItem_UI_Sorter_SingleHeader single(std::make_shared<StreamSharedData>(), store);
    auto cloned = single.clone(copy);
    EXPECT_EQ(cloned->m_item->m_typeName, "Stream_Sorter_SingleHeader");
    EXPECT_EQ(cloned->m_item->m_options, copy);
    EXPECT_NE(cloned->m_item, single.m_item);
}
