#include "Job/date_time_4.h"

#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>

std::string date_time_4()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The classic locale on the stream keeps the month English under any process locale.
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << std::put_time(&local, "%B_%d_%Y_%H_%M_%S");
    return text.str();
}
