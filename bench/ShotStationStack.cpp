// The shot and station stacks job on a merge of 10⁵ traces of 1,000 samples (200 shots × 500
// traces) with a one-branch delay-time model, for "leThreads" 2, 4 and 8: traces/s and the peak
// resident memory (each worker holds its own merge, model copy and managers, summed at the end).

#include "DelayTime/Model_DT.h"
#include "Job/Stack/CreateShotStationStack.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"

#include "../tests/common/RefractorBranch.h"
#include "BenchFiles.h"
#include "JobBench.h"
#include "BenchMerge.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Times the CreateShotStationStack job on a synthetic merge at three thread counts. root() builds
// the merge and its delay-time model on the first call and hands back the same folder afterwards,
// so the runs share one input. The benchmark passes the job names and a path through a DataStore,
// then turns the summed job times into a mean rate.
constexpr int kShots = 200;
constexpr int kTraces = 500;
constexpr int kSamples = 1000;

// An empty string means that the build failed. That result is kept too, so later runs skip at once
// instead of trying again.
const std::string& root()
{
    static const std::string made = [] {
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        const std::string r = folder().file("shotstation");
        QuietStdout quiet;
        if (r.empty() || !buildMerge(r, kShots, kTraces, kSamples))
            return std::string();
        auto merge = Program_Merge::instance("M", r);
        if (!merge)
            return std::string();
        const std::string path = merge->path_sub("DelayTime") + "/line";
        std::filesystem::create_directories(path);
        auto grid = std::make_shared<ModelGrid>();
        grid->set(-100, -100, 100, 0, 80, 10);
        auto model = std::make_shared<Model_DT>(path, "line", merge->geometry_Shot(), merge->geometry_Station(), grid);
        model->branch_set(oneRefractorBranch(2500, 100, 0, 20000, 2000, 10));
        model->geom_columnInit("Velocity_0", 800);
        // Saving comes last because the job is given just the model's name and must find the
        // branch and the velocity column on disk.
        model->save_all();
        return r;
    }();
    return made;
}

void BM_ShotStationStack(benchmark::State& state)
{
    const std::string r = root();
    if (r.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    double seconds = 0;
    // Reset after root() has returned, so that the peak reached while building the merge is not
    // reported as the job's.
    resetResidentPeak();
    for (auto _ : state) {
        auto options = DataStore::instance();
        options->value_put("Merge_Name", "M");
        options->value_put("QuandorPath", r);
        // Must match the folder and model name used in root().
        options->value_put("ModelName_DelayTime", "line");
        options->value_putInt32("leThreads", static_cast<int32_t>(state.range(0)));
        options->value_putDouble("leMinTime", -100);
        options->value_putDouble("leMaxTime", 400);
        const double s = timeJob<CreateShotStationStack>(options);
        seconds += s;
        state.SetIterationTime(s);
    }
    // One pass handles 200 × 500 = 100000 traces. Two passes taking 8 s together give 200000 / 8 =
    // 25000 traces/s, a mean and not a best time.
    const double traces = double(kShots) * kTraces * static_cast<double>(state.iterations());
    state.counters["traces/s"] = seconds > 0 ? traces / seconds : 0;
    state.counters["peak_MB"] = peakResidentMB();
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_ShotStationStack)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
