/*
 * Adds one power slider to the common item editor, with a slot matching the signature of the
 * slider's signal.
 */
#pragma once

#include "Stream/StreamItem_UI.h"

class QWidget;

namespace Velmora {

class SliderParameter_Double;

// The editor of amplitude range expansion and compression: one power slider.
class StreamItem_UI_AmplitudeRange : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_AmplitudeRange(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    // Null until editorWidget() builds the form; getParametersFromWidgets() relies on
    // m_editorWidget to tell.
    SliderParameter_Double* m_sliderPower = nullptr;
};

} // namespace Velmora
