// The layered inversion: run() for 3, 5 and 8 layers on picks of a known model, with the count
// of compute calls and the share of the run spent outside compute (the run's time less the time
// its compute calls took, target at most 5 %); and 8 objects on 8 threads against the same 8 one
// after another on one thread, E(8) = T(1) / (8 · T(8)) (target >= 0.8), with the workers' CPU
// efficiency and the deal's imbalance (the longest worker's CPU over the mean) beside it.
//
// The compute calls are timed where they happen: one compute costs more or less with the model
// (a model with fewer modes in the scan scans every velocity), so the final model's cost times
// the count is not the time the calls took. The run's object hands each call to a twin prepared
// alike, whose compute is the timed one; the moves see the same misfits. Each of the 8 objects
// has its own seed, so their runs differ: T(1) runs the same 8.

#include "../tests/common/SwiFixtures.h"
#include "../tests/common/ThreadTiming.h"
#include "BenchSupport.h"

#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_PickList.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

std::unique_ptr<SWI_Inversion> prepared(int n, const std::vector<std::pair<double, double>>& picks, unsigned seed)
{
    auto inv = std::make_unique<SWI_Inversion>();
    inv->Verbose = false;
    for (const auto& [f, v] : picks)
        inv->PickList->add(0, f, v);
    inv->prep(n, 0.25, 0.25);
    for (int i = 0; i < n; ++i)
        inv->H->m_data[i] = 20.0 / n;
    inv->MinThickness = 0.5 * 20.0 / n;
    inv->MaxThickness = 1.5 * 20.0 / n;
    inv->Rho->clear(2000);
    inv->SeedProvider = [seed] { return seed; };
    return inv;
}

void BM_SwiInversionRun(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto picks = QuandorTest::swiTwoLayerPicks();
    std::unique_ptr<SWI_Inversion> inv, twin;
    double seconds = 0;
    double inside = 0;
    for (auto _ : state) {
        inv = prepared(n, picks, 17);
        twin = prepared(n, picks, 17);
        inside = 0;
        inv->Evaluator = [&](const std::shared_ptr<Array_Double_1D>& h, const std::shared_ptr<Array_Double_1D>& vs,
                             const std::shared_ptr<Array_Double_1D>& vp) {
            double e = 0;
            inside += secondsOf([&] { e = twin->compute(h, vs, vp, 0); });
            return e;
        };
        seconds = secondsOf([&] { inv->run(); });
        state.SetIterationTime(seconds);
    }
    const int64_t calls = inv->ComputeCount;
    state.counters["compute_calls"] = static_cast<double>(calls);
    state.counters["compute_ms"] = calls > 0 ? 1000 * inside / static_cast<double>(calls) : 0;
    state.counters["outside_compute_share"] = std::max(0.0, seconds - inside) / seconds;
    // The run's last call is the final model's: the twin holds its misfit.
    state.counters["average_error"] = twin->AverageError;
    state.counters["load1"] = load1();
}

void BM_SwiInversionThreads(benchmark::State& state)
{
    constexpr int Objects = 8;
    const int threads = static_cast<int>(state.range(0));
    const auto picks = QuandorTest::swiTwoLayerPicks();
    static double oneSeconds = 0;
    static double oneCpu = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SWI_Inversion>> objects(static_cast<size_t>(Objects));
        std::vector<double> cpu(static_cast<size_t>(threads));
        // Worker w runs objects w, w + threads, …: all 8 on one thread, one each on 8.
        const double t = QuandorTest::gatedRun(
            threads,
            [&](int w) {
                for (int o = w; o < Objects; o += threads)
                    objects[static_cast<size_t>(o)] = prepared(3, picks, 100 + static_cast<unsigned>(o));
            },
            [&](int w) {
                const double start = QuandorTest::threadCpuSeconds();
                for (int o = w; o < Objects; o += threads)
                    objects[static_cast<size_t>(o)]->run();
                cpu[static_cast<size_t>(w)] = QuandorTest::threadCpuSeconds() - start;
            });
        state.SetIterationTime(t);
        double totalCpu = 0;
        double longestCpu = 0;
        for (double c : cpu) {
            totalCpu += c;
            longestCpu = std::max(longestCpu, c);
        }
        if (threads == 1) {
            oneSeconds = t;
            oneCpu = totalCpu;
        }
        if (oneSeconds > 0) {
            state.counters["E"] = oneSeconds / (threads * t);
            state.counters["E_cpu"] = oneCpu / totalCpu;
        }
        state.counters["imbalance"] = longestCpu / (totalCpu / threads);
    }
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiInversionRun)->Arg(3)->Arg(5)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiInversionThreads)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
