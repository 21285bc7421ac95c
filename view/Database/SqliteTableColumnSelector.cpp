#include "Database/SqliteTableColumnSelector.h"

#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Utf8.h"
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
        grid->addLabel(Utf8::toQt(label), m_nextRow, 0, Qt::AlignLeft | Qt::AlignVCenter);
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
    return Utf8::toStd(m_columns[static_cast<size_t>(index)]->currentText());
}

std::string SqliteTableColumnSelector::table() const
{
    return Utf8::toStd(m_tables->currentText());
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
