#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Power-law expansion (power above 1) or compression (below 1) of the amplitudes, sign kept.
class Stream_AmplitudeRange : public StreamItem {
public:
    Stream_AmplitudeRange(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
