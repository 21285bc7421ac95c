// The shot/station stack window as the geophysicist meets it: stack versions of a delay-time
// model, grouping, hand and batch picks, kills, polarities, model delay times and the request for
// new stacks.

#include "StackFixture.h"
#include "RefractionTestSupport.h"

#include "DelayTime/DelayTimeWidget.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Project/IPC_Controller.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Refraction/ShotReceiverStackWidget.h"
#include "Stream/StreamItem_UI.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include "FileContents.h"
#include "ModelWorksEnded.h"

#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Entries come back in the combo's own order, so a comparison with a literal list checks order and
// count as well as the names. A combo without entries gives an empty vector.
std::vector<std::string> comboItems(QComboBox* c)
{
    std::vector<std::string> items;
    for (int i = 0; i < c->count(); ++i)
        items.push_back(c->itemText(i).toStdString());
    return items;
}

// The rows in display order, as their visible text: for groups by count that is "1 - 10", "11 -
// 20" and so on. The tests compare these labels whole.
std::vector<std::string> listRows(QListWidget* l)
{
    std::vector<std::string> rows;
    for (int i = 0; i < l->count(); ++i)
        rows.push_back(l->item(i)->text().toStdString());
    return rows;
}

// Reads one value by ID, not by row number, so a test does not depend on how the table is sorted.
// The ID map is prepared before getRow, which looks the ID up.
double cell(const std::shared_ptr<Table>& t, int64_t id, const std::string& column)
{
    t->prepMapID();
    const int64_t row = t->getRow(id);
    const int c = t->column_indexIfValid(column, -1);
    // A missing ID or column gives -12345, a value that no test expects, so the comparison fails
    // with a visible number instead of reading at a negative index.
    return row < 0 || c < 0 ? -12345 : t->getDouble(size_t(row), size_t(c));
}

// Writes into the table in memory and saves nothing; a test that needs the value on disk calls
// saveTables itself. Unlike cell, it does not check the row: the ID must exist, since a negative
// row cast to size_t becomes a huge index.
void setCell(const std::shared_ptr<Table>& t, int64_t id, const std::string& column, double value)
{
    t->prepMapID();
    t->putDouble(size_t(t->getRow(id)), size_t(t->column_index(column, DataType::Float64)), value);
}

struct Window {
    StackFixture& s;
    std::unique_ptr<ShotReceiverStackWidget> w;
    explicit Window(StackFixture& fixture) : s(fixture)
    {
        capture([&] { w = std::make_unique<ShotReceiverStackWidget>(s.merge, s.model); });
        w->resize(1400, 800);
    }
    // The station plane grouped by count.
    void stationsByCount(const QString& count)
    {
        // The count is typed before the method switches to index 1, so that the regrouping set off
        // by the switch finds it. On a window already grouped by count the switch changes nothing;
        // there a new count is confirmed with Return, as the clamping test does.
        capture([&] {
            w->m_showStations->click();
            w->m_groupCount->setText(count);
            w->m_groupMethod->setCurrentIndex(1);
        });
    }
    // Presses a key over a trace of the displayed gather.
    void key(int k, int trace, double time = 0)
    {
        // The handler is called directly with the key, position and time filled in, so neither
        // keyboard focus nor a real key event is needed. The trace is an index into the displayed
        // gather, which must exist and hold it. Hot keys that act on one stack also need the
        // window painted beforehand, which this method leaves to the test.
        w->m_keyUIH->m_Key = k;
        w->m_keyUIH->m_WorldX = w->m_gather->getTrace(trace, false)->m_worldX;
        w->m_keyUIH->m_WorldY = time;
        capture([&] { w->handleKeyClick(w->m_keyUIH.get()); });
    }
};

// Binds a letter to an action in the hot-key tab for one test; the binding is the user's, kept
// for the process, so the letter's own action is put back afterwards.
struct Binding {
    // The combos are indexed from A, so K is entry 10 and a key outside A to Z would index out of
    // the list. Members are initialised in the order of declaration: combo must stay ahead of
    // before, which reads its text. A Binding must be declared after its window, so that it is
    // destroyed while the combo still exists.
    ComboStringList* combo;
    QString before;
    Binding(ShotReceiverStackWidget& w, int letter, const QString& action)
        : combo(w.m_hotKeys->m_keyCombos[size_t(letter - Qt::Key_A)]), before(combo->currentText())
    {
        combo->setCurrentText(action);
    }
    // Done in the destructor so that the old action also returns when a failed ASSERT leaves the
    // test early.
    ~Binding() { combo->setCurrentText(before); }
};

// Finds the trace by its StationID header, as the place in a gather need not be the station's row
// in the table. Gives -1 for a station that the gather does not hold, so the result has to be
// checked before it serves as an index.
int traceOfStation(const std::shared_ptr<Gather>& g, int64_t id)
{
    for (int i = 0; i < g->traceCount(); ++i)
        if (headerOf(g, i, "Station", "StationID") == id)
            return i;
    return -1;
}

} // namespace

// Builds the whole delay-time window instead of the stack widget alone, to show that the stack tab
// is wired into it. The empty version's folder is made before the window, so it is there when the
// versions are first listed.
TEST(ShotReceiverStack, OpensThroughTheDelayTimeWindowAndListsTheVersions)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    // An empty stack file is no stack.
    std::filesystem::create_directories(s.stackFolder("empty_branch_1"));
    { std::ofstream(s.stackFolder("empty_branch_1") + "/stacks.data"); }
    std::unique_ptr<DelayTimeWidget> dt;
    capture([&] { dt = std::make_unique<DelayTimeWidget>(s.merge, "M"); });
    ASSERT_TRUE(dt->m_stackWidget);
    QTabWidget* tabs = dt->m_tabs;
    int tab = -1;
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabText(i) == "Shot/Station stacks")
            tab = i;
    // The index is used for widget(tab) and setCurrentIndex below, so a missing tab ends the test
    // here.
    ASSERT_GE(tab, 0);
    EXPECT_EQ(tabs->widget(tab), dt->m_stackWidget);
    ShotReceiverStackWidget& w = *dt->m_stackWidget;
    // Seven tabs, each shown by its icon alone.
    auto* left = qobject_cast<QTabWidget*>(w.widget(0));
    ASSERT_TRUE(left);
    ASSERT_EQ(left->count(), 7);
    for (int i = 0; i < left->count(); ++i) {
        EXPECT_TRUE(left->tabText(i).isEmpty()) << i;
        EXPECT_FALSE(left->tabIcon(i).pixmap(24, 24).isNull()) << i;
    }
    EXPECT_EQ(left->tabToolTip(1), "Gather grouping options");
    EXPECT_EQ(comboItems(w.m_stackCombo), (std::vector<std::string>{"test_branch_1", "test_branch_2"}));
    ASSERT_TRUE(w.m_stack);
    // The first version in the list is opened without a click, and its branch number agrees with
    // the end of its folder name, "test_branch_1".
    EXPECT_EQ(w.m_stack->m_branch, 1);
    // Grouped by line: the shots' one line, all three stacks shown.
    EXPECT_EQ(w.m_groupColumn->currentText(), "LineNumber");
    EXPECT_EQ(listRows(w.m_groupList), std::vector<std::string>{"12"});
    ASSERT_TRUE(w.m_gather);
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::ShotCount);

    capture([&] {
        w.m_showStations->click();
        w.m_groupCount->setText("10");
        w.m_groupMethod->setCurrentIndex(1);
    });
    // The fixture's 24 stations in tens make three groups. The last label still reads "21 - 30",
    // although its gather below holds just the 4 stations that remain.
    EXPECT_EQ(listRows(w.m_groupList), (std::vector<std::string>{"1 - 10", "11 - 20", "21 - 30"}));
    capture([&] { w.m_groupList->setCurrentRow(2); });
    EXPECT_EQ(w.m_gather->traceCount(), 4);
    // The stack tab has to be the current one before the picture is taken, or its plot would not
    // be in it. The plot's rectangle is then mapped into the window's coordinates and cut by 5
    // pixels on each side, so that a border alone cannot pass for drawn traces.
    tabs->setCurrentIndex(tab);
    const QImage picture = showAndGrab(dt.get(), "StackTab");
    const QRect plot(w.m_gatherPlot->m_painter->mapTo(dt.get(), QPoint(0, 0)), w.m_gatherPlot->m_painter->size());
    expectDrawn(picture, plot.adjusted(5, 5, -5, -5), Qt::white);
}

// With no stack there is neither a current stack nor a gather, and every slot called here has to
// cope with both being null. Opening the window also creates the stacks folder, which the version
// written later in the test goes into.
TEST(ShotReceiverStack, ModelWithoutStacksGetsTheFolderAndStillServesItsButtons)
{
    StackFixture s(false);
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    EXPECT_TRUE(std::filesystem::is_directory(s.stacksFolder()));
    EXPECT_EQ(w.m_stackCombo->count(), 0);
    EXPECT_FALSE(w.m_stack);
    capture([&] {
        w.reloadComboStack();
        w.unkill_all_shots();
        w.unkill_all_stations();
        w.computeCrossCorrelationPicks();
        w.updateModelDelayTimes();
        w.savePicks();
    });
    EXPECT_TRUE(worksEnded());
    EXPECT_FALSE(w.m_gather);
    // A stack that shows up later is listed by the next finished job.
    capture([&] { s.writeStack("late_branch_1", 1); });
    // The event's store is given no values here, so the list has to refresh whichever job has
    // ended. The version it finds is also opened, as m_stack shows, without the user choosing it.
    capture([&] { emit IPC_Controller::singleton().ipc_jobfinished(DataStore::instance()); });
    EXPECT_EQ(comboItems(w.m_stackCombo), std::vector<std::string>{"late_branch_1"});
    EXPECT_TRUE(w.m_stack);
}

TEST(ShotReceiverStack, PicksOutsideTheRangeShowAsZeroButFilesWaitForASave)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    const std::string folder = s.stackFolder("test_branch_1");
    // The values are planted by a manager of its own, which is gone before the window opens, so
    // the window meets them as saved data. 900 and -850 lie beyond the accepted range on either
    // side, one in the shot table and one in the station table.
    capture([&] {
        ShotStationStackManager stack(folder);
        setCell(stack.m_shotTable, 1001, "Pick_Stack", 900);
        setCell(stack.m_stationTable, 1002, "Pick_CrossCorr", -850);
        stack.saveTables();
    });
    // Taken after the planted values are saved and before the window opens, so that a difference
    // could come from the window alone.
    const auto before = folderFiles(folder);
    Window win(s);
    auto& w = *win.w;
    EXPECT_EQ(cell(w.m_stack->m_shotTable, 1001, "Pick_Stack"), 0);
    EXPECT_EQ(cell(w.m_stack->m_stationTable, 1002, "Pick_CrossCorr"), 0);
    EXPECT_EQ(folderFiles(folder), before);
    // Leaving the stack saves it.
    capture([&] { w.m_stackCombo->setCurrentIndex(1); });
    // A fresh manager reads the folder again: the 0 that so far stood in the window's table alone
    // has replaced the 900 on disk.
    ShotStationStackManager back(folder);
    EXPECT_EQ(cell(back.m_shotTable, 1001, "Pick_Stack"), 0);
}

TEST(ShotReceiverStack, GroupingByCountClampsAndTheGuideLineNeedsALine)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    // 5000 is cut to 2000, and the field shows the corrected number. The label takes the full 2000
    // although the gather ends at the last station there is.
    win.stationsByCount("5000");
    EXPECT_EQ(w.m_groupCount->text(), "2000");
    EXPECT_EQ(listRows(w.m_groupList), std::vector<std::string>{"1 - 2000"});
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::StationCount);
    capture([&] {
        w.m_groupCount->setText("10");
        // The method is already "by count", so typing alone is not relied on: Return confirms the
        // new number. 24 stations in tens then give 3 rows.
        QTest::keyClick(w.m_groupCount, Qt::Key_Return);
    });
    EXPECT_EQ(listRows(w.m_groupList).size(), 3u);

    // The switch to the guide line method opens a box that waits for an answer, so the driver must
    // know its answer before the index changes.
    ModalDriver driver;
    driver.press("Guide line picking", "OK");
    capture([&] { w.m_groupMethod->setCurrentIndex(2); });
    driver.finish();
    EXPECT_EQ(listRows(w.m_groupList), std::vector<std::string>{"Guide line instructions"});
    EXPECT_TRUE(w.m_lineRadius->isEnabled());
    EXPECT_FALSE(w.m_groupCount->isEnabled());

    // A line along the stations: every station within the radius; arrows move it by half of it.
    w.m_lineRadius->setText("");
    // The line is put in place directly, without drawing it on a map. It runs at y = 0 from x =
    // -10 to 600, and loadGather is then called to collect the stations within the radius of 50.
    w.m_guideLine = std::make_shared<Line>(-10, 0, 600, 0);
    capture([&] {
        w.m_lineRadius->setText("50");
        w.loadGather();
    });
    ASSERT_TRUE(w.m_gather);
    EXPECT_EQ(w.m_gather->traceCount(), RefractionFixture::StationCount);
    // With the radius field empty the arrow key falls back to 200 and writes it into the field.
    // Half of that, 100, is the distance the line moves; the absolute value leaves open to which
    // side.
    w.m_lineRadius->setText("");
    const double y = w.m_guideLine->m_y1;
    win.key(Qt::Key_Right, 0);
    EXPECT_EQ(w.m_lineRadius->text(), "200");
    EXPECT_NEAR(std::abs(w.m_guideLine->m_y1 - y), 100, 1e-9);
}

TEST(ShotReceiverStack, HandPickIsPendingUntilSavedAndANewWindowFindsIt)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    // Carries station and pick out of the first window's scope as text, for example
    // "1003:6.000000". std::to_string keeps six decimals, so the exact comparison at the end
    // relies on the pick having no finer digits.
    std::string picked;
    {
        // This window lives in an inner scope and is destroyed before the second one opens, so the
        // second cannot take the pick from the first one's tables.
        Window win(s);
        auto& w = *win.w;
        win.stationsByCount("100");
        ASSERT_TRUE(w.m_gather);
        // Painted before the key is pressed, because a key finds its stack among the drawn ones.
        showAndGrab(&w, "StationStacks");
        EXPECT_FALSE(w.m_savePicks->isEnabled());
        // Picks to the right of the first drawn stack, snapped to the wavelets: the shifted
        // stations get their lags, and the table follows the displayed gather.
        StallMeter meter;
        EXPECT_LT(meter.measure([&] { win.key(Qt::Key_A, 0, 1); }), 200);
        EXPECT_EQ(w.m_pickStatus->text(), "<font color=red>Picks have been modified</font>");
        EXPECT_TRUE(w.m_savePicks->isEnabled());
        const int slot = w.m_gather->m_dictionary->index_if_exists("Station", "Pick_Stack");
        ASSERT_GE(slot, 0);
        // Table and gather hold the pick separately: the table by station, the gather in a trace
        // header. Each trace is matched through its StationID, so a pick written to one side
        // alone, or to the wrong row, shows up.
        for (int i = 0; i < w.m_gather->traceCount(); ++i)
            EXPECT_EQ(cell(w.m_stack->m_stationTable, headerOf(w.m_gather, i, "Station", "StationID"), "Pick_Stack"),
                      w.m_gather->getTrace(i, false)->getHeader_Double(slot));
        // Despite its name this is a station's ID, used with the station table throughout.
        const int64_t shot = 1003;
        const double pick = cell(w.m_stack->m_stationTable, shot, "Pick_Stack");
        // Two stations shifted in opposite directions, so a wrong sign in the lag cannot pass. The
        // snap may miss by up to one sample interval, hence Digi as the tolerance.
        EXPECT_NEAR(pick, 6, StackFixture::Digi);
        EXPECT_NEAR(cell(w.m_stack->m_stationTable, 1007, "Pick_Stack"), -4, StackFixture::Digi);
        // Not on disk yet.
        EXPECT_EQ(cell(ShotStationStackManager(s.stackFolder("test_branch_1")).m_stationTable, shot, "Pick_Stack"), 0);
        EXPECT_LT(meter.measure([&] { capture([&] { w.m_savePicks->click(); }); }), 200);
        EXPECT_FALSE(w.m_savePicks->isEnabled());
        EXPECT_EQ(w.m_pickStatus->text(), "");
        // The manager is a temporary, but its table is held by a shared pointer, so the copy taken
        // here stays valid after the manager is gone.
        auto disk = ShotStationStackManager(s.stackFolder("test_branch_1")).m_stationTable;
        EXPECT_DOUBLE_EQ(cell(disk, shot, "Pick_Stack"), pick);
        picked = std::to_string(shot) + ":" + std::to_string(pick);
    }
    Window again(s);
    auto& w = *again.w;
    const auto colon = picked.find(':');
    EXPECT_DOUBLE_EQ(cell(w.m_stack->m_stationTable, std::stoll(picked.substr(0, colon)), "Pick_Stack"),
                     std::stod(picked.substr(colon + 1)));
}

// The expected picks are the shifts that the fixture built into its stacks, so the results are
// checked against known values and not merely for being present.
TEST(ShotReceiverStack, BatchPicksFindTheKnownShiftsAndClampTheirInputs)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    w.m_corner->setText("2000");
    {
        ModalDriver driver;
        // The computation ends with a box that has to be answered; the answer is registered before
        // the start, and finish is called after the slot has returned.
        driver.press("Pick computation finished", "OK");
        StallMeter meter;
        EXPECT_LT(meter.measure([&] { capture([&] { w.computeCrossCorrelationPicks(); }); }), 200);
        driver.finish();
    }
    // The colouring switches to the column just computed, so the user sees the new picks at once.
    EXPECT_EQ(w.m_colourCombo->currentText(), "Pick_CrossCorr");
    // Read back from the folder with no click on the save button: unlike a hand pick, a batch run
    // is saved by the slot itself.
    auto disk = ShotStationStackManager(s.stackFolder("test_branch_1")).m_stationTable;
    for (int i = 0; i < RefractionFixture::StationCount; ++i)
        EXPECT_NEAR(cell(disk, 1000 + i, "Pick_CrossCorr"), StackFixture::lagOf(i), StackFixture::Digi) << i;

    // Takes the slot as a member pointer, so each kind of batch pick goes through the same steps
    // and has its closing box answered.
    auto compute = [&](void (ShotReceiverStackWidget::*slot)()) {
        ModalDriver driver;
        driver.press("Pick computation finished", "OK");
        capture([&] { (w.*slot)(); });
        driver.finish();
    };
    w.m_threshold->setText("1.5");
    compute(&ShotReceiverStackWidget::computeThresholdPicks);
    // Inputs out of range are corrected and written back to their fields: a threshold of 1.5
    // becomes 0.999, and a nearest time of -800 becomes -500.
    EXPECT_EQ(w.m_threshold->text(), "0.999");
    w.m_nearestTime->setText("-800");
    compute(&ShotReceiverStackWidget::computeNearestTimePicks);
    EXPECT_EQ(w.m_nearestTime->text(), "-500");
    EXPECT_EQ(w.m_colourCombo->currentText(), "Pick_NearestTime");

    // "PlusToMinus" gives peak picks; with an empty stream the grouped runs equal the plain one.
    w.m_nearestTime->setText("5");
    // Runs the nearest-time picks under one grouping method and one event type and returns the
    // pick of each station in ID order, so that two runs can be compared as whole vectors.
    auto picksOf = [&](int method, int event) {
        w.m_nearestEvent->setCurrentIndex(event);
        // For the guide line the method first goes to 1 and then to 2. Selecting an index that is
        // already current changes nothing, so without the detour a second run with method 2 would
        // open no box and the driver would have nothing to answer.
        capture([&] { w.m_groupMethod->setCurrentIndex(method == 2 ? 1 : method); });
        if (method == 2) {
            ModalDriver driver;
            driver.press("Guide line picking", "OK");
            capture([&] { w.m_groupMethod->setCurrentIndex(2); });
            driver.finish();
        }
        compute(&ShotReceiverStackWidget::computeNearestTimePicks);
        std::vector<double> picks;
        for (int i = 0; i < RefractionFixture::StationCount; ++i)
            picks.push_back(cell(w.m_stack->m_stationTable, 1000 + i, "Pick_NearestTime"));
        return picks;
    };
    // The guide-line run with event 0 is the yardstick. Event 2 has to give the same picks and
    // event 1 different ones, which shows that the choice has an effect; methods 0 and 1 then have
    // to agree with it for the same event.
    const auto peak = picksOf(2, 0);
    EXPECT_EQ(picksOf(2, 2), peak);
    EXPECT_NE(picksOf(2, 1), peak);
    EXPECT_EQ(picksOf(0, 0), peak);
    EXPECT_EQ(picksOf(1, 0), peak);
}

TEST(ShotReceiverStack, InterpolationSkipsKilledSourceRows)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    auto shots = w.m_stack->m_shotTable;
    // Shots 1000, 1001 and 1002 get 10, 20 and 30. With the last one killed, a station may take 10
    // or 20: a 30 would mean that the killed shot was used, and a value in between that shots were
    // blended.
    for (int k = 0; k < RefractionFixture::ShotCount; ++k)
        setCell(shots, 1000 + k, "Pick_Stack", 10.0 * (k + 1));
    setCell(shots, 1002, "Killed", 1);
    capture([&] { w.interpolatePicks_StationUsingShot(); });
    // The station at x = 0 is nearest the killed shot at x = -300 only after the live ones.
    auto disk = ShotStationStackManager(s.stackFolder("test_branch_1")).m_stationTable;
    for (int i = 0; i < RefractionFixture::StationCount; ++i) {
        const double v = cell(disk, 1000 + i, "Pick_Stack");
        EXPECT_TRUE(v == 10 || v == 20) << i << " " << v;
    }
    // With every shot killed there is no source left. Station 1005 held 10 or 20 from the first
    // run, so the 0 found on disk afterwards shows that the old value is replaced and not kept.
    for (int k = 0; k < RefractionFixture::ShotCount; ++k)
        setCell(shots, 1000 + k, "Killed", 1);
    capture([&] { w.interpolatePicks_StationUsingShot(); });
    disk = ShotStationStackManager(s.stackFolder("test_branch_1")).m_stationTable;
    EXPECT_EQ(cell(disk, 1005, "Pick_Stack"), 0);
}

TEST(ShotReceiverStack, KillsFromTheMergeReachTablesAndGathersAndPolaritiesFollowTheRule)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    win.stationsByCount("100");
    ASSERT_TRUE(w.m_gather);
    // The kill goes through the merge and not through the window, so the window can learn of it
    // from the merge alone.
    capture([&] { s.merge->geometry_kill_station(1004, true); });
    EXPECT_EQ(cell(w.m_stack->m_stationTable, 1004, "Killed"), 1);
    const int t = traceOfStation(w.m_gather, 1004);
    // A -1 would be used as a trace index in the next check, so the test stops here if the station
    // is not displayed.
    ASSERT_GE(t, 0);
    EXPECT_EQ(headerOf(w.m_gather, t, "Station", "Killed"), 1);
    // The loaded gather and the displayed one are checked apart: a flag missing from the loaded
    // one would be lost when the display is built from it again.
    EXPECT_EQ(headerOf(w.m_loadedGather, traceOfStation(w.m_loadedGather, 1004), "Station", "Killed"), 1);
    // Unkill the displayed gather: the merge answers with its list signal.
    auto out = capture([&] { w.unkill_current_gather(); });
    EXPECT_TRUE(out.printed("ShotReceiverStackWidget::unkill_current_gather() 1"));
    EXPECT_EQ(cell(w.m_stack->m_stationTable, 1004, "Killed"), 0);

    // Flipped twice: back to 1.
    capture([&] {
        // The flip returns the new polarity, so the sign of both steps can be checked without
        // reading the table.
        EXPECT_EQ(w.m_stack->m_stationTable->polarity_flip_id(1006), -1);
        EXPECT_EQ(w.m_stack->m_stationTable->polarity_flip_id(1006), 1);
    });
    // Merge polarity = Polarity x Polarity_Old; a product of 0 gives -1.
    setCell(w.m_stack->m_stationTable, 1007, "Polarity", -1);
    setCell(w.m_stack->m_stationTable, 1007, "Polarity_Old", -1);
    setCell(w.m_stack->m_stationTable, 1008, "Polarity", 0);
    setCell(w.m_stack->m_stationTable, 1009, "Polarity_Old", -1);
    int emitted = 0;
    QObject::connect(s.merge.get(), &Program_Merge::signal_polarity_flipped, [&] { ++emitted; });
    capture([&] { w.updateModelPolarities(); });
    auto merged = s.merge->geometry_Station();
    // Traced by the rule: 1006 is back at 1 after its two flips and gives 1; 1007 has -1 x -1 = 1;
    // 1008 has a factor of 0 and becomes -1; 1009 has 1 x -1 = -1.
    EXPECT_EQ(cell(merged, 1006, "Polarity"), 1);
    EXPECT_EQ(cell(merged, 1007, "Polarity"), 1);
    EXPECT_EQ(cell(merged, 1008, "Polarity"), -1);
    EXPECT_EQ(cell(merged, 1009, "Polarity"), -1);
    // One signal stands for the whole update, although several stations were written.
    EXPECT_EQ(emitted, 1);
    EXPECT_GT(w.m_polarityCount, 0);
    // The column is saved on a worker, which the window's line says: the merge opened anew has it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_geometryLine->text().contains("merge: saved"); }, 60000))
        << w.m_geometryLine->text().toStdString();
    std::shared_ptr<Program_Merge> reopened;
    // Opened only after the window's line reports the save; before that the worker might still be
    // writing, and the new merge could read the old column.
    capture([&] { reopened = Program_Merge::instance("LineA", s.f.root); });
    ASSERT_TRUE(reopened);
    EXPECT_EQ(cell(reopened->geometry_Station(), 1007, "Polarity"), 1);
    EXPECT_EQ(cell(reopened->geometry_Station(), 1008, "Polarity"), -1);
}

TEST(ShotReceiverStack, FlipPolarityHotKeyChangesStackAndGathers)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    win.stationsByCount("100");
    // Find a letter bound to "Flip polarity", or leave when the defaults bind none.
    int letter = -1;
    // The search ends at the first letter that carries the action. The bindings belong to the
    // user's settings, so the test looks the letter up instead of assuming one.
    for (int k = Qt::Key_A; k <= Qt::Key_Z && letter < 0; ++k)
        if (w.m_hotKeys->getKeyAction(k) == "Flip polarity")
            letter = k;
    if (letter < 0)
        GTEST_SKIP() << "no letter bound to Flip polarity by default";
    QSignalSpy flipped(&w, &ShotReceiverStackWidget::stationPolarity);
    showAndGrab(&w, "StationStacks");
    const int t = traceOfStation(w.m_gather, 1006);
    win.key(letter, t);
    ASSERT_EQ(flipped.count(), 1);
    // The signal's second argument is the polarity after the flip, not the one before it.
    EXPECT_EQ(flipped[0][1].toInt(), -1);
    EXPECT_EQ(cell(w.m_stack->m_stationTable, 1006, "Polarity"), -1);
    EXPECT_EQ(w.m_pickStatus->text(), "<font color=red>Picks/data have been modified</font>");
    // The trace is looked up again instead of reusing t, as the first flip may have replaced the
    // displayed gather. The second press multiplies by -1 once more and returns the station to 1.
    win.key(letter, traceOfStation(w.m_gather, 1006));
    EXPECT_EQ(cell(w.m_stack->m_stationTable, 1006, "Polarity"), 1);
}

TEST(ShotReceiverStack, HotKeysStepThroughGroupsAndKillAndAClickMarksPicks)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    win.stationsByCount("10");
    // The steps below count on exactly three groups, of 10, 10 and 4 stations.
    ASSERT_EQ(w.m_groupList->count(), 3);
    showAndGrab(&w, "StationGroups");
    // A click with no pick action still marks the picks as modified.
    w.m_clickUIH->m_WorldX = w.m_gather->getTrace(0, false)->m_worldX;
    w.m_clickUIH->m_WorldY = 0;
    capture([&] { w.handleMouseClick(w.m_clickUIH.get()); });
    EXPECT_TRUE(w.m_savePicks->isEnabled());
    EXPECT_EQ(w.m_pickStatus->text(), "<font color=red>Picks have been modified</font>");

    // Prior on the first group and next on the last do nothing; between them a key steps once.
    auto shown = w.m_gather;
    win.key(Qt::Key_Left, 0);
    EXPECT_EQ(w.m_groupList->currentRow(), 0);
    EXPECT_EQ(w.m_gather, shown);
    win.key(Qt::Key_Right, 0);
    EXPECT_EQ(w.m_groupList->currentRow(), 1);
    EXPECT_NE(w.m_gather, shown);
    EXPECT_EQ(w.m_gather->traceCount(), 10);
    // Space steps forward just as the right arrow does.
    win.key(Qt::Key_Space, 0);
    EXPECT_EQ(w.m_groupList->currentRow(), 2);
    ASSERT_EQ(w.m_gather->traceCount(), 4);
    shown = w.m_gather;
    win.key(Qt::Key_Right, 0);
    EXPECT_EQ(w.m_groupList->currentRow(), 2);
    EXPECT_EQ(w.m_gather, shown);

    // "Kill shot/station" over a stack kills its station in the merge, which tells the window.
    Binding kill(w, Qt::Key_K, "Kill shot/station");
    // The key finds its stack among those drawn at the last paint.
    showAndGrab(&w, "LastGroup");
    // Both IDs are read before the key press, since the kill changes the gather. The second
    // station is the neighbour that must stay alive, which shows that the key hit one stack and
    // not the group.
    const int64_t victim = headerOf(w.m_gather, 1, "Station", "StationID");
    const int64_t other = headerOf(w.m_gather, 2, "Station", "StationID");
    win.key(Qt::Key_K, 1);
    EXPECT_EQ(cell(s.merge->geometry_Station(), victim, "Killed"), 1);
    EXPECT_EQ(cell(w.m_stack->m_stationTable, victim, "Killed"), 1);
    EXPECT_EQ(headerOf(w.m_gather, traceOfStation(w.m_gather, victim), "Station", "Killed"), 1);
    EXPECT_EQ(cell(w.m_stack->m_stationTable, other, "Killed"), 0);
    // The kill's columns are written on a worker, the window's line saying so, then that they are.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.m_geometryLine->text().contains("killed: saved"); }, 60000))
        << w.m_geometryLine->text().toStdString();
    EXPECT_TRUE(w.m_geometryLine->text().contains(QString("Station %1 killed").arg(victim)));
}

// The new delay time is the stack's own one plus a share of the pick. Station 1001 has 10 in the
// stack and a pick of 6, so 50 percent gives 10 + 3 = 13.
TEST(ShotReceiverStack, ModelDelayTimesTakeTheChosenShareOfThePick)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    auto stations = w.m_stack->m_stationTable;
    setCell(stations, 1001, "Pick_Stack", 6);
    setCell(stations, 1002, "Pick_Stack", 2000);
    // Station 1003 differs on purpose between stack (0.5) and model (7). With no pick on it the
    // model's 7 has to stay, so a plain copy of the stack's column would be noticed.
    setCell(stations, 1003, "DelayTime_1", 0.5);
    setCell(stations, 1003, "Pick_Stack", 0);
    setCell(s.model->m_stationTable, 1003, "DelayTime_1", 7);
    QSignalSpy updated(&w, &ShotReceiverStackWidget::modelUpdated);
    auto update = [&](const QString& percent) {
        w.m_updatePercent->setText(percent);
        ModalDriver driver;
        driver.expect("Model updated", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Model delay times updated for branch 1"));
            ModalDriver::clickButton(box, "OK");
        });
        StallMeter meter;
        EXPECT_LT(meter.measure([&] { capture([&] { w.updateModelDelayTimes(); }); }), 200);
        driver.finish();
    };
    update("50");
    EXPECT_EQ(updated.count(), 1);
    EXPECT_DOUBLE_EQ(cell(s.model->m_stationTable, 1001, "DelayTime_1"), 13);
    // The pick of 2000 is not used (savePicks clipped it to 0 first: the stack's own value).
    EXPECT_DOUBLE_EQ(cell(s.model->m_stationTable, 1002, "DelayTime_1"), 10);
    EXPECT_DOUBLE_EQ(cell(s.model->m_stationTable, 1003, "DelayTime_1"), 7);
    // Saved in the model folder: the model read anew holds the new delay times.
    std::shared_ptr<Model_DT> saved;
    capture([&] { saved = s.merge->delayTime("M", true); });
    ASSERT_TRUE(saved);
    // A different object from the one the window changed, so the values below come from the model
    // folder and not from shared memory.
    EXPECT_NE(saved, s.model);
    EXPECT_DOUBLE_EQ(cell(saved->m_stationTable, 1001, "DelayTime_1"), 13);
    EXPECT_DOUBLE_EQ(cell(saved->m_stationTable, 1003, "DelayTime_1"), 7);
    // The share is kept between 5 and 100 percent: 150 becomes 100 and gives 10 + 6 = 16, and 2
    // becomes 5 and gives 10 + 0.3 = 10.3. Each run starts from the stack's 10 and not from the
    // model's last value, otherwise the first would give 19.
    for (const auto& [typed, shown, expected] :
         {std::tuple{"150", "100", 16.0}, std::tuple{"2", "5", 10.3}}) {
        update(typed);
        EXPECT_EQ(w.m_updatePercent->text(), shown);
        EXPECT_NEAR(cell(s.model->m_stationTable, 1001, "DelayTime_1"), expected, 1e-9);
    }
    EXPECT_EQ(updated.count(), 3);
}

TEST(ShotReceiverStack, NewStacksChecksTheModelAndRecordsTheJob)
{
    {
        // A fixture without stacks and with 0 as its second argument, which leads to the refusal
        // for the branch. It has its own scope, so its window and files are gone before the main
        // fixture is built.
        StackFixture none(false, 0);
        ASSERT_TRUE(none.ok()) << none.f.built.out;
        Window win(none);
        ModalDriver driver;
        driver.expect("Cannot stack", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Branch not valid"));
            ModalDriver::clickButton(box, "OK");
        });
        win.w->generateNewStacks();
        driver.finish();
    }
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    Window win(s);
    auto& w = *win.w;
    // The window works on this same model object, so it meets the missing column without being
    // opened anew. The column is put back afterwards, so that the later requests pass this check.
    s.model->m_stationTable->column_drop("Velocity_2");
    {
        ModalDriver driver;
        driver.expect("Cannot stack", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Velocity and/or delay times not set"));
            ModalDriver::clickButton(box, "OK");
        });
        w.generateNewStacks();
        driver.finish();
    }
    s.model->geom_columnInit("Velocity_2", 2400);

    // From here on a job start is recorded, so the tests can count the requests and read what they
    // carry.
    RecordingStarter starter;
    // Returns the callback that fills in the dialog. The name is captured by value because the
    // callback runs later, when the argument of fill no longer exists.
    auto fill = [](const QString& name) {
        return [name](QWidget* dialog) {
            auto edits = dialog->findChildren<QLineEdit*>();
            // The name field is recognised as the first enabled line edit that is still empty,
            // since the others open with their defaults. The break leaves any further empty field
            // alone.
            for (QLineEdit* e : edits)
                if (e->text().isEmpty() && e->isEnabled()) {
                    e->setText(name);
                    break;
                }
            auto* editor = dialog->findChild<StreamEditorWidget*>();
            // A failed ASSERT inside this lambda leaves the lambda and not the test; the dialog is
            // still answered by the driver.
            ASSERT_TRUE(editor);
            ASSERT_EQ(editor->m_sequence->m_items.size(), 1u);
            EXPECT_EQ(editor->m_sequence->m_items[0]->className(), "StreamItem_UI_RMS");
        };
    };
    {
        ModalDriver driver;
        driver.press("New shot/station statics", "OK", fill("fresh"));
        w.generateNewStacks();
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    auto store = lastJobRequest();
    ASSERT_TRUE(store);
    // The request keeps the dialog's fields as text, so numbers are compared as strings. The
    // times, interval and thread count are the dialog's defaults, as the callback types nothing
    // but the name.
    EXPECT_EQ(store->value_get("leName", ""), "fresh");
    EXPECT_EQ(store->value_get("leMinTime", ""), "-300");
    EXPECT_EQ(store->value_get("leMaxTime", ""), "300");
    EXPECT_EQ(store->value_get("leDigi", ""), "4");
    EXPECT_EQ(store->value_get("leThreads", ""), "4");
    EXPECT_EQ(store->value_get("ModelName_DelayTime", ""), "M");
    EXPECT_EQ(store->value_get("Merge_Name", ""), "LineA");
    EXPECT_EQ(store->value_get("QuandorPath", ""), s.f.root);
    EXPECT_EQ(store->value_get("ClassName", ""), "CreateShotStationStack");
    auto stream = store->buffer_get("Stream");
    ASSERT_TRUE(stream);
    const unsigned char head[] = {0x06, 0x04, 0x33, 0x00, 0xE8, 0x03, 0x00, 0x00};
    // The length is checked first, so that memcmp cannot read past the end of the buffer.
    ASSERT_GE(stream->m_arrayLength, sizeof head);
    EXPECT_EQ(std::memcmp(stream->m_array, head, sizeof head), 0);
    // Built with an explicit length because the buffer contains zero bytes: taken as a C string it
    // would end at the first of them, and the search for the item's name would miss the rest.
    const std::string bytes(reinterpret_cast<const char*>(stream->m_array), size_t(stream->m_arrayLength));
    EXPECT_NE(bytes.find("Stream_RMS"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(s.model->m_path + "/ShotStationStackCreation.stream"));

    // A used version name is refused, as is a name that is no folder name.
    for (const QString& name : {QString("test"), QString("../x")}) {
        // "test" is taken because the folder "test_branch_1" exists, and "../x" would lead out of
        // the stacks folder. The dialog accepts both, and the refusal comes in a second box, so
        // the driver needs two answers in this order.
        ModalDriver driver;
        driver.press("New shot/station statics", "OK", fill(name));
        driver.expect("Cannot stack", [](QWidget* box) { ModalDriver::clickButton(box, "OK"); });
        w.generateNewStacks();
        driver.finish();
    }
    // Still the one start of "fresh": neither refused name reached the starter.
    EXPECT_EQ(starter.starts().size(), 1u);
}

TEST(ShotReceiverStack, EscapeSelectsAndARepeatedIDRefusesTheStack)
{
    StackFixture s;
    ASSERT_TRUE(s.ok()) << s.f.built.out;
    {
        // Closed before the stack's tables are altered below, so that no window holds the stack
        // meanwhile.
        Window win(s);
        auto& w = *win.w;
        ASSERT_TRUE(w.m_gather);
        showAndGrab(&w, "ShotPlane");
        QSignalSpy selected(&w, &ShotReceiverStackWidget::shotSelected);
        win.key(Qt::Key_Escape, 1);
        ASSERT_EQ(selected.count(), 1);
        EXPECT_EQ(selected[0][0].toLongLong(), headerOf(w.m_gather, 1, "Shot", "ShotID"));
    }
    // A station table whose ID repeats has no lookup: the stack is refused with the repeat named,
    // the window lives, and the stack's files stay as they were. First in the table saved beside
    // the stacks, then in "stacks.data" itself.
    const std::string folder = s.stackFolder("test_branch_1");
    for (const bool inStacks : {false, true}) {
        capture([&] {
            ShotStationStackManager stack(folder);
            auto stations = stack.m_stationTable;
            const size_t id = size_t(stations->column_index("StationID", DataType::Int64));
            // Row 1 takes the ID of row 0, which is 1000. These are the ID and the two rows that
            // the refusal has to name.
            stations->putInt64(1, id, stations->getInt64(0, id));
            if (inStacks) {
                // In this pass the repeat is written into the stacks file, and both saved tables
                // are removed so that the station IDs can come from nowhere else.
                stack.save();
                std::filesystem::remove(folder + "/shot.table");
                std::filesystem::remove(folder + "/station.table");
            } else {
                stack.saveTables();
            }
        });
        // Taken once the repeat is on disk, so the comparison at the end shows what the refused
        // opening itself wrote, which must be nothing.
        const auto before = folderTree(folder);
        ModalDriver driver;
        // Registered before the window is built, because the box already appears while its
        // constructor opens the first stack.
        driver.expect("Cannot open stack", [&](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains(
                QString::fromStdString("stack " + folder + ": table Station repeats StationID 1000 (rows 0 and 1)")))
                << ModalDriver::titleOrText(box).toStdString();
            ModalDriver::clickButton(box, "OK");
        });
        Window refused(s);
        driver.finish();
        EXPECT_FALSE(refused.w->m_stack);
        EXPECT_FALSE(refused.w->m_gather);
        EXPECT_EQ(changedPaths(before, folderTree(folder)), std::vector<std::string>{}) << inStacks;
    }
}
