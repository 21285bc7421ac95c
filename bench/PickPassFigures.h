#pragma once

// What the pick-pass benchmarks share: the figures of timed passes (their median and the
// machine's load come from BenchSupport.h), and the peer script of the column schemes (its
// input goes to the benchmark folder of BenchFiles.h).

#include "../tests/common/CountingAllocator.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorBench {

// The figures of a pass over `picks` picks on `threads` threads from its timed passes and their
// processor times: picks per second, E(N) = T(1) / (N · T(N)) and E_cpu = CPU(1) / CPU(N); a
// one-thread run becomes the reference.
inline void passFigures(benchmark::State& state, OneThreadReference& one, int threads, size_t picks,
                        const std::vector<double>& pass, const std::vector<double>& cpu)
{
    const double t = median(pass);
    state.counters["picks_per_s"] = static_cast<double>(picks) / t;
    scalingFigures(state, one, threads, t, median(cpu));
}

// Allocations per pick, those above 1 KB and the largest, from the counting allocator.
inline void allocationFigures(benchmark::State& state, const QuandorTest::AllocationCount& counted, size_t picks)
{
    state.counters["allocs_per_pick"] = static_cast<double>(counted.count) / static_cast<double>(picks);
    state.counters["allocs_above_1KB"] = static_cast<double>(counted.large);
    state.counters["largest_bytes"] = static_cast<double>(counted.largest);
}

// Seconds per pick of two pick sets run in alternating passes, seven of each, so that a change
// in the machine's load meets both; the iteration time is the first set's pass. Sets
// us_per_pick and us_per_pick_half and gives the ratio of the medians.
inline double alternatingPerPick(benchmark::State& state, size_t firstPicks, const std::function<double()>& first,
                                 const std::function<double()>& second)
{
    std::vector<double> a, b;
    for (auto _ : state) {
        for (int run = 0; run < 7; ++run) {
            a.push_back(first());
            b.push_back(second());
        }
        state.SetIterationTime(median(a) * static_cast<double>(firstPicks));
    }
    state.counters["us_per_pick"] = 1e6 * median(a);
    state.counters["us_per_pick_half"] = 1e6 * median(b);
    return median(a) / median(b);
}

// scikit-fmm's travel_time on a slowness section in `file` (bench/fmm_peer.py): best seconds of
// three and its time at the last column on the source row. False with the reason when it did
// not run.
inline bool fmmPeer(const std::string& file, double dx, double dz, int column, int row, double& seconds,
                    double& lastTime, std::string& reason)
{
    const std::string script = QuandorBench::peerScript("fmm_peer.py");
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
