#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QWidget;

namespace Velmora {

class SliderParameter_Double;

// The editor of the trace noise computation: window and ratio sliders and the kill switch.
class StreamItem_UI_KillNoisyTraces : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_KillNoisyTraces(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    SliderParameter_Double* m_sliderWindow = nullptr;
    QCheckBox* m_chkKill = nullptr;
    SliderParameter_Double* m_sliderRatio = nullptr;
};

} // namespace Velmora
