// The frame of the VNS analysis window: menus, the shared helpers of the editing dialogs and the
// small slots. The actions behind the menu entries live in the files beside this one.

#include "VNS/VNSAnalysisWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_Qt.h"
#include "VNS/TomoVNS.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWizard>
#include <QWizardPage>

#include <filesystem>

namespace Velmora {

namespace {

// One menu entry: a text and its slot, or a separator (no text).
struct Entry {
    const char* text;
    const char* slot;
};

void fillMenu(QMenu* menu, const std::vector<Entry>& entries, const QObject* receiver)
{
    for (const Entry& e : entries) {
        if (!e.text)
            menu->addSeparator();
        else
            Tools_Qt::action(menu, e.text, receiver, e.slot);
    }
}

} // namespace

VNSAnalysisWidget::VNSAnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<TomoVNS> model)
    : BoxLayoutWidget(new QHBoxLayout, 3, 3), m_merge(std::move(merge)), m_model(std::move(model))
{
    const Entry separator{nullptr, nullptr};
    const std::vector<std::pair<const char*, std::vector<Entry>>> menus = {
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
    for (const auto& [title, entries] : menus) {
        QPushButton* button = addPushButton(title, 0, nullptr, nullptr);
        // The menus have no parent: each belongs to its button from here on.
        auto* menu = new QMenu(QString());
        button->setMenu(menu);
        connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
        fillMenu(menu, entries, this);
        const QString t = title;
        if (t == "Analysis")
            m_analysisButton = button;
        else if (t == "Anisotropy")
            m_anisotropyButton = button;
        else if (t == "Modifications")
            m_modificationsButton = button;
        else if (t == "Export")
            m_exportButton = button;
    }

    m_databaseButton = new ModelDatabaseButton(m_merge, m_model);
    addWidget(m_databaseButton, 0);
    connect(m_databaseButton, &ModelDatabaseButton::modelModified, this, &VNSAnalysisWidget::handleDatabase);
    connect(m_databaseButton, &ModelDatabaseButton::waterVelModified, this, &VNSAnalysisWidget::handleWaterVelMod);

    m_staticsButton = new StaticsButton(m_merge);
    addWidget(m_staticsButton, 0);
    m_staticsButton->setTomoVNS(m_model);
    connect(m_staticsButton, &StaticsButton::modelModified, this, &VNSAnalysisWidget::handleDatabase);
    addStretch(10);
}

// ---- helpers of the editing dialogs -----------------------------------------------------------

void VNSAnalysisWidget::addPage(QWizard& wizard, QWidget* content, const QString& title, int stretch)
{
    auto* page = new QWizardPage;
    page->setTitle(title);
    auto* layout = new QVBoxLayout;
    page->setLayout(layout);
    if (stretch == 0) {
        layout->addWidget(content, 10);
        layout->addStretch(0);
    } else {
        layout->addWidget(content, 0);
        layout->addStretch(stretch);
    }
    wizard.addPage(page);
}

GridLayoutGroupBox* VNSAnalysisWidget::createNewModelWidget(const QString& suffix)
{
    auto* box = new GridLayoutGroupBox("New model creation options", 3, 3);
    m_createNewModel = box->addCheckBox("Create new model", 0, 1, nullptr, nullptr);
    m_createNewModel->setChecked(true);
    m_newModelName =
        box->addLabelLineEdit("New model name", QString::fromStdString(m_model->m_name) + "_" + suffix, 1, nullptr, nullptr);
    return box;
}

std::shared_ptr<TomoVNS> VNSAnalysisWidget::getUpdateModel()
{
    if (!m_createNewModel || !m_createNewModel->isChecked())
        return m_model;
    const std::string oldName = m_model->m_name;
    const std::string newName = m_newModelName ? m_newModelName->text().toStdString() : std::string();
    // The typed name becomes a folder: a bad or taken name writes nothing.
    if (!QuandorFileSystem::name_valid(newName)) {
        QMessageBox::critical(nullptr, "Cannot create new model", "Model name not valid");
        return nullptr;
    }
    const std::string folder = m_merge->path_sub("VNS") + "/" + newName;
    if (m_merge->vns_exists(newName) || std::filesystem::exists(folder)) {
        QMessageBox::critical(nullptr, "Cannot create new model",
                              QString::fromStdString("Model " + newName + " already exists").toHtmlEscaped());
        return nullptr;
    }
    // The copy alone takes the new name: a later save of the original must not persist it.
    m_model->m_options->value_put(WG::Name, newName);
    QuandorFileSystem::singleton().path_create(folder);
    m_model->saveToPath(folder, false);
    m_model->m_options->value_put(WG::Name, oldName);
    m_model = m_merge->vns_get(oldName, false);
    return std::make_shared<TomoVNS>(folder, m_merge->geometry_Shot(), m_merge->geometry_Station());
}

std::shared_ptr<DataStore> VNSAnalysisWidget::jobStore() const
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_merge->name());
    store->value_put(WG::QuandorPath, m_merge->projectPath());
    store->value_put(WG::ModelName_VNS, m_model->m_name);
    return store;
}

// ---- small slots ------------------------------------------------------------------------------

void VNSAnalysisWidget::refreshVNS() { m_staticsButton->setTomoVNS(m_model); }

void VNSAnalysisWidget::handleDatabase() {}

void VNSAnalysisWidget::handleWaterVelMod()
{
    m_model->setWaterVelocity();
    m_model->threeD_save();
    emit dataModified();
}

void VNSAnalysisWidget::menu_Analysis_DirectArrival() {}
void VNSAnalysisWidget::menu_Statics_Elevation() {}
void VNSAnalysisWidget::menu_Statics() {}

void VNSAnalysisWidget::menu_Statics_ExportAll() { m_merge->statics_ExportAll(); }

void VNSAnalysisWidget::display_LaunchProfile()
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_merge->name());
    store->value_put(WG::ModelName_VNS, m_model->m_name);
    Tools_Qt::execute_GUI("LCVNSProfileWidget", store, "");
}

} // namespace Velmora
