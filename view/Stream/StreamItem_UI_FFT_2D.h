#pragma once

#include "Stream/StreamItem_UI.h"

class QCheckBox;
class QLineEdit;

namespace Velmora {

class SliderParameter_Double;

// The editor of the two-dimensional FFT filter: analysis window and wavenumber cutoffs on one
// page, despiking and noisy-trace options on the other.
class StreamItem_UI_FFT_2D : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_FFT_2D(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

public slots:
    void handleSlider(QWidget* sender);

public:
    QLineEdit* m_leWindowStartTime = nullptr;
    QLineEdit* m_leWindowLength = nullptr;
    QLineEdit* m_leSpikeLevel = nullptr;
    QCheckBox* m_chkFreqDespike = nullptr;
    QCheckBox* m_chkIgnoreNoisyTraces = nullptr;
    SliderParameter_Double* m_slider1 = nullptr;
    SliderParameter_Double* m_slider2 = nullptr;
    SliderParameter_Double* m_sliderLevel = nullptr;
    SliderParameter_Double* m_sliderWindow = nullptr;
};

} // namespace Velmora
