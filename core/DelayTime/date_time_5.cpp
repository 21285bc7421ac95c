/*
 * Formats the current local time, to the minute, as underscore-joined text.
 */
#include "DelayTime/date_time_5.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

std::string date_time_5()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::ostringstream text;
    // Keeps the month name English whatever the global locale.
    text.imbue(std::locale::classic());
    text << std::put_time(&local, "%B_%d_%Y_%H_%M");
    return text.str();
}
