// The bin-grid fit from trace locations: addToHasher for every populated bin of a rotated
// grid, then finishedAddingHasher, for 1000 × 1000 and 2000 × 2000 bins. The slope pairs of
// every fifth partner grow as nInline·nCrossline·(nInline + nCrossline)/5, so the larger grid
// is expected to take about 8 to 10 times as long.

#include "Shared/Volumes/Grid3D.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>

using namespace Velmora;

namespace {

void BM_BinGridFit(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const double c = std::cos(0.3), s = std::sin(0.3);
    for (auto _ : state) {
        Grid3D grid;
        const auto begin = std::chrono::steady_clock::now();
        for (int il = 0; il < n; ++il)
            for (int xl = 0; xl < n; ++xl)
                grid.addToHasher(il + 1000, xl + 2000, 0, 0, 5e5 + 25.0 * il * c - 12.5 * xl * s,
                                 6e6 + 25.0 * il * s + 12.5 * xl * c, 0, 0);
        const auto added = std::chrono::steady_clock::now();
        grid.finishedAddingHasher();
        const auto done = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(grid.m_xPerInline);
        const double add = std::chrono::duration<double>(added - begin).count();
        const double fit = std::chrono::duration<double>(done - added).count();
        state.SetIterationTime(add + fit);
        state.counters["add_s"] = add;
        state.counters["fit_s"] = fit;
        std::cout << "BinGridFit " << n << " x " << n << ": addToHasher " << add << " s, finishedAddingHasher " << fit
                  << " s" << std::endl;
    }
}

} // namespace

BENCHMARK(BM_BinGridFit)->Arg(1000)->Arg(2000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
