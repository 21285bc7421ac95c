#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
namespace Velmora {

class SliderParameter_Double;
// The editor of linear moveout: velocity slider, zero mean and distance in place of offset.
class StreamItem_UI_LMO : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_LMO(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    SliderParameter_Double* m_sliderVelocity = nullptr;
    QCheckBox* m_chkZeroMean = nullptr;
    QCheckBox* m_chkUseDistance = nullptr;
};

} // namespace Velmora
