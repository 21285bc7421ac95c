#pragma once

// The job registered as "ProjectMergeJob_Datasets": a merge straight from a list of datasets.
// Its run does nothing yet; callers (the multiple binary import) get no merge from it.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class ProjectMergeJob_Datasets : public Job_Base {
public:
    explicit ProjectMergeJob_Datasets(bool flag = true);
    void run() override {}
    std::string processDescription() override { return "Project merge"; }
};

} // namespace Velmora
