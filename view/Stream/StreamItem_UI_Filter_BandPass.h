#pragma once

#include "Stream/StreamItem_UI_TextForm.h"

namespace Velmora {

// The editor of the band-pass filter: four corner frequencies as typed (not checked to rise).
class StreamItem_UI_Filter_BandPass : public StreamItem_UI_TextForm {
    Q_OBJECT
public:
    StreamItem_UI_Filter_BandPass(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters);

    std::shared_ptr<StreamItem_UI> clone(std::shared_ptr<DataStore> parameters) override;
    std::string className() override;
};

} // namespace Velmora
