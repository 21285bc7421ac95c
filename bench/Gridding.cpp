// Gap filling of the grid interpolators on 2000 x 2000 and 4000 x 2000 cells with 0.1 % and
// 1 % data cells (fixed seed), radius 10 and 25, with and without weights; the counters give
// the pass count. At equal density and radius the 4000 x 2000 run should take at most 2.2 times
// the 2000 x 2000 one. Also direct_exponential on 1e5 cells x 1e3 points, for information.

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

struct Sample {
    int32_t i;
    int32_t j;
    float value;
    float weight;
};

// The data cells of one case, the same on every run.
std::vector<Sample> samples(int32_t nx, int32_t ny, double fraction)
{
    std::mt19937 gen(20240611);
    std::uniform_int_distribution<int32_t> ui(0, nx - 1);
    std::uniform_int_distribution<int32_t> uj(0, ny - 1);
    std::uniform_real_distribution<float> value(1000, 3000);
    std::uniform_real_distribution<float> weight(0.5f, 4.0f);
    const int64_t n = static_cast<int64_t>(fraction * nx * ny);
    std::vector<Sample> out;
    out.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k)
        out.push_back({ui(gen), uj(gen), value(gen), weight(gen)});
    return out;
}

// Arguments: cells along x, cells along y, data cells per thousand cells ×10 (1 = 0.1 %),
// radius, use of weights.
template <typename Interpolator>
void runFinish(benchmark::State& state)
{
    const int32_t nx = static_cast<int32_t>(state.range(0));
    const int32_t ny = static_cast<int32_t>(state.range(1));
    const double fraction = state.range(2) / 1000.0;
    const int32_t radius = static_cast<int32_t>(state.range(3));
    const bool useWeights = state.range(4) != 0;
    const auto data = samples(nx, ny, fraction);
    Interpolator grid(nx, ny);
    for (auto _ : state) {
        state.PauseTiming();
        grid.clear();
        for (const auto& s : data)
            grid.add(s.i, s.j, s.value, s.weight);
        state.ResumeTiming();
        benchmark::DoNotOptimize(grid.finish(radius, useWeights));
    }
    state.counters["passes"] = grid.m_passes;
    state.counters["cells"] = static_cast<double>(nx) * ny;
}

void argsFor(benchmark::internal::Benchmark* b)
{
    for (int64_t nx : {2000, 4000})
        for (int64_t density : {1, 10})
            for (int64_t radius : {10, 25})
                for (int64_t weights : {0, 1})
                    b->Args({nx, 2000, density, radius, weights});
    b->Unit(benchmark::kMillisecond)->Iterations(1);
}

void BM_EmptyGrid_Finish(benchmark::State& state)
{
    runFinish<Interpolator_EmptyGrid>(state);
}
BENCHMARK(BM_EmptyGrid_Finish)->Apply(argsFor);

void BM_EmptyGridDouble_Finish(benchmark::State& state)
{
    runFinish<Interpolator_EmptyGrid_Double>(state);
}
BENCHMARK(BM_EmptyGridDouble_Finish)->Apply(argsFor);

// Cells x points by design: 1e5 cells (400 x 250 after the margin) against 1e3 points.
void BM_SimpleGrid_DirectExponential(benchmark::State& state)
{
    auto x = Bounds::instance();
    auto y = Bounds::instance();
    x->expand(0);
    x->expand(3940);
    y->expand(0);
    y->expand(2440);
    Interpolator_SimpleGrid grid(10, x, y);
    const int n = 1000;
    auto xs = Array_Double_1D::instance(n);
    auto ys = Array_Double_1D::instance(n);
    auto vs = Array_Double_1D::instance(n);
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (int k = 0; k < n; ++k) {
        xs->put(k, 3940 * u(gen));
        ys->put(k, 2440 * u(gen));
        vs->put(k, 1000 + 2000 * u(gen));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(grid.direct_exponential(xs, ys, vs, 500));
    state.counters["cells"] = static_cast<double>(grid.m_numX) * grid.m_numY;
    state.counters["points"] = n;
}
BENCHMARK(BM_SimpleGrid_DirectExponential)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
