#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemTextRows.h"

namespace Velmora {

// The editor of spiking deconvolution: filter length and prewhitening as typed. Not registered.
class StreamItem_UI_SpikingDecon : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_SpikingDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    StreamItemTextRows m_texts{{
        {"m_leFilterLength", "Filter length (samples)", "21"},
        {"m_lePercent", "Percent prewhitening", "1"},
    }};
};

} // namespace Velmora
