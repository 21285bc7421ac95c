// The layered inversion: run() for 3, 5 and 8 layers on picks of a known model, with the count
// of compute calls and the share of the run spent outside compute (the run's time less the
// count times one compute, target at most 5 %); and 8 objects on 8 threads against one,
// E(8) = T(1) / (8 · T(8)) (target >= 0.8) with the workers' CPU efficiency beside it.

#include "../tests/common/SwiFixtures.h"
#include "../tests/common/ThreadTiming.h"
#include "BenchSupport.h"

#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_PickList.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include <benchmark/benchmark.h>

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
    std::unique_ptr<SWI_Inversion> inv;
    double seconds = 0;
    for (auto _ : state) {
        inv = prepared(n, picks, 17);
        seconds = secondsOf([&] { inv->run(); });
        state.SetIterationTime(seconds);
    }
    const int64_t calls = inv->ComputeCount;
    // One compute on the final model, the median of nine.
    std::vector<double> one;
    for (int k = 0; k < 9; ++k)
        one.push_back(secondsOf([&] { inv->compute(inv->H, inv->Vs, inv->Vp, 0); }));
    const double perCompute = median(one);
    state.counters["compute_calls"] = static_cast<double>(calls);
    state.counters["compute_ms"] = 1000 * perCompute;
    state.counters["outside_compute_share"] = std::max(0.0, seconds - calls * perCompute) / seconds;
    state.counters["average_error"] = inv->AverageError;
    state.counters["load1"] = load1();
}

void BM_SwiInversionThreads(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const auto picks = QuandorTest::swiTwoLayerPicks();
    static double oneSeconds = 0;
    static double oneCpu = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<SWI_Inversion>> objects(static_cast<size_t>(threads));
        std::vector<double> cpu(static_cast<size_t>(threads));
        const double t = QuandorTest::gatedRun(
            threads, [&](int w) { objects[static_cast<size_t>(w)] = prepared(3, picks, 100 + static_cast<unsigned>(w)); },
            [&](int w) {
                const double start = QuandorTest::threadCpuSeconds();
                objects[static_cast<size_t>(w)]->run();
                cpu[static_cast<size_t>(w)] = QuandorTest::threadCpuSeconds() - start;
            });
        state.SetIterationTime(t);
        // Each thread runs one object: T(1) is one object's run, so E(N) compares N objects in
        // T(N) with N runs of one.
        double meanCpu = 0;
        for (double c : cpu)
            meanCpu += c / threads;
        if (threads == 1) {
            oneSeconds = t;
            oneCpu = meanCpu;
        }
        if (oneSeconds > 0) {
            state.counters["E"] = oneSeconds / t;
            state.counters["E_cpu"] = oneCpu / meanCpu;
        }
    }
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiInversionRun)->Arg(3)->Arg(5)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiInversionThreads)->Arg(1)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
