#pragma once

// The job registered as "GenerateProfileUsingGrid": profiles along columns and rows of the
// merge's model grid, "leSpacingX" / "leSpacingY" apart, each bin one grid node collecting the
// traces whose midpoint's nearest node it is; written into the options' profile collection.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class GenerateProfileUsingGrid : public Job_Base {
public:
    explicit GenerateProfileUsingGrid(bool flag = true);
    void run() override;
    std::string processDescription() override { return "Generate profiles"; }

    // Grid nodes between two profiles: spacing / node spacing rounded, at least one node.
    static int stepNodes(double spacing, double nodeSpacing);
};

} // namespace Velmora
