// Inversion results: a VNS-style blend of 200 × 200 columns × 50 depths through
// interpolate_alpha over 2000 results (one sort per column, the depths of a column reuse it),
// and interpolate_all_grids over 10^4 results of 5 layers on 500 × 500 nodes.

#include "../tests/common/SwiFixtures.h"
#include "BenchSupport.h"

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "Shared/Base/Bounds.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

std::shared_ptr<SWI_Inversion_Results_Collection> collection(int count, int n, double extent)
{
    auto c = std::make_shared<SWI_Inversion_Results_Collection>(n);
    // Two values per result, x at the even index and y at the odd one. The scaling below maps -1
    // to 0 and 1 to extent: with extent 10000, a value of 0.5 lands at 7500.
    const auto xy = randomValues(2 * static_cast<size_t>(count), 3);
    for (int s = 0; s < count; ++s) {
        // The s % 13 term shifts all layers of a result together, so neighbours differ: s = 14
        // gives 201, 251, 301 and so on.
        auto m = QuandorTest::swiModel(n, [](int i) { return 5.0 + i; }, [s](int i) { return 200.0 + 50 * i + s % 13; }, 2,
                                       2000);
        m->ShotID = s + 1;
        m->X = 0.5 * extent * (1 + xy[2 * static_cast<size_t>(s)]);
        m->Y = 0.5 * extent * (1 + xy[2 * static_cast<size_t>(s) + 1]);
        m->AverageError = s % 7;
        // The list and the map share the same object, so a change made through one is seen through
        // the other.
        c->Shots.push_back(m);
        c->ShotMap[m->ShotID] = m;
    }
    return c;
}

void BM_SwiBlendAlpha(benchmark::State& state)
{
    auto c = collection(2000, 5, 10000);
    double sink = 0;
    for (auto _ : state) {
        const double t = secondsOf([&] {
            // Depth has to stay the innermost loop: the 50 calls of a column then follow one
            // another and can share its sort. An outer depth loop would change column at every
            // call.
            for (int i = 0; i < 200; ++i)
                for (int j = 0; j < 200; ++j)
                    for (int k = 0; k < 50; ++k)
                        sink += c->interpolate_alpha(50.0 * i, 50.0 * j, 2.0 * k);
        });
        state.SetIterationTime(t);
        // Per column, not per call: each figure includes all 50 depths.
        state.counters["us_per_column"] = 1e6 * t / (200 * 200);
    }
    benchmark::DoNotOptimize(sink);
    state.counters["load1"] = load1();
}

void BM_SwiAllGrids(benchmark::State& state)
{
    auto c = collection(10000, 5, 50000);
    // collection() fills in no ranges, so they are set here before gridding: 0 to 49900 at spacing
    // 100 is 499 steps, hence 500 nodes per axis.
    c->XRange->expand(0);
    c->XRange->expand(49900);
    c->YRange->expand(0);
    c->YRange->expand(49900);
    for (auto _ : state)
        state.SetIterationTime(secondsOf([&] { c->interpolate_all_grids(100); }));
    state.counters["nodes"] = static_cast<double>(c->NX) * c->NY;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiBlendAlpha)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiAllGrids)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
