#pragma once

// The job registered as "GenerateProfileStacks": every profile of a collection stacked after
// statics, processing and moveout, once without statics and once per statics version of the
// merge's models, by processor count less one workers (ProfileStack_Thread), profiles dealt in
// turn. A bad name, a merge or velocity analysis that does not open, a missing collection or a
// processing sequence that does not read whole end "Failed" before any stack is written.

#include "Job/Job_Base.h"

#include <string>
#include <vector>

namespace Velmora {

class GenerateProfileStacks : public Job_Base {
public:
    explicit GenerateProfileStacks(bool flag = true);
    void run() override;
    std::string processDescription() override { return "Generate profile stacks"; }

    // Processor count less one, at least one.
    static int workerCount();
    // The profiles dealt in turn to that many workers.
    static std::vector<std::vector<std::string>> deal(const std::vector<std::string>& profiles, int workers);
};

} // namespace Velmora
