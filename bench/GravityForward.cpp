// The forward gravity computation of a first-generation model: 200 × 200 valid nodes, 20 layers,
// radius 20 and 40, on T = 1, 2, 4, 8 and 15 threads (the thread count the computation sees is
// set with Tools_System::override_maxThreads). Reports point-mass terms per second,
// E(T) = T(1) / (T · T(T)) with E_cpu = CPU(1) / CPU(T) and the load average beside it, the
// share count, and the memory of the result arrays all shares write into (twelve full-size
// double arrays). The peer is NumPy, run by
// bench/gravity_forward_peer.py in this process's run: the same formulas over the same windows,
// vectorised per node, for 2500 nodes against the library on one thread (target: the library at
// least twice as fast); and, for the 9 × 9 × 3 prism block of the tests, Nagy's closed form beside
// the computed Tz.

#include "Gravity/GravityComputation.h"
#include "Gravity/GravityModel.h"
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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 200;
constexpr int kLayers = 20;
constexpr double kFeet = 0.30480370641307;

std::shared_ptr<Table> flatSurface(double elevation)
{
    auto table = Table::instance("surface", 0);
    const auto e = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    const auto v = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    const auto r = static_cast<size_t>(table->row_add());
    table->putDouble(r, e, 50);
    table->putDouble(r, n, 50);
    table->putDouble(r, v, elevation);
    return table;
}

// A model of n × n nodes at 100 ft under a flat surface and acquisition elevation of 1000.
std::shared_ptr<GravityModel> makeModel(const std::string& path, int n, int layers, int buffer, double ratio)
{
    QuietStdout quiet;
    std::filesystem::create_directories(path);
    auto m = std::make_shared<GravityModel>("bench", path, 0, 0, 100, n, n, buffer, 0, ratio, layers,
                                            flatSurface(1000), 1.0, true);
    m->grid_get("AcquisitionElevation")->m_values->clear(1000.0);
    m->grid_get("Txx")->m_valid->clear(true);
    return m;
}

struct Setup {
    BenchFolder folder;
    std::shared_ptr<GravityModel> model;
    Setup()
    {
        model = makeModel(folder.file("model"), kNodes, kLayers, 40, 3);
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> u(1.8f, 2.6f);
        auto density = model->volume_get("Density");
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                for (int k = 0; k < kLayers; ++k)
                    density->m_data[i][j][k] = u(gen);
    }
};

Setup& setup()
{
    static Setup s;
    return s;
}

// Point-mass terms of one computation over the nodes of the mask.
double terms(const GravityModel& m, const Array_Bool_2D& mask, int radius)
{
    double total = 0;
    for (int i = 0; i < m.m_numX; ++i)
        for (int j = 0; j < m.m_numY; ++j)
            if (mask.get(i, j)) {
                const int rows = std::min(i + radius, m.m_numX - 1) - std::max(i - radius, 0) + 1;
                const int cols = std::min(j + radius, m.m_numY - 1) - std::max(j - radius, 0) + 1;
                total += static_cast<double>(rows) * cols * m.m_numZ;
            }
    return total;
}

void BM_GravityForward(benchmark::State& state)
{
    static std::map<int64_t, OneThreadReference> oneThread; // radius -> (T(1), CPU(1))
    auto& m = *setup().model;
    const int radius = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    gravityScaling(
        state, oneThread, radius, threads, terms(m, *m.grid_get("Txx")->m_valid, radius),
        [&] { m.computeForward_Integration("bench", radius, "Density", false); }, [] {});
    // Shares of valid / (T × SharesPerThread) + 5 nodes, all writing into one set of twelve
    // arrays of the model's size.
    const double valid = static_cast<double>(kNodes) * kNodes;
    const double shareSize = std::floor(valid / (threads * GravityComputation::SharesPerThread)) + 5;
    const double shares = std::floor(valid / shareSize) + 1;
    state.counters["shares"] = shares;
    state.counters["shares_MB"] = 12 * valid * sizeof(double) / (1024.0 * 1024.0);
}
BENCHMARK(BM_GravityForward)
    ->ArgsProduct({{20, 40}, {1, 2, 4, 8, 15}})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// 2500 nodes (the central 50 × 50) on one thread against the NumPy sum over the same windows.
void BM_GravityForwardPeer(benchmark::State& state)
{
    auto& s = setup();
    auto& m = *s.model;
    const int radius = static_cast<int>(state.range(0));
    const std::string folder = s.folder.file("peer");
    std::filesystem::create_directories(folder);
    auto mask = m.grid_get("Txx")->m_valid;
    writeGravityPeerFolder(folder, m.m_size, *m.volume_get("Density"), *m.volume_get("PrismCenterZ"),
                           *m.volume_get("PrismHeight"), *m.grid_get("AcquisitionElevation")->m_values, *mask);
    gravityPeerRun(
        state, folder, radius, *mask, [&] { m.computeForward_Integration("peer", radius, "Density", false); },
        [&]() -> const Array_Double_2D& { return *m.grid_get("Tz_peer")->m_values; }, "GravityForward");
}
BENCHMARK(BM_GravityForwardPeer)->Arg(20)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The prism block of the tests: Tz above the block's centre beside Nagy's closed form.
void BM_GravityPrismNagy(benchmark::State& state)
{
    BenchFolder folder;
    auto m = makeModel(folder.file("prism"), 41, 10, 40, 1);
    auto density = m->volume_get("Density");
    density->clear(0.0f);
    for (int i = 16; i <= 24; ++i)
        for (int j = 16; j <= 24; ++j)
            for (int k = 1; k <= 3; ++k)
                density->put(i, j, k, 1.0f);
    auto mask = m->grid_get("Txx")->m_valid;
    mask->clear(false);
    mask->put(20, 20, true);
    for (auto _ : state) {
        QuietStdout quiet;
        state.SetIterationTime(secondsOf([&] { m->computeForward_Integration("p", 40, "Density", false); }));
    }
    const double tz = m->grid_get("Tz_p")->m_values->get(20, 20);
    std::string out;
    const double half = 450 * kFeet;
    if (runForOutput({"/usr/bin/python3", peerScript("gravity_forward_peer.py"), "nagy", std::to_string(-half),
                      std::to_string(half), std::to_string(-half), std::to_string(half), std::to_string(100 * kFeet),
                      std::to_string(400 * kFeet), "1000"},
                     "GravityForward", out)) {
        const auto peer = peerValues(out);
        if (peer.count("nagy")) {
            state.counters["tz_nagy"] = peer.at("nagy");
            state.counters["ratio_to_nagy"] = -tz / peer.at("nagy");
        }
    }
    state.counters["tz_model"] = tz;
}
BENCHMARK(BM_GravityPrismNagy)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
