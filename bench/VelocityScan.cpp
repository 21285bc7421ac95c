// A semblance panel as the velocity picker makes it: 200 trial velocities over a CMP gather of 240
// traces × 1500 samples at 2 ms, each Moveout_Array::gather_ConstantVelocity (stretch 25) then
// Semblance::compute (window 11). The panel runs with 1 and with 15 workers (best of three each);
// reported: both panel times, E(15) = T(1) / (15 · T(15)) with the workers' CPU efficiency (process
// CPU seconds / (15 · wall seconds)) beside it, the load average, and the same panel by NumPy/SciPy
// (bench/velocityscan_peer.py, the acceptance checks' reference) with the ratio T(1) / T(peer).

#include "Gather/Gather.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Tools_System.h"
#include "Velocity/Moveout_Array.h"
#include "Velocity/Semblance.h"

#include "BenchSupport.h"
#include "CmpGatherBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 240;
constexpr int kSamples = 1500;
constexpr float kDigi = 2.0f;
constexpr int kVelocities = 200;

// Offsets 25 … 6000 m, the three reflectors of CmpGatherBench.h.
std::shared_ptr<Gather> cmpGather()
{
    return QuandorBench::cmpGather(kTraces, kSamples, kDigi);
}

// Seconds of one panel with the given worker count, and the process CPU seconds it used.
double panel(int workers, const std::shared_ptr<Gather>& gather, double& cpu)
{
    Tools_System::override_maxThreads(workers);
    auto moveout = std::make_shared<Moveout_Array>(0, kDigi, kSamples);
    Semblance semblance(0, kDigi, kSamples);
    moveout->gather_ConstantVelocity(gather, 25, 2000); // workers and outputs made before timing
    const CallTimes times = timedCall([&] {
        for (int v = 0; v < kVelocities; ++v) {
            moveout->gather_ConstantVelocity(gather, 25, 1500.0f + 10.0f * static_cast<float>(v));
            benchmark::DoNotOptimize(semblance.compute(moveout, 11)->m_data[700]);
        }
    });
    cpu = times.cpu;
    Tools_System::override_reset();
    return times.wall;
}

void BM_SemblancePanel(benchmark::State& state)
{
    auto gather = cmpGather();
    for (auto _ : state) {
        const double load = load1();
        double cpu1 = 0, cpu15 = 0;
        double t1 = 1e300, t15 = 1e300;
        for (int r = 0; r < 3; ++r) {
            double c = 0;
            const double a = panel(1, gather, c);
            if (a < t1) {
                t1 = a;
                cpu1 = c;
            }
            const double b = panel(15, gather, c);
            if (b < t15) {
                t15 = b;
                cpu15 = c;
            }
        }
        state.SetIterationTime(t15);
        std::string text;
        double peer = 0;
        if (runForOutput({"/usr/bin/python3", peerScript("velocityscan_peer.py")}, "VelocityScan", text))
            peer = peerValues(text)["panel_seconds"];
        state.counters["T1_ms"] = 1000 * t1;
        state.counters["T15_ms"] = 1000 * t15;
        state.counters["E15"] = t1 / (15 * t15);
        state.counters["cpu_eff1"] = cpu1 / t1;
        state.counters["cpu_eff15"] = cpu15 / (15 * t15);
        state.counters["peer_ms"] = 1000 * peer;
        state.counters["ratio_T1_to_peer"] = peer > 0 ? t1 / peer : 0;
        state.counters["load1"] = load;
    }
}

} // namespace

BENCHMARK(BM_SemblancePanel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
