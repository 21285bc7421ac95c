#pragma once

// What the pick-pass benchmarks share: the median of timed passes, the machine's load next to
// each figure, and the peer script of the column schemes (its input goes to the benchmark
// folder of BenchFiles.h).

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorBench {

inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The one-minute load average, reported beside the figures of a shared machine.
inline double load1()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

// scikit-fmm's travel_time on a slowness section in `file` (bench/fmm_peer.py): best seconds of
// three and its time at the last column on the source row. False with the reason when it did
// not run.
inline bool fmmPeer(const std::string& file, double dx, double dz, int column, int row, double& seconds,
                    double& lastTime, std::string& reason)
{
    const std::string script = (std::filesystem::path(__FILE__).parent_path() / "fmm_peer.py").string();
    std::string out;
    if (!runForOutput({"/usr/bin/python3", script, file, std::to_string(dx), std::to_string(dz),
                       std::to_string(column), std::to_string(row)},
                      "fmm_peer", out)) {
        reason = "cannot start /usr/bin/python3";
        return false;
    }
    std::istringstream words(out);
    std::string first;
    words >> first;
    if (first.empty() || first == "skip") {
        reason = first.empty() ? "the peer script printed nothing" : out;
        return false;
    }
    seconds = std::atof(first.c_str());
    words >> lastTime;
    return seconds > 0;
}

} // namespace QuandorBench
