#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace Velmora {

class ComboStringList;
class SliderParameter_Double;

// The editor of the threshold auto picker with its rejection and outlier-repair options.
class StreamItem_UI_PickerTAP : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_PickerTAP(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);
    // Only tells the panel, which writes every form back.
    void handleHeaders();

public:
    SliderParameter_Double* m_sliderThreshold = nullptr;
    QTabWidget* m_tabs = nullptr;
    ComboStringList* m_comboEvent = nullptr;
    ComboStringList* m_comboPick = nullptr;
    QCheckBox* m_chkSTALTA = nullptr;
    QLineEdit* m_leShortWindow = nullptr;
    QLineEdit* m_leLongWindow = nullptr;
    SliderParameter_Double* m_sliderCutoff = nullptr;
    QCheckBox* m_chkVelFan = nullptr;
    QLineEdit* m_leFanMinVel = nullptr;
    QLineEdit* m_leFanMaxVel = nullptr;
    QCheckBox* m_chkOutliers = nullptr;
    QLineEdit* m_leOutlierDT = nullptr;
    QLineEdit* m_leOutlierLoops = nullptr;
    QCheckBox* m_chkKillOutliers = nullptr;
    QLineEdit* m_leOutlierKillDT = nullptr;
};

} // namespace Velmora
