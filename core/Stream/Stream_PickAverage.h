#pragma once

#include "Stream/StreamItem.h"

namespace Velmora {

// The mean of the pick columns listed in "m_listWidget" into "Pick", kept only while their
// spread ("StandardDeviation") stays under "m_leMaxStdDev".
class Stream_PickAverage : public StreamItem {
public:
    Stream_PickAverage(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;
    void pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles) override;
};

} // namespace Velmora
