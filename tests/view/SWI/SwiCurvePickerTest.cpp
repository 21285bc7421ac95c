// The older curve picker and its embedded widgets, the model window: the hot keys, the handlers
// the mouse actions install, profile lines through the merge, the batch job's description, the
// curve processing and the shot-gather view once a workspace and a location are given, and the
// auto-save that writes only changed picks.

#include "SwiTestSupport.h"

#include "SWI/SWI_CurvePickerWidget.h"
#include "SWI/SWI_InversionCollectionProfile_PR.h"
#include "SWI/SWI_InversionCollection_PR.h"
#include "SWI/SWI_InversionSolutionWidget.h"
#include "SWI/SWI_LayerWidget.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_ModelWidget.h"
#include "SWI/SWI_PickedTimeProfileWidget.h"
#include "SWI/SWI_PickedTimeWidget.h"
#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model_Line_Interpolation.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Gather_Map.h"
#include "Graphics/PR_LineCollection.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ComboStringList.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Geometry/Line.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/Utf8.h"
#include "SWI/SWI_WindowTools.h"

#include "FileContents.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "PickWriteHolder.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include <poll.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds the model window for a named project and keeps a plain pointer to the picker inside it.
// The window owns the picker, so p is valid for as long as w lives.
struct Picker {
    explicit Picker(const SwiFixture& f, const std::string& name = "P")
    {
        // The colour scales belong to a process-wide singleton and are generated before any plot
        // is built. Tests that create a widget without this struct make the same call themselves.
        ColorScaleManager::singleton().generate_defaults();
        capture([&] { w = std::make_unique<SWI_ModelWidget>(f.merge(), name); });
        w->resize(1800, 1000);
        p = w->m_picker;
    }
    std::unique_ptr<SWI_ModelWidget> w;
    SWI_CurvePickerWidget* p = nullptr;
};

// A workspace holding a frequency-wavenumber image of known cells.
std::shared_ptr<SWI_Math> workspace()
{
    // The workspace is filled by hand and not computed from a gather, so each cell's value is
    // known in advance and can be checked after processing.
    auto ws = std::make_shared<SWI_Math>();
    ws->m_frequencyStep = 0.5;
    ws->m_frequencyCount = 40;
    ws->m_firstWavenumber = 0.001;
    ws->m_wavenumberStep = 0.002;
    ws->m_wavenumberCount = 64;
    // The array's dimensions have to match m_frequencyCount and m_wavenumberCount: rows are
    // frequencies and columns are wavenumbers. Cell (i, j) holds 1 + i + j², so the smallest value
    // is 1 and a logarithm is defined everywhere. Cell (3, 5), for example, holds 1 + 3 + 25 = 29.
    ws->m_wavenumberImage = Array_Float_2D::instance(40, 64);
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 64; ++j)
            ws->m_wavenumberImage->m_data[i][j] = float(1 + i + j * j);
    // Set last, when the image and its axes are complete, to mark the workspace as usable.
    ws->m_ready = true;
    return ws;
}

} // namespace

TEST(SwiCurvePicker, HotKeysAndMouseActions)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Picker k(f);
    SWI_CurvePickerWidget& p = *k.p;
    QTableWidget* keys = p.m_hotKeys;
    ASSERT_EQ(keys->columnCount(), 2);
    EXPECT_EQ(keys->horizontalHeaderItem(0)->text(), "Key");
    EXPECT_EQ(keys->horizontalHeaderItem(1)->text(), "Description");
    const QStringList expected{"Arrow keys", "Space", "e", "r", "q", "a", "z", "d", "c", "f", "t"};
    // The row count is asserted first, as the loop and the check of row 10 index straight into the
    // table.
    ASSERT_EQ(keys->rowCount(), expected.size());
    for (int r = 0; r < keys->rowCount(); ++r)
        EXPECT_EQ(keys->item(r, 0)->text(), expected[r]);
    EXPECT_EQ(keys->item(10, 1)->text(), "Add seed pick, track to other frequencies");

    // Returns the names of the last three handlers on a plot, which are the ones the picker adds.
    // It steps back three from the end, so the plot must have at least three handlers.
    const auto tail = [](Painter_CompositeWidget* plot) {
        auto all = handlersOf(plot);
        return std::vector<std::string>(all.end() - 3, all.end());
    };
    EXPECT_EQ(tail(p.m_map), (std::vector<std::string>{"MouseMoveUIH", "KeyClickUIH", "MouseClickUIH"}));
    p.m_drawLine->click();
    // Choosing the line tool replaces the click handler alone. The move and key handlers stay in
    // place, so the hot keys go on working while a line is drawn.
    EXPECT_EQ(tail(p.m_map), (std::vector<std::string>{"MouseMoveUIH", "KeyClickUIH", "LineDragUIH"}));
    ASSERT_EQ(p.m_pickedTimeWidgets.size(), 3u);
    ASSERT_EQ(p.m_solutionWidgets.size(), 2u);
    for (SWI_PickedTimeWidget* w : p.m_pickedTimeWidgets) {
        EXPECT_EQ(handlersOf(w->m_plot).back(), "MouseClickUIH");
        w->m_drawLine->click();
        // The drag handler takes the click handler's place at the end, and the key handler
        // directly before it is kept.
        EXPECT_EQ(handlersOf(w->m_plot).back(), "LineDragUIH");
        EXPECT_EQ(handlersOf(w->m_plot).end()[-2], "KeyClickUIH");
    }
    for (SWI_InversionSolutionWidget* w : p.m_solutionWidgets) {
        EXPECT_EQ(handlersOf(w->m_map).back(), "MouseClickUIH");
        // The result maps follow the same pattern with their own button: clicks pick a location
        // until the profile tool is chosen.
        w->m_dragProfile->click();
        EXPECT_EQ(handlersOf(w->m_map).back(), "LineDragUIH");
    }
    // The layer and inversion windows sit in the right column; nothing is drawn without a
    // workspace.
    EXPECT_TRUE(p.m_layerWidget && p.m_inversionWidget);
    // Without a workspace there is no image to process, and the call has to return without making
    // one.
    capture([&] { p.process_curve(); });
    EXPECT_FALSE(p.m_image);
    // No location has been chosen either, so there is no gather to load and the map stays empty.
    capture([&] { p.load_sample_shot_gather(); });
    EXPECT_TRUE(baseOf<PR_Gather_Map>(p.m_gatherMap).empty());
    const QImage image = showAndGrab(k.w.get(), "CurvePicker");
    expectDrawn(image, QRect(p.m_map->m_painter->mapTo(k.w.get(), QPoint(0, 0)), p.m_map->m_painter->size()),
                QColor(255, 255, 255));
}

TEST(SwiCurvePicker, ProfileLinesTravelThroughTheMerge)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    // The results are written before the picker is built, so that its result widgets find them
    // when they load.
    f.writeResults("P", "run1");
    Picker k(f);
    SWI_CurvePickerWidget& p = *k.p;
    // The line handler is shared: a drag on the second result map (which has an extent; the
    // pick-location map's shot renderable draws nothing) reaches the picker.
    SWI_InversionSolutionWidget& results = *p.m_solutionWidgets[1];
    // The widget sits in a tab. It is brought to the front and laid out before its size is read,
    // because the drag positions below are taken from that size.
    p.m_middleTabs->setCurrentWidget(&results);
    ready(k.w.get(), results.m_map);
    results.m_dragProfile->click();
    // The spy sits on the merge and not on the widget, since the merge is what carries a line from
    // one window to the others.
    QSignalSpy lines(f.merge().get(), &Program_Merge::ipc_line);
    // A quarter of the width leaves room for the 150 pixel drag to the right to end inside the
    // map.
    const QPoint a(results.m_map->m_painter->width() / 4, results.m_map->m_painter->height() / 2);
    // A short drag sets nothing.
    capture([&] { drag(results.m_map->m_painter, a, a + QPoint(5, 5), Qt::LeftButton); });
    EXPECT_EQ(lines.count(), 0);
    EXPECT_FALSE(p.m_line);
    capture([&] { drag(results.m_map->m_painter, a, a + QPoint(150, 0), Qt::LeftButton); });
    // One drag sends one line. Receivers that sent it on again would raise this count.
    ASSERT_EQ(lines.count(), 1);
    ASSERT_TRUE(p.m_line);
    EXPECT_EQ(overlayOf<PR_LineCollection>(p.m_map).size(), 1u);
    for (SWI_PickedTimeWidget* w : p.m_pickedTimeWidgets) {
        // The pointers are compared, so the widgets share the picker's line object and do not hold
        // equal copies.
        EXPECT_EQ(w->m_line, p.m_line);
        EXPECT_EQ(overlayOf<PR_LineCollection>(w->m_plot).size(), 1u);
    }
    for (SWI_InversionSolutionWidget* w : p.m_solutionWidgets) {
        EXPECT_EQ(overlayOf<PR_LineCollection>(w->m_map).size(), 1u);
        // Besides the line on its map, each result widget draws the section along it in its
        // profile plot.
        EXPECT_EQ(baseOf<SWI_InversionCollectionProfile_PR>(w->m_profile).size(), 1u);
    }
    // A line another window of the process sends on the same merge shows here too.
    capture([&] { emit f.merge()->ipc_line(1, 2, 300, 4); });
    // The line from the signal replaces the dragged one: its third number, 300, arrives as m_x2.
    ASSERT_TRUE(p.m_line);
    EXPECT_DOUBLE_EQ(p.m_line->m_x2, 300);
    EXPECT_EQ(p.m_solutionWidgets[1]->m_line, p.m_line);
}

TEST(SwiCurvePicker, BatchDispersionJob)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Picker k(f);
    SWI_CurvePickerWidget& p = *k.p;
    {
        // A station-ordered merge: the message only.
        RecordingStarter starter;
        // The order is changed on the shared merge and put back below, because the later runs in
        // this test need shot-ordered data.
        const std::string order = f.merge()->m_orderPrimary;
        f.merge()->m_orderPrimary = "Station";
        ModalDriver driver;
        // The answer is arranged before batch_dispersion is called. The message box is modal, so
        // the call would not return until somebody pressed its button.
        driver.press("Cannot start job", "OK", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("This requires shot ordered data"));
        });
        capture([&] { p.batch_dispersion(); });
        driver.finish();
        f.merge()->m_orderPrimary = order;
        EXPECT_TRUE(starter.starts().empty());
    }
    {
        // Each block has its own starter, so a start counted here cannot come from another run.
        // Cancelling must leave it empty.
        RecordingStarter starter;
        ModalDriver driver;
        driver.press("Run batch job", "Cancel");
        capture([&] { p.batch_dispersion(); });
        driver.finish();
        EXPECT_TRUE(starter.starts().empty());
    }
    RecordingStarter starter;
    ModalDriver driver;
    driver.press("Run batch job", "OK");
    capture([&] { p.batch_dispersion(); });
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    // The job gets no command-line arguments. Its description travels through the application's
    // stored execution data, which is read back next.
    EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());
    std::shared_ptr<DataStore> job;
    capture([&] { job = QuandorAppData::singleton().executionData_Read(); });
    ASSERT_TRUE(job);
    // These are the dialog's values as the job receives them. Numbers and switches are stored as
    // text too, so they are compared as strings.
    const std::vector<std::pair<std::string, std::string>> texts{
        {"le_radius", "1"},
        {"le_name", ""},
        {"MinOffset", "200"},
        {"MaxOffset", "3200"},
        {"le_analysis_freq_max", "20"},
        {"le_analysis_velocity_min", "900"},
        {"le_analysis_velocity_max", "6000"},
        {"chk_apply_elev", "0"},
        {"le_replacement_velocity", "7000"},
        {"ModelName_SWI", "P"},
        {"Merge_Name", "M"},
        {"QuandorPath", f.root},
        {"ClassName", "SWI_ComputeDispersionCurves"}};
    // The fallback "missing" tells an absent key from an empty value, which matters for le_name,
    // whose expected value is the empty string.
    for (const auto& [key, value] : texts)
        EXPECT_EQ(job->value_get(key, "missing"), value) << key;
    auto stream = job->buffer_get("Stream");
    ASSERT_TRUE(stream);
    // Reading moves the buffer's position, so it is set to the start before the two integers are
    // taken in the order they were written.
    stream->m_position = 0;
    EXPECT_EQ(stream->getInt32(), 3343366);
    EXPECT_EQ(stream->getInt32(), 1000);
}

TEST(SwiCurvePicker, CurveProcessingAndTheShotGatherViewOnceGiven)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Picker k(f);
    SWI_CurvePickerWidget& p = *k.p;
    auto ws = workspace();
    p.set_workspace(ws);
    // "square root" then "log10": only the logarithm, of a fresh copy.
    p.m_ampSqrt->click();
    // Each choice starts again from the workspace's image. Cell (3, 5) holds 29, so the result is
    // log10(29), about 1.462. Applied on top of the square root it would be half that, about
    // 0.731.
    p.m_ampLog->click();
    ASSERT_TRUE(p.m_processed);
    EXPECT_FLOAT_EQ(p.m_processed->get(3, 5), std::log10(float(1 + 3 + 25)));
    // The source cell still reads 29: processing works on a copy and leaves the workspace as it
    // was given.
    EXPECT_FLOAT_EQ(ws->m_wavenumberImage->get(3, 5), float(1 + 3 + 25));
    // A slope of 0 leaves the moveout line at 0 even with the moveout on.
    p.m_applyLmo->click();
    EXPECT_EQ(p.m_moveoutSlope, 0);
    EXPECT_EQ(p.m_moveoutIntercept, 0);
    // The 2-D filter without the moveout filters nothing.
    p.m_applyLmo->click();
    // The second click on the moveout switch has turned it off again, and choosing no amplitude
    // scaling brings back the plain values. A cell of 29 afterwards shows that the filter did not
    // touch it.
    p.m_ampNone->click();
    p.m_apply2D->click();
    EXPECT_FLOAT_EQ(p.m_processed->get(3, 5), float(1 + 3 + 25));
    EXPECT_FALSE(p.m_fft2);
    // With a slope the line follows the shifts.
    p.m_slope->setValue(0.3);
    // This third click turns the moveout on again, now with a slope of 0.3, so the intercept is no
    // longer 0.
    p.m_applyLmo->click();
    EXPECT_NE(p.m_moveoutIntercept, 0);
    // The frequency-wavenumber plot: wavenumber downwards, its titles.
    capture([&] { p.load_dispersion_curve_plot_fk(); });
    EXPECT_EQ(p.m_fkPlot->m_scaleMethod, 2);
    EXPECT_EQ(baseOf<PR_Array2D>(p.m_fkPlot).size(), 1u);
    EXPECT_EQ(handlersOf(p.m_fkPlot).size(), 3u + 5u);

    // The shot-gather view at a location: "50" becomes "100", offsets 0 … 100 mapped.
    const auto g = std::next(p.m_project->Gathers.begin(), 2)->second;
    // The location is taken from a gather of the project, so there is a shot at exactly that
    // position to load. It is set before the view is switched on.
    p.set_location(g->m_shotEasting, g->m_shotNorthing);
    p.m_maxOffset->setText("50");
    p.m_showShotGather->click();
    EXPECT_EQ(p.m_maxOffset->text(), "100");
    ASSERT_TRUE(p.m_filteredGather);
    // An empty gather would pass the offset loop below without checking anything, so at least one
    // trace is required first.
    ASSERT_GT(p.m_filteredGather->traceCount(), 0);
    // The offset is read through its slot in the trace dictionary, looked up once and used for
    // each trace.
    const int slot = p.m_filteredGather->m_dictionary->index("Trace", "Offset", 6);
    for (int i = 0; i < p.m_filteredGather->traceCount(); ++i)
        EXPECT_LE(p.m_filteredGather->getTrace(i, false)->getHeader_Double(slot), 100);
    // A strictly smaller count shows that the limit removed traces. If all offsets had been below
    // 100, the loop above would have passed without any filtering.
    EXPECT_LT(p.m_filteredGather->traceCount(), p.m_sampleGather->traceCount());
    EXPECT_EQ(baseOf<PR_Gather_Map>(p.m_gatherMap).size(), 1u);
}

TEST(SwiCurvePicker, AutoSaveWritesOnlyChangedPicks)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    {
        // A name without a folder: the picker is built all the same.
        Picker none(f, "Nowhere");
        EXPECT_TRUE(none.p);
    }
    // Both pickers load the project before the pick below is saved, so neither has it in memory. A
    // timer that wrote regardless of changes would replace the file with their older picks.
    Picker first(f), second(f);
    SwiWindow win(f);
    win.select(3);
    win.w->m_project->ActivePickList->add(0, 7, 333);
    // Saves the pick through the window tools for the selected shot 3. The file it leaves is the
    // reference for the comparisons below.
    capture([&] { SWI_WindowTools::send(*win.w->m_project, 3); });
    const std::string file = f.projectPath("P") + "/pick_shot";
    const std::string saved = readFile(file);
    ASSERT_FALSE(saved.empty());
    // The timer handlers are called directly, so the test does not have to wait for the auto-save
    // interval.
    capture([&] {
        first.p->handle_timer();
        second.p->handle_timer();
    });
    EXPECT_EQ(readFile(file), saved);
    // A widget whose own picks changed writes them.
    const int64_t id = first.p->m_project->Gathers.begin()->first;
    // Indexing the map creates an empty entry for a gather without picks. The reference lets the
    // new list be stored in that entry, where the picker will find it.
    auto& list = first.p->m_project->PickLists[id];
    if (!list)
        list = std::make_shared<SWI_PickList>(id);
    list->add(0, 9, 444);
    capture([&] { first.p->handle_timer(); });
    // The same handler that left the file alone before now rewrites it, the difference being the
    // pick added to this picker's own project.
    EXPECT_NE(readFile(file), saved);
}

TEST(SwiPickedTimeWidgets, WorkspaceFrequenciesAndProfiles)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    auto project = std::make_shared<SWI_Model>("P", f.projectPath("P"));
    ColorScaleManager::singleton().generate_defaults();
    SWI_PickedTimeWidget w(f.merge(), project);
    auto ws = std::make_shared<SWI_Math>();
    ws->m_frequencyStep = 1.237;
    ws->m_frequencyCount = 20;
    // Given while constructing, the workspace is ignored.
    w.m_constructing = true;
    w.set_swi_math(ws);
    w.m_constructing = false;
    EXPECT_FALSE(w.m_workspace);
    EXPECT_EQ(w.m_frequencies->count(), 0);
    // With no workspace there is no frequency to draw picks for, so the reload leaves the plot
    // without them.
    capture([&] { w.reload_plot(); });
    EXPECT_TRUE(baseOf<SWI_PickedTime_PR>(w.m_plot).empty());
    w.set_swi_math(ws);
    // Entry 1 stands for 1 × 1.237. The list cuts the value to two decimals and does not round it:
    // rounding would give 1.24 and not 1.23.
    EXPECT_EQ(w.m_frequencies->itemText(1), "1.230000");
    // Moves from the first entry to the second and redraws, so the picks appear without another
    // reload_plot.
    capture([&] { w.next_freq(); });
    EXPECT_EQ(w.m_frequencies->currentIndex(), 1);
    EXPECT_EQ(baseOf<SWI_PickedTime_PR>(w.m_plot).size(), 1u);

    // Line interpolations 0 and 2: the top and bottom plots only.
    SWI_PickedTimeProfileWidget profiles(f.merge(), project);
    // The key decides which plot an interpolation belongs to. Key 1 is left out on purpose: its
    // plot has to stay empty while its neighbours are drawn.
    for (int key : {0, 2}) {
        auto li = std::make_shared<SWI_Model_Line_Interpolation>();
        // Velocity and mask have the same shape, as the mask says cell by cell which velocities
        // count.
        li->Velocity = Array_Float_2D::instance(10, 5);
        li->Mask = Array_Bool_2D::instance(10, 5);
        li->FrequencyMin = 5;
        li->FrequencyStep = 1;
        li->StepDistance = 10;
        // The widget was given this same project object, so entries added after its construction
        // are there when it reloads.
        project->LineInterpolations[key] = li;
    }
    capture([&] { profiles.reload(); });
    ASSERT_EQ(profiles.m_plots.size(), 3u);
    EXPECT_EQ(baseOf<PR_Array2D>(profiles.m_plots[0]).size(), 1u);
    EXPECT_TRUE(baseOf<PR_Array2D>(profiles.m_plots[1]).empty());
    EXPECT_EQ(baseOf<PR_Array2D>(profiles.m_plots[2]).size(), 1u);
    // The plot uses the interpolation's own mask object. Here too the pointer is compared and not
    // the contents.
    EXPECT_EQ(baseOf<PR_Array2D>(profiles.m_plots[2])[0]->m_mask, project->LineInterpolations[2]->Mask);
}

TEST(SwiPickedTimeWidgets, ResultWidgetTypesAndReload)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writeResults("P", "run1");
    auto project = std::make_shared<SWI_Model>("P", f.projectPath("P"));
    ColorScaleManager::singleton().generate_defaults();
    std::unique_ptr<SWI_InversionSolutionWidget> w;
    capture([&] { w = std::make_unique<SWI_InversionSolutionWidget>(f.merge(), project); });
    ASSERT_TRUE(w->m_collection);
    EXPECT_TRUE(w->m_collection->GridsValid);
    // Types 0 and 1 colour the map by cells and each enables its own layer selector. Types 2 to 5
    // need no layer, so both selectors are disabled and no cells are set.
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        w->m_plotType->setCurrentIndex(type);
        const auto maps = baseOf<SWI_InversionCollection_PR>(w->m_map);
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(bool(maps[0]->m_cells), type < 2);
        EXPECT_EQ(w->m_velocityLayer->isEnabled(), type == 0);
        EXPECT_EQ(w->m_thicknessLayer->isEnabled(), type == 1);
    }
    // The spy is created after the loop, so signals from the type changes are not counted.
    QSignalSpy changed(w.get(), &SWI_InversionSolutionWidget::irc_changed);
    const auto collection = w->m_collection;
    w->m_plotInterpolation->click();
    EXPECT_EQ(changed.count(), 1);
    // The interpolation switch changes how the results are shown. The collection stays the same
    // object and is not read again from disk.
    EXPECT_EQ(w->m_collection, collection);
    // The second result is written while the widget is open, so it can enter the list of solutions
    // only through a reload.
    f.writeResults("P", "run2");
    // The button is found by its tool tip, and the assertion after the loop stops the test if no
    // button carries that text.
    QToolButton* reload = nullptr;
    for (auto* b : w->findChildren<QToolButton*>())
        if (b->toolTip() == "Reload solutions")
            reload = b;
    ASSERT_TRUE(reload);
    capture([&] { reload->click(); });
    EXPECT_EQ(w->m_solutions->count(), 2);
}

// While a pick import writes a trace table of the merge (a child process holding the table
// folder's lock, as the import's write phase does), the shot-gather view does not wait on the
// interface thread: it shows no gather, says that the picks are being written, and reads the
// gather once the write has ended.
TEST(SwiCurvePicker, TheShotGatherViewDuringAPickWriteSaysSoAndReadsOnceItHasEnded)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    Picker k(f);
    SWI_CurvePickerWidget& p = *k.p;
    const std::string table = traceTableBelow(f.root);
    ASSERT_FALSE(table.empty());
    const auto g = std::next(p.m_project->Gathers.begin(), 2)->second;
    p.set_location(g->m_shotEasting, g->m_shotNorthing);
    // The location is set before the child starts, so the click below is the one step that meets
    // the held lock.
    SteppedChild writer(pickWriteHolding(table));
    // Waits until the child reports that it has the lock. Without this the click could come first
    // and read the gather undisturbed.
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { p.m_showShotGather->click(); });
    // The child keeps the lock until it is told to go on, so a click that waited for it could not
    // return within this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_FALSE(p.m_sampleGather);
    EXPECT_TRUE(baseOf<PR_Gather_Map>(p.m_gatherMap).empty());
    // The message names the table being written, so the user can tell which picks hold the view
    // up.
    EXPECT_TRUE(p.m_pickNotice->notice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(p.m_pickNotice->notice());
    // Lets the child finish its write and give up the lock. Its exit code of 0 confirms that it
    // was released from here in the normal way.
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    // The wait keeps the event loop running, which the window needs in order to notice the end of
    // the write and read the gather by itself. It ends as soon as the gather is there, and after
    // 60 seconds at the latest.
    capture([&] { read = QTest::qWaitFor([&] { return p.m_sampleGather != nullptr; }, 60000); });
    EXPECT_TRUE(read);
    ASSERT_TRUE(p.m_sampleGather);
    EXPECT_GT(p.m_sampleGather->traceCount(), 0);
    EXPECT_EQ(baseOf<PR_Gather_Map>(p.m_gatherMap).size(), 1u);
    // The message goes away with the reading, so an old notice does not stay beside a gather that
    // is already shown.
    EXPECT_TRUE(p.m_pickNotice->notice().isEmpty()) << Utf8::toStd(p.m_pickNotice->notice());
}
