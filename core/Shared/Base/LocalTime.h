#pragma once

#include <ctime>
#include <string>

namespace Velmora {

// A moment as local time in a strftime pattern, with English day and month names whatever the
// process locale: the one formatter of the date stamps that name files and fill records.
std::string localTimeText(std::time_t when, const char* pattern);

} // namespace Velmora
