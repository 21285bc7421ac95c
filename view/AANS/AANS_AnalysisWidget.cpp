// The frame of the AANS analysis window: menus, the helpers of the editing dialogs and the
// small slots. The actions behind the menu entries live in the files beside this one.

#include "AANS/AANS_AnalysisWidget.h"

#include "AANS/AANS_Model.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/ModelWork.h"
#include "Shared/StaticsButton.h"

#include <algorithm>
#include <QMessageBox>
#include <QProgressBar>

namespace Velmora {

AANS_AnalysisWidget::AANS_AnalysisWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<AANS_Model> model)
    : TomoAnalysisWidget(std::move(merge), "AANS", WG::ModelName_AANS), m_model(std::move(model))
{
    const Entry separator{nullptr, nullptr};
    const Menus menus = {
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
    addMenus(menus);
    addModelButtons(m_model);
    m_staticsButton->setTomoAANS(m_model);
    m_progress = new QProgressBar;
    m_progress->setMinimumWidth(260);
    m_progress->setVisible(false);
    addWidget(m_progress, 0);
}

void AANS_AnalysisWidget::setModel(std::shared_ptr<AANS_Model> model)
{
    m_model = std::move(model);
    m_staticsButton->setTomoAANS(m_model);
    m_databaseButton->m_model = m_model;
}

// ---- helpers of the editing dialogs -----------------------------------------------------------

bool AANS_AnalysisWidget::refusedWhileBusy()
{
    // An edit made while an import or an edit works on the model would be lost when the model
    // takes that work: refused, with the reason. Every change of the window goes through the model
    // work, which waits for a reading of the model (a reload) and makes the change on what it read.
    return ModelWork::refusedWhileWorking(this, m_model->m_path);
}

std::shared_ptr<AANS_Model> AANS_AnalysisWidget::getUpdateModel()
{
    if (refusedWhileBusy())
        return nullptr;
    if (!copyRequested())
        return refusedAsChanged("the import", "The import is not made") ? nullptr : m_model;
    const std::string folder = writeCopy();
    if (folder.empty())
        return nullptr;
    return std::make_shared<AANS_Model>(folder, m_merge->geometry_Shot(), m_merge->geometry_Station());
}

std::shared_ptr<AANS_Model> AANS_AnalysisWidget::getUpdateModel(bool copy, const std::string& name)
{
    if (refusedWhileBusy())
        return nullptr;
    if (!copy)
        return refusedAsChanged("the import", "The import is not made") ? nullptr : m_model;
    const std::string folder = writeCopy(name);
    if (folder.empty())
        return nullptr;
    return std::make_shared<AANS_Model>(folder, m_merge->geometry_Shot(), m_merge->geometry_Station());
}

void AANS_AnalysisWidget::showWaiting(const QString& work)
{
    // The bar is the import's or the edit's own while this row works.
    if (m_importing || m_editing)
        return;
    if (work.isEmpty()) {
        m_progress->setVisible(false);
        m_progress->setMinimumWidth(260);
        return;
    }
    showLine(m_progress, "Waiting for " + work, 0, 0);
}

Model_Base& AANS_AnalysisWidget::modelBase() const { return *m_model; }

bool AANS_AnalysisWidget::modelExists(const std::string& name) const { return m_merge->aans_exists(name); }

bool AANS_AnalysisWidget::saveModelTo(const std::string& folder, std::string& reason)
{
    return m_model->saveToPath(folder, false, reason);
}

void AANS_AnalysisWidget::reopenModel(const std::string& name) { m_model = m_merge->aans_get(name, false); }

// ---- small slots ------------------------------------------------------------------------------

void AANS_AnalysisWidget::refreshAANS() { m_staticsButton->setTomoAANS(m_model); }

void AANS_AnalysisWidget::handleWaterVelMod()
{
    if (refusedAsChanged() || !saveEdit(m_model, [this] {
            m_model->setWaterVelocity();
            m_model->threeD_save();
        }))
        return;
    emit dataModified();
}

} // namespace Velmora
