#pragma once

// The sub-windows of the delay-time workbench that are not complete yet keep the calls their
// workbench makes: each prints its trace line and appends it to the caller's list, so the order
// of a reload can be followed from outside.

#include "Shared/Base/Errors.h"

#include <string>
#include <vector>

namespace Velmora {

inline void traceCall(std::vector<std::string>& calls, const std::string& line)
{
    Errors::printLine(line);
    calls.push_back(line);
}

} // namespace Velmora
