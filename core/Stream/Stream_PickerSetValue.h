#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Writes "Value" into the pick column "Pick_Name" on the traces that pass the offset range and
// the selection polygon; the traces written are flagged "PickModified".
class Stream_PickerSetValue : public StreamItem {
public:
    Stream_PickerSetValue(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
