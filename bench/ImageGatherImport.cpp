// The image gather import against segyio on the same file, side by side in one run: 10⁶ traces
// of 50 samples in 10⁴ bins made with segyio (bench/imagegatherimport_peer.py), read from the
// page cache. The job (the scan of the inline and crossline words and the table and store it
// writes) against segyio reading both words of every trace (f.attributes(byte)[:]).
// Target: within 2× of segyio.

#include "Job/Image/Image_Gather_Import_Segy.h"

#include "ImagingBench.h"

#include <benchmark/benchmark.h>


using namespace Velmora;
using namespace QuandorBench;

namespace {

struct Input {
    Input()
    {
        path = folder().file("gathers.sgy");
        dictionary = folder().file("gathers.csv");
        made = gatherFile(path, dictionary, 10000, 100, 50, "ImageGatherImport");
        root = folder().file("root");
        QuietStdout quiet;
        imageProject(root, 100, 100);
        if (made)
            warmFile(path);
    }
    double peerSeconds()
    {
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("imagegatherimport_peer.py"), "time", path}, "ImageGatherImport",
                     out);
        const auto values = peerValues(out);
        return values.count("read_seconds") ? values.at("read_seconds") : 0;
    }
    std::string path, dictionary, root;
    bool made = false;
};

void BM_ImageGatherImport(benchmark::State& state)
{
    static Input in;
    if (!in.made) {
        state.SkipWithError("no test file (python3-segyio missing?)");
        return;
    }
    for (auto _ : state) {
        auto options = DataStore::instance();
        options->value_put("QuandorPath", in.root);
        options->value_put("Image_Name", "P");
        options->value_put("Name", "G");
        options->value_put("DictionaryFileName", in.dictionary);
        options->value_put("SegyFileName", in.path);
        options->value_put("VolumeType", "Depth");
        const double seconds = runJob<Image_Gather_Import_Segy>(options);
        const double peer = in.peerSeconds();
        if (seconds < 0 || peer <= 0) {
            state.SkipWithError(seconds < 0 ? "the import failed" : "the segyio peer gave no time");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["segyio_s"] = peer;
        state.counters["ratio"] = peer > 0 ? seconds / peer : 0;
        state.counters["traces_per_s"] = 1e6 / seconds;
        state.counters["load1"] = load1();
    }
}

} // namespace

BENCHMARK(BM_ImageGatherImport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
