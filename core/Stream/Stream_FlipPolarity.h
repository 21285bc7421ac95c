#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Multiplies every sample by -1; the trace's polarity value stays.
class Stream_FlipPolarity : public StreamItem {
public:
    Stream_FlipPolarity(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
