// Interpolator2D over 10^4 points (bin size 10): nearest and inverse_square at 1, 10, 100, 1000
// and 50000 bins from the data; Interpolator3D::interpolate for 10^6 node queries from 10^4
// samples, the shape of a VNS import. The square searches walk the occupied bins only, so a far
// query should cost about as much as a near one.

#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Numerics/Interpolator3D.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Velmora;

namespace {

// 10^4 points over a 10 km square (1000 × 1000 bins of 10).
std::shared_ptr<Interpolator2D> field()
{
    static std::shared_ptr<Interpolator2D> interp = [] {
        auto i = std::make_shared<Interpolator2D>(10, 10);
        std::mt19937 generator(1);
        std::uniform_real_distribution<double> u(0, 10000);
        for (int k = 0; k < 10000; ++k)
            i->add(u(generator), u(generator), k, 1);
        return i;
    }();
    return interp;
}

void Nearest(benchmark::State& state)
{
    auto interp = field();
    const double x = 10000 + 10.0 * static_cast<double>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(interp->nearest(x, 5000));
}

void InverseSquare(benchmark::State& state)
{
    auto interp = field();
    const double x = 10000 + 10.0 * static_cast<double>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(interp->inverse_square(x, 5000, 50));
}

void Interpolate3D(benchmark::State& state)
{
    Interpolator3D interp(50, 100, 20);
    std::mt19937 generator(2);
    std::uniform_real_distribution<double> u(0, 5000);
    std::uniform_real_distribution<double> z(0, 500);
    for (int k = 0; k < 10000; ++k)
        interp.add(u(generator), u(generator), z(generator), k);
    for (auto _ : state) {
        double sum = 0;
        // 100 × 100 nodes × 100 depths: 10^6 queries.
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j)
                for (int k = 0; k < 100; ++k)
                    sum += interp.interpolate(i * 50.0, j * 50.0, k * 5.0, 0);
        benchmark::DoNotOptimize(sum);
    }
}

} // namespace

BENCHMARK(Nearest)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(50000);
BENCHMARK(InverseSquare)->Arg(1)->Arg(10)->Arg(100)->Arg(1000)->Arg(50000);
BENCHMARK(Interpolate3D)->Unit(benchmark::kMillisecond)->Iterations(1);
