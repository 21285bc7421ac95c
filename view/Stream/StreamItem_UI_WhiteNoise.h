#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemTextRows.h"

namespace Velmora {

// The editor of added white noise and sine wave: three texts passed on as typed.
class StreamItem_UI_WhiteNoise : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_WhiteNoise(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    StreamItemTextRows m_texts{{
        {"m_leNoiseLevel", "White noise relative amplitude", "0.5"},
        {"m_leSineLevel", "Sine wave relative amplitude", "0.0"},
        {"m_leSineWavelength", "Sine wave wavelength (samples)", "12.0"},
    }};
};

} // namespace Velmora
