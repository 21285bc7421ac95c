/*
 * Puts two table boxes and a column combo into three rows of a caller's grid and refills the combo
 * whenever a box or the file changes. Both paths end in reloadColumns, which queries the file
 * again, and a change of the combo is passed on as selectionChanged.
 */
#include "Database/SqliteGeometryColumnSelector.h"

#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Utf8.h"
#include "Sqlite/SqliteShared.h"

#include <QCheckBox>
#include <QGridLayout>

namespace Velmora {

SqliteGeometryColumnSelector::SqliteGeometryColumnSelector(GridLayoutGroupBox* box, int row, const std::string& file,
                                                           const std::string& label)
    : QObject(box), m_fileName(file)
{
    m_useShot = box->addCheckBox("Use shot table", row, 1, this, SLOT(reloadColumns()));
    m_useStation = box->addCheckBox("Use station table", row + 1, 1, this, SLOT(reloadColumns()));
    box->addLabel(Utf8::toQt(label), row + 2, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_column = new ComboStringList;
    box->gridLayout()->addWidget(m_column, row + 2, 1);
    connect(m_column, &ComboStringList::currentChanged, this, &SqliteGeometryColumnSelector::columnChanged);
    m_nextRow = row + 3;
    // Ticked after the combo exists, because the boxes are tied to reloadColumns, which uses both
    // boxes and m_column. Signals sent from here reach no caller, so the first choice has to be
    // read from m_column.
    m_useShot->setChecked(true);
    m_useStation->setChecked(true);
    reloadColumns();
}

void SqliteGeometryColumnSelector::setFileName(const std::string& file)
{
    m_fileName = file;
    reloadColumns();
}

void SqliteGeometryColumnSelector::reloadColumns()
{
    auto& sql = SqliteShared::singleton();
    std::vector<std::string> names;
    const bool shot = m_useShot->isChecked();
    const bool station = m_useStation->isChecked();
    if (shot && station)
        names = sql.columns_intersection(m_fileName, "Shot", "Station");
    else if (shot)
        names = sql.columns(m_fileName, "Shot");
    else if (station)
        names = sql.columns(m_fileName, "Station");
    // With neither box ticked the list is empty.
    m_column->insertList(names);
}

void SqliteGeometryColumnSelector::columnChanged()
{
    emit selectionChanged();
}

} // namespace Velmora
