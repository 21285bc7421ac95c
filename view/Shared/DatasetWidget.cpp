/*
 * Lists the datasets of a merge in a table and repoints selected ones to another data root.
 * reload() reads the merge's list into m_list and builds a new table row by row, so a table row
 * number is also an index into m_list. selectPaths() relies on that match to change the folders,
 * saves the list and calls reload() to show the result.
 */
#include "Shared/DatasetWidget.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/Project/DPM.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Utf8.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QVBoxLayout>

#include <iostream>
#include <set>

namespace Velmora {

namespace {
// The values are column numbers and must keep the order in which reload() adds the column names;
// Found is the column headed "OK?".
enum Column : size_t { Dataset, QuandorData, Sort, Found };
}

DatasetWidget::DatasetWidget() : GroupBoxLayoutWidget("Datasets", new QVBoxLayout(), 3, 3)
{
    auto* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addPushButton("Reload", 0, this, SLOT(reload()));
    row->addPushButton("Change path of selected datasets", 0, this, SLOT(selectPaths()));
    m_status = row->addColorLabel("", 10, Qt::AlignCenter);
    row->addStretch(10);
    m_view = new SimpleTableWidget();
    addWidget(m_view, 10);
    setMinimumHeight(100);
    // Needs m_status and m_view, so it comes last; both names are still empty here, which gives an
    // empty table.
    reload();
}

DatasetWidget::~DatasetWidget()
{
    std::cout << "DatasetWidget::~DatasetWidget()" << std::endl;
}

void DatasetWidget::reload()
{
    m_list.clear();
    m_table = Table::instance("Sub", 0);
    for (const char* name : {"Dataset", "QuandorData", "Sort", "OK?"})
        m_table->column_index(name, DataType::Text);
    // No merge named yet (the state before the owner's first choice) is not an error to report.
    if (m_projectPath.empty() || m_mergeName.empty() || !DPM::merge_exists(m_projectPath, m_mergeName)) {
        m_view->setTable(m_table, true, true);
        m_status->setTextBlue("");
        return;
    }
    m_list = DPM::merge_datasetList_read(m_projectPath, m_mergeName);
    bool errors = false;
    for (const auto& [name, folder] : m_list) {
        const auto row = static_cast<size_t>(m_table->row_add());
        m_table->putString(row, Dataset, name);
        m_table->putString(row, QuandorData, folder);
        // A dataset that is not found keeps its row, with "No" and an empty sort, and a single one
        // turns the status red.
        if (DPM::dataset_exists(folder, name)) {
            m_table->putString(row, Found, "Yes");
            // A damaged description reads as an empty one: listing a merge never ends the process.
            bool damaged = false;
            auto description = QuandorFileSystem::singleton().dataStore_readChecked(
                DPM::dataset_path(folder, name) + "/" + WG::DescriptionFile, damaged);
            m_table->putString(row, Sort, description ? description->value_get(WG::Sort, "None") : "None");
        } else {
            m_table->putString(row, Found, "No");
            m_table->putString(row, Sort, "");
            errors = true;
        }
    }
    m_view->setTable(m_table, true, true);
    if (errors)
        m_status->setTextRed("ERRORS");
    else
        m_status->setTextBlue(" ");
}

void DatasetWidget::selectPaths()
{
    if (!m_table || m_table->row_count() == 0)
        return;
    // Holds one index per selected cell, so a row with several selected cells comes up repeatedly
    // below and just gets the same folder again.
    const QModelIndexList cells = m_view->selectionModel()->selectedIndexes();
    if (cells.isEmpty()) {
        QMessageBox::critical(this, "Cannot change path", "Select one or more datasets", QMessageBox::Ok);
        return;
    }
    const std::string folder = Utf8::toStd(Tools_Path::instance()->getPath("Select QuandorData path"));
    std::cout << " DatasetWidget::selectPaths() " << folder << std::endl;
    // A path of at most one character, the empty one included, or one that does not exist leaves
    // the list as it was.
    if (folder.size() <= 1 || !QuandorFileSystem::singleton().path_exists(folder))
        return;
    for (const QModelIndex& cell : cells) {
        const int row = cell.row();
        std::cout << " DatasetWidget::selectPaths() " << row << std::endl;
        if (row >= 0 && static_cast<uint64_t>(row) < m_table->row_count() && static_cast<size_t>(row) < m_list.size())
            m_list[static_cast<size_t>(row)].second = folder;
    }
    // Saved before reload(), which clears m_list and reads it back from the merge.
    DPM::merge_datasetList_save(m_projectPath, m_mergeName, m_list);
    std::cout << " DatasetWidget::selectPaths() save " << m_projectPath << std::endl;
    reload();
}

} // namespace Velmora
