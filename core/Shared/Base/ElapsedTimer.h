#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// Steady-clock stopwatch for timing file operations and long steps.
class ElapsedTimer {
public:
    ElapsedTimer();

    static ElapsedTimer& singleton();

    void sec(const std::string& label, bool reset = false);
    void milli(const std::string& label, bool reset = false);
    void micro(const std::string& label, bool reset = false);
    void nano(const std::string& label, bool reset = false);

    int64_t time_sec(bool reset = false);
    int64_t time_milli(bool reset = false);
    int64_t time_micro(bool reset = false);

    // Elapsed time in days, hours, minutes and seconds; never restarts, and several threads may
    // ask at once.
    std::string time();

    static int64_t now();

    int64_t m_start = 0; // steady clock in nanoseconds at start or last restart

private:
    void print(const std::string& label, const char* unit, int64_t divisor, bool reset);
    int64_t elapsed(int64_t divisor, bool reset);
};

} // namespace Velmora
