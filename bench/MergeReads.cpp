// The two readings of a large merge that every window and job starts with, on 10^6 traces (1,000
// shots of 1,000, one sample each, with a pick column): opening the merge, and reading every shot
// gather of it in turn with its stored picks, as the picking window walks a line. Both go through
// the trace table's reading, so a hold taken there per operation shows here, not per cell.

#include "Gather/Gather.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 1000;
constexpr int kTraces = 1000;

struct Fixture {
    std::string root = folder().file("mergereads");
    bool built = false;
    Fixture()
    {
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        QuietStdout quiet;
        built = buildMerge(root, kShots, kTraces, 1, "Pick_User");
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_MergeOpening(benchmark::State& state)
{
    auto& f = fixture();
    if (!f.built) {
        state.SkipWithError("the merge could not be built");
        return;
    }
    int connections = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        const auto start = Clock::now();
        Program_Merge merge("M", f.root);
        state.SetIterationTime(secondsSince(start));
        connections = merge.connector_count();
    }
    if (connections != 1)
        state.SkipWithError("the merge opened without its dataset");
    state.counters["traces"] = double(kShots) * kTraces;
    state.counters["load1"] = load1();
}

void BM_WholeGatherRead(benchmark::State& state)
{
    auto& f = fixture();
    if (!f.built) {
        state.SkipWithError("the merge could not be built");
        return;
    }
    QuietStdout quiet;
    Program_Merge merge("M", f.root);
    std::vector<int64_t> shots;
    {
        auto table = merge.geometry_Shot();
        const auto id = static_cast<size_t>(table->column_indexIfValid("ShotID", -1));
        for (size_t r = 0; r < table->row_count(); ++r)
            shots.push_back(table->getInt64(r, id));
    }
    int64_t traces = 0;
    for (auto _ : state) {
        traces = 0;
        const auto start = Clock::now();
        for (const int64_t id : shots) {
            auto g = Gather::instance();
            merge.gather(g, static_cast<long>(id), true, "Shot");
            merge.gather_merge_picks(g, "Pick_User", false);
            traces += g->traceCount();
        }
        state.SetIterationTime(secondsSince(start));
    }
    if (traces != int64_t(kShots) * kTraces)
        state.SkipWithError(("read " + std::to_string(traces) + " traces").c_str());
    state.counters["traces"] = double(traces);
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_MergeOpening)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeGatherRead)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
