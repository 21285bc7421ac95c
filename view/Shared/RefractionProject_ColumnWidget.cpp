/*
 * Narrows the choice from root to project to tables to column, each step refilling what depends on
 * it. reloadProjects lists the projects and calls handleProjectList, which reads both tables and
 * calls handleCombo, which lists the columns and ends in selectionChanged(). The tables are read
 * by plain calls, on the thread that runs the slot.
 */
#include "Shared/RefractionProject_ColumnWidget.h"

#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelColumnLists.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QComboBox>

namespace Velmora {

RefractionProject_ColumnWidget::RefractionProject_ColumnWidget()
    : GridLayoutGroupBox("Select column from project geometry database", 3, 3)
{
    m_root = addLabelComboStringList("Quandor path", 0, this, SLOT(reloadProjects()));
    m_merges = addLabelComboStringList("Select project", 1, this, SLOT(handleProjectList()));
    addPushButton("Reload projects", 2, 1, this, SLOT(reloadProjects()));
    m_tables = addLabelCombo("Select tables", 3, nullptr, nullptr);
    ModelColumnLists::fillTableChoices(m_tables);
    // Connected after the choices are filled, because handleCombo uses m_columns, which is created
    // only below.
    connect(m_tables, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &RefractionProject_ColumnWidget::handleCombo);
    m_columns = addLabelComboStringList("Select column", 4, this, SLOT(handleColumn()));
    std::vector<std::string> roots = QuandorAppData::singleton().quandorPathList_get();
    m_root->insertList(roots);
    reloadProjects();
}

void RefractionProject_ColumnWidget::reloadProjects()
{
    std::vector<std::string> merges = DPM::merge_list(Utf8::toStd(m_root->currentText()));
    m_merges->insertList(merges);
    handleProjectList();
}

void RefractionProject_ColumnWidget::handleProjectList()
{
    // Cleared before the check, so that a root without projects does not keep the columns of the
    // former one.
    m_columns->clearList();
    if (m_merges->count() < 1)
        return;
    const std::string folder =
        DPM::merge_path(Utf8::toStd(m_root->currentText()), Utf8::toStd(m_merges->currentText()));
    m_shotTable = ModelColumnLists::readTable(folder + "/ShotTable", WG::Shot);
    m_stationTable = ModelColumnLists::readTable(folder + "/StationTable", WG::Station);
    // The 0 is ignored: handleCombo reads the index from m_tables, so a new project keeps the
    // user's choice of tables.
    handleCombo(0);
}

void RefractionProject_ColumnWidget::handleCombo(int)
{
    m_columns->clearList();
    // When either table is null, the column list stays empty and valid() returns false.
    if (m_merges->count() < 1 || !m_shotTable || !m_stationTable)
        return;
    std::vector<std::string> names = ModelColumnLists::columns(m_tables->currentIndex(), m_shotTable, m_stationTable);
    m_columns->insertList(names);
    handleColumn();
}

void RefractionProject_ColumnWidget::handleColumn()
{
    emit selectionChanged();
}

bool RefractionProject_ColumnWidget::valid()
{
    return m_merges->count() > 0 && m_columns->count() > 0;
}

} // namespace Velmora
