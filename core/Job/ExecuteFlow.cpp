/*
 * Registers a job whose run() returns at once, leaving options, status and merge untouched.
 */
#include "Job/ExecuteFlow.h"

namespace Velmora {

ExecuteFlow::ExecuteFlow(bool flag)
    : Job_Base(flag)
{
}

ExecuteFlow::~ExecuteFlow() = default;

void ExecuteFlow::run()
{
}

std::string ExecuteFlow::processDescription()
{
    return "Execute flow";
}

} // namespace Velmora
