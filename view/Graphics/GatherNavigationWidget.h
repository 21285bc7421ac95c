#pragma once

// The list from which the user steps through the shots (or stations) of a merge or a refraction
// model: the geometry table copied, filtered by the temporary polygon, sorted by two columns and
// shown; a click or a step emits the ID of the gather to load.

#include <QSplitter>

#include <cstdint>
#include <memory>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

class ComboStringList;
class DataStore;
class Model_Base;
class Program_Merge;
class SimpleTableView;
class Table;

// One row's sort record: both values kept as value × 1000 truncated toward zero.
class GNW_SortObject {
public:
    GNW_SortObject(double value1, double value2, long id, bool killed);

    int64_t m_key1;
    int64_t m_key2;
    int64_t m_id;
    bool m_killed;
};

bool sort_gnw_ascend(std::shared_ptr<GNW_SortObject> a, std::shared_ptr<GNW_SortObject> b);
bool sort_gnw_descend(std::shared_ptr<GNW_SortObject> a, std::shared_ptr<GNW_SortObject> b);

class GatherNavigationWidget : public QSplitter {
    Q_OBJECT
public:
    explicit GatherNavigationWidget(std::shared_ptr<Program_Merge> merge);

    void selectID(long id);
    void setModelAndPlane(std::shared_ptr<Model_Base> model, const std::string& plane);
    void set_shot_killed(long id, bool killed);
    void set_station_killed(long id, bool killed);
    void saveOptionsToStore(std::shared_ptr<DataStore> store);
    void readOptionsFromStore(std::shared_ptr<DataStore> store);

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_Base> m_model;
    std::string m_plane = "Shot";
    std::shared_ptr<Table> m_sourceTable;
    std::shared_ptr<Table> m_table;
    bool m_updating = false;
    ComboStringList* m_comboSort1 = nullptr;
    ComboStringList* m_comboSort2 = nullptr;
    QLineEdit* m_skip = nullptr;
    QComboBox* m_direction = nullptr;
    QComboBox* m_polygon = nullptr;
    QCheckBox* m_skipKilled = nullptr;
    SimpleTableView* m_view = nullptr;

signals:
    void changed(int64_t id);

public slots:
    void handle_polygon_combo(int index);
    void prepareAll();
    void moveToPriorRow();
    void moveToNextRow();
    void handleCellClicked(int row, int column);

private:
    int readStep();
    void setKilled(const std::string& plane, long id, bool killed);
};

} // namespace Velmora
