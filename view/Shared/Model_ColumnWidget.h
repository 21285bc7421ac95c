#pragma once

#include "Shared/GridLayoutGroupBox.h"

#include <string>

class QComboBox;

namespace Velmora {

class ComboStringList;
class ModelOpenNotice;

// One column of a refraction model's shot and station tables. The owner sets the project name
// and path (the merge folder) and calls handleProjectName(); a column prefix narrows the list.
class Model_ColumnWidget : public GridLayoutGroupBox {
    Q_OBJECT
public:
    explicit Model_ColumnWidget(const QString& title);

    void setPrefix(const std::string& prefix);
    // True when a model and a column are listed.
    bool valid();

    ComboStringList* m_columns = nullptr;
    // Says who holds the chosen model's folder while its columns wait for another run.
    ModelOpenNotice* m_notice = nullptr;
    ComboStringList* m_models = nullptr;
    QComboBox* m_modelType = nullptr;
    QComboBox* m_tables = nullptr;
    std::string m_projectName;
    std::string m_projectPath;
    std::string m_modelName;
    std::string m_modelPath;
    std::string m_shotTablePath;
    std::string m_stationTablePath;
    std::string m_prefix;
    int m_nextRow = 5;

signals:
    void selectionChanged();

public slots:
    void reloadModels();
    void handleModelList();
    void handleProjectName();
    void handleComboType(int index);
    void handleCombo(int index);
    void handleColumn();
};

} // namespace Velmora
