#pragma once

// A binary import worker that nothing starts: its run does nothing.

#include "Job/Job_Base.h"

#include <memory>
#include <string>

namespace Velmora {

class BinaryImportJob_Dataset : public Job_Base {
public:
    explicit BinaryImportJob_Dataset(bool flag = true)
        : Job_Base(flag)
    {
    }
    void run() override {}
    std::string processDescription() override { return "Import binary geometry - subthread"; }

    std::shared_ptr<void> m_shared;
    std::string m_text;
};

} // namespace Velmora
