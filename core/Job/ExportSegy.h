#pragma once

// Writes the traces of a merge, gather by gather in the merge's primary sort order, to one SEG-Y
// file through a header-word map, optionally keeping only the traces that the merge's selection
// polygon accepts.

#include "Job/Job_Base.h"

#include <memory>
#include <string>

namespace Velmora {

class Program_Merge;

class ExportSegy : public Job_Base {
public:
    explicit ExportSegy(bool flag = false);
    ~ExportSegy() override;

    void run() override;
    std::string processDescription() override;

    std::shared_ptr<Program_Merge> m_merge;

private:
    // Ends the job as failed with the reason as a status comment.
    void refuse(const std::string& reason);
};

} // namespace Velmora
