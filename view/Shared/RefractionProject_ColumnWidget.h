#pragma once

#include "Shared/GridLayoutGroupBox.h"

#include <memory>

class QComboBox;

namespace Velmora {

class ComboStringList;
class Table;

// One column of a merge's shot and station geometry tables, chosen by data root, merge and
// tables; the owner takes the tables and the column name.
class RefractionProject_ColumnWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    RefractionProject_ColumnWidget();

    // True when a merge and a column are listed.
    bool valid();

    ComboStringList* m_root = nullptr;
    ComboStringList* m_merges = nullptr;
    ComboStringList* m_columns = nullptr;
    QComboBox* m_tables = nullptr;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;

signals:
    void selectionChanged();

public slots:
    void reloadProjects();
    void handleProjectList();
    void handleCombo(int index);
    void handleColumn();
};

} // namespace Velmora
