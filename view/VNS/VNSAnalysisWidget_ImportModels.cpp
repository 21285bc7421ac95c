// Imports of the VNS analysis window from other models of the project: other VNS models of the
// merge, a delay-time model (velocities or anisotropy), a surface-wave inversion, an uphole
// survey and a gravity volume. Each input is read on a worker first, into objects of the
// import's own, then the model (or its new copy) is filled through runEdit.

#include "Shared/Utf8.h"
#include "VNS/VNSAnalysisWidget.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityProject.h"
#include "ProgramLogic/Program_Merge.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_SelectInversionWidget.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GravitySelectionWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Project/DPM.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/UpholeSelectionWidget.h"
#include "Shared/WidgetDialog.h"
#include "Uphole/UpholeSurvey.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace Velmora {

namespace {

// First entry of the model combos in the VNS import. Rows are recognised by this text, so a model
// folder of the same name could not be chosen.
constexpr const char* kDoNotUse = "Do not use";

} // namespace

// Fills one attribute from up to four other VNS models, each over its own range of layers. The
// rows are turned into a list of sources, a worker opens the models, and one edit then applies
// them in order.
void VNSAnalysisWidget::menu_Import_VNS()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("VNS"), 0);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    std::vector<std::string> names = m_model->threeD_List();
    ComboStringList* attribute = grid->addLabelComboStringList("Select attribute", 0, names, nullptr, nullptr);
    grid->addLabel(" ", 1, 0, Qt::AlignLeft);
    grid->addBlueLabel("Select model", 2, 0);
    grid->addBlueLabel("Modification top layer", 2, 1);
    grid->addBlueLabel("Modification bottom layer", 2, 2);
    // The names come from the folders under "VNS", whereas the rows are later checked against the
    // merge with vns_exists; a folder the merge does not know is listed but then left out.
    std::vector<std::string> models{kDoNotUse};
    for (const std::string& name : QuandorFileSystem::singleton().subdirs(m_merge->path_sub("VNS")))
        models.push_back(name);
    std::vector<std::string> depths = m_model->depth_List();
    struct Row {
        ComboStringList* model;
        ComboStringList* top;
        ComboStringList* bottom;
    };
    std::vector<Row> rows;
    for (int r = 0; r < 4; ++r) {
        Row row{grid->addComboStringList(3 + r, 0, nullptr, nullptr), grid->addComboStringList(3 + r, 1, nullptr, nullptr),
                grid->addComboStringList(3 + r, 2, nullptr, nullptr)};
        row.model->insertList(models);
        row.top->insertList(depths);
        row.bottom->insertList(depths);
        rows.push_back(row);
    }
    WidgetDialog dialog(nullptr, "Import from existing VNS models", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // "Velocity" is made from "Slowness", so both the reading of the sources and the filling of
    // this model work on "Slowness".
    std::string name = Utf8::toStd(attribute->currentText());
    if (name == "Velocity")
        name = "Slowness";
    // What one row asks for, as plain values, since the combos are gone when the worker and the
    // edit run. top and bottom are indexes into this model's depth list, counted from 0. model
    // stays null until the worker has opened it, and the edit skips a source where it is still
    // null.
    struct Source {
        std::string name;
        std::string path;
        int top = 0;
        int bottom = 0;
        std::shared_ptr<TomoVNS> model;
    };
    // Shared by the worker, which fills in the models, and the edit, which reads them afterwards.
    auto sources = std::make_shared<std::vector<Source>>();
    for (const Row& row : rows) {
        // Unused rows are dropped here. The same model may stand in two rows with different
        // layers: it becomes two sources and is opened once for each.
        const std::string source = Utf8::toStd(row.model->currentText());
        if (source != kDoNotUse && !source.empty() && m_merge->vns_exists(source))
            sources->push_back({source, m_merge->vns_path(source), row.top->currentIndex(), row.bottom->currentIndex(),
                                nullptr});
    }
    Edit e;
    e.title = "Import from existing VNS models";
    e.work = "the import of VNS models";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    e.counted = "Interpolating column %v of %m";
    e.saved = [] { QMessageBox::information(nullptr, "VNS import finished", "Be sure to reload the list of VNS models"); };
    // The models the rows name are read first, on a worker, each into an object of the work's
    // own (windows may draw the merge's); one that another run holds stops the import before a
    // copy is written or the model changed.
    QPointer<VNSAnalysisWidget> self(this);
    // Uses readInputs rather than readFirst because the models lie in folders that another run may
    // be writing; the InputHeld passed on to openInput carries that outcome back.
    readInputs(
        e.title, "Reading the models", "The models could not be read",
        [sources](InputHeld& held) {
            for (Source& source : *sources) {
                std::shared_ptr<TomoVNS> model;
                // The callback returns false when the model says it has to be read later, which
                // tells openInput that the reading did not count. The function then returns at
                // once, so the sources after this one are not opened.
                if (!openInput(source.name, source.path,
                               [&](const FolderLock::NoWait&) {
                                   // Opened into a local: source.model is set further down, after
                                   // the folder and refusal checks, so the edit sees no
                                   // half-accepted model.
                                   model = TomoVNS::instance(source.path, nullptr, nullptr);
                                   return !model->m_readLater;
                               },
                               held))
                    return;
                // A model that cannot be opened at all fills nothing, as before.
                if (model->m_hasFolder && model->m_refusal.empty())
                    source.model = std::move(model);
            }
        },
        [self, e = std::move(e), sources, name]() mutable {
            // Every row's fill goes into one set, saved over the save the model holds; rows in
            // order: a later row overwrites an earlier one where their layers overlap.
            e.edit = [sources, name](TomoVNS& model, const ModelWork::Progress& progress) {
                // The order of the sources is the order of the rows. With row 1 over layers 0 to
                // 10 and row 2 over 5 to 15, the layers within both end with the values of row 2.
                for (const Source& source : *sources)
                    if (source.model)
                        Tools_VNS::interpolate3D(&model, name, source.model->interpolator_3D(name), source.top,
                                                 source.bottom, progress);
                // One save after the loop rather than one for each row. It also runs when no row
                // named a model, as the loop then has nothing to do.
                model.threeD_save();
            };
            self->runEdit(std::move(e));
        });
}

// The common path of the two delay-time imports: reads the named model on a worker, lets accepted
// look at it, then passes it to edit along with the VNS model. accepted runs before runEdit, so a
// refusal leaves the model unchanged. It may be empty, as for the velocity import, and then
// whatever was read is used.
void VNSAnalysisWidget::editWithDelayTime(Edit e, const std::string& name,
                                          std::function<void(TomoVNS& model, const std::shared_ptr<Model_DT>& dt)> edit,
                                          std::function<bool(Model_DT& dt)> accepted)
{
    // A name the merge does not know ends the import without a message.
    if (!m_merge->delayTime_exists(name))
        return;
    const std::string path = m_merge->delayTime_path(name);
    // The opening merges the project's columns into the model's tables, and changes their
    // look-ups: copies, as every reading on a worker gets.
    const auto shots = m_merge->geometry_Shot();
    // The tables may be null. Their copies are made in the capture below, thus on the calling
    // thread while the lambda is built and not on the worker, which then has tables of its own to
    // change.
    const auto stations = m_merge->geometry_Station();
    auto dt = std::make_shared<std::shared_ptr<Model_DT>>();
    QPointer<VNSAnalysisWidget> self(this);
    const QString title = e.title;
    readInputs(
        title, "Reading the delay time model " + Utf8::toQt(name), "The delay time model could not be read",
        [name, path, dt, shots = shots ? shots->clone() : nullptr,
         stations = stations ? stations->clone() : nullptr](InputHeld& held) {
            std::shared_ptr<Model_DT> model;
            // As with the VNS models, a false result means the reading has to wait for another
            // run; *dt is then left null.
            if (!openInput(name, path,
                           [&](const FolderLock::NoWait&) {
                               model = std::make_shared<Model_DT>(path, shots, stations);
                               return !model->m_readLater;
                           },
                           held))
                return;
            // Unlike the import of VNS models, which skips a model it cannot open, this one has a
            // single input, so a refusal is thrown and ends the reading with its reason.
            if (!model->m_refusal.empty())
                throw std::runtime_error("model " + name + ": " + model->m_refusal);
            // Done on the worker and before the model goes into *dt, so that accepted and edit get
            // a model whose tables are already merged.
            model->geom_merge_project_tables();
            *dt = std::move(model);
        },
        [self, e = std::move(e), dt, edit = std::move(edit), accepted = std::move(accepted)]() mutable {
            // Both pointers are followed here: dt is the shared slot and *dt the model the worker
            // put there.
            if (accepted && !accepted(**dt))
                return;
            // Wraps the two-argument edit into the form runEdit takes. The inner pointer is
            // captured by value, which keeps the delay-time model alive until the edit is done.
            // The progress argument is not passed on, so these edits report no columns.
            e.edit = [dt = *dt, edit](TomoVNS& model, const ModelWork::Progress&) { edit(model, dt); };
            self->runEdit(std::move(e));
        });
}

void VNSAnalysisWidget::menu_Import_DelayTime()
{
    // Checked before the dialog is built, as its model combo would be empty.
    if (m_merge->delayTime_count() < 1) {
        QMessageBox::critical(nullptr, "Cannot import velocity", "No delay time models exist");
        return;
    }
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("DelayTime"), 0);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox(" Options", 0, 3, 3);
    std::vector<std::string> models = m_merge->delayTime_list();
    ComboStringList* dtName = box->addLabelComboStringList("Delay time model", 0, models, nullptr, nullptr);
    QLineEdit* horizontal = box->addLabelLineEdit("Horizontal smoothing (bins)", "2", 1, nullptr, nullptr);
    QLineEdit* vertical = box->addLabelLineEdit("Vertical smoothing (bins)", "0", 2, nullptr, nullptr);
    auto* which = new QComboBox;
    // The index of the entry is passed on as the mode of computeSlownessUsingDT, so the order of
    // these texts is part of the calculation: 0 for all layers, 1 for above the refractor, 2 for
    // below it.
    which->addItems({"Modify all layers", "Only modify velocity above refractor", "Only modify velocity below refractor"});
    box->addLabelWidget("Modify which layers", which, 3);
    WidgetDialog dialog(nullptr, "Import delay time velocity field", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Smoothing counts whole bins, and 0 is within the limits of both fields.
    const int h = Tools_Qt::getIntLimits(horizontal, 1, 0, 100);
    const int v = Tools_Qt::getIntLimits(vertical, 0, 0, 100);
    Errors::printLine("VNSAnalysisWidget::menu_Import_DelayTime " + std::to_string(h) + " " + std::to_string(v) + " " +
                      std::to_string(which->currentIndex()));
    Edit e;
    e.title = "Import delay time velocity field";
    e.work = "the delay time import";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    e.then = Edit::Then::ReloadModelList;
    // The mode is read from the combo while the capture is built, before this function returns;
    // the lambda itself runs later and uses no widget.
    editWithDelayTime(std::move(e), Utf8::toStd(dtName->currentText()),
                      [h, v, mode = which->currentIndex()](TomoVNS& model, const std::shared_ptr<Model_DT>& dt) {
                          Tools_VNS::computeSlownessUsingDT(&model, dt, h, v, mode);
                      });
}

// Offers no new model: the terms go into the model the window holds, and e.copy is left alone. The
// reading is shared with the velocity import, but here a check on the chosen refractor stands
// between reading and edit.
void VNSAnalysisWidget::menu_Anisotropy_ImportDelayTime()
{
    const char* title = "Cannot import anisotropy";
    if (m_merge->delayTime_count() < 1) {
        QMessageBox::critical(nullptr, title, "No delay time models exist");
        return;
    }
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* box = content->addGridLayoutGroupBox(" Options", 0, 3, 3);
    std::vector<std::string> models = m_merge->delayTime_list();
    ComboStringList* dtName = box->addLabelComboStringList("Delay time model", 0, models, nullptr, nullptr);
    auto* refractor = new QComboBox;
    for (int n = 1; n <= 6; ++n)
        refractor->addItem(QString("Refractor #%1").arg(n));
    box->addLabelWidget("Use which refractor", refractor, 1);
    WidgetDialog dialog(nullptr, "Import delay time anisotropy terms", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Refractors count from 1 and the combo from 0: the first entry, index 0, is refractor 1. The
    // check, the grid name and the import all use the number counted from 1.
    const int n = refractor->currentIndex() + 1;
    Edit e;
    e.title = "Import delay time anisotropy terms";
    e.work = "the anisotropy import";
    e.import = true;
    e.then = Edit::Then::DataModified;
    editWithDelayTime(
        std::move(e), Utf8::toStd(dtName->currentText()),
        [n](TomoVNS& model, const std::shared_ptr<Model_DT>& dt) {
            Tools_VNS::anisotropy_import_from_delaytime(&model, dt, n);
        },
        [n, title](Model_DT& dt) {
            // The null test must come first, as the second half follows the pointer. With 3 as the
            // highest valid branch, refractor 3 passes and 4 is refused.
            if (!dt.m_branch || n > dt.m_branch->maxValidBranch()) {
                QMessageBox::critical(nullptr, title, "Refractor not valid");
                return false;
            }
            // The grid's name depends on the refractor, so the terms may exist for one refractor
            // and not for another. title can be captured as a bare pointer because it points at a
            // string literal, which outlives this function.
            if (!dt.grid_exists(DT_Strings::singleton().name(DT_Key::Anisotropy_Percent, n))) {
                QMessageBox::critical(nullptr, title, "Delay time anisotropy terms not computed?");
                return false;
            }
            return true;
        });
}

// Takes names and paths from the chooser, reads the project and the inversion on a worker and
// blends both into the model down to the chosen depth.
void VNSAnalysisWidget::menu_Import_SWI()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("SWI"), 0);
    // The project and its inversion grow with the survey: the chooser lists their names, and
    // both are read on a worker once chosen.
    auto* chooser = new SWI_SelectInversionWidget(m_merge, SWI_SelectInversionWidget::Opening::NamesOnly);
    content->addWidget(chooser, 0);
    // Adds the field below the chooser's own rows; raising m_nextRow keeps a later addition from
    // landing on the same row.
    QLineEdit* depth = chooser->addLabelLineEdit("Maximum depth to modify", "200", chooser->m_nextRow++, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Import SWI inversion", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double maxDepth = Tools_Qt::getDoubleLimits(depth, 200, 10, 50000);
    Errors::printLine("VNSAnalysisWidget::menu_Import_SWI " + std::to_string(maxDepth));
    const std::string project = chooser->modelName();
    const std::string projectPath = chooser->modelPath();
    const std::string result = chooser->resultName();
    const std::string resultPath = chooser->resultPath();
    // Without both a project and an inversion there is nothing to read, and the import ends
    // without a message.
    if (project.empty() || result.empty())
        return;
    Edit e;
    e.title = "Import SWI inversion";
    e.work = "the SWI import";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    e.then = Edit::Then::ReloadModelList;
    // Two slots filled by the worker. make_shared either gives an object or throws, so once the
    // reading has succeeded both hold one and the edit needs no null test.
    auto swi = std::make_shared<std::shared_ptr<SWI_Model>>();
    auto results = std::make_shared<std::shared_ptr<SWI_Inversion_Results_Collection>>();
    QPointer<VNSAnalysisWidget> self(this);
    readFirst(
        e.title, "Reading the SWI inversion " + Utf8::toQt(result),
        [swi, results, project, projectPath, result, resultPath] {
            *swi = std::make_shared<SWI_Model>(project, projectPath);
            *results = std::make_shared<SWI_Inversion_Results_Collection>(result, resultPath);
        },
        [self, e = std::move(e), swi, results, maxDepth]() mutable {
            // Captures the objects themselves rather than the slots, so the edit keeps them alive
            // for as long as it runs.
            e.edit = [swi = *swi, results = *results, maxDepth](TomoVNS& model, const ModelWork::Progress&) {
                Tools_VNS::blend_SWI(&model, swi, results, maxDepth);
            };
            self->runEdit(std::move(e));
        },
        "The SWI inversion could not be read");
}

// Reads the chosen survey on a worker, then blends it in with the given radius down to the chosen
// layer and saves the arrays.
void VNSAnalysisWidget::menu_Import_Uphole()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addWidget(createNewModelWidget("Uphole"), 0);
    auto* upholes = new UpholeSelectionWidget("Select uphole survey");
    content->addWidget(upholes, 0);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* radius = grid->addLabelLineEdit("Horizontal smooth radius (ft/m)", "1000", 0, nullptr, nullptr);
    // The depths are listed by layer, and the index of the chosen one, not its depth value, is
    // what the blend gets as maxNode.
    std::vector<std::string> depths = m_model->depth_List();
    ComboStringList* depth = grid->addLabelComboStringList("Maximum depth to modify", 1, depths, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Import velocity from uphole survey", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const double r = Tools_Qt::getDoubleLimits(radius, 1000, 50, 10000);
    const std::string root = Utf8::toStd(upholes->m_root->currentText());
    const std::string name = Utf8::toStd(upholes->m_surveys->currentText());
    Edit e;
    e.title = "Import velocity from uphole survey";
    e.work = "the uphole import";
    e.import = true;
    e.copy = copyChosen(e.copyName);
    // The survey grows with its upholes: read on a worker.
    auto survey = std::make_shared<std::shared_ptr<UpholeSurvey>>();
    QPointer<VNSAnalysisWidget> self(this);
    readFirst(
        e.title, "Reading the uphole survey " + Utf8::toQt(name), [survey, root, name] { *survey = DPM::uphole_get(root, name); },
        [self, e = std::move(e), survey, maxNode = depth->currentIndex(), r]() mutable {
            // A lookup that gives no survey ends the import quietly, before runEdit could make the
            // copy asked for.
            if (!*survey)
                return;
            e.edit = [survey = *survey, maxNode, r](TomoVNS& model, const ModelWork::Progress&) {
                Tools_VNS::blend_UpholeSurvey(&model, survey, 1.0, maxNode, 1.0, r);
                // Called after the blend, so the save holds the blended values.
                model.threeD_save();
            };
            self->runEdit(std::move(e));
        },
        "The uphole survey could not be read");
}

// Writes into the model the window holds, under an existing attribute or a newly typed name. The
// choices are checked for gaps here, and on the worker for whether the project and the volume
// exist.
void VNSAnalysisWidget::menu_Import_GravityVolume()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    content->addLabel("Create (or modify) this attribute:", 0, Qt::AlignLeft);
    ComboStringList* attribute = content->addComboStringList(0, nullptr, nullptr);
    std::vector<std::string> names = m_model->threeD_List();
    attribute->insertList(names);
    attribute->setEditable(true);
    content->addSpacing(20);
    auto* gravity = new GravitySelectionWidget("Select gravity volume");
    content->addWidget(gravity, 0);
    WidgetDialog dialog(nullptr, "Import from gravity model volume", content, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::string projectName = Utf8::toStd(gravity->m_projects->currentText());
    const std::string modelName = Utf8::toStd(gravity->m_models->currentText());
    const std::string volume = Utf8::toStd(gravity->m_volumes->currentText());
    // Any of the three left empty ends the import without a message; the root is not tested.
    if (projectName.empty() || modelName.empty() || volume.empty())
        return;
    const std::string root = Utf8::toStd(gravity->m_root->currentText());
    const std::string projectPath = gravity->m_projectPath;
    Edit e;
    e.title = "Import from gravity model volume";
    e.work = "the gravity volume import";
    e.import = true;
    e.counted = "Interpolating column %v of %m";
    // The project and the model are read on a worker, into objects of the import's own (the
    // gravity window may hold the model); a model whose save another run is finishing is not
    // waited for, and read nothing.
    auto gm = std::make_shared<std::shared_ptr<GravityModel>>();
    QPointer<VNSAnalysisWidget> self(this);
    readInputs(
        e.title, "Reading the gravity model " + Utf8::toQt(modelName), "The gravity model could not be read",
        [gm, root, projectName, projectPath, modelName, volume](InputHeld& held) {
            // A project folder that is not there leaves gm null, which the last step takes as
            // nothing to import.
            if (projectPath.empty() || !QuandorFileSystem::singleton().path_exists(projectPath))
                return;
            std::shared_ptr<GravityModel> model;
            if (!openInput(modelName, projectPath + "/Models/" + modelName,
                           [&](const FolderLock::NoWait& scope) {
                               // The project object is a temporary that ends with this line, while
                               // the model lives on through the shared pointer.
                               model = GravityProject(root, projectName).model_get(modelName);
                               // The answer comes from the lock scope here, not from a flag on the
                               // model as in the VNS and delay-time imports: a writer met during
                               // the reading makes the result false.
                               return !scope.metWriter();
                           },
                           held))
                return;
            // The slot is set only for a model that was found and holds the chosen volume, so a
            // non-null gm means that both exist.
            if (model && model->volume_exists(volume))
                *gm = std::move(model);
        },
        [self, e = std::move(e), gm, volume, name = Utf8::toStd(attribute->currentText())]() mutable {
            if (!*gm)
                return;
            // The volume's points are gathered on the worker, then its columns interpolated.
            e.edit = [gm = *gm, volume, name](TomoVNS& model, const ModelWork::Progress& progress) {
                // The volume may give no interpolator; the edit then leaves the attribute as it
                // is. This form of interpolate3D takes no layer range, unlike the one used for the
                // VNS models.
                if (const auto interpolator = gm->volume_interp3D(volume))
                    Tools_VNS::interpolate3D(&model, name, interpolator, progress);
            };
            self->runEdit(std::move(e));
        });
}

} // namespace Velmora
