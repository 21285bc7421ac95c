#pragma once

// The batch computation of dispersion curves that the surface-wave curve-picking window starts.
// It computes nothing in this system: the run ends as failed with that reason, so that nobody
// takes the finished job for a result, and no project file changes.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class SWI_ComputeDispersionCurves : public Job_Base {
public:
    explicit SWI_ComputeDispersionCurves(bool flag = false);
    ~SWI_ComputeDispersionCurves() override;

    void run() override;
    std::string processDescription() override;

    static constexpr const char* NotAvailable =
        "The dispersion-curves computation is not available in this version; nothing was computed.";
};

} // namespace Velmora
