// The text pick import (sx, sy, rx, ry, p) of one pick per trace into a merge of shots x traces
// (10^6 traces: 1,000 shots of 1,000), run as the job runner runs it, in this process: its peak
// resident memory above what the process held before it (the figure), its seconds, and the
// resident size before. The import reads only the key and pick columns and writes the pick cells
// in place, so the peak grows with the traces by a few tens of bytes each, not by the table.

#include "Job/PickImport_XYP_Job.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// One line per trace, positions to a decimetre as the pick export writes them.
void writePickFile(const std::string& path, int shots, int traces)
{
    std::ofstream out(path);
    char line[128];
    for (int s = 0; s < shots; ++s)
        for (int i = 0; i < traces; ++i) {
            std::snprintf(line, sizeof line, "%.1f,200.0,%.1f,10.0,%.2f\n", 100.0 + 20.0 * s, 10.0 * (1 + s + i),
                          5.0 + 0.01 * double((s + i) % 1000));
            out << line;
        }
}

void BM_PickImport(benchmark::State& state)
{
    const int shots = int(state.range(0)), traces = int(state.range(1));
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    const std::string root = folder().file("pickimport_" + std::to_string(shots) + "x" + std::to_string(traces));
    {
        QuietStdout quiet;
        // One sample a trace: the import reads no sample.
        if (!buildMerge(root, shots, traces, 1, "Pick_User")) {
            state.SkipWithError("the merge could not be built");
            return;
        }
    }
    writePickFile(root + "/picks.txt", shots, traces);
    double seconds = 0, peak = 0, before = 0;
    std::string result;
    for (auto _ : state) {
        auto options = DataStore::instance();
        options->value_put("Merge_Name", "M");
        options->value_put("QuandorPath", root);
        options->value_put("pickName", "Pick_User");
        options->value_put("File", root + "/picks.txt");
        options->value_put("Delimit", "Comma");
        options->value_putBool("Kill", false);
        QuietStdout quiet;
        before = statusMegabytes("VmRSS");
        resetResidentPeak();
        seconds = secondsOf([&] {
            PickImport_XYP_Job job(true);
            job.execute(options);
            result = job.status_Get("Result");
        });
        peak = statusMegabytes("VmHWM") - before;
        state.SetIterationTime(seconds);
    }
    if (result != "Success")
        state.SkipWithError(("the import ended " + result).c_str());
    state.counters["traces"] = double(shots) * traces;
    state.counters["import_peak_MB"] = peak;
    state.counters["resident_before_MB"] = before;
    state.counters["import_s"] = seconds;
    state.counters["load1"] = load1();
}

} // namespace

// Each run writes the picks once: one iteration per size.
BENCHMARK(BM_PickImport)->Args({1000, 1000})->Args({10, 100})->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
