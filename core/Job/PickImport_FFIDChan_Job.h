#pragma once

// Registered under its class name for the FFID/channel pick import of the project window. No
// reader of that file layout exists yet, so the job changes no pick and ends "Failed" with a
// comment saying so, rather than guessing at the file and killing picks it misread.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class PickImport_FFIDChan_Job : public Job_Base {
public:
    explicit PickImport_FFIDChan_Job(bool flag = true);
    ~PickImport_FFIDChan_Job() override;

    void run() override;
    std::string processDescription() override { return "Import picks"; }
};

} // namespace Velmora
