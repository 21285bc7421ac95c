/*
 * Measures the time since a start point kept in nanoseconds, and prints it, returns it as a number
 * or formats it as text. The printing and the numeric calls each pass a divisor to one shared
 * helper, which can also move the start point, so that later readings count from there. The
 * divisions drop the fraction: 1,999,999,999 ns reads as 1 second.
 */
#include "Shared/Base/ElapsedTimer.h"

#include <chrono>
#include <cstdio>

namespace Velmora {

ElapsedTimer::ElapsedTimer() : m_start(now()) {}

ElapsedTimer& ElapsedTimer::singleton()
{
    // Built on the first call, so the shared timer counts from then until it is restarted.
    static ElapsedTimer timer;
    return timer;
}

int64_t ElapsedTimer::now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void ElapsedTimer::print(const std::string& label, const char* unit, int64_t divisor, bool reset)
{
    const int64_t e = now() - m_start;
    std::printf("%s, %s = %lld\n", label.c_str(), unit, static_cast<long long>(e / divisor));
    std::fflush(stdout);
    // Restarting after the output keeps the time spent writing the line out of the next interval.
    if (reset)
        m_start = now();
}

void ElapsedTimer::sec(const std::string& label, bool reset) { print(label, "sec", 1000000000LL, reset); }
void ElapsedTimer::milli(const std::string& label, bool reset) { print(label, "millisec", 1000000LL, reset); }
void ElapsedTimer::micro(const std::string& label, bool reset) { print(label, "microsec", 1000LL, reset); }
void ElapsedTimer::nano(const std::string& label, bool reset) { print(label, "nanosec", 1LL, reset); }

int64_t ElapsedTimer::elapsed(int64_t divisor, bool reset)
{
    const int64_t first = now();
    // The old start is kept because a reset overwrites m_start before the subtraction.
    const int64_t old = m_start;
    if (reset)
        m_start = now();
    return (first - old) / divisor;
}

int64_t ElapsedTimer::time_sec(bool reset) { return elapsed(1000000000LL, reset); }
int64_t ElapsedTimer::time_milli(bool reset) { return elapsed(1000000LL, reset); }
int64_t ElapsedTimer::time_micro(bool reset) { return elapsed(1000LL, reset); }

std::string ElapsedTimer::time()
{
    const int64_t e = now() - m_start;
    // For 93,784 s: 1 day leaves r = 7384, 2 hours leave r2 = 184, which is 3 minutes and 4
    // seconds, written as "1 d 2 h 3 m 4 s".
    const int64_t days = e / 86400000000000LL;
    const int64_t s = e / 1000000000LL;
    const int64_t r = s - days * 86400;
    const int64_t hours = r / 3600;
    const int64_t r2 = r - hours * 3600;
    const int64_t minutes = r2 / 60;
    const int64_t seconds = r2 - minutes * 60;
    // A buffer of this call's own: the job's failure path reads the job's timer from another
    // thread while the job's thread reads it too.
    char text[96];
    if (days > 0)
        std::snprintf(text, sizeof text, "%d d %d h %d m %d s", static_cast<int>(days),
                      static_cast<int>(hours), static_cast<int>(minutes), static_cast<int>(seconds));
    else if (hours > 0)
        std::snprintf(text, sizeof text, "%d h %d m %d s", static_cast<int>(hours),
                      static_cast<int>(minutes), static_cast<int>(seconds));
    else
        std::snprintf(text, sizeof text, "%d min %d sec", static_cast<int>(minutes),
                      static_cast<int>(seconds));
    return std::string(text);
}

} // namespace Velmora
