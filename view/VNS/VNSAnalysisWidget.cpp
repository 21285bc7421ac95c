// The frame of the VNS analysis window: menus, the shared helpers of the editing dialogs and the
// small slots. The actions behind the menu entries live in the files beside this one.

#include "VNS/VNSAnalysisWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_Qt.h"
#include "VNS/TomoVNS.h"

#include <QProgressBar>
#include <QPushButton>

namespace Velmora {

// Both pointers are moved away in the initialiser list, so the body must use m_merge and m_model;
// the parameters are empty by then.
VNSAnalysisWidget::VNSAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model)
    : TomoAnalysisWidget(std::move(merge), "VNS", WG::ModelName_VNS), m_model(std::move(model))
{
    // An entry with neither text nor slot stands for a dividing line between groups in a menu.
    const Entry separator{nullptr, nullptr};
    // SLOT turns each name into text, so the compiler does not notice a slot that was renamed or
    // misspelled. Keep these entries in step with the slots declared in the header.
    const Menus menus = {
        {"Analysis",
         {{"Batch job: Launch model update", SLOT(menu_Analysis_Default())},
          {"Batch job: Compute errors and residuals", SLOT(menu_Analysis_ComputeError())},
          separator,
          {"Generate synthetic uphole survey using current velocity field", SLOT(menu_Analysis_SyntheticUpholes())},
          {"Generate synthetic picks - OVERWRITES ALL PICKS", SLOT(menu_Analysis_SyntheticPicks())}}},
        {"Constraint",
         {{"Blending function: Set to constant", SLOT(menu_Blend_Constant())},
          {"Blending function: Layer method", SLOT(menu_Blend_Simple())},
          {"Blending function: Delay time model refractors", SLOT(menu_Blend_DelayTime())}}},
        {"Anisotropy", {{"Import: Anisotropy from delay time model", SLOT(menu_Anisotropy_ImportDelayTime())}}},
        {"Modifications",
         {separator,
          {"Import: Velocity field from SWI inversion", SLOT(menu_Import_SWI())},
          {"Import: Velocity field from delay time model", SLOT(menu_Import_DelayTime())},
          {"Import: ASCII file", SLOT(menu_Import_ASCII())},
          {"Import: SEGY file", SLOT(menu_Import_SEGY())},
          {"Import: VNS model", SLOT(menu_Import_VNS())},
          {"Import: SimpleVolume velocity", SLOT(menu_Import_SimpleVolume())},
          {"Import: Uphole survey", SLOT(menu_Import_Uphole())},
          separator,
          {"Set layer velocities", SLOT(menu_Modify_SetLayerVelocity())},
          {"Set layer values - any attribute", SLOT(menu_Modify_SetLayers())},
          {"Horizontal smoothing - any attribute", SLOT(menu_Modify_SmoothH())},
          {"Vertical smoothing - any attribute", SLOT(menu_Modify_SmoothV())},
          {"Polygon edit - any attribute", SLOT(menu_Modify_PolygonEdit())},
          separator,
          {"Gravity: Import attribute from gravity volume ", SLOT(menu_Import_GravityVolume())},
          {"Gravity: Compute velocity using Gardner relation", SLOT(menu_Gravity_Gardner())},
          {"Gravity: Compute density using Gardner relation", SLOT(menu_Gravity_ComputeDensity())},
          {"Gravity: Compute Gardner Alpha/Beta", SLOT(menu_Gravity_ComputeAB())},
          separator,
          {"Generate random ASCII (x,y,z,v) for testing", SLOT(menu_Modify_AsciiTest())}}},
        {"Export",
         {{"Export velocity to SEG-Y - use model grid", SLOT(menu_Export_Segy())},
          {"Export velocity to SEG-Y - use CSV file to define grid", SLOT(menu_Export_Segy_CSV())},
          {"Export any attribute to ASCII file", SLOT(menu_Export_Ascii_Space())},
          {"Export any attribute to ASCII file - use Tarnwick template file", SLOT(menu_Export_Ascii_Template())}}},
    };
    std::map<QString, QPushButton*> buttons = addMenus(menus);
    // The buttons are looked up by menu title, which must match the titles above exactly. Indexing
    // the map with an unknown title gives a null pointer, not an error.
    m_anisotropyButton = buttons["Anisotropy"];
    m_modificationsButton = buttons["Modifications"];
    m_exportButton = buttons["Export"];
    // There are two separate lines, this one for exports and m_progress for the row's edits, so
    // that neither overwrites the other's text. Both start hidden.
    m_exportProgress = new QProgressBar;
    m_exportProgress->setMinimumWidth(260);
    m_exportProgress->setVisible(false);
    addWidget(m_exportProgress, 0);
    m_progress = new QProgressBar;
    m_progress->setMinimumWidth(260);
    m_progress->setVisible(false);
    addWidget(m_progress, 0);
    addModelButtons(m_model);
    // The statics button holds the model by its own call, so refreshVNS repeats this to hand it
    // m_model again.
    m_staticsButton->setTomoVNS(m_model);
}

// ---- helpers of the editing dialogs -----------------------------------------------------------

Model_Base& VNSAnalysisWidget::modelBase() const { return *m_model; }

// The question goes to the merge, so the name is checked against the merge's VNS models and not
// just the one open here.
bool VNSAnalysisWidget::modelExists(const std::string& name) const { return m_merge->vns_exists(name); }

// The outcome and the reason both come straight from the model's own save; nothing is shown to the
// user here.
bool VNSAnalysisWidget::saveModelTo(const std::string& folder, std::string& reason)
{
    return m_model->saveToPath(folder, false, reason);
}

void VNSAnalysisWidget::reopenModel(const std::string&)
{
    // The window's own model, which the copy was written from, stays the one every sub-window
    // shares (the merge's cache may hold another read of it): nothing is opened again, so nothing
    // here waits for another run's hold of its folder (a job's opening holds it for the job's
    // whole run).
}

// ---- small slots ------------------------------------------------------------------------------

void VNSAnalysisWidget::refreshVNS() { m_staticsButton->setTomoVNS(m_model); }

// Describes the work as an Edit and leaves the running, saving and reporting to runEdit. copy
// stays false, so the window's own model is changed, and made stays empty, so success brings no
// box.
void VNSAnalysisWidget::handleWaterVelMod()
{
    Edit e;
    e.title = "Water velocity";
    e.work = "the water velocity";
    // This runs on a worker and captures nothing. It works on the model passed in, which is a
    // draft, and must not reach for m_model or a widget.
    e.edit = [](TomoVNS& model, const ModelWork::Progress&) {
        model.setWaterVelocity();
        model.threeD_save();
    };
    // The end emits dataModified, which also makes workEndsInDataModified true while the work
    // runs, so the window can leave the redraw to that signal's handler.
    e.then = Edit::Then::DataModified;
    // The result is not needed, since runEdit itself tells the user why nothing was started. The
    // edit is moved, so e must not be used afterwards.
    runEdit(std::move(e));
}

void VNSAnalysisWidget::menu_Analysis_DirectArrival() {}
void VNSAnalysisWidget::menu_Statics_Elevation() {}
void VNSAnalysisWidget::menu_Statics() {}

// The export is the merge's own and does not use m_model.
void VNSAnalysisWidget::menu_Statics_ExportAll() { m_merge->statics_ExportAll(); }

// Starts the profile window with names only: the store carries the merge's name and the model's
// name under the shared keys, not the model object held here.
void VNSAnalysisWidget::display_LaunchProfile()
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_merge->name());
    store->value_put(WG::ModelName_VNS, m_model->m_name);
    Tools_Qt::execute_GUI("LCVNSProfileWidget", store, "");
}

} // namespace Velmora
