// The layer edits of the AANS analysis window: the VNS window's dialogs (titles, rows, defaults,
// limits, polygon box) with layers listed by elevation, written through the AANS tools, which
// save the 3-D arrays (as one set, over the save the model holds). The tools' work grows with the
// model's nodes (and with the smoothing radius squared), so every edit runs on a worker through
// the model work. Every edit saved announces reloadModelList() then dataModified().

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "AANS/Tools_AANS.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/LayerEditForm.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelWork.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace Velmora {

namespace {

template <class... T> void trace(const char* slot, const T&... values)
{
    std::ostringstream line;
    line << "AANS_AnalysisWidget::" << slot;
    ((line << ' ' << values), ...);
    Errors::printLine(line.str());
}

// The array the tools write for an attribute: the velocity is held as slowness.
std::string arrayOf(const std::string& attribute) { return attribute == "Velocity" ? "Slowness" : attribute; }

} // namespace

// ---- the edits' long part ---------------------------------------------------------------------

void AANS_AnalysisWidget::editOnWorker(const Edit& what, bool copy, const std::string& copyName,
                                       std::function<void(AANS_Model&)> edit)
{
    editOnWorker(what, copy, copyName,
                 [edit = std::move(edit)](AANS_Model& model, const std::function<void(int64_t, int64_t)>&) {
                     edit(model);
                 });
}

void AANS_AnalysisWidget::editOnWorker(
    const Edit& what, bool copy, const std::string& copyName,
    std::function<void(AANS_Model&, const std::function<void(int64_t, int64_t)>&)> edit)
{
    // Made only on what the folder holds, and a copy only under a name that can be one.
    if (!copy && refusedAsChanged())
        return;
    if (copy && !copyNameOk(copyName))
        return;
    const std::string name = copy ? copyName : m_model->m_name;
    // Why the copy could not be saved, told as the copy's own refusal.
    auto copyRefused = std::make_shared<std::string>();
    ModelWork::Request<AANS_Model> request;
    request.window = importWindow();
    request.model = m_model;
    request.what = what.work + " of " + Utf8::toQt(name);
    // A folder another run holds refuses the edit at once, as an edit in the window's call did,
    // rather than keep every window of the model waiting for that run.
    request.refuseHeld = true;
    request.history = what.history;
    if (copy) {
        const std::string folder = m_merge->path_sub("AANS") + "/" + copyName;
        // The project tables the copy's opening merges from: copies, as every reading on a
        // worker gets, since the opening changes their look-ups.
        const auto shots = m_merge->geometry_Shot();
        const auto stations = m_merge->geometry_Station();
        request.target = [folder, copyName, copyRefused, shot = shots ? shots->clone() : nullptr,
                          station = stations ? stations->clone() : nullptr](const std::shared_ptr<AANS_Model>& draft) {
            // The copy alone takes the new name; the draft's options are its own.
            if (std::string reason; !saveCopy(*draft, folder, copyName, reason)) {
                *copyRefused = reason;
                throw std::runtime_error(reason);
            }
            return std::make_shared<AANS_Model>(folder, shot, station);
        };
    }
    request.fill = [copy, array = what.array, edit](AANS_Model& into, const ModelWork::Progress& progress) {
        // The windows draw the model's arrays meanwhile: the draft writes an array of its own.
        if (!copy)
            into.threeD_Put(array, into.threeD_Get(array)->clone());
        edit(into, progress);
        return true;
    };
    QPointer<AANS_AnalysisWidget> self(this);
    request.shown = [self, doing = what.doing](int64_t done, int64_t total) {
        if (self)
            self->showProgress(doing, done, total);
    };
    request.done = [self, name, copy, copyRefused, title = what.title, work = what.work, listToo = what.listToo](
                       const ModelWork::Outcome& outcome) {
        if (!self)
            return;
        self->m_editing = false;
        self->m_endsInDataModified = false;
        self->m_progress->setVisible(false);
        self->m_progress->setMinimumWidth(260);
        using End = ModelWork::Outcome::End;
        const QString model = Utf8::toQt(name);
        switch (outcome.end) {
        case End::Saved:
            self->showSaved(self->m_progress, work, name, copy);
            if (!outcome.unfinished.empty())
                ModelEditSave::tell(self,
                                    "The edit of the model " + model +
                                        " is saved, but not all of its files are in place yet: " +
                                        Utf8::toQt(outcome.unfinished),
                                    title);
            if (listToo)
                emit self->reloadModelList();
            emit self->dataModified();
            return;
        case End::Changed:
            ModelEditSave::tell(self, ModelEditSave::changedText(name));
            // The window's model is not the folder's: the next edit is made on what it holds.
            if (!copy)
                emit self->readAgain();
            return;
        case End::Refused:
            ModelEditSave::tell(self, "The edit of the model " + model + " is not saved: " + Utf8::toQt(outcome.why) +
                                          ".\nThe model keeps what it held before the edit.");
            return;
        case End::Failed:
            if (!copyRefused->empty()) {
                QMessageBox::critical(
                    nullptr, "Cannot create new model",
                    Utf8::toQt("Model " + name + " could not be saved: " + *copyRefused).toHtmlEscaped());
                return;
            }
            ModelEditSave::tell(self,
                                "The edit of the model " + model + " stopped: " + Utf8::toQt(outcome.why) +
                                    ".\nThe model keeps what it held before the edit.",
                                title);
            return;
        }
    };
    m_editing = true;
    // A copy is another folder: no window of this model takes it.
    m_endsInDataModified = !copy;
    if (!ModelWork::start(std::move(request))) {
        m_editing = false;
        m_endsInDataModified = false;
    }
}

// ---- the edits ----------------------------------------------------------------------------------

void AANS_AnalysisWidget::menu_Modify_SetLayerVelocity()
{
    LayerEditForm f(createNewModelWidget("SetLayer"));
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    QLineEdit* vTop = f.addEdit("Velocity at top", "3000");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* vBottom = f.addEdit("Velocity at bottom", "7000");
    const QString title = "Modify velocity of selected layers";
    if (!f.exec(title) || refusedWhileBusy())
        return;
    const double velocityTop = Tools_Qt::getDoubleLimits(vTop, 3000, 100, 100000);
    const double velocityBottom = Tools_Qt::getDoubleLimits(vBottom, 3000, 100, 100000);
    const int first = top->currentIndex(), last = bottom->currentIndex();
    trace("menu_Modify_SetLayerVelocity", first, velocityTop, last, velocityBottom);
    const std::string history =
        layerEditHistory("Set layer velocities", historyValue(velocityTop) + " to " + historyValue(velocityBottom),
                         m_model->elevation_List(), first, last, false);
    editOnWorker({"the layer velocities", "Setting layer velocities", title, "Slowness", true, history}, copyRequested(),
                 Utf8::toStd(m_newModelName->text()), [=](AANS_Model& model) {
                     Tools_AANS::update_SetLayerVel(&model, first, velocityTop, last, velocityBottom);
                 });
}

void AANS_AnalysisWidget::menu_Modify_SetLayers()
{
    auto polygon = layerEditPolygon(m_merge->polygon_temp_get());
    LayerEditForm f(createNewModelWidget("SetLayer"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(polygon, "Only modify inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    QLineEdit* vTop = f.addEdit("Value at top", "3000");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* vBottom = f.addEdit("Value at bottom", "7000");
    const QString title = "Modify attribute of selected layers";
    if (!f.exec(title) || refusedWhileBusy())
        return;
    const double valueTop = Tools_Qt::getDoubleLimits(vTop, 0, -10000000, 1000000);
    const double valueBottom = Tools_Qt::getDoubleLimits(vBottom, 0, -10000000, 1000000);
    const std::string attribute = f.attributeName();
    const bool inside = f.insideChecked();
    const int first = top->currentIndex(), last = bottom->currentIndex();
    trace("menu_Modify_SetLayers", attribute, inside, first, valueTop, last, valueBottom);
    const std::string history =
        layerEditHistory("Set layer values of " + attribute, historyValue(valueTop) + " to " + historyValue(valueBottom),
                         m_model->elevation_List(), first, last, inside && polygon);
    editOnWorker({"the layer values", "Setting layer values of " + Utf8::toQt(attribute), title, arrayOf(attribute), true,
                  history},
                 copyRequested(), Utf8::toStd(m_newModelName->text()), [=](AANS_Model& model) {
                     Tools_AANS::update_SetLayer(&model, inside, polygon, attribute, first, valueTop, last, valueBottom);
                 });
}

void AANS_AnalysisWidget::menu_Modify_SmoothV()
{
    auto polygon = layerEditPolygon(m_merge->polygon_temp_get());
    LayerEditForm f(createNewModelWidget("SmoothV"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(polygon, "Only smooth inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* radius = f.addEdit("Smooth radius (nodes)", "2");
    const QString title = "Smooth selected layers";
    if (!f.exec(title) || refusedWhileBusy())
        return;
    const int r = Tools_Qt::getIntLimits(radius, 2, 1, 100);
    const std::string attribute = f.attributeName();
    const bool inside = f.insideChecked();
    const int first = top->currentIndex(), last = bottom->currentIndex();
    trace("menu_Modify_SmoothV", attribute, inside, first, last, r);
    const std::string history = layerEditHistory("Vertical smoothing of " + attribute, "radius " + std::to_string(r),
                                                 m_model->elevation_List(), first, last, inside && polygon);
    editOnWorker({"the vertical smoothing", "Smoothing " + Utf8::toQt(attribute) + " vertically", title,
                  arrayOf(attribute), true, history},
                 copyRequested(), Utf8::toStd(m_newModelName->text()),
                 [=](AANS_Model& model, const std::function<void(int64_t, int64_t)>& progress) {
                     Tools_AANS::update_SmoothV(&model, inside, polygon, attribute, first, last, r, 1.0f, progress);
                 });
}

void AANS_AnalysisWidget::menu_Modify_SmoothH()
{
    auto polygon = layerEditPolygon(m_merge->polygon_temp_get());
    LayerEditForm f(createNewModelWidget("SmoothH"));
    f.addAttribute(m_model->threeD_List());
    f.addPolygonBox(polygon, "Only smooth inside polygon");
    ComboStringList* top = f.addLayer("Top layer", m_model->elevation_List());
    QLineEdit* radiusTop = f.addEdit("Smooth radius at top (nodes)", "5");
    ComboStringList* bottom = f.addLayer("Bottom layer", m_model->elevation_List());
    QLineEdit* radiusBottom = f.addEdit("Smooth radius at bottom (nodes)", "5");
    const QString title = "Smooth selected layers";
    if (!f.exec(title) || refusedWhileBusy())
        return;
    const int rTop = Tools_Qt::getIntLimits(radiusTop, 5, 0, 100);
    // The bottom radius is read as a number and truncated toward zero.
    const int rBottom = static_cast<int>(std::trunc(Tools_Qt::getDoubleLimits(radiusBottom, 5, 0, 100)));
    const std::string attribute = f.attributeName();
    const bool inside = f.insideChecked();
    const int first = top->currentIndex(), last = bottom->currentIndex();
    trace("menu_Modify_SmoothH", attribute, inside, first, rTop, last, rBottom);
    const std::string history =
        layerEditHistory("Horizontal smoothing of " + attribute,
                         "radius " + std::to_string(rTop) + " to " + std::to_string(rBottom), m_model->elevation_List(),
                         first, last, inside && polygon);
    editOnWorker({"the horizontal smoothing", "Smoothing " + Utf8::toQt(attribute) + " horizontally", title,
                  arrayOf(attribute), true, history},
                 copyRequested(), Utf8::toStd(m_newModelName->text()),
                 [=](AANS_Model& model, const std::function<void(int64_t, int64_t)>& progress) {
                     Tools_AANS::update_SmoothH(&model, inside, polygon, attribute, first, rTop, last, rBottom,
                                                progress);
                 });
}

} // namespace Velmora
