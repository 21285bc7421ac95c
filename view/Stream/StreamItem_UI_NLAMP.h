/*
 * Declares an editor that keeps pointers to its two sliders so that one method can build them and
 * another can read them back.
 */
#pragma once

#include "Stream/StreamItem_UI.h"

class QWidget;

namespace Velmora {

class SliderParameter_Double;

// The editor of nonlinear amplitude adjustment: window length and peak percent sliders.
class StreamItem_UI_NLAMP : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_NLAMP(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    // Both are null until editorWidget() has built the form; getParametersFromWidgets() checks
    // m_editorWidget before it dereferences them.
    SliderParameter_Double* m_sliderWindow = nullptr;
    SliderParameter_Double* m_sliderPercent = nullptr;
};

} // namespace Velmora
