/*
 * Caps the window at 5,000,000 elements: a length of 3,000,000 stays wholly in memory, 7,000,000
 * moves through the file.
 */
#include "Shared/Disk/DiskArray_Float.h"

#include <algorithm>

namespace Velmora {

DiskArray_Float::DiskArray_Float(const std::string& folder, const std::string& name, bool deleteOnClose, uint64_t length)
    : DiskArray_Window<float>(folder, name, deleteOnClose, length, std::min<uint64_t>(length, 5000000))
{
}

DiskArray_Float::~DiskArray_Float() = default;

} // namespace Velmora
