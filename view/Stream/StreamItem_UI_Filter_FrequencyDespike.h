#pragma once

#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItemTextRows.h"

namespace Velmora {

// The editor of automatic frequency despiking: spike level and iterations as typed.
class StreamItem_UI_Filter_FrequencyDespike : public StreamItem_UI {
    Q_OBJECT
public:
    StreamItem_UI_Filter_FrequencyDespike(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    void updateWidgets() override;
    void getParametersFromWidgets() override;
    QWidget* editorWidget() override;
    std::string className() override;

    StreamItemTextRows m_texts{{
        {"m_leSpikeLevel", "Spike amplitude", "0.3"},
        {"MaxIter", "Maximum iterations", "6"},
    }};
};

} // namespace Velmora
