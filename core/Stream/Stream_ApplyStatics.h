#pragma once

#include "Stream/StreamItem.h"

#include <cstdint>

namespace Velmora {

class Table;

// The statics column "Column" of the shot and station tables of a merge model ("Type" 0
// delay-time, 1 VNS, 2 AANS, named by "Model"), added to the traces' time shifts. The tables
// are read once per option combination; a model name that cannot name a folder is reported
// once per combination.
class Stream_ApplyStatics : public StreamItem {
public:
    Stream_ApplyStatics(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options);

    std::shared_ptr<StreamItem> clone() override;
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override;
    void appendDescription(std::vector<std::string>& lines) override;

    // The tables of the last read and what they were read for.
    std::string m_cacheMerge;
    int32_t m_cacheType = -1;
    std::string m_cacheModel;
    std::string m_cacheColumn;
    std::shared_ptr<Table> m_shotTable;
    std::shared_ptr<Table> m_stationTable;
    bool m_cacheRefused = false; // the combination named no usable folder
};

} // namespace Velmora
