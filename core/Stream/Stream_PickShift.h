#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Aligns every trace on its pick ("Table", "Column"): earlier shifts are discarded and a pick
// above 1 ms moves to time 0.
class Stream_PickShift : public StreamItem {
public:
    Stream_PickShift(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
