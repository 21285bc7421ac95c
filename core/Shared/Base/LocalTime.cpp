#include "Shared/Base/LocalTime.h"

#include <iomanip>
#include <locale>
#include <sstream>

namespace Velmora {

std::string localTimeText(std::time_t when, const char* pattern)
{
    // localtime_r: the shared buffer of localtime would let two threads overwrite each other.
    std::tm local{};
    localtime_r(&when, &local);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&local, pattern);
    return text.str();
}

} // namespace Velmora
