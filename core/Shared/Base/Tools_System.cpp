/*
 * Answers how many threads and how much memory the machine has, and reads the process's own memory
 * figures from the Linux status file. The first two look at a process-wide atomic override before
 * they ask the system.
 */
#include "Shared/Base/Tools_System.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>
#include <thread>

namespace Velmora {

namespace {
std::atomic<int> s_threadsOverride{-1};
std::atomic<int64_t> s_megabytesOverride{-1};
} // namespace

// Any negative value is stored as -1 and switches the override off; 0 is a real override.
void Tools_System::override_maxThreads(int threads) { s_threadsOverride = threads < 0 ? -1 : threads; }
void Tools_System::override_megabytes(int64_t megabytes) { s_megabytesOverride = megabytes < 0 ? -1 : megabytes; }

void Tools_System::override_reset()
{
    s_threadsOverride = -1;
    s_megabytesOverride = -1;
}

// May return 0, since hardware_concurrency does so when the count is unknown.
int Tools_System::maxThreads()
{
    const int forced = s_threadsOverride;
    if (forced >= 0)
        return forced;
    return static_cast<int>(std::thread::hardware_concurrency());
}

int64_t Tools_System::megabytes()
{
    const int64_t forced = s_megabytesOverride;
    if (forced >= 0)
        return forced;
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes, so 4194304 units of 4096 give 16384. The product is
    // formed in 64 bits.
    return static_cast<int64_t>(static_cast<uint64_t>(info.totalram) * info.mem_unit / 1048576ULL);
}

// The key must end with its colon, which the failure text cuts off. A found line is returned
// whole, with its line end.
std::string Tools_System::statusLine(const char* key)
{
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return "Could not open proc status file";
    const size_t keyLength = std::strlen(key);
    char line[128];
    std::string result;
    bool found = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, key, keyLength) == 0) {
            result = line;
            found = true;
            break;
        }
    }
    std::fclose(f);
    if (!found) {
        std::string name(key, keyLength - 1); // without the colon
        return "Did not find key " + name + " in proc status file";
    }
    return result;
}

std::string Tools_System::memory_vmsize() { return statusLine("VmSize:"); }
std::string Tools_System::memory_vmsrss() { return statusLine("VmRSS:"); }

} // namespace Velmora
