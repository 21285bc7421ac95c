// One standard delay-time analysis of the large-merge job ("Perform standard delay time analysis"
// at the window's defaults) on the reference line's person's picks, one branch over 6-60 m: its
// seconds, as the runner runs it, beside the 10^6-pick sweeps of DelayTimeBigData. The merge and
// a fresh model are made outside the timing; the counters give the solved refractor velocity and
// the load average. Skips with a message when the reference data is not there.
// Beside it the same analysis on a synthetic line of 10^6 picks (1000 shots by 1000 stations,
// every trace picked, one branch over all offsets) for the job's cost at the large merges it is
// meant for.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "../tests/common/ReferenceLineMerge.h"
#include "BenchFiles.h"
#include "BenchSupport.h"
#include "JobBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// The reference line's folder beside the project (main tree or a work tree one level deeper).
std::string referenceLineFolder()
{
    for (const char* up : {"/../../shared/reference-data/pyrefra-profile5", "/../../../shared/reference-data/pyrefra-profile5"}) {
        const std::string path = std::string(QUANDOR_BENCH_SOURCE_DIR) + up;
        if (std::filesystem::exists(path + "/picks.csv"))
            return std::filesystem::canonical(path).string();
    }
    return {};
}

// Times one standard analysis per iteration on a fresh model that makeModel(name) creates; the
// stations' mean refractor velocity of the last one, or 0 (the state skipped) when none solved.
template <typename MakeModel>
double timeAnalyses(benchmark::State& state, QuandorTest::ReferenceLineMerge& line, MakeModel&& makeModel)
{
    double velocity = 0;
    int run = 0;
    for (auto _ : state) {
        const std::string name = "m" + std::to_string(++run);
        if (!makeModel(name)) {
            state.SkipWithError("model not made");
            return 0;
        }
        const double s = timeJob<DelayTimeJob_BigData>(line.standardOptions(name));
        state.SetIterationTime(s);
        auto model = line.merge()->delayTime(name, true);
        velocity = model ? model->m_stationTable->column_average("Velocity_1", false) : 0;
    }
    if (!(velocity > 0)) {
        state.SkipWithError("the analysis left no refractor velocity");
        return 0;
    }
    return velocity;
}

void BM_StandardAnalysisReferenceLine(benchmark::State& state)
{
    const std::string data = referenceLineFolder();
    if (data.empty()) {
        state.SkipWithError("the reference line (shared/reference-data/pyrefra-profile5) is not there");
        return;
    }
    const std::string root = folder().file("refline");
    if (root.empty()) {
        state.SkipWithError("no bench folder");
        return;
    }
    std::filesystem::create_directories(root);
    setenv("QUANDOR_HOME", root.c_str(), 1);
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    QuandorTest::ReferenceLineMerge line(data, root, "refline");
    std::string built;
    {
        QuietStdout quiet;
        built = line.build();
    }
    if (!built.empty()) {
        state.SkipWithError(("merge not built: " + built).c_str());
        return;
    }
    const double velocity = timeAnalyses(state, line, [&](const std::string& name) { return line.createModel(name, 6, 60); });
    if (!(velocity > 0))
        return;
    state.counters["velocity_m_s"] = velocity;
    state.counters["load1"] = load1();
}

constexpr int kLineShots = 1000;
constexpr int kLineStations = 1000;
constexpr double kRefractorVelocity = 2500; // m/s

void BM_StandardAnalysisMillionPicks(benchmark::State& state)
{
    const std::string root = folder().file("million");
    if (root.empty()) {
        state.SkipWithError("no bench folder");
        return;
    }
    std::filesystem::create_directories(root);
    setenv("QUANDOR_HOME", root.c_str(), 1);
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    // No picks file in the root: the picks are the synthetic ones.
    QuandorTest::ReferenceLineMerge line(root, root, "million");
    line.fillSyntheticLine(kLineShots, kLineStations, kRefractorVelocity);
    const double picks = static_cast<double>(line.picks.size());
    std::string built;
    {
        QuietStdout quiet;
        built = line.build();
    }
    if (!built.empty()) {
        state.SkipWithError(("merge not built: " + built).c_str());
        return;
    }
    line.picks = {}; // the merge holds them now
    const double velocity =
        timeAnalyses(state, line, [&](const std::string& name) { return line.createSyntheticLineModel(name, kLineStations); });
    if (!(velocity > 0))
        return;
    state.counters["picks"] = picks;
    state.counters["velocity_m_s"] = velocity;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_StandardAnalysisReferenceLine)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_StandardAnalysisMillionPicks)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
