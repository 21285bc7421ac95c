#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemTextRows.h"

namespace Velmora {

// The editor of predictive deconvolution: filter length and lag as typed. Not registered.
class StreamItem_UI_PredictiveDecon : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_PredictiveDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    StreamItemTextRows m_texts{{
        {"m_leFilterLength", "Filter length (samples)", "21"},
        {"m_leLag", "Lag (samples)", "6"},
    }};
};

} // namespace Velmora
