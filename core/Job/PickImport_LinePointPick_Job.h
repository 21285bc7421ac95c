#pragma once

// Registered under its class name for the refraction window's pick import: reads a text file of
// shot and station line and point numbers (sline, spoint, rline, rpoint,
// pick). The reading, matching and writing are PickImportReader's.

#include "Job/Job_Base.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class PickImport_LinePointPick_Job : public Job_Base {
public:
    explicit PickImport_LinePointPick_Job(bool flag = true);
    ~PickImport_LinePointPick_Job() override;

    void run() override;
    std::string processDescription() override { return "Import picks"; }
    void flush(const std::shared_ptr<Program_Merge>&) {}

    // Always empty.
    std::vector<std::shared_ptr<void>> m_items;
};

} // namespace Velmora
