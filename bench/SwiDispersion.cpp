// Dispersion images of shot gathers: compute_dispersion for 48, 96 and 192 traces at transform
// lengths 1024 and 2048, 200 velocities up to 100 Hz, against numpy's phase-shift sums on the
// same spectra in the same run (speedup_vs_numpy = numpy's seconds / ours, target >= 1), with
// the allocations of loading a gather once the trace pool has grown (target 0). The interactive
// goal is the 48-trace, N = 1024 figure against 100 ms.

#include "../tests/common/CountingAllocator.h"
#include "BenchFiles.h"
#include "BenchSupport.h"
#include "SwiDispersionPeer.h"

#include "Gather/Gather.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorBench;

namespace {

std::shared_ptr<Gather> shotGather(int traces, int samples)
{
    SWI_Shot_Gather g(1, true, samples, 2.0);
    const auto noise = randomValues(static_cast<size_t>(traces) * samples, 5);
    for (int n = 0; n < traces; ++n) {
        const double x = 2.0 * (n + 1);
        auto s = Array_Float_1D::instance(static_cast<uint64_t>(samples));
        for (int i = 0; i < samples; ++i) {
            const double t = i * 0.002 - 0.05 - x / 300;
            const double a = M_PI * M_PI * 400 * t * t;
            s->m_data[i] = static_cast<float>((1 - 2 * a) * std::exp(-a)) + 0.01f * noise[static_cast<size_t>(n * samples + i)];
        }
        g.add_trace(0, 0, 0, x, 0, 0, x, 90, s);
    }
    return g.m_gather;
}

void BM_SwiDispersion(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    const int samples = static_cast<int>(state.range(1));
    auto gather = shotGather(traces, samples);
    SWI_Math math;
    {
        QuietStdout quiet;
        math.insert_gather(gather);
        // Once the pool has grown, loading another gather of the same shape allocates nothing
        // in the pool and its transforms.
        QuandorTest::allocationCountStart();
        math.insert_gather(gather);
        const auto counted = QuandorTest::allocationCountStop();
        state.counters["allocs_per_gather"] = static_cast<double>(counted.count);
    }
    double best = 1e300;
    for (auto _ : state) {
        best = bestOfThree(state, [&] {
            return secondsOf([&] { math.compute_dispersion(100, 1000, 2, 200, 200, 100, false, false); });
        });
    }
    state.counters["library_ms"] = 1000 * best;
    state.counters["cells"] = static_cast<double>(math.m_frequencyCount) * math.m_velocityCount;

    // The peer works on the same spectra and grid.
    const auto peer = swiDispersionPeer(math, "SwiDispersion");
    if (peer.count("seconds")) {
        state.counters["numpy_ms"] = 1000 * peer.at("seconds");
        state.counters["speedup_vs_numpy"] = peer.at("seconds") / best;
    }
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiDispersion)
    ->ArgsProduct({{48, 96, 192}, {1024, 2048}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
