// Spiking deconvolution throughput at operator length L = 300 on traces of n = 4000 samples:
// the items-per-second figure is traces per second. Every trace has the same length, so the
// object allocates nothing per trace.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/SpikingDeconvolution.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Velmora;
using QuandorBench::randomValues;

namespace {

void BM_SpikingDeconvolution(benchmark::State& state)
{
    const auto n = static_cast<size_t>(state.range(1));
    const auto input = randomValues(n, 3);
    auto trace = Array_Float_1D::instance(n);
    SpikingDeconvolution decon;
    decon.m_operatorLength = state.range(0);
    for (auto _ : state) {
        trace->insertArray(n, input.data(), false);
        decon.apply(trace, true);
        benchmark::DoNotOptimize(trace->m_data);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_SpikingDeconvolution)->Args({300, 4000})->Unit(benchmark::kMillisecond);
