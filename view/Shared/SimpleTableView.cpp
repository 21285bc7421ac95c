/*
 * Shows a Table through a model that is made anew for each table. setTable and clearTable both end
 * in install, which swaps the models and sizes the cells, while refreshing and scrolling do
 * nothing until a table is set. A click on a cell leaves as entryClicked with plain row and column
 * numbers.
 */
#include "Shared/SimpleTableView.h"

#include "Shared/SimpleTableViewModel.h"
#include "Shared/Tables/Table.h"

#include <QItemSelectionModel>

namespace Velmora {

SimpleTableView::SimpleTableView(QWidget* parent) : QTableView(parent)
{
    connect(this, &QTableView::clicked, this, &SimpleTableView::handleClicked);
}

SimpleTableView::~SimpleTableView()
{
    // The members, and with them the model, are destroyed before the QTableView base, so the view
    // must let go of the model first.
    setModel(nullptr);
}

void SimpleTableView::install(std::shared_ptr<Table> table)
{
    auto model = std::make_unique<SimpleTableViewModel>(table);
    // setModel does not take ownership; m_model does, below.
    setModel(model.get());
    // The view's selection model of the previous model may still refer to it until the event
    // loop runs, so the previous model lives until the next replacement.
    m_replaced = std::move(m_model);
    m_model = std::move(model);
    resizeRowsToContents();
    resizeColumnsToContents();
}

void SimpleTableView::setTable(std::shared_ptr<Table> table, bool, bool)
{
    m_table = table;
    install(table);
}

void SimpleTableView::clearTable()
{
    m_table.reset();
    // An empty table takes the place of the old one, so the view still has a model.
    install(Table::instance("empty", 0));
}

void SimpleTableView::force_refresh()
{
    if (m_table && m_model)
        m_model->emit_data_changed();
}

void SimpleTableView::scrollToRow(int row)
{
    if (!m_table || !m_model || row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return;
    const QModelIndex index = m_model->index(row, 0);
    if (!index.isValid())
        return;
    scrollTo(index, QAbstractItemView::EnsureVisible);
    selectionModel()->clearSelection();
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select);
}

int SimpleTableView::currentRow()
{
    // Without a model there is no selection model; with one but no current cell, the invalid index
    // also gives row -1.
    if (!selectionModel())
        return -1;
    return selectionModel()->currentIndex().row();
}

void SimpleTableView::setDataStore(std::shared_ptr<DataStore>) {}

void SimpleTableView::handleClicked(const QModelIndex& index)
{
    if (index.row() >= 0 && index.column() >= 0 && index.model())
        emit entryClicked(index.row(), index.column());
}

} // namespace Velmora
