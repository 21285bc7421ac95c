#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

// The editor of the brute stack: neighbouring traces stacked within a time window, optionally
// weighted by their noise.
class StreamItem_UI_BruteStack : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_BruteStack(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleCombo(int index);

public:
    QComboBox* m_cmbTraceCount = nullptr;
    QLineEdit* m_leMinTime = nullptr;
    QLineEdit* m_leMaxTime = nullptr;
    QCheckBox* m_chkApplyNoise = nullptr;
    QLineEdit* m_leNoiseTimeWindow = nullptr;
    bool m_building = false; // while the form is built
};

} // namespace Velmora
