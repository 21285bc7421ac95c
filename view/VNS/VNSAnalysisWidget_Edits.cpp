// The layer edits of the VNS analysis window: each asks for an attribute, a layer range and its
// values, optionally only inside the merge's selection polygon, then writes the window's model or
// a new copy through the VNS tools on a worker (runEdit), which save it as one set, over the save
// the model holds.

#include "VNS/VNSAnalysisWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/LayerEditForm.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSTrace.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <cmath>
#include <sstream>

namespace Velmora {

namespace {

// The merge's selection polygon, or null when it has none; read again at each use.
std::shared_ptr<Polygon> selectionPolygon(Program_Merge& merge) { return layerEditPolygon(merge.polygon_temp_get()); }

} // namespace

// Prepares what the layer edits have in common: title, work text, target and follow-up. The
// callers use it after their form was accepted, because the choice between the window's model and
// a new copy is read here. They still have to add the history text and the edit body before
// runEdit.
VNSAnalysisWidget::Edit VNSAnalysisWidget::layerEdit(const QString& title)
{
    Edit e;
    e.title = title;
    e.work = "the layer edit";
    // Returns whether a copy is wanted and fills in its name, so both fields of the edit are set
    // by this one line.
    e.copy = copyChosen(e.copyName);
    e.then = Edit::Then::ReloadModelList;
    return e;
}

// The velocity-only variant of the layer edit: it offers neither an attribute nor a polygon, so it
// passes false as the polygon flag of the history.
void VNSAnalysisWidget::menu_Modify_SetLayerVelocity()
{
    LayerEditForm f(createNewModelWidget("SetLayer"));
    ComboStringList* top = f.addLayer("Top layer", m_model->depth_List());
    QLineEdit* vTop = f.addEdit("Velocity at top", "3000");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->depth_List());
    QLineEdit* vBottom = f.addEdit("Velocity at bottom", "7000");
    if (!f.exec("Modify velocity of selected layers"))
        return;
    Edit e = layerEdit("Modify velocity of selected layers");
    // Both velocities are limited to 100 to 100000 before use.
    const double velocityTop = Tools_Qt::getDoubleLimits(vTop, 3000, 100, 100000);
    const double velocityBottom = Tools_Qt::getDoubleLimits(vBottom, 3000, 100, 100000);
    vnsTrace("menu_Modify_SetLayerVelocity", top->currentIndex(), velocityTop, bottom->currentIndex(), velocityBottom);
    // The history is built from the numbers after the limits were applied, so it records what the
    // edit uses and not the text as typed.
    e.history = layerEditHistory("Set layer velocities", historyValue(velocityTop) + " to " + historyValue(velocityBottom),
                                 m_model->depth_List(), top->currentIndex(), bottom->currentIndex(), false);
    // The layer indexes are copied out of the combo boxes here. The form is local to this method,
    // so the edit body must hold plain values and no widgets.
    e.edit = [t = top->currentIndex(), velocityTop, b = bottom->currentIndex(), velocityBottom](
                 TomoVNS& model, const ModelWork::Progress&) {
        Tools_VNS::update_SetLayerVel(&model, t, velocityTop, b, velocityBottom);
    };
    runEdit(std::move(e));
}

// Works on an attribute picked by name and can be confined to the selection polygon. The form, the
// history and the edit body all use the same two layer indexes and limited values.
void VNSAnalysisWidget::menu_Modify_SetLayers()
{
    LayerEditForm f(createNewModelWidget("SetLayer"));
    f.addAttribute(m_model->threeD_List());
    // The polygon may be null here; that case is allowed, and the history below allows for it too.
    f.addPolygonBox(selectionPolygon(*m_merge), "Only modify inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->depth_List());
    QLineEdit* vTop = f.addEdit("Value at top", "3000");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->depth_List());
    QLineEdit* vBottom = f.addEdit("Value at bottom", "7000");
    if (!f.exec("Modify attribute of selected layers"))
        return;
    Edit e = layerEdit("Modify attribute of selected layers");
    // The lower limit is negative because the chosen attribute need not be a velocity.
    const double valueTop = Tools_Qt::getDoubleLimits(vTop, 0, -10000000, 1000000);
    const double valueBottom = Tools_Qt::getDoubleLimits(vBottom, 0, -10000000, 1000000);
    vnsTrace("menu_Modify_SetLayers", f.attributeName(), f.insideChecked(), top->currentIndex(), valueTop,
          bottom->currentIndex(), valueBottom);
    // The last argument is true when the box is ticked and a polygon exists, so the history
    // doesn't mention a polygon when there is none.
    e.history = layerEditHistory("Set layer values of " + f.attributeName(),
                                 historyValue(valueTop) + " to " + historyValue(valueBottom), m_model->depth_List(),
                                 top->currentIndex(), bottom->currentIndex(), f.insideChecked() && selectionPolygon(*m_merge));
    // The shared pointer is copied into the closure, which keeps this polygon object alive while
    // the worker runs, even if the merge lets go of it. It can be null, and is passed on together
    // with the tick box state.
    e.edit = [inside = f.insideChecked(), polygon = selectionPolygon(*m_merge), name = f.attributeName(),
              t = top->currentIndex(), valueTop, b = bottom->currentIndex(),
              valueBottom](TomoVNS& model, const ModelWork::Progress&) {
        Tools_VNS::update_SetLayer(&model, inside, polygon, name, t, valueTop, b, valueBottom);
    };
    runEdit(std::move(e));
}

// Smooths vertically with one radius for the whole layer range, unlike the horizontal command,
// which takes a radius for each end.
void VNSAnalysisWidget::menu_Modify_SmoothV()
{
    LayerEditForm f(createNewModelWidget("SmoothV"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(selectionPolygon(*m_merge), "Only smooth inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->depth_List());
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->depth_List());
    QLineEdit* radius = f.addEdit("Smooth radius (nodes)", "2");
    if (!f.exec("Smooth selected layers"))
        return;
    Edit e = layerEdit("Smooth selected layers");
    // The radius counts nodes and is at least 1, so a vertical smoothing can't be asked for with
    // radius 0.
    const int r = Tools_Qt::getIntLimits(radius, 2, 1, 100);
    vnsTrace("menu_Modify_SmoothV", f.attributeName(), f.insideChecked(), top->currentIndex(), bottom->currentIndex(), r);
    e.history = layerEditHistory("Vertical smoothing of " + f.attributeName(), "radius " + std::to_string(r),
                                 m_model->depth_List(), top->currentIndex(), bottom->currentIndex(),
                                 f.insideChecked() && selectionPolygon(*m_merge));
    // The attribute, the layers and the polygon are fixed at this point; later changes to the
    // window's selection don't reach an edit already started.
    e.edit = [inside = f.insideChecked(), polygon = selectionPolygon(*m_merge), name = f.attributeName(),
              t = top->currentIndex(), b = bottom->currentIndex(), r](TomoVNS& model, const ModelWork::Progress&) {
        Tools_VNS::update_SmoothV(&model, inside, polygon, name, t, b, r, 1.0f);
    };
    runEdit(std::move(e));
}

// Takes a radius at the top and one at the bottom of the range, and passes each together with its
// layer so that the pairs stay matched.
void VNSAnalysisWidget::menu_Modify_SmoothH()
{
    LayerEditForm f(createNewModelWidget("SmoothH"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(selectionPolygon(*m_merge), "Only smooth inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->depth_List());
    QLineEdit* radiusTop = f.addEdit("Smooth radius at top (nodes)", "5");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->depth_List());
    QLineEdit* radiusBottom = f.addEdit("Smooth radius at bottom (nodes)", "5");
    if (!f.exec("Smooth selected layers"))
        return;
    Edit e = layerEdit("Smooth selected layers");
    // Here 0 is accepted, in contrast to the vertical radius.
    const int rTop = Tools_Qt::getIntLimits(radiusTop, 5, 0, 100);
    // The bottom radius is read as a number and truncated toward zero.
    const int rBottom = static_cast<int>(std::trunc(Tools_Qt::getDoubleLimits(radiusBottom, 5, 0, 100)));
    vnsTrace("menu_Modify_SmoothH", f.attributeName(), f.insideChecked(), top->currentIndex(), rTop,
          bottom->currentIndex(), rBottom);
    // Uses the truncated bottom radius, the same number the edit gets: 7.9 in the field is
    // recorded and applied as 7.
    e.history = layerEditHistory("Horizontal smoothing of " + f.attributeName(),
                                 "radius " + std::to_string(rTop) + " to " + std::to_string(rBottom),
                                 m_model->depth_List(), top->currentIndex(), bottom->currentIndex(),
                                 f.insideChecked() && selectionPolygon(*m_merge));
    e.edit = [inside = f.insideChecked(), polygon = selectionPolygon(*m_merge), name = f.attributeName(),
              t = top->currentIndex(), rTop, b = bottom->currentIndex(), rBottom](TomoVNS& model,
                                                                                   const ModelWork::Progress&) {
        Tools_VNS::update_SmoothH(&model, inside, polygon, name, t, rTop, b, rBottom);
    };
    runEdit(std::move(e));
}

// The polygon is required here and not an option, so the form has no polygon box; two radio
// buttons choose the side to edit.
void VNSAnalysisWidget::menu_Modify_PolygonEdit()
{
    // Checked before the form opens, to spare the user filling it in for nothing. The pointer
    // isn't kept; the polygon is fetched again when the edit body is built.
    if (!selectionPolygon(*m_merge)) {
        QMessageBox::critical(nullptr, "Cannot edit", "No polygon defined");
        return;
    }
    LayerEditForm f(createNewModelWidget("PolygonEdit"));
    f.addAttribute(m_model->threeD_List());
    ComboStringList* top = f.addLayer("Top layer", m_model->depth_List());
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->depth_List());
    BoxLayoutWidget* radios = f.content->addHorizontalBoxLayoutWidget(0, 3, 3);
    QRadioButton* inside = radios->addRadioButton("Edit inside polygon", 0, nullptr, nullptr);
    QRadioButton* outside = radios->addRadioButton("Edit outside polygon", 0, nullptr, nullptr);
    // Qt makes radio buttons of one parent exclude each other, so setting this one gives the form
    // a definite side from the start.
    inside->setChecked(true);
    radios->addStretch(10);
    if (!f.exec("Edit selected layers using polygon"))
        return;
    Edit e = layerEdit("Edit selected layers using polygon");
    vnsTrace("menu_Modify_PolygonEdit", f.attributeName(), top->currentIndex(), bottom->currentIndex(),
          inside->isChecked(), outside->isChecked());
    // The side is already told in the value text, so the polygon flag is false and the history
    // doesn't mention the polygon twice.
    e.history = layerEditHistory("Polygon edit of " + f.attributeName(),
                                 inside->isChecked() ? "inside the polygon" : "outside the polygon", m_model->depth_List(),
                                 top->currentIndex(), bottom->currentIndex(), false);
    // Both button states are passed on, since the update function takes inside and outside as
    // separate arguments.
    e.edit = [in = inside->isChecked(), out = outside->isChecked(), polygon = selectionPolygon(*m_merge),
              name = f.attributeName(), t = top->currentIndex(),
              b = bottom->currentIndex()](TomoVNS& model, const ModelWork::Progress&) {
        Tools_VNS::update_PolygonEdit(&model, in, out, polygon, name, t, b);
    };
    runEdit(std::move(e));
}

// Differs from the other layer edits in that the user picks a depth plane and a distribution
// method, with no attribute, layer range or polygon.
void VNSAnalysisWidget::menu_Modify_ResidualError()
{
    LayerEditForm f(createNewModelWidget("ResidError"));
    auto* plane = new QComboBox;
    // Fills the list with the even numbers 2 to 40, which are 20 entries; the formula that turns
    // an index back into a number further down must match this loop.
    for (int n = 2; n <= 40; n += 2)
        plane->addItem(QString::number(n));
    // The row counter belongs to the form and has to advance with each widget added directly to
    // its grid, or the next one would land in the same row.
    f.grid->addLabelWidget("Depth plane index", plane, f.row++);
    auto* method = new QComboBox;
    method->addItems({"Constant error distribution", "Linear error distribution", "Triangle error distribution"});
    f.grid->addLabelWidget("Update method", method, f.row++);
    if (!f.exec("Modify slowness of shallow layers"))
        return;
    // Recovers the shown number from its position: index 0 gives 2, index 3 gives 8 and index 19
    // gives 40.
    const int layers = 2 * plane->currentIndex() + 2;
    // The method travels as its position in the list: 0 constant, 1 linear, 2 triangle. Reordering
    // the entries would change the number handed to the update.
    const int methodIndex = method->currentIndex();
    Edit e = layerEdit("Modify slowness of shallow layers");
    vnsTrace("menu_Modify_ResidualError", layers, methodIndex);
    // Written out by hand because layerEditHistory expects a depth list and two layer indexes,
    // which this form doesn't have.
    e.history = "Slowness of the shallow layers modified: depth plane " + std::to_string(layers) + ", " +
                Utf8::toStd(method->currentText());
    e.edit = [layers, methodIndex](TomoVNS& model, const ModelWork::Progress&) {
        // The last three arguments are fixed here and can't be changed from the dialog; the two
        // choices from the form come before them.
        Tools_VNS::update_ComputeHiFreq(&model, layers, methodIndex, 50.0f, 1.0f, true);
    };
    runEdit(std::move(e));
}

} // namespace Velmora
