#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Threshold first breaks into "Pick", then, as the boxes say and in this order, a trend kill,
// deviation minimising, a velocity fan and an STA/LTA screen.
class Stream_PickerTAP : public StreamItem {
public:
    Stream_PickerTAP(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
