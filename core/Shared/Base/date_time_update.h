#pragma once

#include <ctime>
#include <string>

// The short stamp of when something happened (job start and end dates, project creation and
// change dates): local time as "%m/%d/%y %H:%M". Digits only, so the process locale cannot
// change it. In the global namespace, as every caller uses it.
std::string date_time_update();

// The same stamp for a given moment, for callers that already hold the time.
std::string date_time_update(std::time_t when);
