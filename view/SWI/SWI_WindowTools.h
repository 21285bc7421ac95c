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

namespace Velmora {

class Gather;
class GatherDisplayWidget;
class Painter_CompositeWidget;
class BoxLayoutWidget;
class ComboStringList;
class KeyClickUIH;
class MouseClickUIH;
class MouseMoveUIH;
class PR_Points;
class PolyLineUIH;
class SWI_Math;
class SWI_PickList;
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

// Display options of the gather windows: preferred header ("Trace", "Offset"), "Wiggle overlap"
// 1.2, the axis by header value, fonts one point smaller.
void setupDisplayOptions(GatherDisplayWidget* options);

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

} // namespace SWI_WindowTools

} // namespace Velmora
