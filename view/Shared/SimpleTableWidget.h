#pragma once

#include <QTableWidget>

#include <memory>

namespace Velmora {

class DataStore;
class Table;

// The generic listing table: setTable copies every cell of a Table into read-only items, in the
// table's own text form. Owners read the clicked row and use QTableWidget's selection directly.
class SimpleTableWidget : public QTableWidget {
    Q_OBJECT
public:
    explicit SimpleTableWidget(QWidget* parent = nullptr);
    ~SimpleTableWidget() override;

    // rebuildHeaders false keeps the header items when the column count is unchanged.
    void setTable(std::shared_ptr<Table> table, bool rebuildHeaders, bool resizeColumns);
    // Releases the table; the cells already shown stay.
    void clearTable();
    void setDataStore(std::shared_ptr<DataStore> store);

    std::shared_ptr<Table> m_table;
    int m_clickedRow = -1;
    // How long a fill runs before the window's pending events are handled (milliseconds).
    int m_turnMilli = 100;

signals:
    void columnHeaderClicked(int column);
    void entryClicked(int row, int column);

public slots:
    void handleItemClicked(QTableWidgetItem* item);
    void handleColClicked(int column);

private:
    int m_fill = 0; // counts fills, so that a fill replaced meanwhile stops
};

} // namespace Velmora
