#pragma once

#include "Shared/Disk/DiskArray_Window.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

// A 1-D array of floats; the window holds up to 5,000,000 elements (20 MB).
// The file (folder + "/" + name) starts with every element at -999999.
class DiskArray_Float : public DiskArray_Window<float> {
public:
    DiskArray_Float(const std::string& folder, const std::string& name, bool deleteOnClose, uint64_t length);
    ~DiskArray_Float() override;
};

} // namespace Velmora
