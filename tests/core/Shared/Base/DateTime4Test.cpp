// The second-resolution file-name stamp.

#include "Shared/Base/date_time_4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <string>

namespace {

// The stamp of one moment, built field by field without strftime's locale.
std::string stampOf(std::time_t t)
{
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%s_%02d_%04d_%02d_%02d_%02d", months[local.tm_mon], local.tm_mday,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

TEST(DateTime4, EnglishMonthDayYearAndTimeToTheSecond)
{
    // The stamp is taken between two readings of the clock, so it equals the stamp of one of them
    // (or of a second in between, when the process is slow).
    const std::time_t before = std::time(nullptr);
    const std::string stamp = date_time_4();
    const std::time_t after = std::time(nullptr);

    EXPECT_TRUE(std::regex_match(stamp, std::regex("(January|February|March|April|May|June|July|August|"
                                                   "September|October|November|December)_[0-9]{2}_[0-9]{4}_"
                                                   "[0-9]{2}_[0-9]{2}_[0-9]{2}")))
        << stamp;
    bool matched = false;
    for (std::time_t t = before; t <= after && !matched; ++t)
        matched = stamp == stampOf(t);
    EXPECT_TRUE(matched) << stamp;
}
