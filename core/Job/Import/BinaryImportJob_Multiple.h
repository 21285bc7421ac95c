#pragma once

// The job registered as "BinaryImportJob_Multiple": one binary import per sub-folder of
// "ParentPath" that holds the three files, each in a child job on this thread, with line
// numbers shifted per sub-folder. No combined merge is built ("is_mega_merge" ends "Failed").

#include "Job/Job_Base.h"

#include <string>
#include <vector>

namespace Velmora {

class BinaryImportJob_Multiple : public Job_Base {
public:
    explicit BinaryImportJob_Multiple(bool flag = true);
    ~BinaryImportJob_Multiple() override;
    void run() override;
    std::string processDescription() override;

    // The dataset folder names the children wrote, in order.
    std::vector<std::string> m_datasetNames;
};

} // namespace Velmora
