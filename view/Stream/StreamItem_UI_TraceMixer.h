#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

// The editor of windowed trace stacking: correlation window and shift, noise window, the number
// of traces in the stack, despiking and loops.
class StreamItem_UI_TraceMixer : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_TraceMixer(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleCombo(int index);

public:
    QLineEdit* m_leCorrMinTime = nullptr;
    QLineEdit* m_leCorrMaxTime = nullptr;
    QLineEdit* m_leCorrShift = nullptr;
    QLineEdit* m_leNoiseWindow = nullptr;
    QLineEdit* m_leSpikeLevel = nullptr;
    QComboBox* m_cmbCount = nullptr;
    QComboBox* m_cmbLoops = nullptr;
    QCheckBox* m_chkFreqDespike = nullptr;
    // Set until the form has been built once: filling the choices then writes nothing back.
    bool m_building = true;
};

} // namespace Velmora
