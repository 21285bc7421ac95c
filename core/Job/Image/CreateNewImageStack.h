#pragma once

// Turns the common-image gathers of a gather set into a new stack: each gather runs through the
// user's processing sequence, its traces are summed into the gather's bin, bins without a
// gather are filled from the stacked bins within five bins, and the stack folder is written
// with its grid, description and the volume "Stack" in disk form.

#include "Job/Job_Base.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class Partial3D_Float;

class CreateNewImageStack : public Job_Base {
public:
    explicit CreateNewImageStack(bool flag = false);
    ~CreateNewImageStack() override;

    void run() override;
    std::string processDescription() override;

    // Adds the first nz samples of every trace of the gather into sum (cleared first); a trace
    // shorter than nz adds only the samples it has. The number of short traces comes back.
    static int64_t stackGather(const std::shared_ptr<Gather>& gather, int32_t nz, float* sum);
    // Fills every bin outside the stacked mask by inverse-distance weights of the stacked bins
    // within five bins; the filled bins are marked in valid. The number of filled bins.
    static int64_t fillGaps(Partial3D_Float& volume, const std::vector<char>& stacked, std::vector<char>& valid);
};

} // namespace Velmora
