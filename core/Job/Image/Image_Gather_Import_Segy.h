#pragma once

// Registers a SEG-Y file of common-image gathers as a gather set of an image project: a copy of
// the project grid, a description store and a lookup table with one row per run of consecutive
// traces sharing an inline and crossline number. The traces stay in the SEG-Y file.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class Image_Gather_Import_Segy : public Job_Base {
public:
    explicit Image_Gather_Import_Segy(bool flag = false);
    ~Image_Gather_Import_Segy() override;

    void run() override;
    std::string processDescription() override;

    // Traces read per block of the scan, so that memory stays bounded for any file size.
    static constexpr int64_t BlockTraces = 50000;
};

} // namespace Velmora
