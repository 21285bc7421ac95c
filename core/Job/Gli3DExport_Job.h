#pragma once

// Writes one pick column of a merge as a GLI3D text file: a "shot" line per unkilled source row
// (inside the merge's polygon when asked) and a "trace" line per trace of its gather, all
// numbers in "%f". A merge or file it cannot use ends it "Failed" with no output.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class Gli3DExport_Job : public Job_Base {
public:
    explicit Gli3DExport_Job(bool flag = true);
    ~Gli3DExport_Job() override;

    void run() override;
    std::string processDescription() override;
};

} // namespace Velmora
