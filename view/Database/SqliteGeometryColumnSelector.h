#pragma once

#include <QObject>

#include <string>

class QCheckBox;

namespace Velmora {

class ComboStringList;
class GridLayoutGroupBox;

// A column choice over the "Shot" and "Station" tables of one SQLite file, placed into a caller's
// grid: two boxes choose the tables and the combo offers the columns of the chosen ones (those
// common to both when both are ticked, none when neither is).
class SqliteGeometryColumnSelector : public QObject {
    Q_OBJECT
public:
    SqliteGeometryColumnSelector(GridLayoutGroupBox* box, int row, const std::string& file, const std::string& label);

    void setFileName(const std::string& file);

    QCheckBox* m_useShot = nullptr;
    QCheckBox* m_useStation = nullptr;
    ComboStringList* m_column = nullptr;
    std::string m_fileName;
    int m_nextRow = 0;

signals:
    void selectionChanged();

public slots:
    void reloadColumns();
    void columnChanged();
};

} // namespace Velmora
