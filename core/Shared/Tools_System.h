#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// Probes of the machine and the process.
class Tools_System {
public:
    static int maxThreads();
    static int64_t megabytes();
    static std::string memory_vmsize();
    static std::string memory_vmsrss();

private:
    static std::string statusLine(const char* key);
};

} // namespace Velmora
