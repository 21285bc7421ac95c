#pragma once

// Registered under its class name for the pick import window; its run does nothing in this
// system (no import format is fixed for it).

#include "Job/Job_Base.h"

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class PickImport_XYP_Job : public Job_Base {
public:
    explicit PickImport_XYP_Job(bool flag = true);
    ~PickImport_XYP_Job() override;

    void run() override {}
    std::string processDescription() override { return "Import picks"; }
    void flush(const std::shared_ptr<Program_Merge>&) {}

    // Always empty.
    std::vector<std::shared_ptr<void>> m_items;
};

} // namespace Velmora
