#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

class ComboStringList;
class SliderParameter_Double;

// The editor of the STA/LTA quality control of picks.
class StreamItem_UI_PickerQC : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_PickerQC(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    // Both only tell the panel, which writes every form back.
    void handleEdit();
    void handleSlider(QWidget* sender);

public:
    ComboStringList* m_comboName = nullptr;
    QLineEdit* m_leWindowSTA = nullptr;
    QLineEdit* m_leWindowLTA = nullptr;
    QLineEdit* m_leHeaderName = nullptr;
    QCheckBox* m_chkKill = nullptr;
    SliderParameter_Double* m_sliderCutoff = nullptr;
};

} // namespace Velmora
