#pragma once

#include "Stream/StreamItem_UI.h"

namespace Velmora {

class ComboStringList;
class SliderParameter_Double;

// The editor of snapping picks to the nearest wavelet event, with a shift.
class StreamItem_UI_SnapToEvent : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_SnapToEvent(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    ComboStringList* m_comboFrom = nullptr;
    ComboStringList* m_comboTo = nullptr;
    ComboStringList* m_comboEvent = nullptr;
    SliderParameter_Double* m_sliderShift = nullptr;
};

} // namespace Velmora
