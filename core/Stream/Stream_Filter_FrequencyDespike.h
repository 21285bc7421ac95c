#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Removes dominant sinusoidal (monochromatic) noise trace by trace.
class Stream_Filter_FrequencyDespike : public StreamItem {
public:
    Stream_Filter_FrequencyDespike(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
