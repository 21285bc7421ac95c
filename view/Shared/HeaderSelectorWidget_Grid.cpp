/*
 * Fills two linked combo boxes from a header map: the table chosen in the first decides which
 * column names the second offers. setTable() and setColumn() may run before there is a map; their
 * names then wait in the pending fields until setHeaderMap() first gets a non-null one. From then
 * on the combos' own text is carried over from map to map. A choice in a combo arrives through
 * handleTable() or handleColumn(), which both end by emitting changed().
 */
#include "Shared/HeaderSelectorWidget_Grid.h"

#include "Gather/GatherDictionary.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"

#include <QGridLayout>
#include <QLabel>

namespace Velmora {

HeaderSelectorWidget_Grid::HeaderSelectorWidget_Grid(GridLayoutWidget* grid, int row, const QString& tableLabel,
                                                     const QString& columnLabel, bool oneRow)
{
    build(grid, row, tableLabel, columnLabel, oneRow);
}

HeaderSelectorWidget_Grid::HeaderSelectorWidget_Grid(GridLayoutGroupBox* grid, int row, const QString& tableLabel,
                                                     const QString& columnLabel, bool oneRow)
{
    build(grid, row, tableLabel, columnLabel, oneRow);
}

template <class Grid>
void HeaderSelectorWidget_Grid::build(Grid* grid, int row, const QString& tableLabel, const QString& columnLabel,
                                      bool oneRow)
{
    // The one-row form fills grid columns 0 to 2 of a single row; the other form takes two rows,
    // so with row 4 the next free row is 6.
    if (oneRow) {
        grid->addLabel(tableLabel, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_table = grid->addComboStringList(row, 1, this, SLOT(handleTable()));
        m_column = grid->addComboStringList(row, 2, this, SLOT(handleColumn()));
    } else {
        m_table = grid->addLabelComboStringList(tableLabel, row, this, SLOT(handleTable()));
        m_column = grid->addLabelComboStringList(columnLabel, row + 1, this, SLOT(handleColumn()));
    }
    m_table->setEditable(true);
    m_column->setEditable(true);
}

void HeaderSelectorWidget_Grid::setHeaderMap(std::shared_ptr<GatherDictionary> map)
{
    QString column = m_column->currentText();
    QString table = m_table->currentText();
    // Before the first map a non-empty pending name replaces the combo's text; later the text read
    // above wins.
    if (!m_mapLoaded) {
        if (!m_pendingTable.isEmpty())
            table = m_pendingTable;
        if (!m_pendingColumn.isEmpty())
            column = m_pendingColumn;
    }
    // A null map leaves the lists and m_mapLoaded as they are, so one that comes before the first
    // real map does not use up the pending names.
    if (!map) {
        m_map.reset();
        return;
    }
    m_map = map->clone();
    m_mapLoaded = true;
    std::vector<std::string> tables = m_map->tableList();
    m_table->insertList(tables);
    if (!table.isEmpty())
        m_table->tryToSelect(table);
    // The table has to be selected before this, since its text picks the column list.
    std::vector<std::string> columns = m_map->columnList(Utf8::toStd(m_table->currentText()));
    m_column->insertList(columns);
    if (!column.isEmpty())
        m_column->tryToSelect(column);
}

void HeaderSelectorWidget_Grid::setTable(const QString& name)
{
    m_pendingTable = name;
    if (!m_mapLoaded)
        return;
    m_table->tryToSelect(name);
    reloadColumn();
}

void HeaderSelectorWidget_Grid::setColumn(const QString& name)
{
    m_pendingColumn = name;
    if (m_mapLoaded)
        m_column->tryToSelect(name);
}

void HeaderSelectorWidget_Grid::reloadColumn()
{
    const QString column = m_column->currentText();
    if (!m_map)
        return;
    const std::string table = Utf8::toStd(m_table->currentText());
    std::vector<std::string> columns = m_map->columnList(table);
    m_column->insertList(columns);
    // The former column is chosen again only if the new table has it too.
    if (!column.isEmpty() && m_map->exists(table, Utf8::toStd(column)))
        m_column->tryToSelect(column);
}

void HeaderSelectorWidget_Grid::handleTable()
{
    reloadColumn();
    emit changed();
}

void HeaderSelectorWidget_Grid::handleColumn()
{
    emit changed();
}

} // namespace Velmora
