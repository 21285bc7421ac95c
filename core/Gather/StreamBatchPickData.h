#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

// The picks of one dataset connection made by a batch processing run: trace counter (the
// trace's row in its dataset's trace table) to pick time in milliseconds (-9999 where a pick
// was removed). MinCounter and MaxCounter mean something only while Map is not empty; the code
// that fills the record keeps them in step.
class StreamBatchPickData_File {
public:
    // The number of counters that hold a pick value.
    int64_t total() const;

    std::string PickName;
    int64_t MinCounter = 0;
    int64_t MaxCounter = 0;
    std::map<int64_t, float> Map;
};

// The picks of one processing item for one pick column, one entry per dataset connection
// (keyed by the trace header ("Trace", "ConnectionID")).
class StreamBatchPickData {
public:
    std::string PickName;
    std::map<int64_t, std::shared_ptr<StreamBatchPickData_File>> Files;
};

} // namespace Velmora
