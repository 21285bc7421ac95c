#pragma once

#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>

class QLineEdit;

namespace Velmora {

class ColorLabel;
class DiskTable;
class SimpleTableView;
class SimpleTableWidget;
class Table;

// A diagnostic viewer for a disk table (such as a dataset's trace table): reads a window of rows
// into a Table and shows it, timing the read and the write of one column. It never removes what
// it opens, and writing a column back asks first.
class SimpleDiskTableWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    SimpleDiskTableWidget();
    ~SimpleDiskTableWidget() override;

    void setDiskTablePath(const std::string& path);

    std::shared_ptr<DiskTable> m_diskTable;
    std::shared_ptr<Table> m_table;
    ColorLabel* m_rowCount = nullptr;
    ColorLabel* m_readTime = nullptr;
    ColorLabel* m_writeTime = nullptr;
    QLineEdit* m_firstRow = nullptr;
    QLineEdit* m_visibleRows = nullptr;
    QLineEdit* m_rowSkip = nullptr;
    SimpleTableView* m_statistics = nullptr;
    SimpleTableWidget* m_rows = nullptr;

public slots:
    void saveColumn();
    void loadTable();
    void picks_kill();
    void picks_copy();
};

} // namespace Velmora
