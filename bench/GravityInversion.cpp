// One density update of the gravity inversion (GravityModel_Inversion::update_XC_CG) on 100 × 100
// valid nodes and 10 layers with window 30, on T = 1, 2, 4, 8 and 15 threads as the inversion
// sees them (its shares divide the nodes among T − 1 workers, so T = 15 gives E(14)). Cost
// O(nodes · layers · 3 · (2w + 1)² · 12). Reports cell updates per second, E = T(1) / (N · T(N))
// with N the working shares and E_cpu = CPU(1) / CPU(N) beside the load average.

#include "Gravity/GMI_Thread.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityModel_Inversion.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 100;
constexpr int kLayers = 10;
constexpr int kWindow = 30;

// A model whose measured grids are the response of a density of 2.0 with one denser block.
std::shared_ptr<GravityModel> makeModel(const std::string& path)
{
    QuietStdout quiet;
    std::filesystem::create_directories(path);
    auto surface = Table::instance("surface", 0);
    const auto r = static_cast<size_t>(surface->row_add());
    surface->putDouble(r, static_cast<size_t>(surface->column_index("Easting", DataType::Float64)), 50);
    surface->putDouble(r, static_cast<size_t>(surface->column_index("Northing", DataType::Float64)), 50);
    surface->putDouble(r, static_cast<size_t>(surface->column_index("Value", DataType::Float64)), 1000);
    auto m = std::make_shared<GravityModel>("bench", path, 0, 0, 100, kNodes, kNodes, 20, 0, 1, kLayers, surface, 1.0,
                                            true);
    m->grid_get("AcquisitionElevation")->m_values->clear(1000.0);
    m->grid_get("Txx")->m_valid->clear(true);
    auto density = m->volume_get("Density");
    density->clear(2.0f);
    for (int i = 40; i < 60; ++i)
        for (int j = 40; j < 60; ++j)
            density->put(i, j, 3, 2.2f);
    m->computeForward_Integration("", 20, "Density", false);
    density->clear(2.0f);
    return m;
}

void BM_GravityInversionUpdate(benchmark::State& state)
{
    static BenchFolder folder;
    static auto model = makeModel(folder.file("model"));
    static std::pair<double, double> oneWorker{0, 0};
    const int threads = static_cast<int>(state.range(0));
    const double load = load1();
    Tools_System::override_maxThreads(threads);
    std::shared_ptr<GravityModel_Inversion> inversion;
    {
        QuietStdout quiet;
        inversion = std::make_shared<GravityModel_Inversion>(nullptr, model, 0);
        inversion->computeForwardModel(20, "Density");
    }
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        QuietStdout quiet;
        const CallTimes times =
            timedCall([&] { inversion->update_XC_CG(kWindow, 0, kLayers - 1, 0, 0.01, "Density", "Updated"); });
        wall.push_back(times.wall);
        cpu.push_back(times.cpu);
        state.SetIterationTime(times.wall);
    }
    Tools_System::override_reset();
    const double t = median(wall);
    const double c = median(cpu);
    int workers = 0;
    for (const auto& share : inversion->m_shares)
        workers += share->m_nodes.empty() ? 0 : 1;
    if (threads == 1)
        oneWorker = {t, c};
    state.counters["workers"] = workers;
    state.counters["cells_per_s"] = static_cast<double>(inversion->m_numValid) * kLayers / t;
    if (oneWorker.first > 0) {
        state.counters["E"] = oneWorker.first / (workers * t);
        state.counters["E_cpu"] = oneWorker.second / c;
    }
    state.counters["load1"] = load;
}
BENCHMARK(BM_GravityInversionUpdate)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(15)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
