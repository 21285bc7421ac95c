/*
 * Counts map entries, so removed picks held as -9999 count too.
 */
#include "Gather/StreamBatchPickData.h"

namespace Velmora {

int64_t StreamBatchPickData_File::total() const
{
    return static_cast<int64_t>(Map.size());
}

} // namespace Velmora
