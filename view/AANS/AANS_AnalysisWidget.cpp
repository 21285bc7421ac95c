// The frame of the AANS analysis window: menus, the helpers of the editing dialogs and the
// small slots. The actions behind the menu entries live in the files beside this one.

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/StaticsButton.h"
#include "Shared/Tools_Qt.h"
#include "VNS/VNSAnalysisWidget.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

namespace Velmora {

namespace {

// One menu entry: a text and its slot, or a separator (no text).
struct Entry {
    const char* text;
    const char* slot;
};

} // namespace

AANS_AnalysisWidget::AANS_AnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model)
    : BoxLayoutWidget(new QHBoxLayout, 3, 3), m_merge(std::move(merge)), m_model(std::move(model))
{
    const Entry separator{nullptr, nullptr};
    const std::vector<std::pair<const char*, std::vector<Entry>>> menus = {
        {"Analysis",
         {{"Batch job: Launch model update", SLOT(menu_Analysis_Default())},
          separator,
          {"Generate synthetic picks - OVERWRITES Pick_User field!!!!", SLOT(menu_Analysis_SynPicks())}}},
        {"Constraint",
         {{"Blending function: Set to constant", SLOT(menu_Blend_Constant())},
          {"Blending function: Define using depths", SLOT(menu_Blend_Simple())},
          {"Blending function: Import from ASCII file", SLOT(menu_Blend_ImportAscii())},
          {"Blending function: Import from SEGY file", SLOT(menu_Blend_ImportSegy())}}},
        {"Export",
         {{"Export attribute to SEG-Y - use model grid", SLOT(menu_Export_Segy())},
          {"Export attribute to SEG-Y - use CSV file to define grid", SLOT(menu_Export_Segy_CSV())},
          {"Export attribute to ASCII - use model grid", SLOT(menu_Export_ASCII())},
          {"Export attribute to ASCII - use CSV file to define grid", SLOT(menu_Export_ASCII_CSV())}}},
        {"Import",
         {{"Import velocity from SEG-Y", SLOT(menu_Import_Vel_Segy())},
          {"Import velocity from ASCII", SLOT(menu_Import_Vel_ASCII())},
          {"Import velocity from uphole survey", SLOT(menu_Import_Vel_Uphole())}}},
        {"Modifications",
         {{"Set layer velocities", SLOT(menu_Modify_SetLayerVelocity())},
          {"Set layer values - any attribute", SLOT(menu_Modify_SetLayers())},
          {"Horizontal smoothing - any attribute", SLOT(menu_Modify_SmoothH())},
          {"Vertical smoothing - any attribute", SLOT(menu_Modify_SmoothV())}}},
    };
    for (const auto& [title, entries] : menus) {
        QPushButton* button = addPushButton(title, 0, nullptr, nullptr);
        // The menus have no parent: each belongs to its button from here on.
        auto* menu = new QMenu(QString());
        button->setMenu(menu);
        connect(button, &QObject::destroyed, menu, &QObject::deleteLater);
        for (const Entry& e : entries) {
            if (!e.text)
                menu->addSeparator();
            else
                Tools_Qt::action(menu, e.text, this, e.slot);
        }
        if (QString(title) == "Analysis")
            m_analysisButton = button;
    }

    m_databaseButton = new ModelDatabaseButton(m_merge, m_model);
    addWidget(m_databaseButton, 0);
    connect(m_databaseButton, &ModelDatabaseButton::modelModified, this, &AANS_AnalysisWidget::handleDatabase);
    connect(m_databaseButton, &ModelDatabaseButton::waterVelModified, this, &AANS_AnalysisWidget::handleWaterVelMod);

    m_staticsButton = new StaticsButton(m_merge);
    addWidget(m_staticsButton, 0);
    m_staticsButton->setTomoAANS(m_model);
    connect(m_staticsButton, &StaticsButton::modelModified, this, &AANS_AnalysisWidget::handleDatabase);
    addStretch(10);
}

// ---- helpers of the editing dialogs -----------------------------------------------------------

void AANS_AnalysisWidget::addPage(QWizard& wizard, QWidget* content, const QString& title, int stretch)
{
    VNSAnalysisWidget::addPage(wizard, content, title, stretch);
}

GridLayoutGroupBox* AANS_AnalysisWidget::createNewModelWidget(const QString& suffix)
{
    auto* box = new GridLayoutGroupBox("New model creation options", 3, 3);
    m_createNewModel = box->addCheckBox("Create new model", 0, 1, nullptr, nullptr);
    m_createNewModel->setChecked(true);
    m_newModelName = box->addLabelLineEdit("New model name", QString::fromStdString(m_model->m_name) + "_" + suffix,
                                           1, nullptr, nullptr);
    return box;
}

std::shared_ptr<AANS_Model> AANS_AnalysisWidget::getUpdateModel()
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
    const std::string folder = m_merge->path_sub("AANS") + "/" + newName;
    if (m_merge->aans_exists(newName) || std::filesystem::exists(folder)) {
        QMessageBox::critical(nullptr, "Cannot create new model",
                              QString::fromStdString("Model " + newName + " already exists").toHtmlEscaped());
        return nullptr;
    }
    // The copy alone takes the new name: a later save of the original must not persist it.
    m_model->m_options->value_put(WG::Name, newName);
    QuandorFileSystem::singleton().path_create(folder);
    m_model->saveToPath(folder, false);
    m_model->m_options->value_put(WG::Name, oldName);
    m_model = m_merge->aans_get(oldName, false);
    return std::make_shared<AANS_Model>(folder, m_merge->geometry_Shot(), m_merge->geometry_Station());
}

std::shared_ptr<DataStore> AANS_AnalysisWidget::jobStore() const
{
    auto store = DataStore::instance();
    store->value_put(WG::Merge_Name, m_merge->name());
    store->value_put(WG::QuandorPath, m_merge->projectPath());
    store->value_put(WG::ModelName_AANS, m_model->m_name);
    return store;
}

// ---- small slots ------------------------------------------------------------------------------

void AANS_AnalysisWidget::refreshAANS() { m_staticsButton->setTomoAANS(m_model); }

void AANS_AnalysisWidget::handleDatabase() {}

void AANS_AnalysisWidget::handleWaterVelMod()
{
    m_model->setWaterVelocity();
    m_model->threeD_save();
    emit dataModified();
}

} // namespace Velmora
