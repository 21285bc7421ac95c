#pragma once

// The one-line traces of the VNS windows' actions: the class and slot name, then the values the
// action passes on, separated by blanks.

#include "Shared/Base/Errors.h"

#include <sstream>

namespace Velmora {

template <class... T> void vnsTrace(const char* slot, const T&... values)
{
    std::ostringstream line;
    line << "VNSAnalysisWidget::" << slot;
    ((line << ' ' << values), ...);
    Errors::printLine(line.str());
}

} // namespace Velmora
