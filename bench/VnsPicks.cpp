// The per-pick sums of a VNS tomography pass: a model of 300 × 300 covered nodes (spacing 25)
// and 40 levels with v = 1000 + depth, picks with offsets 100 … 3000 (fixed seed) and the job's
// settings (refinement 2, depth-squared sums, tolerance 50, offset weight 2000), run by the
// pick-pass driver on 1, 2, 4, 8 and 15 threads with one clone(true) copy each, and 15 threads
// on 3 copies. The pick count is QUANDOR_VNS_PICKS (default 30000). Items per second are picks;
// E(N) = T(1) / (N · T(N)) is read from the real times.

#include "../tests/core/VNS/VnsPickPass.h"

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/ModelGrid.h"
#include "Shared/Partial3D_Float.h"
#include "Shared/Table.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int kNodes = 300;
constexpr double kSpacing = 25;
constexpr int kLevels = 40;

std::shared_ptr<Table> flat(const std::string& name)
{
    auto t = Table::instance(name, 4);
    const auto id = t->column_index(name + "ID", 3);
    const auto e = t->column_index("Easting", 6);
    const auto n = t->column_index("Northing", 6);
    const auto z = t->column_index("Elevation", 6);
    const double at[4][2] = {{100, 100}, {7300, 100}, {100, 7300}, {7300, 7300}};
    for (size_t r = 0; r < 4; ++r) {
        t->putInt64(r, id, static_cast<int64_t>(r));
        t->putDouble(r, e, at[r][0]);
        t->putDouble(r, n, at[r][1]);
        t->putDouble(r, z, 0);
    }
    return t;
}

std::shared_ptr<TomoVNS> model()
{
    static std::shared_ptr<TomoVNS> made;
    if (made)
        return made;
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, kSpacing, 0, kNodes, kNodes);
    auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            cover->put(i, j, true);
    auto depths = Array_Float_1D::instance(kLevels);
    depths->confirm_length(kLevels);
    for (int k = 0; k < kLevels; ++k)
        depths->put(static_cast<uint64_t>(k), 25.0f * k);
    made = std::make_shared<TomoVNS>("", "Bench", flat("Shot"), flat("Station"), grid, depths);
    auto s = made->threeD_Get("Slowness");
    auto z = made->threeD_Get("NodeZ");
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            for (int k = 0; k < kLevels; ++k)
                s->put(i, j, k, static_cast<float>(1000.0 / (1000.0 + (z->get(i, j, 0) - z->get(i, j, k)))));
    return made;
}

const std::vector<VnsPick>& picks()
{
    static std::vector<VnsPick> list;
    if (!list.empty())
        return list;
    const char* env = std::getenv("QUANDOR_VNS_PICKS");
    const int count = env ? std::max(1, std::atoi(env)) : 30000;
    std::mt19937 random(12345);
    std::uniform_real_distribution<double> at(3200, 4200);
    std::uniform_real_distribution<double> offset(100, 3000);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (int i = 0; i < count; ++i) {
        const double sx = at(random), sy = at(random), x = offset(random), a = angle(random);
        list.push_back({sx, sy, sx + x * std::cos(a), sy + x * std::sin(a), 2000.0 * std::asinh(x / 2000.0)});
    }
    return list;
}

void VnsPickPass(benchmark::State& state)
{
    const auto master = model();
    const auto& list = picks();
    VnsPickPassOptions options;
    options.threads = static_cast<int>(state.range(0));
    options.copies = static_cast<int>(state.range(1));
    options.block = 64;
    vnsPickPass(master, list, options); // warm-up
    for (auto _ : state)
        vnsPickPass(master, list, options);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(list.size()));
}

} // namespace

BENCHMARK(VnsPickPass)
    ->Args({1, 1})
    ->Args({2, 2})
    ->Args({4, 4})
    ->Args({8, 8})
    ->Args({15, 15})
    ->Args({15, 3})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
