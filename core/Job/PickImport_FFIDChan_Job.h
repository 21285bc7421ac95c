#pragma once

// Registered under its class name for the refraction window's pick import: reads a text file of
// field record and channel (FFID, CHAN, PICK), matched on the trace
// table's "FFID" and "Channel" columns; a merge without them is refused before anything changes. The reading, matching and writing are PickImportReader's.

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
