#pragma once

// Registered under its class name for the refraction window's pick import: reads a text file of
// shot and station positions (sx, sy, rx, ry, pick), each line matched to the
// trace whose shot and station lie nearest. The reading, matching and writing are PickImportReader's.

#include "Job/Job_Base.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class PickImport_XYP_Job : public Job_Base {
public:
    explicit PickImport_XYP_Job(bool flag = true);
    ~PickImport_XYP_Job() override;

    void run() override;
    std::string processDescription() override { return "Import picks"; }
    void flush(const std::shared_ptr<Program_Merge>&) {}

    // Always empty.
    std::vector<std::shared_ptr<void>> m_items;
};

} // namespace Velmora
