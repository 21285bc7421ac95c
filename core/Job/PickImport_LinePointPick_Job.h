#pragma once

// Registered under its class name for the pick import window. No reader of that file layout
// exists yet (nothing fixes how a line's shot and station line and point numbers find their trace), so the
// job changes no pick and ends "Failed" saying so, rather than finishing as if it had imported.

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

    static constexpr const char* NotAvailable =
        "Pick import from (sline, spoint, rline, rpoint, pick) files is not available: no pick was changed";
};

} // namespace Velmora
