// Horizon growth from one seed: Stack_Old::seedPick on a volume of 300 × 300 nodes of 200 samples
// at 4 ms holding a Ricker reflector that dips 0.3 samples per node along ix and 0.1 along iy,
// with radii 5, 20, 100 and 1000 nodes (the viewer's largest default). The growth re-scores only
// the 5 × 5 nodes around each new pick and takes the next one from a priority queue, O(W log W)
// for W window nodes; target: radius 1000 within 10 s. The plain scan of every window node per
// pass (O(W²)) is timed beside it at radii 5 and 20. No packaged peer picks horizons.

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "Stack/Horizon_Old.h"
#include "Stack/Stack_Old.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;
constexpr int kSamples = 200;

// A volume without a folder: nothing is written.
std::shared_ptr<Stack_Old> volume()
{
    static std::shared_ptr<Stack_Old> stack = [] {
        QuietStdout quiet;
        auto grid = std::make_shared<ModelGrid>();
        grid->set(0, 0, 25, 0, kNodes, kNodes);
        auto s = std::make_shared<Stack_Old>("", "Bench", Table::instance("Shot"), Table::instance("Station"), grid,
                                             0.0f, 4.0f, kSamples);
        auto v = s->threeD_Get("Stack");
        auto fold = s->grid_get("Fold");
        for (int ix = 0; ix < kNodes; ++ix)
            for (int iy = 0; iy < kNodes; ++iy) {
                float* trace = v->get(ix, iy);
                const double peak = 40 + 0.3 * ix + 0.1 * iy;
                for (int k = 0; k < kSamples; ++k) {
                    const double a = M_PI * 25.0 * (k - peak) * 4e-3;
                    trace[k] = static_cast<float>((1 - 2 * a * a) * std::exp(-a * a));
                }
                fold->put(ix, iy, 1);
            }
        s->preparePickingData("Stack");
        return s;
    }();
    return stack;
}

void seed(benchmark::State& state, bool plain)
{
    const int radius = static_cast<int>(state.range(0));
    auto s = volume();
    s->m_plainScan = plain;
    auto h = s->horizon_get("H");
    int64_t picked = 0;
    for (auto _ : state) {
        state.PauseTiming();
        h->m_time->clear(-9999);
        state.ResumeTiming();
        QuietStdout quiet;
        benchmark::DoNotOptimize(s->seedPick(kNodes / 2, kNodes / 2, 4.0 * (40 + 0.4 * kNodes / 2), radius, h));
    }
    for (int ix = 0; ix < kNodes; ++ix)
        for (int iy = 0; iy < kNodes; ++iy)
            picked += h->m_time->m_data[ix][iy] != -9999.0f ? 1 : 0;
    state.counters["picked_nodes"] = static_cast<double>(picked);
    state.counters["load1"] = load1();
}

void BM_SeedQueued(benchmark::State& state)
{
    seed(state, false);
}

void BM_SeedPlainScan(benchmark::State& state)
{
    seed(state, true);
}

} // namespace

BENCHMARK(BM_SeedQueued)->Arg(5)->Arg(20)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeedPlainScan)->Arg(5)->Arg(20)->Unit(benchmark::kMillisecond);
