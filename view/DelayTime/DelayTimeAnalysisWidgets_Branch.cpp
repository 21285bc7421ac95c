// The branch actions of the delay-time command bar: copying the branch values onto every shot and
// station, and the branch definition to and from its CSV file.

#include "DelayTime/DelayTimeAnalysisWidgets.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchWidget.h"
#include "DelayTime/DelayTimePickVersion.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelEditSave.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tools_Path.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"

#include <QApplication>
#include <QMessageBox>

namespace Velmora {

void DelayTimeAnalysisWidgets::branch_openDialog()
{
    Errors::printLine("DelayTimeAnalysisWidgets::branch_openDialog()");
    if (!m_model)
        return;
    auto* editor = new BranchWidget(m_merge, m_model);
    WidgetDialog dialog(nullptr, "Branch Assignment", editor, 1000, 1000);
    dialog.exec();
    if (!dialog.m_accepted)
        return;
    const std::string version = Utf8::toStd(editor->m_pickCombo->currentText());
    // Asked first: the definition, its grids and the values copied from it are one save.
    const bool copy = QMessageBox::question(this, "Interpolate branch data",
                                            "Interpolate delay times/velocities to shots/stations?",
                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    bool copied = false;
    if (!saveEdit([&] {
            // The version the branches were drawn on is the one the model's analysis and checks use.
            DelayTimePickVersion::choose(*m_model, version);
            m_model->branch_set(editor->m_branch);
            m_model->geom_columnsDropUnused();
            m_model->branch_ComputeGrids();
            m_model->save_all();
            m_model->history_save();
            m_model->m_options->value_putBool("SolutionDirty", true);
            m_model->dataStore_save();
            if (copy)
                copied = branch_copyValues();
            m_model->history_add("Branch assignment", true, true, true);
        }))
        return;
    emit pickVersionChanged();
    branch_updateStatus();
    if (copied)
        emit reloadAll();
    emit branchChanged();
}

void DelayTimeAnalysisWidgets::branch_CopyShotStation()
{
    Errors::printLine("DelayTimeAnalysisWidgets::branch_CopyShotStation()");
    if (!m_model || !m_model->m_branch)
        return;
    if (m_model->m_branch->maxValidBranch() < 1)
        return;
    bool copied = false;
    if (!saveEdit([&] { copied = branch_copyValues(); }) || !copied)
        return;
    emit reloadAll();
}

bool DelayTimeAnalysisWidgets::branch_copyValues()
{
    const int n = m_model->m_branch->maxValidBranch();
    if (n < 1)
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_model->m_branch->interpolate(m_model->m_shotTable);
    m_model->m_branch->interpolate(m_model->m_stationTable);
    const auto& names = DT_Strings::singleton();
    for (int i = 1; i <= n; ++i) {
        m_model->geom_columnSave(names.name(DT_Key::DelayTime, i));
        m_model->geom_columnSave(names.name(DT_Key::Velocity, i));
    }
    // Delay times from the branch lines replace any solved from picks: a model built on them
    // waits for the next analysis.
    m_model->m_options->value_putBool("SolutionDirty", true);
    m_model->dataStore_save();
    m_model->history_add("Copied branch delay times/velocities to shot/station", true, true, true);
    QApplication::restoreOverrideCursor();
    return true;
}

void DelayTimeAnalysisWidgets::branch_exportCSV()
{
    Errors::printLine("DelayTimeAnalysisWidgets::branch_exportCSV()");
    if (!m_model || !m_model->m_branch)
        return;
    const QString path = Tools_Path::instance()->getSaveFileName(this, "CSV file name", "csv");
    if (path.size() <= 2)
        return;
    // A file that cannot be written is said so, and not recorded as exported.
    if (!m_model->m_branch->exportCSV(Utf8::toStd(path))) {
        QMessageBox::critical(this, "Cannot export branch", "Cannot write file " + path);
        return;
    }
    saveEdit([&] { m_model->history_add("Exported branch to CSV", true, true, true); });
}

void DelayTimeAnalysisWidgets::branch_importCSV()
{
    Errors::printLine("DelayTimeAnalysisWidgets::branch_importCSV()");
    if (!m_model || !m_model->m_branch)
        return;
    const QString path = Tools_Path::instance()->getOpenFileName(this, "CSV file name", "");
    if (path.size() <= 2)
        return;
    // Read into a new definition first: a file without a location line must not empty the model's.
    auto imported = std::make_shared<Branch>();
    imported->importCSV(Utf8::toStd(path));
    if (imported->m_list.empty()) {
        QMessageBox::critical(this, "Cannot import branch", "No branch locations found in " + path);
        return;
    }
    if (!saveEdit([&] {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            m_model->m_branch = imported;
            // New branches: the delay times solved on the old ones wait for the next analysis.
            m_model->m_options->value_putBool("SolutionDirty", true);
            m_model->dataStore_save();
            m_model->geom_columnsDropUnused();
            m_model->branch_save();
            m_model->save_all();
            QApplication::restoreOverrideCursor();
            m_model->history_add("Imported branch from CSV", true, true, true);
        }))
        return;
    branch_updateStatus();
    emit branchChanged();
}

} // namespace Velmora
