#pragma once

#include "Stream/StreamItem_UI_TextForm.h"

namespace Velmora {

// The editor of automatic frequency despiking: spike level and iterations as typed.
class StreamItem_UI_Filter_FrequencyDespike : public StreamItem_UI_TextForm {
    Q_OBJECT
public:
    StreamItem_UI_Filter_FrequencyDespike(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    std::string className() override;
};

} // namespace Velmora
