#pragma once

#include <QTableView>

#include <memory>

namespace Velmora {

class DataStore;
class SimpleTableViewModel;
class Table;

// A table view that reads the cells of a Table on demand: the choice for large tables and for
// tables whose values change while shown (call force_refresh() after such a change).
class SimpleTableView : public QTableView {
    Q_OBJECT
public:
    explicit SimpleTableView(QWidget* parent = nullptr);
    ~SimpleTableView() override;

    // The two flags match SimpleTableWidget::setTable and have no effect here.
    void setTable(std::shared_ptr<Table> table, bool rebuildHeaders = true, bool resizeColumns = true);
    void clearTable();
    void force_refresh();
    // Selects and shows the row; a row outside the table does nothing.
    void scrollToRow(int row);
    int currentRow();
    void setDataStore(std::shared_ptr<DataStore> store);

signals:
    void entryClicked(int row, int column);

public slots:
    void handleClicked(const QModelIndex& index);

private:
    void install(std::shared_ptr<Table> table);

    std::shared_ptr<Table> m_table;
    std::unique_ptr<SimpleTableViewModel> m_model;
    std::unique_ptr<SimpleTableViewModel> m_replaced;
};

} // namespace Velmora
