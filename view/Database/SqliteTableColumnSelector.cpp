#include "Database/SqliteTableColumnSelector.h"

#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Sqlite/SqliteShared.h"

#include <QGridLayout>
#include <QLabel>

namespace Velmora {

SqliteTableColumnSelector::SqliteTableColumnSelector(GridLayoutWidget* grid, int row, std::vector<std::string>& labels)
    : QObject(grid)
{
    grid->addLabel("Select table", row, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_tables = new ComboStringList;
    grid->gridLayout()->addWidget(m_tables, row, 1);
    connect(m_tables, &ComboStringList::currentChanged, this, &SqliteTableColumnSelector::reloadColumns);
    m_nextRow = row + 1;
    for (const auto& label : labels) {
        grid->addLabel(QString::fromStdString(label), m_nextRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
        auto* combo = new ComboStringList;
        grid->gridLayout()->addWidget(combo, m_nextRow, 1);
        connect(combo, &ComboStringList::currentChanged, this, &SqliteTableColumnSelector::columnChanged);
        m_columns.push_back(combo);
        ++m_nextRow;
    }
}

void SqliteTableColumnSelector::setFileName(const std::string& file)
{
    m_fileName = file;
    reloadTables();
}

std::string SqliteTableColumnSelector::column(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_columns.size()))
        return "error";
    return m_columns[static_cast<size_t>(index)]->currentText().toStdString();
}

std::string SqliteTableColumnSelector::table() const
{
    return m_tables->currentText().toStdString();
}

void SqliteTableColumnSelector::reloadTables()
{
    auto names = SqliteShared::singleton().tables(m_fileName);
    m_tables->insertList(names);
    reloadColumns();
}

void SqliteTableColumnSelector::reloadColumns()
{
    std::vector<std::string> names;
    if (!table().empty())
        names = SqliteShared::singleton().columns(m_fileName, table());
    for (auto* combo : m_columns)
        combo->insertList(names);
    emit selectionChanged();
}

void SqliteTableColumnSelector::columnChanged()
{
    emit selectionChanged();
}

} // namespace Velmora
