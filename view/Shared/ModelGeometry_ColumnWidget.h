#pragma once

#include "Shared/GridLayoutGroupBox.h"

#include <memory>
#include <string>

class QComboBox;

namespace Velmora {

class ComboStringList;
class DataStore;
class Interpolator2D;
class ModelOpenNotice;
class Table;

// A value column (and optionally X and Y axis columns) of a refraction model's shot and station
// tables, chosen by data root, merge, model type and model; also the column's average and a
// spatial interpolator of it over the chosen tables.
class ModelGeometry_ColumnWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    ModelGeometry_ColumnWidget(const QString& title, bool xyColumns);

    void setPrefix(const std::string& prefix);
    bool valid();
    std::string project();
    std::string model();
    std::string column();
    std::shared_ptr<Table> shotTable_XYV() { return m_shotTable; }
    std::shared_ptr<Table> shotTable_Coords() { return m_shotTable; }
    std::shared_ptr<Table> stationTable_XYV() { return m_stationTable; }
    std::shared_ptr<Table> stationTable_Coords() { return m_stationTable; }
    // The mean of the value column over the chosen tables, weighted by their row counts; 0 with
    // no table. The first two arguments are not used.
    double computeAverage(double, double, bool skipKilled);
    std::shared_ptr<Interpolator2D> prepareSpatialInterpolator();
    // The choice under "ProjectName", "ModelType", "ModelName" and "ColumnName": restored from
    // the keys the store has, and saved.
    void choice_read(DataStore& store);
    void choice_save(DataStore& store);

    ComboStringList* m_root = nullptr;
    ComboStringList* m_merges = nullptr;
    ComboStringList* m_value = nullptr;
    ComboStringList* m_x = nullptr;
    ComboStringList* m_y = nullptr;
    ComboStringList* m_models = nullptr;
    // Says who holds the chosen model's folder while its tables wait for another run.
    ModelOpenNotice* m_notice = nullptr;
    QComboBox* m_modelType = nullptr;
    QComboBox* m_tables = nullptr;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    std::string m_mergeName;
    std::string m_mergePath;
    std::string m_prefix;
    int m_nextRow = 6;

signals:
    void selectionChanged();

public slots:
    void reloadProjects();
    void reloadModels();
    void handleModelList();
    void handleProjectList();
    void handleComboType(int index);
    void handleCombo(int index);
    void handleColumn();
};

} // namespace Velmora
