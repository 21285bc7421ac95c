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

    // Test seam: while an override is set (>= 0), the probe answers it instead of the machine.
    // Only tests set and reset these; the jobs size their workers from the probes.
    static void override_maxThreads(int threads);
    static void override_megabytes(int64_t megabytes);
    static void override_reset();

private:
    static std::string statusLine(const char* key);
};

} // namespace Velmora
