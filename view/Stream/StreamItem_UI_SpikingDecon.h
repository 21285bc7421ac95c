#pragma once

#include "Stream/StreamItem_UI_TextForm.h"

namespace Velmora {

// The editor of spiking deconvolution: filter length and prewhitening as typed. Not registered.
class StreamItem_UI_SpikingDecon : public StreamItem_UI_TextForm {
    Q_OBJECT
public:
    StreamItem_UI_SpikingDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    std::string className() override;
};

} // namespace Velmora
