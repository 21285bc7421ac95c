#pragma once

#include "Stream/StreamItem_UI.h"

#include "Gather/sorvane.h"

#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;

namespace Velmora {

class ComboStringList;
class Stream_Sorvane_Block;

// The editor of neural first-break picking: the pick column, the service endpoint, and the model
// and GPU workers, which are asked of the service only when the user reloads. Until then the form
// cannot show the stored model and workers, so write-backs leave them in the store.
class StreamItem_UI_Sorvane_Block : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_Sorvane_Block(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void reloadModels();
    void openHelp();
    void handleModel();
    void applyOptions();

private:
    void showStoredChoice();

public:
    ComboStringList* m_cmbPick = nullptr;
    ComboStringList* m_cmbModel = nullptr;
    QListWidget* m_listGPUs = nullptr;
    QLineEdit* m_leIP = nullptr;
    // The stored model and workers in words ("Chosen: model …, GPUs …").
    QLabel* m_lblChosen = nullptr;
    // Row i of the worker list and entry i of the model choice, from the last reload.
    std::vector<Sorvane::GPU> m_gpus;
    std::vector<Sorvane::Model> m_models;
    std::shared_ptr<Stream_Sorvane_Block> m_sorvane;
};

} // namespace Velmora
