/*
 * Answers a Qt view's questions about size, cell texts and headers straight from the shared Table,
 * keeping no copy. Values changed in the table therefore appear once emit_data_changed has made
 * the view ask again.
 */
#include "Shared/SimpleTableViewModel.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QString>

namespace Velmora {

SimpleTableViewModel::SimpleTableViewModel(std::shared_ptr<Table> table)
    : QAbstractTableModel(nullptr), m_table(std::move(table))
{
}

int SimpleTableViewModel::rowCount(const QModelIndex&) const
{
    return m_table ? static_cast<int>(m_table->row_count()) : 0;
}

int SimpleTableViewModel::columnCount(const QModelIndex&) const
{
    return m_table ? static_cast<int>(m_table->column_count()) : 0;
}

QVariant SimpleTableViewModel::data(const QModelIndex& index, int role) const
{
    // Colours, fonts, alignment and the edit text are other roles, and an invalid QVariant leaves
    // those to Qt's defaults.
    if (role != Qt::DisplayRole || !m_table)
        return QVariant();
    // Compared as unsigned, so negative rows and columns fail too.
    const auto row = static_cast<uint64_t>(static_cast<unsigned>(index.row()));
    const auto col = static_cast<size_t>(static_cast<unsigned>(index.column()));
    if (index.row() < 0 || index.column() < 0 || row >= m_table->row_count() || col >= m_table->column_count())
        return QVariant();
    const int type = m_table->column_datatype(col);
    if (type == DataType::Text)
        return Utf8::toQt(m_table->getString(row, col));
    // Relies on the floating-point types being numbered without a gap from FloatIEEE to Float64. A
    // cell of 3.14159 is shown as 3.14.
    if (type >= DataType::FloatIEEE && type <= DataType::Float64)
        return QString::number(m_table->getDouble(row, col), 'f', 2);
    return QVariant(static_cast<qlonglong>(m_table->getInt64(row, col)));
}

QVariant SimpleTableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_table)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section >= 0 && static_cast<size_t>(section) < m_table->column_count())
            return Utf8::toQt(m_table->column_name(static_cast<size_t>(section)));
        return QVariant();
    }
    // Row labels count from 1, so row 0 is labelled 1.
    return QString::number(section + 1);
}

void SimpleTableViewModel::emit_data_changed()
{
    if (!m_table)
        return;
    // The empty role list means that every role may have changed. This signal covers cell values
    // only: a changed number of rows or columns needs a new model.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {});
}

} // namespace Velmora
