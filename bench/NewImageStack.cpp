// The new image stack on 10⁴ gathers of 50 traces × 500 samples (made with segyio by
// bench/imagegatherimport_peer.py and registered by the gather import), through a processing
// sequence of one header selector that keeps every trace. Cost O(gathers·traces·NZ) plus the gap
// filling (no packaged peer). Reported: seconds, gathers per second and the resident peak.

#include "Job/Image/CreateNewImageStack.h"
#include "Job/Image/Image_Gather_Import_Segy.h"
#include "Shared/Base/Buffer.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_TraceSelector_Header.h"

#include "ImagingBench.h"

#include <benchmark/benchmark.h>


using namespace Velmora;
using namespace QuandorBench;

namespace {

struct Input {
    Input()
    {
        const std::string path = folder().file("gathers.sgy");
        const std::string dictionary = folder().file("gathers.csv");
        made = gatherFile(path, dictionary, 10000, 50, 500, "NewImageStack");
        root = folder().file("root");
        {
            QuietStdout quiet;
            imageProject(root, 102, 102); // the gathers' 100 × 100 bins and a margin to fill
        }
        auto o = DataStore::instance();
        o->value_put("QuandorPath", root);
        o->value_put("Image_Name", "P");
        o->value_put("Name", "G");
        o->value_put("DictionaryFileName", dictionary);
        o->value_put("SegyFileName", path);
        o->value_put("Sample0", "0");
        o->value_put("SampleInterval", "4");
        if (made)
            made = runJob<Image_Gather_Import_Segy>(o) >= 0;
        auto shared = std::make_shared<StreamSharedData>();
        auto selector = DataStore::instance();
        selector->value_put("Table", "Trace");
        selector->value_put("Column", "Angle");
        selector->value_putDouble("Minimum", -1e9);
        selector->value_putDouble("Maximum", 1e9);
        StreamItemSequence sequence;
        sequence.add(std::make_shared<Stream_TraceSelector_Header>(shared, selector));
        stream = Buffer::instance(1000);
        sequence.serialize(stream);
    }
    std::string root;
    std::shared_ptr<Buffer> stream;
    bool made = false;
};

void BM_NewImageStack(benchmark::State& state)
{
    static Input in;
    if (!in.made) {
        state.SkipWithError("no imported gathers (python3-segyio missing, or the import failed)");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        auto o = DataStore::instance();
        o->value_put("QuandorPath", in.root);
        o->value_put("Image_Name", "P");
        o->value_put("Gather_Name", "G");
        o->value_put("Stack_Name", "S" + std::to_string(run++));
        o->buffer_put("Stream", in.stream);
        resetResidentPeak();
        const double seconds = runJob<CreateNewImageStack>(o);
        if (seconds < 0) {
            state.SkipWithError("the stack job failed");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["gathers_per_s"] = 1e4 / seconds;
        state.counters["peak_MB"] = statusMegabytes("VmHWM");
        state.counters["load1"] = load1();
    }
}

} // namespace

BENCHMARK(BM_NewImageStack)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
