// Triangulation::generate on 1000, 4000 and 16000 random points. The face scan per insertion is
// linear, so the whole is O(n²): four times the points may take about 16 to 20 times as long.
// bench/triangulation_peer.py times scipy.spatial.Delaunay on the same point sets.

#include "Shared/Geometry/Triangulation.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace Velmora;

namespace {

void Generate(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> u(0, 10000);
    // The add and generate lines go to standard output: read the benchmark lines only.
    Triangulation t;
    for (int k = 0; k < n; ++k)
        t.add(u(generator), u(generator), k);
    for (auto _ : state)
        t.generate();
    state.counters["faces"] = static_cast<double>(t.m_faces.size());
}

} // namespace

BENCHMARK(Generate)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Iterations(1);
