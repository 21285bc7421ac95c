#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Sorts the traces ascending by one header's double value ("Table", "Column");
// a gather without the header passes unchanged.
class Stream_Sorter_SingleHeader : public StreamItem {
public:
    Stream_Sorter_SingleHeader(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
