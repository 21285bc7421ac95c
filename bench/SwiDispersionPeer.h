#pragma once

// NumPy's phase-shift sums on the spectra a dispersion workspace holds (swi_dispersion_peer.py),
// for the benchmarks that compare the library's image with it in the same run.

#include "BenchFiles.h"
#include "BenchSupport.h"

#include "SWI/SWI_Math.h"
#include "SWI/SWI_Trace.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace QuandorBench {

// The peer's values ("seconds", "sum") on the workspace's spectra and grid; empty when it failed.
inline std::map<std::string, double> swiDispersionPeer(const Velmora::SWI_Math& math, const char* who)
{
    const std::filesystem::path peerFolder = folder().file("swi_dispersion");
    std::filesystem::create_directories(peerFolder);
    {
        std::ofstream spectra(peerFolder / "spectra.bin", std::ios::binary);
        for (int n = 0; n < math.m_traceCount; ++n) {
            const Velmora::SWI_Trace& t = *math.m_pool[static_cast<size_t>(n)];
            for (int j = 0; j < math.m_frequencyCount; ++j) {
                const double v[2] = {t.m_real[j], t.m_imag[j]};
                spectra.write(reinterpret_cast<const char*>(v), sizeof v);
            }
        }
        std::ofstream offsets(peerFolder / "offsets.txt");
        offsets.precision(17);
        for (int n = 0; n < math.m_traceCount; ++n)
            offsets << math.m_pool[static_cast<size_t>(n)]->m_offset << "\n";
    }
    std::string out;
    char grid[256];
    std::snprintf(grid, sizeof grid, "%d %d %.17g %.17g %.17g %d", math.m_traceCount, math.m_frequencyCount,
                  math.m_frequencyStep, math.m_minVelocity, math.m_velocityStep, math.m_velocityCount);
    std::map<std::string, double> values;
    if (runForOutput({"/usr/bin/python3", peerScript("swi_dispersion_peer.py"), peerFolder.string(), grid}, who, out))
        values = peerValues(out);
    std::filesystem::remove_all(peerFolder);
    return values;
}

} // namespace QuandorBench
