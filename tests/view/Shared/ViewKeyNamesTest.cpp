// The interface-only key names: every constant with its value, compared both ways with the table.

#include "Shared/ViewKeyNames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

// Holds the table from viewKeyNameEntries() against a handwritten copy, then pins a few texts that
// are equal or nearly so. One walk over the table builds two results: a map from full name to
// text, and a count for each run of entries in the same namespace. The map shows a missing, extra
// or changed entry; the counts show what a map hides, such as a name listed twice or namespaces in
// another order. A new constant in the table therefore needs its line in the map, a new total and
// a new count for its namespace.
TEST(ViewKeyNames, EveryConstantHoldsItsListedTextAndNothingIsExtra)
{
    // The key is the namespace and the constant's name, not the text, because several constants
    // share a text: "Add pick" and "Delete pick" each occur under both HotKeyStrings and
    // SemblanceMouseStrings. The texts must match to the character, spaces and capitals included.
    const std::map<std::string, std::string> expected = {
        {"HotKeyStrings::Picker_AddRight", "Add picks to the right"},
        {"HotKeyStrings::Picker_AddLeft", "Add picks to the left"},
        {"HotKeyStrings::Picker_AddBoth", "Add picks, both directions"},
        {"HotKeyStrings::Picker_AddSingle", "Add single pick"},
        {"HotKeyStrings::Picker_AddZeroTime", "Add picks nearest time 0"},
        {"HotKeyStrings::Picker_AddCursorTime", "Add picks nearest cursor time"},
        {"HotKeyStrings::Picker_ShiftViewLeft", "Horizontal scroll - shift left"},
        {"HotKeyStrings::Picker_ShiftViewRight", "Horizontal scroll - shift right"},
        {"HotKeyStrings::Picker_KillRight", "Kill picks to the right"},
        {"HotKeyStrings::Picker_KillLeft", "Kill picks to the left"},
        {"HotKeyStrings::Picker_KillBoth", "Kill picks, both directions"},
        {"HotKeyStrings::Picker_KillSingle", "Kill single pick"},
        {"HotKeyStrings::Picker_FlipPolarity", "Flip polarity"},
        {"HotKeyStrings::Picker_Kill_Trace", "Kill trace"},
        {"HotKeyStrings::Picker_Kill_Object", "Kill shot/station"},
        {"HotKeyStrings::Picker_FrequencyAnalysis", "Trace frequency analysis"},
        {"HotKeyStrings::Picker_NextGroup", "Move to next group"},
        {"HotKeyStrings::Picker_PriorGroup", "Move to prior group"},
        {"HotKeyStrings::Picker_NextGather", "Move to next gather"},
        {"HotKeyStrings::Picker_PriorGather", "Move to prior gather"},
        {"HotKeyStrings::Picker_Toggle_Process", "Toggle selected process"},
        {"HotKeyStrings::Picker_PolyLineAdd", "PolyLine - Add (or start)"},
        {"HotKeyStrings::Picker_PolyLineEndPick_Snap", "PolyLine - finish, add, snap to event"},
        {"HotKeyStrings::Picker_PolyLineEndPick_NoSnap", "PolyLine - finish, add, no snap"},
        {"HotKeyStrings::Picker_PolyLineEndKill", "PolyLine - End, killing picks"},
        {"HotKeyStrings::Picker_GeometryCorrection", "Move to predicted location"},
        {"HotKeyStrings::Picker_DXDY_IncreaseDX", "DXDY - increase DX"},
        {"HotKeyStrings::Picker_DXDY_DecreaseDX", "DXDY - decrease DX"},
        {"HotKeyStrings::Picker_DXDY_IncreaseDY", "DXDY - increase DY"},
        {"HotKeyStrings::Picker_DXDY_DecreaseDY", "DXDY - decrease DY"},
        {"HotKeyStrings::Semblance_AddPick", "Add pick"},
        {"HotKeyStrings::Semblance_AddPick_Snap", "Add pick - snap to peak"},
        {"HotKeyStrings::Semblance_AddPick_SnapHorizon", "Add pick - snap to horizon peak"},
        {"HotKeyStrings::Semblance_DeletePick", "Delete pick"},
        {"HotKeyStrings::Semblance_ToggleInterpolated", "Toggle interpolated function"},
        {"HotKeyStrings::Semblance_ToggleMapMove", "Toggle map move function"},
        {"HotKeyStrings::Semblance_AnalysisTime", "Select analysis time"},
        {"HotKeyStrings::Semblance_AutoVelEta", "Auto pick optimal V and Eta"},
        {"HotKeyStrings::Semblance_ToggleGatherTrack", "Toggle gather mouse tracking"},
        {"HotKeyStrings::BasemapLeft_SelectLocation", "Select location"},
        {"HotKeyStrings::BasemapLeft_DefinePolygon", "Define polygon"},
        {"HotKeyStrings::Basemap_DeleteLocationPicks", "Delete picks at location"},
        {"HotKeyStrings::Basemap_DeleteLocation", "Delete location"},
        {"HotKeyStrings::Basemap_SelectLocation", "Select location"},
        {"HotKeyStrings::Basemap_AddNewLocation", "Add new location"},
        {"HotKeyStrings::Basemap_ToggleAxes", "Toggle axes on/off"},
        {"HotKeyStrings::Basemap_ToggleDrawLocations", "Toggle locations on/off"},
        {"HotKeyStrings::Basemap_ToggleInnerMutes", "Toggle inner mute on/off"},
        {"HotKeyStrings::Basemap_ToggleOuterMutes", "Toggle outer mute on/off"},
        {"HotKeyStrings::Horizon_KillLeft", "Kill picks - left"},
        {"HotKeyStrings::Horizon_KillRight", "Kill picks - right"},
        {"HotKeyStrings::Horizon_CP_Kill", "Control point kill"},
        {"HotKeyStrings::Horizon_CP_AddSnap", "Control point add - snap"},
        {"HotKeyStrings::Horizon_CP_AddNoSnap", "Control point add - no snap"},
        {"HotKeyStrings::Horizon_SeedPick1", "Seed pick - small radius"},
        {"HotKeyStrings::Horizon_SeedPick2", "Seed pick - medium radius"},
        {"HotKeyStrings::Horizon_SeedPick3", "Seed pick - large radius"},
        {"HotKeyStrings::Horizon_KillRegion1", "Kill picks - small radius"},
        {"HotKeyStrings::Horizon_KillRegion2", "Kill picks - medium radius"},
        {"HotKeyStrings::Horizon_KillRegion3", "Kill picks - large radius"},
        {"HotKeyStrings::HorizonPainter_MouseAdd", "Left mouse - add pick mode"},
        {"HotKeyStrings::HorizonPainter_MouseKill", "Left mouse - kill pick mode"},
        {"HotKeyStrings::HorizonPainter_MouseInterpolate", "Left mouse - interpolate pick mode"},
        {"HotKeyStrings::HorizonPainter_SelectIC", "Select Inline/Crossline"},
        {"HotKeyStrings::HorizonPainter_ToggleDetailTrack", "Toggle mouse tracking"},
        {"HotKeyStrings::HorizonPainter_Add", "Add picks"},
        {"HotKeyStrings::HorizonPainter_Kill", "Kill picks"},
        {"HotKeyStrings::HorizonPainter_Interpolate", "Interpolate picks"},
        {"MergeAction_Strings::Displays", "Displays"},
        {"MergeAction_Strings::VNS", "VNS tomography models"},
        {"MergeAction_Strings::AANS", "AANS tomography models"},
        {"MergeAction_Strings::DelayTime", "Delay time solutions"},
        {"MergeAction_Strings::MergeManager", "Merge manager window"},
        {"MergeAction_Strings::SQLite", "SQLite database editor "},
        {"MergeAction_Strings::Delete", "Delete this merge"},
        {"MergeAction_Strings::Moveout", "Moveout trend - standard"},
        {"MergeAction_Strings::MoveoutTrend_Azimuth", "Moveout trend - azimuthal variation"},
        {"MergeAction_Strings::Picker", "Picker"},
        {"MergeAction_Strings::PickerDXDY", "Offset plane picker (DX/DY)"},
        {"MergeAction_Strings::VertProfile", "Vertical profile"},
        {"PickerMouseStrings::LeftButton", "LeftButton"},
        {"PickerMouseStrings::RightButton", "RightButton"},
        {"PickerMouseStrings::MiddleButton", "MiddleButton"},
        {"PickerMouseStrings::PolyLine_Add_Picks", "Multiline, add picks, snap to event"},
        {"PickerMouseStrings::PolyLine_Add_Picks_No_Snap", "Multiline, add picks, no snap"},
        {"PickerMouseStrings::SingleLine_Add", "Single line, add picks"},
        {"PickerMouseStrings::PolyLine_Kill_Picks", "Multiple line segment, kill picks"},
        {"PickerMouseStrings::SingleLine_Kill", "Single line, kill picks"},
        {"PickerMouseStrings::PolyLine_Kill_Traces", "Multiple line segment, kill traces"},
        {"SemblanceMouseStrings::LeftClick", "Left click"},
        {"SemblanceMouseStrings::RightClick", "Right click"},
        {"SemblanceMouseStrings::MiddleClick", "Middle click"},
        {"SemblanceMouseStrings::LeftClick_Shift", "Left click/shift"},
        {"SemblanceMouseStrings::RightClick_Shift", "Right click/shift"},
        {"SemblanceMouseStrings::MiddleClick_Shift", "Middle click/shift"},
        {"SemblanceMouseStrings::AddPick", "Add pick"},
        {"SemblanceMouseStrings::AddPick_Snap", "Add pick - snap to peak"},
        {"SemblanceMouseStrings::DeletePick", "Delete pick"},
        {"VelocityPickerAnalysisTypes::Gather", "Gather"},
        {"VelocityPickerAnalysisTypes::VelSemb", "Velocity semblance"},
        {"VelocityPickerAnalysisTypes::EtaSemb", "Eta semblance"},
        {"VelocityPickerAnalysisTypes::VVS", "Variable velocity scans"},
        {"VelocityAnalysisSignals::MouseMoved", "MouseMoved"},
        {"VelocityAnalysisSignals::PicksModified", "PicksModified"},
        {"VelocityAnalysisSignals::OptionsModified", "OptionsModified"},
        {"DTMOD::Smooth", "Smooth"},
        {"DTMOD::Clip_Range", "Clip - fixed range"},
        {"DTMOD::Clip_Percent", "Clip - percent variation from mean"},
        {"DTMOD::SetConstant", "Set to a constant value"},
    };
    // Guards the handwritten list itself. A std::map built from a list silently keeps one entry
    // for a repeated key, so a line pasted twice under the same name would leave the size one
    // short of the lines written. The total is also the sum of the counts further down: 68 + 12 +
    // 9 + 9 + 4 + 3 + 4 = 109.
    ASSERT_EQ(expected.size(), 109u);

    // Sorted by key, as the expected map is, so the order of the table has no effect on this
    // comparison.
    std::map<std::string, std::string> actual;
    // A vector and not a map, so that it keeps the order in which the namespaces come and shows
    // when one of them appears in two separate places.
    std::vector<std::pair<std::string, size_t>> counts;
    for (const KeyNameEntry& entry : viewKeyNameEntries()) {
        // Must come before the pointer is followed below. ASSERT leaves the test at once, where
        // EXPECT would go on and dereference null.
        ASSERT_NE(entry.value, nullptr);
        // A name that comes twice overwrites its earlier text here without notice, so the last one
        // wins. The repeat shows only in the counts, where its namespace comes out one too high.
        actual[std::string(entry.space) + "::" + std::string(entry.name)] = *entry.value;
        // A new run starts when the namespace differs from that of the entry before. The test for
        // empty has to stand first, since back() on an empty vector is undefined. Were the table
        // to go from HotKeyStrings to DTMOD and back to HotKeyStrings, there would be three runs,
        // not two, and the comparison at the end would fail.
        if (counts.empty() || counts.back().first != entry.space)
            counts.emplace_back(std::string(entry.space), 0);
        // Runs for the first entry of a namespace too, which is why a run is added with 0: the
        // first HotKeyStrings entry makes it 1 and the last makes it 68.
        ++counts.back().second;
    }
    // Equality of the two maps checks both directions at once: a constant missing from the table
    // and one missing from the list each make them differ, as does a changed text.
    EXPECT_EQ(actual, expected);
    // The order here is part of the check, as vectors compare item by item. Moving a namespace
    // within the table means moving it here as well, even if no text changes.
    const std::vector<std::pair<std::string, size_t>> perSpace = {
        {"HotKeyStrings", 68}, {"MergeAction_Strings", 12}, {"PickerMouseStrings", 9},
        {"SemblanceMouseStrings", 9}, {"VelocityPickerAnalysisTypes", 4}, {"VelocityAnalysisSignals", 3}, {"DTMOD", 4},
    };
    EXPECT_EQ(counts, perSpace);
}

// Records which likenesses between texts are to be kept, so that tidying one text or telling two
// apart does not go unnoticed.
TEST(ViewKeyNames, SharedAndNearlySharedTexts)
{
    EXPECT_EQ(MergeAction_Strings::SQLite, "SQLite database editor ");
    // The text ends in a space. Trimming it would look harmless, but code that compares against
    // the full text would no longer match, so both forms are pinned.
    EXPECT_NE(MergeAction_Strings::SQLite, "SQLite database editor");
    // Two constants from different namespaces with one text: the text alone does not tell which of
    // them was meant.
    EXPECT_EQ(HotKeyStrings::Semblance_AddPick, SemblanceMouseStrings::AddPick);
    // Here the two equal texts lie within one namespace, so a lookup by text among the
    // HotKeyStrings cannot tell these actions apart; only the constants' names can.
    EXPECT_EQ(HotKeyStrings::BasemapLeft_SelectLocation, HotKeyStrings::Basemap_SelectLocation);
}
