#pragma once

// What every surface-wave window does the same way: send a message code through the project's
// store, step the active shot with an arrow key, empty and repaint a plot, and mute a gather by
// the active shot's taper zone.

#include <QString>
#include <Qt>

#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QLineEdit;
class QObject;
class QWidget;

namespace Velmora {

class Gather;
class GatherDisplayWidget;
class Painter_CompositeWidget;
class BoxLayoutWidget;
class ComboStringList;
class KeyClickUIH;
class Line;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Points;
class PolyLineUIH;
class SWI_Math;
class SWI_PickList;
class SWI_Inversion_Results_Collection;
class SWI_Model;
class SWI_SimpleTaperZone;
class UIH;

namespace SWI_WindowTools {

// Stores the code under "Message" and emits message(); the code travels in the store.
void send(SWI_Model& project, int32_t code);
// "Message" with the default -999.
int32_t code(SWI_Model& project);

// Left, Right, Up, Down step the active shot west, east, north, south (Control: only shots
// without picks; Shift: only shots with picks, over Control), radius 200. True for an arrow key.
bool navigate(SWI_Model& project, int key, bool control, bool shift);

// The modifiers held now: those the event being handled carries, or what the system says.
Qt::KeyboardModifiers modifiers(const UIH& handler);
bool shiftHeld(const UIH& handler);
// An arrow key of the key handler's event steps the active shot (navigate); true when it did.
bool navigateKey(SWI_Model& project, const UIH& keyHandler, int key);

// Base layer, overlay (the frame's cross-hair comes back) and handlers (the frame's own come back).
void clearPlot(Painter_CompositeWidget* plot);
// Marks the cached base image dirty and repaints.
void repaint(Painter_CompositeWidget* plot);
// The overlay emptied (the frame's cross-hair comes back), then the line, when there is one, as a
// line collection at level 0.
void showLineOverlay(Painter_CompositeWidget* plot, const std::shared_ptr<Line>& line);

// Display options of the gather windows: preferred header ("Trace", "Offset"), "Wiggle overlap"
// 1.2, the axis by header value, fonts one point smaller.
void setupDisplayOptions(GatherDisplayWidget* options);

// The map windows' click: a left or middle press makes the shot whose midpoint is nearest the
// active one (with Shift held only shots with picks qualify), then message 2.
void selectShotAt(SWI_Model& project, const MouseClickUIH& click);

// The frequencies of the workspace's image as the picked-velocity maps list them: hundredths
// kept, the rest cut off, written with "%f".
std::vector<std::string> frequencyTexts(const SWI_Math& workspace);
// The picked-velocity maps' left column: "Select frequency" with its list and the "Prior frequency"
// and "Next frequency" buttons, driving the receiver's reload_plot(), prior_freq() and next_freq().
ComboStringList* addFrequencyChoice(BoxLayoutWidget* column, QObject* receiver);
// "Select mode" with the four modes and "Reload", both driving the receiver's reload_plot().
ComboStringList* addModeChoice(BoxLayoutWidget* column, QObject* receiver);
// With more than two frequencies listed, the current one moved by step when it stays in the
// list; true when it moved.
bool stepFrequency(ComboStringList* frequencies, int step);

// Mutes before the fast line and after the slow line where their velocities are above 10, then
// four passes of the three-point filter.
void applyTaper(const std::shared_ptr<Gather>& gather, const SWI_SimpleTaperZone& zone);

// The file names of the project's "/inversions" folder (made when missing) into the combo.
void reloadSolutions(SWI_Model& project, ComboStringList* combo);

// Mode 0 of the stored inversion result named, interpolated at the active shot's midpoint and
// computed over the workspace's frequency and velocity range: (frequency, velocity in project
// units) with minimum <= frequency < maximum, the limits read from the two fields (default 5,
// 0..20, written back). Empty without an active shot or when the result file is gone.
std::vector<std::pair<double, double>> solutionCurve(SWI_Model& project, SWI_Math& workspace, const std::string& name,
                                                     QLineEdit* minFrequency, QLineEdit* maxFrequency);

// The left panel of both dispersion windows: "Overlay MASW solution", "Solution" with its
// reload button, and the two frequency fields, driving the receiver's reload_plot() and
// reload_solutions().
struct SolutionPanel {
    BoxLayoutWidget* panel = nullptr;
    QCheckBox* overlay = nullptr;
    ComboStringList* solutions = nullptr;
    QLineEdit* minFrequency = nullptr;
    QLineEdit* maxFrequency = nullptr;
};
SolutionPanel solutionPanel(QObject* receiver);
// The band of a picking window's frequency fields: the minimum 0 to 200 (default 5), the maximum
// above it up to 200 (default 18); the fields are set to the values used.
std::pair<double, double> frequencyBand(QLineEdit* minFrequency, QLineEdit* maxFrequency);

// A dispersion plot: no colour bar, 100 colours from white to grey (132).
Painter_CompositeWidget* dispersionPlot();

// The handlers of both dispersion windows; the two line handlers draw in red, width 3.
struct PickingHandlers {
    std::shared_ptr<MouseClickUIH> click;
    std::shared_ptr<MouseMoveUIH> move;
    std::shared_ptr<KeyClickUIH> key;
    std::shared_ptr<PolyLineUIH> line;
    std::shared_ptr<PolyLineUIH> keyLine;
};
PickingHandlers pickingHandlers();

// The picking keys both dispersion windows share, on the mode: Z adds (f, velocity), D removes
// the picks within 0.7 df of f, C clears the mode, X clears modes 0 to 4. Other keys do nothing.
void editPicks(SWI_PickList& picks, int key, int mode, double f, double velocity, double df);

// A solution curve: a connected blue line of width 5, overlay only; null without points.
std::shared_ptr<PR_Points> solutionRenderable(std::vector<std::pair<double, double>> points);

// The project's predicted curves of the last in-window inversion (fk: the frequency-wavenumber
// ones), each a connected line of width 3 in its mode colour, added to the plot's overlay at
// level 1000; on the wavenumber display each point is lowered by the moveout line.
void addPredictedCurves(SWI_Model& project, Painter_CompositeWidget* plot, bool fk, double slope = 0,
                        double intercept = 0);

// ---- inversion results ------------------------------------------------------------------------

// The result file of that name in the project's "/inversions" folder (made when missing), read
// afresh: the map extent is every shot midpoint ± 50 project units, and the map grids are
// interpolated at that spacing, timed under the caller's label.
std::shared_ptr<SWI_Inversion_Results_Collection> loadResults(SWI_Model& project, const std::string& name,
                                                              const std::string& timingLabel);
// "Layer 1" … "Layer N", then "Half space" for the velocity list.
std::vector<std::string> layerNames(int32_t n, bool halfSpace);

// The lists of both result windows that choose what the map shows.
struct ResultLists {
    ComboStringList* solutions = nullptr;
    ComboStringList* plotType = nullptr;
    ComboStringList* velocityLayer = nullptr;
    ComboStringList* thicknessLayer = nullptr;
};
// The map's base layer emptied; with no solution listed the map is fitted and null comes back,
// else the current solution is read afresh (loadResults) and both layer lists are filled for its
// layer count, each keeping its current name when present.
std::shared_ptr<SWI_Inversion_Results_Collection> loadResultLists(SWI_Model& project, const ResultLists& lists,
                                                                  Painter_CompositeWidget* map,
                                                                  const std::string& timingLabel);
// The map of the result: without one, or with no solution listed, the map is fitted and
// repainted and false comes back; else the layer lists are enabled for the plot type (0 velocity,
// 1 thickness) and the result's map renderable goes to the base layer at level 1000.
bool addResultMap(Painter_CompositeWidget* map, const std::shared_ptr<SWI_Model>& project,
                  const std::shared_ptr<SWI_Inversion_Results_Collection>& collection, const ResultLists& lists);
// The depth section of the result along the line (200 samples, timed), independent scales, fitted;
// without result, line or solution the profile is fitted and repainted and false comes back.
bool showResultProfile(Painter_CompositeWidget* profile, const std::shared_ptr<SWI_Model>& project,
                       const std::shared_ptr<SWI_Inversion_Results_Collection>& collection,
                       const ComboStringList* solutions, const std::shared_ptr<Line>& line);
// The comma-separated export of a result: asks for the file ("CSV file name", suffix "csv"); a
// name shorter than 4 characters writes nothing. Without a collection: "Cannot export" / "No
// valid solution". True when a file was written.
bool exportResults(QWidget* parent, const std::shared_ptr<SWI_Inversion_Results_Collection>& collection);
// The lines of that export: per model in ascending shot id its head line, its layers and its
// half-space, values as stored (metres).
std::vector<std::string> resultLines(const SWI_Inversion_Results_Collection& collection);

} // namespace SWI_WindowTools

} // namespace Velmora
