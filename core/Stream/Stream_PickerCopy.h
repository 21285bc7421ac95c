#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Copies the picks of "Pick_From" into "Pick_To" on the traces that pass the offset range and
// the selection polygon; the traces written are flagged "PickModified".
class Stream_PickerCopy : public StreamItem {
public:
    Stream_PickerCopy(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
