// The dx/dy sort job on a merge of 10⁶ traces of 500 samples (1,000 shots × 1,000 traces):
// traces/s and the bytes of the finished sort (the scratch staging store holds the same samples
// before it is removed). Cost O(traces).

#include "Job/DxDySort.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "JobBench.h"
#include "BenchMerge.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 1000;
constexpr int kTraces = 1000;
constexpr int kSamples = 500;

void BM_DxDySort(benchmark::State& state)
{
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    const std::string r = folder().file("dxdy");
    if (r.empty() || !buildMerge(r, kShots, kTraces, kSamples)) {
        state.SkipWithError("merge not built");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        auto options = DataStore::instance();
        options->value_put("Merge_Name", "M");
        options->value_put("QuandorPath", r);
        const double s = timeJob<DxDySort>(options);
        seconds += s;
        state.SetIterationTime(s);
    }
    const double traces = double(kShots) * kTraces * static_cast<double>(state.iterations());
    state.counters["traces/s"] = seconds > 0 ? traces / seconds : 0;
    state.counters["sort_MB"] = double(folderBytes(r + "/Datasets/A/DX_DY_Sorts")) / double(MB);
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_DxDySort)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
