#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// Sorts the traces ascending by two headers' values rounded to integers
// ("Table1", "Column1" first, ties by "Table2", "Column2"); without either header the gather
// passes unchanged.
class Stream_Sorter_TwoHeader : public StreamItem {
public:
    Stream_Sorter_TwoHeader(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
};

} // namespace Velmora
