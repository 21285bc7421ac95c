#pragma once

// The job registered as "GenerateProfileUsingLines": profiles along the polylines of the buffer
// "Profiles" (int32 count, then per line an int32 point count and x, y doubles), bins every
// "m_le_bin_spacing" along each segment, each collecting the traces whose midpoint lies within
// "m_le_bin_radius" of its centre; written into the options' profile collection.

#include "Job/Job_Base.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Buffer;

class GenerateProfileUsingLines : public Job_Base {
public:
    explicit GenerateProfileUsingLines(bool flag = true);
    void run() override;
    std::string processDescription() override { return "Generate profiles"; }

    // The polylines of a "Profiles" buffer; reading stops at the first count the bytes left
    // cannot hold.
    static std::vector<std::vector<std::pair<double, double>>> polylines(const std::shared_ptr<Buffer>& buffer);
};

} // namespace Velmora
