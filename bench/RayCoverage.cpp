// Straight-ray coverage: 1e6 (and 2e6) rays of 100 m to 5 km into one coverage of bin size 50,
// then the transfer onto a 1000 x 1000 model grid. Twice the rays should take at most 2.2 times
// the time; the rate counter gives rays per second.

#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Grids/ModelGrid.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

using namespace Velmora;

namespace {

struct Ray {
    double x1, y1, x2, y2;
};

// Rays inside a 20 km square, the same on every run.
std::vector<Ray> rays(int64_t n)
{
    std::mt19937 gen(4242);
    std::uniform_real_distribution<double> pos(5000, 15000);
    std::uniform_real_distribution<double> length(100, 5000);
    std::uniform_real_distribution<double> angle(0, 6.283185307179586);
    std::vector<Ray> out;
    out.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        const double x = pos(gen);
        const double y = pos(gen);
        const double l = length(gen);
        const double a = angle(gen);
        out.push_back({x, y, x + l * std::cos(a), y + l * std::sin(a)});
    }
    return out;
}

void BM_CrudeRayCoverage_Add(benchmark::State& state)
{
    const auto data = rays(state.range(0));
    for (auto _ : state) {
        auto cover = std::make_shared<CrudeRayCoverage>(50);
        for (const auto& r : data)
            cover->add(r.x1, r.y1, r.x2, r.y2);
        benchmark::DoNotOptimize(cover->m_map.size());
        state.counters["bins"] = static_cast<double>(cover->m_map.size());
    }
    state.counters["rays_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CrudeRayCoverage_Add)->Arg(1000000)->Arg(2000000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_CrudeCoverAppend(benchmark::State& state)
{
    const auto data = rays(1000000);
    auto cover = std::make_shared<CrudeRayCoverage>(50);
    for (const auto& r : data)
        cover->add(r.x1, r.y1, r.x2, r.y2);
    for (auto _ : state) {
        auto grid = std::make_shared<ModelGrid>();
        grid->set(0, 0, 20, 0, 1000, 1000);
        grid->arrayFloat2D_get("RayPath_MinOffset", 100000);
        // The transfer prints one line; keep it out of the report.
        std::ostringstream sink;
        auto* old = std::cout.rdbuf(sink.rdbuf());
        grid->crude_cover_append(cover);
        std::cout.rdbuf(old);
    }
    state.counters["bins"] = static_cast<double>(cover->m_map.size());
}
BENCHMARK(BM_CrudeCoverAppend)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
