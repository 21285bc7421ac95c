// The grid steps of the gravity project and model: 10⁶ table rows binned onto 1000 × 1000 nodes
// by GravityGrid (O(rows + nodes)) and gridded with the gap fill by GravityModel_Grid;
// GravityGrid::interpolateInvalid on 500 × 500 nodes with 30 % gaps (O(invalid · (2r + 1)²) per
// pass); GravityGrid::computeTzMethod1 with R = 2 and 10 iterations on 500 × 500
// (O(nodes · (2R + 1)² · (1 + iterations))). Milliseconds per step, the load average beside them.

#include "Gravity/GravityGrid.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Times four grid operations on synthetic data with fixed seeds. Two helpers supply the input, a
// table of scattered points for the constructors that grid it and a ready-filled grid for the
// steps that work on existing nodes. Inputs are made outside the timed lambda, and only the
// seconds given to SetIterationTime count.
constexpr double kBin = 10;

// rows points scattered over n × n bins of size kBin, with a smooth value.
std::shared_ptr<Table> scattered(int64_t rows, int n)
{
    auto table = Table::instance("survey", 0);
    const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto no = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto v = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    std::mt19937 gen(11);
    // Coordinates cover 0 to n · kBin, so 1000 bins a side span 10000. A million uniform points
    // over a million bins average one per bin but leave roughly 37 % empty, which gives the gap
    // fill real work.
    std::uniform_real_distribution<double> u(0, n * kBin);
    for (int64_t k = 0; k < rows; ++k) {
        const auto r = static_cast<size_t>(table->row_add());
        const double x = u(gen), y = u(gen);
        table->putDouble(r, e, x);
        table->putDouble(r, no, y);
        table->putDouble(r, v, std::sin(x * 0.001) + std::cos(y * 0.002));
    }
    return table;
}

std::shared_ptr<GravityGrid> smoothGrid(int n, double gapFraction)
{
    auto g = std::make_shared<GravityGrid>(0, 0, kBin, n, n, "g");
    std::mt19937 gen(5);
    std::bernoulli_distribution gap(gapFraction);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            g->m_array->m_data[i][j] = std::sin(i * 0.02) * 50 + std::cos(j * 0.03) * 30 + 0.1 * i;
            // One draw per node, so a seed and fraction always give the same gaps. A fraction of 0
            // makes every node valid; gap nodes still hold the smooth value and are only flagged
            // invalid.
            g->m_valid->m_data[i][j] = !gap(gen);
        }
    return g;
}

void BM_GravityGridBinning(benchmark::State& state)
{
    static const auto table = scattered(1000000, 1000);
    for (auto _ : state) {
        QuietStdout quiet;
        // The grid is local to the lambda, so its destruction is timed along with the binning.
        state.SetIterationTime(secondsOf([&] { GravityGrid grid(0, 0, kBin, 1000, 1000, table, "", "survey"); }));
    }
    state.counters["load1"] = load1();
}
BENCHMARK(BM_GravityGridBinning)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GravityModelGridGridding(benchmark::State& state)
{
    // Static, so the million rows are generated once even if the function is entered again.
    static const auto table = scattered(1000000, 1000);
    for (auto _ : state)
        state.SetIterationTime(secondsOf([&] { GravityModel_Grid grid(0, 0, kBin, 1000, 1000, table, "survey"); }));
    state.counters["load1"] = load1();
}
BENCHMARK(BM_GravityModelGridGridding)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GravityGridInterpolateInvalid(benchmark::State& state)
{
    for (auto _ : state) {
        // A new grid for each iteration, because the step fills gaps in the grid it is called on;
        // reusing one would leave later iterations less to do. About 75000 of the 250000 nodes
        // start invalid.
        auto grid = smoothGrid(500, 0.3);
        QuietStdout quiet;
        state.SetIterationTime(secondsOf([&] { grid->interpolateInvalid(); }));
    }
    state.counters["load1"] = load1();
}
BENCHMARK(BM_GravityGridInterpolateInvalid)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GravityGridIntegration(benchmark::State& state)
{
    auto gx = smoothGrid(500, 0);
    // gx and gy begin as the same gap-free surface and are each differentiated along one axis, so
    // the two inputs belong to one consistent field. They are prepared once and shared by the
    // iterations, while the output grid is new each time.
    gx->computeDX(kBin);
    auto gy = smoothGrid(500, 0);
    gy->computeDY(kBin);
    for (auto _ : state) {
        auto grid = std::make_shared<GravityGrid>(0, 0, kBin, 500, 500, "tz");
        QuietStdout quiet;
        // With R = 2 and 10 iterations, the cost formula gives 250000 · 25 · 11, about 69 million
        // node visits.
        state.SetIterationTime(secondsOf([&] { grid->computeTzMethod1(gx, gy, 2, 10); }));
    }
    state.counters["load1"] = load1();
}
BENCHMARK(BM_GravityGridIntegration)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
