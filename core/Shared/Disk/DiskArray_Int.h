#pragma once

#include "Shared/Disk/DiskArray_Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

// A 1-D array of 32-bit integers; an array below 2,000,000 elements is held whole, a larger one through a window of 1,000,000.
// The file (folder + "/" + name) starts with every element at -999999.
class DiskArray_Int : public DiskArray_Window<int32_t> {
public:
    DiskArray_Int(const std::string& folder, const std::string& name, bool deleteOnClose, uint64_t length);
    ~DiskArray_Int() override;
};

} // namespace Velmora
