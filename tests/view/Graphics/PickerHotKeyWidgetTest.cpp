// The first-break picking panel: the user's bindings in the home folder, key actions, key picks
// on a shown gather, polyline picks and the merge's pick event.

#include "PlotHarness.h"
#include "Shared/Base/DataTypeTools.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"
#include "../Project/ReceiverPort.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ViewKeyNames.h"

#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// These tests check how a picking panel turns stored key bindings into actions and how those
// actions write picks into trace headers. Bindings live in one file in the folder named by HOME,
// which must be set, and the fixture removes that file around each test so that no test inherits
// another's choices. Picking tests first build and paint a synthetic gather, because picks are
// placed by the display positions that painting leaves behind. They then pass hand-filled key or
// polyline handlers to the panel and read back the pick header and the modified flags. The last
// test follows the pick event from one panel through the shared merge to another panel and to
// disk.
std::filesystem::path pickerFile()
{
    return std::filesystem::path(std::getenv("HOME")) / "picker_controls.ds";
}

class PickerHotKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A change re-reads every panel and asks the event receiver about the last datagram;
        // the receiver listens on a port of this test's own.
        receiverPort();
        // A run that was cut short may have left a file behind; removing one that does not exist
        // is no error.
        std::filesystem::remove(pickerFile());
    }
    void TearDown() override { std::filesystem::remove(pickerFile()); }
};

// 12 traces, 500 samples at 2 ms, a 30 Hz peak at 40 ms + 4 ms per trace (sample-aligned), with
// the display positions of a render at 20 px per trace.
std::shared_ptr<Gather> shownGather(PR_Wiggles& w)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 2, 500);
    for (int i = 0; i < 12; ++i) {
        auto t = g->appendTrace();
        std::vector<float> s(500);
        for (int k = 0; k < 500; ++k) {
            // Sample k lies at 2k ms, and dividing by 1000 turns the distance from the arrival
            // into seconds. At the arrival a is 0 and the wavelet reaches its maximum of 1; for
            // trace 5 that is 60 ms, sample 30.
            const double a = M_PI * 30 * (k * 2.0 - (40.0 + 4.0 * i)) / 1000.0;
            s[k] = float((1 - 2 * a * a) * std::exp(-a * a));
        }
        t->insertArray(500, s.data(), true);
        t->m_sampleInterval = 2;
    }
    w.setEnsemble(g);
    // Painting must follow setEnsemble, as it gives the traces their display positions. Twelve
    // traces at 20 pixels fill the width of 240.
    paintDirect(w, manualViewport(20, 10, 0.3, 0, 240, 300), nullptr, "shown");
    return g;
}

// Builds a key press without a window: x is in trace positions, t in milliseconds. Letters can be
// passed as characters because Qt's codes for A to Z equal the capital letters.
std::shared_ptr<KeyClickUIH> key(int code, double x, double t)
{
    auto h = std::make_shared<KeyClickUIH>();
    h->m_Key = code;
    h->m_WorldX = x;
    h->m_WorldY = t;
    return h;
}

// Counts the traces flagged by the latest pick call, since a set flag adds one to the sum.
int modified(Gather& g)
{
    int n = 0;
    for (int i = 0; i < g.traceCount(); ++i)
        n += g.getTrace(i, false)->flag_get(WG::PickModified, false);
    return n;
}

} // namespace

TEST_F(PickerHotKeys, DefaultsWithoutAFileAndTheFileWrittenOnChange)
{
    PickerHotKeyWidget panel(nullptr);
    const std::map<char, std::string> defaults = {
        {'A', HotKeyStrings::Picker_AddRight},       {'D', HotKeyStrings::Picker_AddLeft},
        {'N', HotKeyStrings::Picker_AddBoth},        {'M', HotKeyStrings::Picker_AddSingle},
        {'Q', HotKeyStrings::Picker_GeometryCorrection}, {'W', HotKeyStrings::Picker_KillSingle},
        {'Z', HotKeyStrings::Picker_AddZeroTime},    {'P', HotKeyStrings::Picker_FlipPolarity}};
    // Going through the whole alphabet also proves that letters outside the map have no action,
    // not just that the eight defaults are right.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const auto it = defaults.find(c);
        EXPECT_EQ(panel.getKeyAction(c), it == defaults.end() ? "" : it->second) << c;
    }
    EXPECT_EQ(panel.m_leftButtonCombo->currentText().toStdString(), PickerMouseStrings::PolyLine_Add_Picks);
    // Building a panel and reading its defaults must not create the file; only a change by the
    // user does.
    EXPECT_FALSE(std::filesystem::exists(pickerFile()));
    showAndGrab(&panel, "PickerPanel");

    // The user picks an action for B: the file holds all letters, and a second panel follows.
    PickerHotKeyWidget other(nullptr);
    int changed = 0;
    QObject::connect(&panel, &PickerHotKeyWidget::hotKeysChanged, [&] { ++changed; });
    // The combos are in alphabetical order from A at 0, so index 1 is B.
    ComboStringList* b = panel.m_keyCombos[1];
    b->setCurrentIndex(b->findText(QString::fromStdString(HotKeyStrings::Picker_KillLeft)));
    EXPECT_EQ(changed, 1);
    ASSERT_TRUE(std::filesystem::exists(pickerFile()));
    auto stored = QuandorAppData::singleton().picker_controls_get();
    // A single change writes the complete set, including letters without an action, so a later
    // load does not mix stored values with defaults.
    for (char c = 'A'; c <= 'Z'; ++c)
        EXPECT_TRUE(stored->value_exists(std::string(1, c))) << c;
    EXPECT_TRUE(stored->value_exists("LeftButton"));
    EXPECT_EQ(stored->value_get("B"), HotKeyStrings::Picker_KillLeft);
    // This panel was built before the change, so it can only know the new action by having read
    // the bindings again.
    EXPECT_EQ(other.getKeyAction('B'), HotKeyStrings::Picker_KillLeft);
}

TEST_F(PickerHotKeys, ControlsChangedSaysWhetherTheLastEventWasOurOwn)
{
    PickerHotKeyWidget panel(nullptr);
    for (const bool own : {true, false}) {
        IPC_Controller::singleton().m_samePID = own;
        // Capturing has to start before the call, because the only trace of the flag is the line
        // printed to standard output.
        testing::internal::CaptureStdout();
        panel.ipc_pickControlsChanged();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(std::string(" COMM->SamePID ") + (own ? "1" : "0")), std::string::npos) << out;
    }
    // The controller is a singleton that outlives this test, so the flag is put back for those
    // that follow.
    IPC_Controller::singleton().m_samePID = false;
}

TEST_F(PickerHotKeys, AStoreWithOneValueGetsNoDefaultsAndCaseIsIgnored)
{
    auto store = DataStore::instance();
    store->value_put("C", "add PICKS to the RIGHT");
    // The store is saved before the panel is built, since the panel loads its bindings during
    // construction.
    QuandorAppData::singleton().picker_controls_save(store);
    PickerHotKeyWidget panel(nullptr);
    // The stored text differs from the known action only in case, and the panel answers with the
    // known spelling.
    EXPECT_EQ(panel.getKeyAction('C'), HotKeyStrings::Picker_AddRight);
    // A would be bound in an empty store; one stored value is enough to switch off the defaults
    // for the other letters.
    EXPECT_EQ(panel.getKeyAction('A'), "");
    EXPECT_EQ(panel.getKeyAction('Z'), "");
}

TEST_F(PickerHotKeys, KeyActionsAndPolylineKeys)
{
    PickerHotKeyWidget panel(nullptr);
    // Combo 0 belongs to A, so this replaces its default of adding picks to the right.
    panel.m_keyCombos[0]->tryToSelect("Flip polarity");
    // Arrow keys and space have fixed actions that do not come from the combos.
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Up), HotKeyStrings::Picker_NextGather);
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Down), HotKeyStrings::Picker_PriorGather);
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Space), HotKeyStrings::Picker_NextGroup);
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Right), HotKeyStrings::Picker_NextGroup);
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Left), HotKeyStrings::Picker_PriorGroup);
    EXPECT_EQ(panel.getKeyAction('A'), HotKeyStrings::Picker_FlipPolarity);
    EXPECT_EQ(panel.getKeyAction(Qt::Key_F1), "");
    EXPECT_EQ(panel.getKeyAction('1'), "");

    panel.m_store->value_put("E", HotKeyStrings::Picker_PolyLineEndKill);
    // E and K now hold the same action. The polyline handler has room for one key per role, and
    // the later letter, K, wins.
    panel.m_store->value_put("K", HotKeyStrings::Picker_PolyLineEndKill);
    panel.m_store->value_put("G", HotKeyStrings::Picker_PolyLineAdd);
    auto poly = std::make_shared<PolyLineUIH>();
    panel.preparePolyLine(poly);
    EXPECT_EQ(poly->Key_EndPick_Kill, 'K');
    EXPECT_EQ(poly->Key_Add, 'G');
    // No letter is bound to ending with a snap, so that key stays at -9999, which matches no key
    // press.
    EXPECT_EQ(poly->Key_EndPick_Snap, -9999);
}

TEST_F(PickerHotKeys, KeyPicksOnAShownGather)
{
    PickerHotKeyWidget panel(nullptr);
    PR_Wiggles w;
    auto g = shownGather(w);
    // Asking the dictionary for the index also adds the header when it is absent, and the picks
    // need it.
    const int slot = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);

    // A: left of trace 0 at its arrival + 6 ms: every trace picked on its peak.
    EXPECT_TRUE(panel.pick_key(g, key('A', -0.5, 46)));
    // The guess of 46 ms is 6 ms late, yet the picks land on the peaks and follow them across the
    // gather, from 40 ms at trace 0 to 84 ms at trace 11.
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(g->getTrace(i, false)->getHeader_Double(slot), 40.0 + 4.0 * i, 0.01) << i;
    EXPECT_EQ(modified(*g), 12);

    // Both directions where only the right side has traces: true.
    EXPECT_TRUE(panel.pick_key(g, key('N', -0.5, 40)));
    // Right of the last shown trace: nothing, and the flags of the last call are cleared.
    EXPECT_FALSE(panel.pick_key(g, key('A', 11.5, 40)));
    EXPECT_EQ(modified(*g), 0);
    // A letter without an action: true, nothing picked.
    EXPECT_TRUE(panel.pick_key(g, key('B', 3, 40)));
    EXPECT_EQ(modified(*g), 0);
    // W kills the nearest trace.
    EXPECT_TRUE(panel.pick_key(g, key('W', 3.2, 40)));
    // A killed pick is stored as -9999 rather than removed. Position 3.2 is nearest to trace 3.
    EXPECT_EQ(g->getTrace(3, false)->getHeader_Double(slot), -9999);
    EXPECT_EQ(modified(*g), 1);
    EXPECT_FALSE(panel.pick_key(g, nullptr));
    // The previous call left one flag set, so even a call without a handler clears the flags
    // before it gives up.
    EXPECT_EQ(modified(*g), 0);

    // A shifted time window: no key picking.
    g->m_dictionary->index("Trace", "TimeWindow_TimeShift", DataType::Float64);
    // The same key press succeeded at the start of the test; the presence of this header in the
    // dictionary is what now refuses it.
    EXPECT_FALSE(panel.pick_key(g, key('A', -0.5, 46)));
}

TEST_F(PickerHotKeys, PolylinePicks)
{
    PickerHotKeyWidget panel(nullptr);
    PR_Wiggles w;
    auto g = shownGather(w);

    // One row describes a finished polyline and its expected effect. With the mouse the
    // left-button entry decides; with keys the result code decides, 1000 adding and 1001 killing.
    struct Case {
        bool mouse;
        int choice; // left-button entry for the mouse handler
        int result;
        bool snap;
        bool kill, add, snapped;
    };
    // The second row has the handler's snap on but expects no snap, so the mouse path must follow
    // the combo. In the last row snap is on as well, and killing still wins.
    const Case cases[] = {
        {true, 0, 0, true, false, true, true},    {true, 1, 0, true, false, true, false},
        {true, 2, 0, true, true, false, false},   {false, 0, 1000, true, false, true, true},
        {false, 0, 1000, false, false, true, false}, {false, 0, 1001, true, true, false, false},
    };
    // Without the pick header nothing happens.
    auto line = std::make_shared<PolyLineUIH>(Qt::LeftButton, false, true);
    // The line runs from 47 ms at x = -1 to 131 ms at x = 20, 4 ms per trace, and reaches past
    // both ends so that it covers the 12 traces. At trace 5 it gives 47 + 4 * 6 = 71 ms, 11 ms
    // after the peak at 60.
    line->m_Points = {{-1, 47}, {20, 47 + 4 * 21}};
    EXPECT_FALSE(panel.pick_poly(g, line));
    const int slot = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);

    for (const Case& c : cases) {
        // Old picks are overwritten with 1, a value no row expects, so a result left from the row
        // before cannot pass.
        for (int i = 0; i < 12; ++i)
            g->getTrace(i, false)->putHeader_Double(slot, 1);
        auto h = c.mouse ? std::make_shared<PolyLineUIH>(Qt::LeftButton, false, true)
                         : std::make_shared<PolyLineUIH>(Qt::RightButton, true, false);
        h->m_Result = c.result;
        h->m_Snap = c.snap;
        h->m_Points = line->m_Points;
        panel.m_leftButtonCombo->setCurrentIndex(c.choice);
        EXPECT_TRUE(panel.pick_poly(g, h));
        const double v = g->getTrace(5, false)->getHeader_Double(slot);
        if (c.kill)
            EXPECT_EQ(v, -9999);
        else if (c.snapped)
            EXPECT_NEAR(v, 60, 0.01);
        else
            EXPECT_NEAR(v, 47 + 4 * 6, 1e-9);
        // Killing a pick counts as a modification just like adding one.
        EXPECT_EQ(modified(*g), 12);
    }

    // Vertices sharing one x cover nothing.
    auto vertical = std::make_shared<PolyLineUIH>(Qt::LeftButton, false, true);
    // The segment has no width, so no time can be interpolated along x, and even trace 3 right on
    // it is left alone.
    vertical->m_Points = {{3, 10}, {3, 300}};
    EXPECT_FALSE(panel.pick_poly(g, vertical));

    // Dead traces are picked too; an unsnapped pick is stored less the time-zero shift.
    g->getTrace(4, false)->flag_put(WG::DeadTrace, true);
    g->getTrace(4, false)->m_timeShift = 5;
    // Entry 1 stores the line's time without snapping. At trace 4 that is 47 + 4 * 5 = 67 ms, less
    // the shift of 5, so 62 is expected.
    panel.m_leftButtonCombo->setCurrentIndex(1);
    EXPECT_TRUE(panel.pick_poly(g, line));
    EXPECT_NEAR(g->getTrace(4, false)->getHeader_Double(slot), 47 + 4 * 5 - 5, 1e-9);
}

TEST_F(PickerHotKeys, PickEventIsSharedThroughTheMerge)
{
    PickerHotKeyWidget lone(nullptr);
    EXPECT_EQ(lone.m_eventCombo->currentText(), "Peak");
    // A panel without a merge must accept a new event too, although it has no description to keep
    // it in.
    lone.m_eventCombo->setCurrentIndex(1);

    SyntheticMergeFixture fixture(false);
    // The lines below use the merge directly, so the test stops here if the fixture could not be
    // built.
    ASSERT_TRUE(fixture.ok());
    // Both panels exist before the change, so b has to be updated by it rather than load the value
    // when built.
    PickerHotKeyWidget a(fixture.merge), b(fixture.merge);
    a.m_eventCombo->setCurrentIndex(a.m_eventCombo->findText("Trough"));
    EXPECT_EQ(b.m_eventCombo->currentText(), "Trough");
    EXPECT_EQ(fixture.merge->m_description->value_get("PickEvent"), "Trough");
    bool found = false;
    // The value in memory does not prove that it was saved, so the folder is searched at any
    // depth. One description file holding both the key and the value is enough.
    for (const auto& e : std::filesystem::recursive_directory_iterator(fixture.root))
        if (e.path().filename() == "Description.file") {
            std::ifstream in(e.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            found = found || (bytes.find("PickEvent") != std::string::npos && bytes.find("Trough") != std::string::npos);
        }
    EXPECT_TRUE(found);
}
