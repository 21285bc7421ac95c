/*
 * Chooses the window from the length: 1,999,999 elements are held whole, while 2,000,000 already
 * use the smaller window.
 */
#include "Shared/Disk/DiskArray_Int.h"

#include <algorithm>

namespace Velmora {

DiskArray_Int::DiskArray_Int(const std::string& folder, const std::string& name, bool deleteOnClose, uint64_t length)
    : DiskArray_Window<int32_t>(folder, name, deleteOnClose, length, length < 2000000 ? length : 1000000)
{
}

DiskArray_Int::~DiskArray_Int() = default;

} // namespace Velmora
