// The synthetic flat-refractor pick file of the delay-time bar on a merge of 10^5 traces (500
// shots of 200 traces), in traces per second, beside the merge's own gather reads of the same
// shots, so that the file's share (O(traces) after the reads) shows separately.
// Its own main: the command bar lives in the interface library.

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchQtMain.h"

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Gather/Gather.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 500;
constexpr int kTraces = 200;
constexpr int kSamples = 4;

std::shared_ptr<Program_Merge> benchMerge()
{
    static std::shared_ptr<Program_Merge> merge;
    if (!merge) {
        const std::string r = folder().file("gli");
        if (r.empty() || !buildMerge(r, kShots, kTraces, kSamples))
            return nullptr;
        merge = std::make_shared<Program_Merge>("M", r);
    }
    return merge;
}

void BM_MergeGatherReads(benchmark::State& state)
{
    auto merge = benchMerge();
    if (!merge) {
        state.SkipWithError("merge not built");
        return;
    }
    auto table = merge->geometry_Shot();
    const auto id = static_cast<uint64_t>(table->column_index("ShotID", DataType::Int32));
    auto gather = Gather::instance();
    for (auto _ : state)
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            gather->clearTraces();
            merge->gather(gather, table->getInt32(r, id), false, "Shot");
        }
    state.counters["traces/s"] =
        benchmark::Counter(double(kShots) * kTraces * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SyntheticGLI(benchmark::State& state)
{
    auto merge = benchMerge();
    if (!merge) {
        state.SkipWithError("merge not built");
        return;
    }
    const std::string path = merge->path() + "/synthetic.gli";
    for (auto _ : state)
        benchmark::DoNotOptimize(DelayTimeAnalysisWidgets::writeSyntheticGLI(*merge, path, 3000, 7000, -300, 45, 2));
    state.counters["traces/s"] =
        benchmark::Counter(double(kShots) * kTraces * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_MergeGatherReads)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SyntheticGLI)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) { return runWithQApplication(argc, argv); }
