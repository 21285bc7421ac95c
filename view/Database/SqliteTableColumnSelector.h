#pragma once

#include <QObject>

#include <string>
#include <vector>

namespace Velmora {

class ComboStringList;
class GridLayoutWidget;

// A table choice and column choices of one SQLite file, placed into a caller's grid: the tables
// combo at the given row, then one labelled column combo per label on the rows below. Nothing is
// read until setFileName.
class SqliteTableColumnSelector : public QObject {
    Q_OBJECT
public:
    SqliteTableColumnSelector(GridLayoutWidget* grid, int row, std::vector<std::string>& labels);

    void setFileName(const std::string& file);
    // The chosen column of the index-th column combo; "error" for an index outside them.
    std::string column(int index) const;
    std::string table() const;

    ComboStringList* m_tables = nullptr;
    std::vector<ComboStringList*> m_columns;
    std::string m_fileName;
    int m_nextRow = 0;

signals:
    void selectionChanged();

public slots:
    void reloadTables();
    void reloadColumns();
    void columnChanged();
};

} // namespace Velmora
