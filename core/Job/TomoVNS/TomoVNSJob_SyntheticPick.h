#pragma once

// Replaces the "Pick_User" picks of every live gather of a merge by the first breaks a VNS model
// predicts. A trace the model cannot time keeps its pick; a missing model or a merge that does
// not open ends "Failed" with the cause and changes no pick.

#include "Job/Job_Base.h"

#include <string>

namespace Velmora {

class TomoVNSJob_SyntheticPick : public Job_Base {
public:
    explicit TomoVNSJob_SyntheticPick(bool flag = false);
    ~TomoVNSJob_SyntheticPick() override;

    void run() override;
    std::string processDescription() override;
};

} // namespace Velmora
