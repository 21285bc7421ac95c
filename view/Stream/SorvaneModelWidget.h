#pragma once

// The panel in which the user names the neural picking service's endpoint, fetches the models
// and GPU workers it offers, chooses one model and one or more workers, and hands these choices
// on as options under the keys the picking item and the training job read. Entry i of the model
// choice is models[i] and row i of the worker list is workers[i]; neither is ever sorted.

#include "Gather/sorvane.h"
#include "Shared/BoxLayoutWidget.h"

#include <memory>
#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace Velmora {

class ComboStringList;
class DataStore;

class SorvaneModelWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit SorvaneModelWidget(const std::string& endpoint);

    // Writes "m_leIP", "Model_Name", "Model_Moveout", "listName", "listHost" and "listAddress".
    void getOptions(std::shared_ptr<DataStore> store);

    QLineEdit* m_leIP = nullptr;
    ComboStringList* m_cmbModel = nullptr;
    QListWidget* m_listGPUs = nullptr;
    std::vector<Sorvane::Model> m_models;
    std::vector<Sorvane::GPU> m_gpus;

signals:
    void optionsChanged();

public slots:
    void reloadModels();
    void applyOptions();
};

} // namespace Velmora
