/*
 * Asks the C++ library for the thread count, sysinfo for the total memory, and /proc/self/status
 * for the process's own memory lines, reading afresh at every call.
 */
#include "Shared/Tools_System.h"

#include <cstdio>
#include <cstring>
#include <sys/sysinfo.h>
#include <thread>

namespace Velmora {

int Tools_System::maxThreads()
{
    // 0 when the library cannot tell the count.
    return static_cast<int>(std::thread::hardware_concurrency());
}

int64_t Tools_System::megabytes()
{
    struct sysinfo info;
    if (sysinfo(&info) != 0)
        return 0;
    // totalram counts units of mem_unit bytes: 4194304 units of 4096 bytes give 16384.
    return static_cast<int64_t>(static_cast<uint64_t>(info.totalram) * info.mem_unit / 1048576ULL);
}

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
        // The colon in the key makes the prefix match a whole field name.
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
