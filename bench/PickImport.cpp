// The text pick import (sx, sy, rx, ry, p) of one pick per trace into a merge of shots x traces
// (10^6 traces: 1,000 shots of 1,000), run as the job runner runs it, in this process: its peak
// resident memory above what the process held before it (the figure), its seconds, and the
// resident size before. The import reads only the key and pick columns and writes the pick cells
// in place, so the peak grows with the traces by a few tens of bytes each, not by the table.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/PickImport_XYP_Job.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"

#include "BenchFiles.h"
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

// Shot s at (100 + 20 s, 200); its trace i at station 1 + s + i of line 2 at (10 (1 + s + i), 10),
// with a pick column "Pick_User"; one sample per trace, as the import reads no sample.
bool buildPickedMerge(const std::string& root, int shots, int traces)
{
    const std::string dataset = root + "/Datasets/A";
    std::filesystem::create_directories(root + "/Datasets");
    const std::vector<float> sample(1, 0.0f);
    {
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
        for (int s = 0; s < shots; ++s) {
            auto g = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, 1);
            auto& d = *g->m_dictionary;
            const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
            const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
            const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
            const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
            const int32_t pick = d.index("Trace", "Pick_User", DataType::FloatIEEE);
            for (int i = 0; i < traces; ++i) {
                auto t = g->appendTrace();
                t->putHeader_Double(sl, 1);
                t->putHeader_Double(sp, 10 + s);
                t->putHeader_Double(sx, 100.0 + 20.0 * s);
                t->putHeader_Double(sy, 200);
                t->putHeader_Double(rl, 2);
                t->putHeader_Double(rp, 1 + s + i);
                t->putHeader_Double(rx, 10.0 * (1 + s + i));
                t->putHeader_Double(ry, 10);
                t->putHeader_Double(pick, -9999);
                t->m_samples->insertArray(1, sample.data(), true);
            }
            b.add_gather(g);
        }
        b.finish();
    }
    MergeBuilder_SeismicDataset builder;
    builder.datasets = {dataset};
    return builder.build("M", root);
}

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
        if (!buildPickedMerge(root, shots, traces)) {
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
