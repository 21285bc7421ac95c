#pragma once

// Writes the picks of a merge above 5 ms as text lines of shot easting and northing, station
// easting and northing and the pick, comma- or (with "Delimit" "Space") blank-separated. A
// merge or file it cannot use ends it "Failed".

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class PickExport_XYP_Job : public Job_Base {
public:
    explicit PickExport_XYP_Job(bool flag = true);
    ~PickExport_XYP_Job() override;

    void run() override;
    std::string processDescription() override;
};

} // namespace Velmora
