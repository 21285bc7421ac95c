#pragma once

#include <QAbstractTableModel>

#include <memory>

namespace Velmora {

class Table;

// Reads the cells of a table on demand for a QTableView: text cells as they are, floating-point
// cells with two decimals, other cells as 64-bit integers. Anything out of range, or no table,
// answers an invalid QVariant. Cells are read only, never edited.
class SimpleTableViewModel : public QAbstractTableModel {
public:
    explicit SimpleTableViewModel(std::shared_ptr<Table> table);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Tells the view that every cell may have changed (after the table was changed in place).
    void emit_data_changed();

private:
    std::shared_ptr<Table> m_table;
};

} // namespace Velmora
