#pragma once

#include "Shared/Base/Errors.h"

#include <sstream>

namespace Velmora {

// One diagnostic line on standard output from its pieces, numbers in the stream's default
// format, written whole under the reporter's print lock.
template <class... Pieces> void imaging_print(const Pieces&... pieces)
{
    std::ostringstream line;
    (line << ... << pieces);
    Errors::printLine(line.str());
}

} // namespace Velmora
