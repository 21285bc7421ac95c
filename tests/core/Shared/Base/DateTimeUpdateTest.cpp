/*
 * Checks the month/day/year hour:minute text of date_time_update(), for given moments and for the
 * current time. The table cases set a time zone, turn local fields into a moment and expect the
 * same fields back as text, so one zone must be in force for both conversions.
 */
#include "Shared/Base/date_time_update.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <string>

namespace {

// Seconds since the epoch of a local date and time under the zone now in force.
std::time_t localMoment(int year, int month, int day, int hour, int minute)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    // A negative value lets mktime work out whether daylight saving applies; 0 would put summer
    // times an hour off in zones that have it.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

// Runs the body under another time zone and restores the one before.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // m_had keeps an unset TZ apart from an empty one.
        if (const char* old = std::getenv("TZ")) {
            m_had = true;
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

} // namespace

TEST(DateTimeUpdate, GivenMomentsInTheLocalZone)
{
    struct Case {
        const char* zone;
        int year, month, day, hour, minute;
        const char* expected;
    };
    const Case cases[] = {
        {"UTC0", 2026, 3, 5, 9, 7, "03/05/26 09:07"},
        {"UTC0", 2026, 12, 31, 23, 59, "12/31/26 23:59"},
        {"EST5EDT,M3.2.0,M11.1.0", 2026, 3, 5, 9, 7, "03/05/26 09:07"},
        {"EST5EDT,M3.2.0,M11.1.0", 2000, 1, 1, 0, 0, "01/01/00 00:00"},
    };
    for (const Case& c : cases) {
        ZoneScope zone(c.zone);
        EXPECT_EQ(date_time_update(localMoment(c.year, c.month, c.day, c.hour, c.minute)), c.expected)
            << c.zone << " " << c.expected;
    }
    // One moment, two zones: the text follows the local zone.
    std::time_t moment;
    {
        // The inner scope ends before the next zone is set, but the moment outlives it. "CET-1"
        // means one hour ahead of UTC, so 23:59 on 12/31/26 becomes 00:59 on 01/01/27.
        ZoneScope zone("UTC0");
        moment = localMoment(2026, 12, 31, 23, 59);
    }
    ZoneScope zone("CET-1");
    EXPECT_EQ(date_time_update(moment), "01/01/27 00:59");
}

TEST(DateTimeUpdate, NowLiesBetweenTheStampsTakenAround)
{
    const std::string before = date_time_update(std::time(nullptr));
    const std::string text = date_time_update();
    const std::string after = date_time_update(std::time(nullptr));
    EXPECT_TRUE(std::regex_match(text, std::regex("^[0-9]{2}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}$"))) << text;
    // The minute may turn between the calls, so the text may match either neighbour.
    EXPECT_TRUE(text == before || text == after) << before << " " << text << " " << after;
}
