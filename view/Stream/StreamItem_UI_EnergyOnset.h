#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ComboStringList;

// The editor of energy-onset picking: source and output pick columns, the search window and the
// percent of the maximum energy, checked and clamped when written back.
class StreamItem_UI_EnergyOnset : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_EnergyOnset(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    ComboStringList* m_comboFrom = nullptr;
    ComboStringList* m_comboTo = nullptr;
    QLineEdit* m_leWindowMin = nullptr;
    QLineEdit* m_leWindowMax = nullptr;
    QLineEdit* m_lePercent = nullptr;
    QCheckBox* m_chkUseHilbert = nullptr;
};

} // namespace Velmora
