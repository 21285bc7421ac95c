#include "Shared/SimpleTableWidget.h"

#include "Shared/Base/Errors.h"
#include "Shared/EventLoopTurn.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QDebug>
#include <QHeaderView>
#include <QPointer>

namespace Velmora {

SimpleTableWidget::SimpleTableWidget(QWidget* parent) : QTableWidget(parent)
{
    connect(this, &QTableWidget::itemClicked, this, &SimpleTableWidget::handleItemClicked);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &SimpleTableWidget::handleColClicked);
}

SimpleTableWidget::~SimpleTableWidget()
{
    setRowCount(0);
}

void SimpleTableWidget::setTable(std::shared_ptr<Table> table, bool rebuildHeaders, bool resizeColumns)
{
    clearTable();
    m_table = table;
    if (!table)
        return;
    const int columns = static_cast<int>(table->column_count());
    const int rows = static_cast<int>(table->row_count());
    // A refreshed table of the same shape keeps its header texts and widths.
    if (rebuildHeaders || columnCount() != columns) {
        // Columns added to or removed from filled rows move every later cell once per row (the
        // model keeps one flat list), so a new shape starts from no rows; every cell is written
        // again below anyway.
        if (columnCount() != columns)
            setRowCount(0);
        setColumnCount(columns);
        for (int c = 0; c < columns; ++c)
            setHorizontalHeaderItem(c, new QTableWidgetItem(Utf8::toQt(table->column_name(static_cast<size_t>(c)))));
    }
    if (rowCount() != rows)
        setRowCount(rows);
    // A large table is filled over several event-loop turns; a fill that another setTable or
    // clearTable replaced during a turn, or a widget deleted then, stops there.
    const int fill = ++m_fill;
    QPointer<SimpleTableWidget> alive(this);
    EventLoopTurn turn(m_turnMilli);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto* item =
                new QTableWidgetItem(Utf8::toQt(table->getString(static_cast<size_t>(r), static_cast<size_t>(c))));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            setItem(r, c, item);
        }
        if (r % 1000 == 999 && turn.due() && (!alive || m_fill != fill))
            return;
    }
    if (resizeColumns)
        resizeColumnsToContents();
}

void SimpleTableWidget::clearTable()
{
    ++m_fill;
    m_clickedRow = -1;
    m_table.reset();
}

void SimpleTableWidget::setDataStore(std::shared_ptr<DataStore> store)
{
    m_clickedRow = -1;
    if (!store) {
        Errors::handle("tree.get() == nullptr", __LINE__, "Shared/sharedwidgets");
        clearTable();
    }
}

void SimpleTableWidget::handleItemClicked(QTableWidgetItem* item)
{
    if (!item || !m_table)
        return;
    m_clickedRow = item->row();
    QMessageLogger().debug() << "SimpleTableWidget::handleItemClicked " << item->row() << " " << item->column()
                             << "  " << item->text();
    emit entryClicked(item->row(), item->column());
}

void SimpleTableWidget::handleColClicked(int column)
{
    emit columnHeaderClicked(column);
}

} // namespace Velmora
