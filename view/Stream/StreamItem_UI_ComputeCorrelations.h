#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Velmora {

// The editor of cross-correlating neighbouring traces: how many neighbours, the correlation
// window and shift, and whether the corrections scale the traces. No menu offers it.
class StreamItem_UI_ComputeCorrelations : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_ComputeCorrelations(std::shared_ptr<StreamSharedData> sharedData,
                                      std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleCombo(int index);

public:
    QComboBox* m_cmbTraceCount = nullptr;
    QLineEdit* m_leTimeWindow = nullptr;
    QLineEdit* m_leMaxShift = nullptr;
    QCheckBox* m_chkScaleTraces = nullptr;
    bool m_building = false; // while the form is built
};

} // namespace Velmora
