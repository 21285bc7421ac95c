#include "Gravity/date_time.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

std::string date_time()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The classic locale on the stream keeps the names English under any process locale.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&local, "%a %b %d %H:%M:%S %Y");
    return text.str();
}
