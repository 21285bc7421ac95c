// The hot-key panels of semblance, map and horizon picking: first-use defaults, what a key gives,
// and when a choice reaches the defaults file.

#include "Capture.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Graphics/BasemapHotKeyWidget.h"
#include "Graphics/HorizonHotKeyWidget.h"
#include "Graphics/HorizonPainterHotKeyWidget.h"
#include "Graphics/HotKeyComboSet.h"
#include "Graphics/SemblanceHotKeyWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/ViewKeyNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The panels' defaults subtrees emptied and no defaults file in the home folder.
class HotKeyPanels : public ::testing::Test {
protected:
    static std::string defaultsFile() { return QuandorAppData::singleton().m_home + "/quandor_defaults.ds"; }

    // The defaults store is a singleton shared by the whole process. Its subtrees must be emptied
    // before a panel is built, because a panel binds its keys in the constructor and an existing
    // subtree suppresses the defaults.
    void SetUp() override
    {
        std::filesystem::remove(defaultsFile());
        auto defaults = QuandorAppData::singleton().defaults_get();
        for (const char* t : {"SemblanceHotKeys", "SemblanceMouseAction", "BasemapHotKeys", "HorizonHotKeys",
                              "HorizonPainterHotKeys"})
            defaults->tree_remove(t);
    }
    // Only the file goes here; what a test left in the in-memory store stays there until the next
    // SetUp.
    void TearDown() override { std::filesystem::remove(defaultsFile()); }

    static std::string defaultsFileText()
    {
        // A missing file reads as an empty string, so a search in it simply finds nothing.
        std::ifstream in(defaultsFile(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Checks all 26 letters, not just the bound ones. A letter absent from the map must give an empty
// action and still have its entry in the panel's tree, as 'B' does for the semblance panel.
template <class Panel>
void expectDefaults(Panel& panel, const std::map<char, std::string>& defaults)
{
    for (char c = 'A'; c <= 'Z'; ++c) {
        const auto it = defaults.find(c);
        EXPECT_EQ(panel.getKeyAction(c), it == defaults.end() ? "" : it->second) << c;
        EXPECT_TRUE(panel.m_tree->value_exists(std::string(1, c))) << c;
    }
    // Letters can be passed as characters because Qt's key codes for A to Z equal the character
    // codes. Keys outside that range give an empty action.
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Space), "");
    EXPECT_EQ(panel.getKeyAction(Qt::Key_Up), "");
}

} // namespace

TEST_F(HotKeyPanels, FirstUseBindsTheDefaultKeysOfEachPanel)
{
    using namespace HotKeyStrings;
    SemblanceHotKeyWidget semblance;
    expectDefaults(semblance, {{'A', Semblance_AddPick}, {'Q', Semblance_AddPick_Snap}, {'D', Semblance_DeletePick},
                               {'N', Semblance_ToggleInterpolated}, {'M', Semblance_ToggleMapMove},
                               {'P', Semblance_AutoVelEta}, {'W', Semblance_ToggleGatherTrack}});
    EXPECT_EQ(semblance.getMouseAction("Left click"), "Add pick");
    EXPECT_EQ(semblance.getMouseAction("Middle click"), "Delete pick");
    // The combo shows the same text that getMouseAction returns for its button, so display and
    // store agree from the first use.
    EXPECT_EQ(semblance.m_mouseCombos[1]->currentText().toStdString(), "Delete pick");
    BasemapHotKeyWidget basemap;
    expectDefaults(basemap, {{'D', Basemap_DeleteLocationPicks}, {'L', Basemap_DeleteLocation},
                             {'S', Basemap_SelectLocation}, {'A', Basemap_AddNewLocation}});
    EXPECT_EQ(basemap.m_leftMouse->currentText().toStdString(), BasemapLeft_SelectLocation);
    HorizonHotKeyWidget horizon;
    expectDefaults(horizon, {{'W', Horizon_KillRight}, {'K', Horizon_CP_Kill}, {'U', Horizon_CP_AddSnap},
                             {'V', Horizon_CP_AddNoSnap}, {'S', Horizon_SeedPick1}, {'A', Horizon_SeedPick3},
                             {'Z', Horizon_KillRegion1}});
    HorizonPainterHotKeyWidget painter;
    expectDefaults(painter, {{'A', HorizonPainter_MouseAdd}, {'K', HorizonPainter_MouseKill},
                             {'I', HorizonPainter_MouseInterpolate}, {'Q', HorizonPainter_Add},
                             {'W', HorizonPainter_Kill}, {'E', HorizonPainter_Interpolate},
                             {'S', HorizonPainter_SelectIC}, {'T', HorizonPainter_ToggleDetailTrack}});
    showAndGrab(&semblance, "SemblanceKeys");
    showAndGrab(&basemap, "BasemapKeys");
    showAndGrab(&horizon, "HorizonKeys");
}

TEST_F(HotKeyPanels, AStoredSubtreeGetsNoDefaultsAndUnknownTextsShowEmpty)
{
    // The subtree is filled before the panel is built, since the constructor decides between
    // stored values and defaults. SetUp removed it, yet tree_get still yields a tree whose values
    // the panel sees.
    auto tree = QuandorAppData::singleton().defaults_get()->tree_get("HorizonHotKeys");
    tree->value_put("B", "control point KILL");
    tree->value_put("C", HotKeyStrings::Horizon_CP_Kill);
    HorizonHotKeyWidget panel;
    EXPECT_EQ(panel.getKeyAction('B'), "");
    EXPECT_EQ(panel.getKeyAction('C'), HotKeyStrings::Horizon_CP_Kill);
    // On first use W is bound to Horizon_KillRight. Here two stored letters are enough to keep
    // every other letter unbound: defaults are given to the whole panel or not at all.
    EXPECT_EQ(panel.getKeyAction('W'), "");
    EXPECT_EQ(panel.getSelIndex(HotKeyStrings::Horizon_KillLeft), 1);
    // Index 0 is the answer for an unknown text, and the real actions start at 1.
    EXPECT_EQ(panel.getSelIndex("nothing"), 0);
}

TEST_F(HotKeyPanels, WhenAChoiceReachesTheDefaultsFile)
{
    SemblanceHotKeyWidget semblance;
    int changed = 0;
    QObject::connect(&semblance, &SemblanceHotKeyWidget::hotKeysChanged, [&] { ++changed; });
    // The combos follow the alphabet, so index 1 is B, which has no default action. The selection
    // is therefore a real change and raises the signal once.
    semblance.m_keys->m_combos[1]->tryToSelect(QString::fromStdString(HotKeyStrings::Semblance_AnalysisTime));
    EXPECT_EQ(changed, 1);
    EXPECT_NE(defaultsFileText().find(HotKeyStrings::Semblance_AnalysisTime), std::string::npos);

    // A basemap choice stays in memory until the next save of the process.
    BasemapHotKeyWidget basemap;
    int mapChanged = 0;
    QObject::connect(&basemap, &BasemapHotKeyWidget::hotKeysChanged, [&] { ++mapChanged; });
    // Index 25 is Z, as the lookup of "Z" in the subtree below confirms.
    basemap.m_keys->m_combos[25]->tryToSelect(QString::fromStdString(HotKeyStrings::Basemap_ToggleOuterMutes));
    EXPECT_EQ(mapChanged, 1);
    EXPECT_EQ(QuandorAppData::singleton().defaults_get()->tree_get("BasemapHotKeys")->value_get("Z"),
              HotKeyStrings::Basemap_ToggleOuterMutes);
    // The file already exists from the semblance choice above, so this shows that the basemap text
    // is missing from it, not that the file is.
    EXPECT_EQ(defaultsFileText().find(HotKeyStrings::Basemap_ToggleOuterMutes), std::string::npos);
    // Saving writes the shared store and not one panel's part, so the waiting basemap choice goes
    // out with it.
    QuandorAppData::singleton().defaults_save();
    EXPECT_NE(defaultsFileText().find(HotKeyStrings::Basemap_ToggleOuterMutes), std::string::npos);

    // The mouse tab stores and saves without a key signal.
    const int before = changed;
    ComboStringList* rightShift = semblance.m_mouseCombos[4];
    rightShift->tryToSelect("Add pick - snap to peak");
    EXPECT_EQ(semblance.getMouseAction("Right click/shift"), "Add pick - snap to peak");
    EXPECT_EQ(changed, before);
    EXPECT_NE(defaultsFileText().find("Right click/shift"), std::string::npos);

    // No sender: nothing stored.
    capture([&] { semblance.handleComboChanged(0); });
    EXPECT_EQ(changed, before);
}
