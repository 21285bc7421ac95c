#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Moves the picks of "Pick_From" plus "Shift" to the nearest event of a kind, into "Pick_To".
class Stream_SnapToEvent : public StreamItem {
public:
    Stream_SnapToEvent(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
