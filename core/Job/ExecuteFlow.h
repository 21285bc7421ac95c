#pragma once

// The job registered as "ExecuteFlow": kept for stored launches of older windows, it does
// nothing; processing sequences run as "ExecuteFlow_Shot".

#include "Job/Job_Base.h"

namespace Velmora {

class ExecuteFlow : public Job_Base {
public:
    explicit ExecuteFlow(bool flag = false);
    ~ExecuteFlow() override;

    void run() override;
    std::string processDescription() override;
};

} // namespace Velmora
