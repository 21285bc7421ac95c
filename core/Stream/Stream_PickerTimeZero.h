#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Picks on every trace the event of a kind nearest to the time "Shift", into "Pick".
class Stream_PickerTimeZero : public StreamItem {
public:
    Stream_PickerTimeZero(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
