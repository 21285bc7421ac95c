#pragma once

#include "Shared/Base/KeyNames.h"

// The key names that only the interface uses, in the list scheme of Shared/Base/KeyNames.h:
// K(name) is a key whose text is its own name, V(name, text) one whose text differs. The shared
// vocabulary (WG, IPC, ...) comes from Shared/Base/KeyNames.h.

#define QUANDOR_KEYS_HOT_KEY_STRINGS(K, V) \
    V(Picker_AddRight, "Add picks to the right") \
    V(Picker_AddLeft, "Add picks to the left") \
    V(Picker_AddBoth, "Add picks, both directions") \
    V(Picker_AddSingle, "Add single pick") \
    V(Picker_AddZeroTime, "Add picks nearest time 0") \
    V(Picker_AddCursorTime, "Add picks nearest cursor time") \
    V(Picker_ShiftViewLeft, "Horizontal scroll - shift left") \
    V(Picker_ShiftViewRight, "Horizontal scroll - shift right") \
    V(Picker_KillRight, "Kill picks to the right") \
    V(Picker_KillLeft, "Kill picks to the left") \
    V(Picker_KillBoth, "Kill picks, both directions") \
    V(Picker_KillSingle, "Kill single pick") \
    V(Picker_FlipPolarity, "Flip polarity") \
    V(Picker_Kill_Trace, "Kill trace") \
    V(Picker_Kill_Object, "Kill shot/station") \
    V(Picker_FrequencyAnalysis, "Trace frequency analysis") \
    V(Picker_NextGroup, "Move to next group") \
    V(Picker_PriorGroup, "Move to prior group") \
    V(Picker_NextGather, "Move to next gather") \
    V(Picker_PriorGather, "Move to prior gather") \
    V(Picker_Toggle_Process, "Toggle selected process") \
    V(Picker_PolyLineAdd, "PolyLine - Add (or start)") \
    V(Picker_PolyLineEndPick_Snap, "PolyLine - finish, add, snap to event") \
    V(Picker_PolyLineEndPick_NoSnap, "PolyLine - finish, add, no snap") \
    V(Picker_PolyLineEndKill, "PolyLine - End, killing picks") \
    V(Picker_GeometryCorrection, "Move to predicted location") \
    V(Picker_DXDY_IncreaseDX, "DXDY - increase DX") \
    V(Picker_DXDY_DecreaseDX, "DXDY - decrease DX") \
    V(Picker_DXDY_IncreaseDY, "DXDY - increase DY") \
    V(Picker_DXDY_DecreaseDY, "DXDY - decrease DY") \
    V(Semblance_AddPick, "Add pick") \
    V(Semblance_AddPick_Snap, "Add pick - snap to peak") \
    V(Semblance_AddPick_SnapHorizon, "Add pick - snap to horizon peak") \
    V(Semblance_DeletePick, "Delete pick") \
    V(Semblance_ToggleInterpolated, "Toggle interpolated function") \
    V(Semblance_ToggleMapMove, "Toggle map move function") \
    V(Semblance_AnalysisTime, "Select analysis time") \
    V(Semblance_AutoVelEta, "Auto pick optimal V and Eta") \
    V(Semblance_ToggleGatherTrack, "Toggle gather mouse tracking") \
    V(BasemapLeft_SelectLocation, "Select location") \
    V(BasemapLeft_DefinePolygon, "Define polygon") \
    V(Basemap_DeleteLocationPicks, "Delete picks at location") \
    V(Basemap_DeleteLocation, "Delete location") \
    V(Basemap_SelectLocation, "Select location") \
    V(Basemap_AddNewLocation, "Add new location") \
    V(Basemap_ToggleAxes, "Toggle axes on/off") \
    V(Basemap_ToggleDrawLocations, "Toggle locations on/off") \
    V(Basemap_ToggleInnerMutes, "Toggle inner mute on/off") \
    V(Basemap_ToggleOuterMutes, "Toggle outer mute on/off") \
    V(Horizon_KillLeft, "Kill picks - left") \
    V(Horizon_KillRight, "Kill picks - right") \
    V(Horizon_CP_Kill, "Control point kill") \
    V(Horizon_CP_AddSnap, "Control point add - snap") \
    V(Horizon_CP_AddNoSnap, "Control point add - no snap") \
    V(Horizon_SeedPick1, "Seed pick - small radius") \
    V(Horizon_SeedPick2, "Seed pick - medium radius") \
    V(Horizon_SeedPick3, "Seed pick - large radius") \
    V(Horizon_KillRegion1, "Kill picks - small radius") \
    V(Horizon_KillRegion2, "Kill picks - medium radius") \
    V(Horizon_KillRegion3, "Kill picks - large radius") \
    V(HorizonPainter_MouseAdd, "Left mouse - add pick mode") \
    V(HorizonPainter_MouseKill, "Left mouse - kill pick mode") \
    V(HorizonPainter_MouseInterpolate, "Left mouse - interpolate pick mode") \
    V(HorizonPainter_SelectIC, "Select Inline/Crossline") \
    V(HorizonPainter_ToggleDetailTrack, "Toggle mouse tracking") \
    V(HorizonPainter_Add, "Add picks") \
    V(HorizonPainter_Kill, "Kill picks") \
    V(HorizonPainter_Interpolate, "Interpolate picks")

#define QUANDOR_KEYS_MERGE_ACTION_STRINGS(K, V) \
    K(Displays) \
    V(VNS, "VNS tomography models") \
    V(AANS, "AANS tomography models") \
    V(DelayTime, "Delay time solutions") \
    V(MergeManager, "Merge manager window") \
    V(SQLite, "SQLite database editor ") \
    V(Delete, "Delete this merge") \
    V(Moveout, "Moveout trend - standard") \
    V(MoveoutTrend_Azimuth, "Moveout trend - azimuthal variation") \
    K(Picker) \
    V(PickerDXDY, "Offset plane picker (DX/DY)") \
    V(VertProfile, "Vertical profile")

#define QUANDOR_KEYS_PICKER_MOUSE_STRINGS(K, V) \
    K(LeftButton) \
    K(RightButton) \
    K(MiddleButton) \
    V(PolyLine_Add_Picks, "Multiline, add picks, snap to event") \
    V(PolyLine_Add_Picks_No_Snap, "Multiline, add picks, no snap") \
    V(SingleLine_Add, "Single line, add picks") \
    V(PolyLine_Kill_Picks, "Multiple line segment, kill picks") \
    V(SingleLine_Kill, "Single line, kill picks") \
    V(PolyLine_Kill_Traces, "Multiple line segment, kill traces")

#define QUANDOR_KEYS_SEMBLANCE_MOUSE_STRINGS(K, V) \
    V(LeftClick, "Left click") \
    V(RightClick, "Right click") \
    V(MiddleClick, "Middle click") \
    V(LeftClick_Shift, "Left click/shift") \
    V(RightClick_Shift, "Right click/shift") \
    V(MiddleClick_Shift, "Middle click/shift") \
    V(AddPick, "Add pick") \
    V(AddPick_Snap, "Add pick - snap to peak") \
    V(DeletePick, "Delete pick")

#define QUANDOR_KEYS_VELOCITY_PICKER_ANALYSIS_TYPES(K, V) \
    K(Gather) \
    V(VelSemb, "Velocity semblance") \
    V(EtaSemb, "Eta semblance") \
    V(VVS, "Variable velocity scans")

#define QUANDOR_KEYS_VELOCITY_ANALYSIS_SIGNALS(K, V) \
    K(MouseMoved) \
    K(PicksModified) \
    K(OptionsModified)

#define QUANDOR_KEYS_DTMOD(K, V) \
    V(Smooth, "Smooth") \
    V(Clip_Range, "Clip - fixed range") \
    V(Clip_Percent, "Clip - percent variation from mean") \
    V(SetConstant, "Set to a constant value")

namespace Velmora {

#define QUANDOR_KEY_DEFINE(name) extern const std::string name;
#define QUANDOR_KEY_DEFINE_VALUE(name, text) extern const std::string name;

// Actions that keys and mouse buttons trigger in the picking windows; the hot-key editors store
// these texts as each key's value.
namespace HotKeyStrings {
QUANDOR_KEYS_HOT_KEY_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace HotKeyStrings

// Actions of the project window's context menu of a merge.
namespace MergeAction_Strings {
QUANDOR_KEYS_MERGE_ACTION_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace MergeAction_Strings

// Mouse bindings of the first-break picker's hot-key settings.
namespace PickerMouseStrings {
QUANDOR_KEYS_PICKER_MOUSE_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace PickerMouseStrings

// Mouse bindings of the velocity-semblance hot-key editor.
namespace SemblanceMouseStrings {
QUANDOR_KEYS_SEMBLANCE_MOUSE_STRINGS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace SemblanceMouseStrings

// Analysis displays of the velocity picker.
namespace VelocityPickerAnalysisTypes {
QUANDOR_KEYS_VELOCITY_PICKER_ANALYSIS_TYPES(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace VelocityPickerAnalysisTypes

// Names of the signals a velocity analysis panel sends its window.
namespace VelocityAnalysisSignals {
QUANDOR_KEYS_VELOCITY_ANALYSIS_SIGNALS(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace VelocityAnalysisSignals

// Operations of the delay-time attribute editor.
namespace DTMOD {
QUANDOR_KEYS_DTMOD(QUANDOR_KEY_DEFINE, QUANDOR_KEY_DEFINE_VALUE)
} // namespace DTMOD

#undef QUANDOR_KEY_DEFINE
#undef QUANDOR_KEY_DEFINE_VALUE

// Every interface-only key, namespace by namespace in declaration order.
std::span<const KeyNameEntry> viewKeyNameEntries();

} // namespace Velmora
