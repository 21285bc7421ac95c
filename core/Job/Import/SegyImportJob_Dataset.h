#pragma once

// One dataset worker of the older chunked SEG-Y import: reads its files in chunks and stores
// each gather (SegyImport_DatasetWorker), collecting the ShotID and StationID of every trace.

#include "Job/Import/SegyImport_DatasetWorker.h"

#include <cstdint>
#include <vector>

namespace Velmora {

class SegyImportJob_Dataset : public SegyImport_DatasetWorker {
public:
    SegyImportJob_Dataset();
    ~SegyImportJob_Dataset() override;

    void scanSegy();
    void handleGather(const std::shared_ptr<Gather>& gather) override;

    std::vector<int32_t> m_shotIDs;
    std::vector<int32_t> m_stationIDs;
};

} // namespace Velmora
