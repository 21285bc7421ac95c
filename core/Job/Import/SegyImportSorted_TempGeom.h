#pragma once

// The shot and station keys (line, point, index) that the dataset workers of one import have
// met; the workers share it, each gather under its mutex.

#include "Shared/Base/Map_Cascade.h"

#include <memory>
#include <mutex>

namespace Velmora {

class Gather;

class SegyImportSorted_TempGeom {
public:
    void addDatasetTables(const std::shared_ptr<Gather>& gather);
    int64_t shotKeyCount();
    int64_t stationKeyCount();
    bool hasStation(int64_t line, int64_t point, int64_t index);

    std::mutex m_lock;
    Map_Cascade_3 m_shotKeys;
    Map_Cascade_3 m_stationKeys;
};

} // namespace Velmora
