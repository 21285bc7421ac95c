// The forward gravity computation of a layered (second-generation) model: 200 × 200 valid nodes,
// 20 layers (3 of block size 1, 5 of 2, 12 of 4), radius 20 and 40, on T = 1, 2, 4, 8 and 15
// threads (set with Tools_System::override_maxThreads). Reports point-mass terms per second,
// E(T) = T(1) / (T · T(T)) with E_cpu = CPU(1) / CPU(T) and the load average beside it, the
// share count (the first generation's split, all shares on one set of nine result arrays), the
// memory (3 × 4 · NX · NY · NZ bytes) and build time of the per-node view, and the ratio to the
// first-generation computation on the same per-node cells, nodes, radius and threads, run in the
// same process (target: within 10 %). The peer is NumPy, bench/gravity_forward_peer.py's sum over
// the per-node view for 2500 nodes against the library on one thread (target: at least twice as
// fast). Model creation of 400 × 400 nodes and 20 layers from 10^5 surface points is timed too.

#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelV2.h"
#include "Gravity/GravityModelV2_Grid.h"
#include "Gravity/GravityModelV2_Volume.h"
#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "GravityBench.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 200;
constexpr int kLayers = 20;

std::shared_ptr<Table> surfaceTable(int rows, double extent, unsigned seed)
{
    auto table = Table::instance("surface", 0);
    const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto v = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(0, extent);
    for (int k = 0; k < rows; ++k) {
        const auto r = static_cast<size_t>(table->row_add());
        const double x = u(gen), y = u(gen);
        table->putDouble(r, e, x);
        table->putDouble(r, n, y);
        table->putDouble(r, v, 1000 + 0.01 * x - 0.005 * y);
    }
    return table;
}

struct Setup {
    BenchFolder folder;
    std::shared_ptr<GravityModelV2> model;
    std::shared_ptr<GravityModel> first;
    Setup()
    {
        QuietStdout quiet;
        std::filesystem::create_directories(folder.file("v2"));
        model = std::make_shared<GravityModelV2>("bench", folder.file("v2"), 0, 0, 100, kNodes, kNodes, 40, 0, 3,
                                                 kLayers, 3, 8, surfaceTable(1, 100, 1), 1.0, true);
        model->grid_get("AcquisitionElevation")->m_values->clear(1000.0);
        model->grid_get("Txx")->m_valid->clear(true);
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(1.8, 2.6);
        for (auto& layer : model->volume_get("Density")->m_layers)
            for (int i = 0; i < layer->m_length1; ++i)
                for (int j = 0; j < layer->m_length2; ++j)
                    layer->m_data[i][j] = u(gen);

        // The first generation on the same per-node cells.
        std::filesystem::create_directories(folder.file("v1"));
        first = std::make_shared<GravityModel>("bench", folder.file("v1"), 0, 0, 100, kNodes, kNodes, 40, 0, 3,
                                               kLayers, surfaceTable(1, 100, 1), 1.0, true);
        for (const char* name : {"Density", "PrismCenterZ", "PrismHeight"}) {
            auto view = model->forward_nodeView(name);
            auto cells = first->volume_get(name);
            for (int i = 0; i < kNodes; ++i)
                for (int j = 0; j < kNodes; ++j)
                    for (int k = 0; k < kLayers; ++k)
                        cells->m_data[i][j][k] = view->m_data[i][j][k];
        }
        first->grid_get("AcquisitionElevation")->m_values->clear(1000.0);
        first->grid_get("Txx")->m_valid->clear(true);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

double terms(int radius)
{
    double total = 0;
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j) {
            const int rows = std::min(i + radius, kNodes - 1) - std::max(i - radius, 0) + 1;
            const int cols = std::min(j + radius, kNodes - 1) - std::max(j - radius, 0) + 1;
            total += static_cast<double>(rows) * cols * kLayers;
        }
    return total;
}

void BM_GravityForwardV2(benchmark::State& state)
{
    static std::map<int64_t, OneThreadReference> oneThread; // radius -> (T(1), CPU(1))
    auto& s = setup();
    const int radius = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    // The first generation on the same cells, nodes, radius and threads, untimed by the state.
    std::vector<double> firstWall;
    const double t = gravityScaling(
        state, oneThread, radius, threads, terms(radius), [&] { s.model->computeForward("bench", radius, "Density"); },
        [&] {
            QuietStdout quiet;
            firstWall.push_back(
                secondsOf([&] { s.first->computeForward_Integration("bench", radius, "Density", false); }));
        });
    state.counters["ratio_to_first_generation"] = t / median(firstWall);
    // Shares of valid / (T × SharesPerThread) + 5 nodes, taken in turn by the runner's threads.
    const double valid = static_cast<double>(kNodes) * kNodes;
    const double shareSize = std::floor(valid / (threads * GravityComputation::SharesPerThread)) + 5;
    state.counters["shares"] = std::floor(valid / shareSize) + 1;
}
BENCHMARK(BM_GravityForwardV2)
    ->ArgsProduct({{20, 40}, {1, 2, 4, 8, 15}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The per-node view of the three volumes: its build time and memory.
void BM_GravityForwardV2View(benchmark::State& state)
{
    auto& m = *setup().model;
    for (auto _ : state)
        state.SetIterationTime(secondsOf([&] {
            for (const char* name : {"Density", "PrismCenterZ", "PrismHeight"})
                benchmark::DoNotOptimize(m.forward_nodeView(name));
        }));
    state.counters["view_MB"] = 3.0 * 4 * kNodes * kNodes * kLayers / (1024.0 * 1024.0);
    state.counters["load1"] = load1();
}
BENCHMARK(BM_GravityForwardV2View)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// 2500 nodes (the central 50 × 50) on one thread against the NumPy sum over the per-node view.
void BM_GravityForwardV2Peer(benchmark::State& state)
{
    auto& s = setup();
    auto& m = *s.model;
    const int radius = static_cast<int>(state.range(0));
    const std::string folder = s.folder.file("peer");
    std::filesystem::create_directories(folder);
    auto mask = m.grid_get("Txx")->m_valid;
    writeGravityPeerFolder(folder, m.m_size, *m.forward_nodeView("Density"), *m.forward_nodeView("PrismCenterZ"),
                           *m.forward_nodeView("PrismHeight"), *m.grid_get("AcquisitionElevation")->m_values, *mask);
    gravityPeerRun(
        state, folder, radius, *mask, [&] { m.computeForward("peer", radius, "Density"); },
        [&]() -> const Array_Double_2D& { return *m.grid_get("tz_peer")->m_values; }, "GravityForwardV2");
}
BENCHMARK(BM_GravityForwardV2Peer)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Creating a 400 × 400-node, 20-layer model from 10^5 surface points, written to disk.
void BM_GravityModelV2Create(benchmark::State& state)
{
    BenchFolder folder;
    auto table = surfaceTable(100000, 400 * 100, 3);
    int run = 0;
    for (auto _ : state) {
        const std::string path = folder.file("create" + std::to_string(run++));
        std::filesystem::create_directories(path);
        QuietStdout quiet;
        state.SetIterationTime(secondsOf([&] {
            GravityModelV2 m("create", path, 0, 0, 100, 400, 400, 40, 0, 3, kLayers, 3, 8, table, 1.0, false);
            benchmark::DoNotOptimize(m.m_numZ);
        }));
    }
    state.counters["rows"] = 100000;
    state.counters["nodes_x_layers"] = 400.0 * 400 * kLayers;
    state.counters["load1"] = load1();
}
BENCHMARK(BM_GravityModelV2Create)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
