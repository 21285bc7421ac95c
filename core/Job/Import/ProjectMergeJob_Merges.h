#pragma once

// The job registered as "ProjectMergeJob_Merges": a new merge on the datasets that listed merges
// are connected to, announced by "Event_MergeCreated". Entries of "Merges" are "<merge>,<root>".
// A bad name, a missing root or no dataset collected ends it "Failed" with nothing written.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class ProjectMergeJob_Merges : public Job_Base {
public:
    explicit ProjectMergeJob_Merges(bool flag = true);
    void run() override;
    std::string processDescription() override;
};

} // namespace Velmora
