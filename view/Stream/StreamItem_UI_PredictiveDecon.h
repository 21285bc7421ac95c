#pragma once

#include "Stream/StreamItem_UI_TextForm.h"

namespace Velmora {

// The editor of predictive deconvolution: filter length and lag as typed. Not registered.
class StreamItem_UI_PredictiveDecon : public StreamItem_UI_TextForm {
    Q_OBJECT
public:
    StreamItem_UI_PredictiveDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    std::string className() override;
};

} // namespace Velmora
