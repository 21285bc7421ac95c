// The SEG-Y export job on a merge of 100 gathers of 1,000 traces × 1,000 samples, beside segyio
// writing the same number of traces (segyio.create, traces and the same header words) in the same
// run. Reports both times, their ratio (target: at most 2) and the job's MB/s of samples.

#include "Job/ExportSegy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "BenchMerge.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// The same three numbers size the merge built for the job and go to the peer as arguments, so both
// sides write 100 · 1000 · 1000 = 100 million samples, or 400 million bytes at four bytes each.
constexpr int kShots = 100;
constexpr int kTraces = 1000;
constexpr int kSamples = 1000;

// The clock runs inside Python, so interpreter start and imports stay out of the figure, while
// closing the file at the end of the with block counts. Header words vary by trace: s = 1, i = 2
// gives 1011 in word 181, 2004 in word 185 and 40 in word 81.
const char* const kPeer = R"PY(
import sys, time, numpy, segyio
path, shots, traces, samples = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
values = numpy.random.default_rng(7).uniform(-1, 1, size=samples).astype(numpy.float32)
spec = segyio.spec()
spec.format = 1
spec.samples = range(samples)
spec.tracecount = shots * traces
start = time.perf_counter()
with segyio.create(path, spec) as f:
    f.bin.update(hdt=1000, hns=samples, format=1)
    n = 0
    for s in range(shots):
        for i in range(traces):
            f.header[n] = {segyio.TraceField.FieldRecord: 1010 + s, 181: 1010 + s, 185: 2001 + s + i,
                           73: 100 + 20 * s, 81: 10 * (1 + s + i), 71: 1,
                           segyio.TraceField.TRACE_SAMPLE_COUNT: samples,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: 1000}
            f.trace[n] = values
            n += 1
print(time.perf_counter() - start)
)PY";

// The static is filled on the first call, so the merge and its dictionary are built once per
// process and outside the timed stretch.
const std::string& root()
{
    static const std::string made = [] {
        // Set before the merge is built and before a job runs; the final 1 replaces a value
        // already in the environment.
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        const std::string r = folder().file("export");
        buildMerge(r, kShots, kTraces, kSamples);
        auto map = SegyDictionary::instance();
        map->addPrestack();
        map->saveCSV(r + "/prestack.csv");
        return r;
    }();
    return made;
}

void BM_ExportSegy_vs_segyio(benchmark::State& state)
{
    const std::string r = root();
    auto options = DataStore::instance();
    options->value_put("Merge_Name", "M");
    options->value_put("QuandorPath", r);
    options->value_put("fsout", r + "/layer.sgy");
    options->value_put("fsdict", r + "/prestack.csv");
    double layerSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        // Deleted before the clock starts, so no iteration spends time on the output of the one
        // before.
        std::filesystem::remove(r + "/layer.sgy");
        const auto start = std::chrono::steady_clock::now();
        {
            // The inner block ends the job's life before the clock is read, so its destructor is
            // part of the measured time.
            ExportSegy job(true);
            job.execute(options);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        layerSeconds += seconds;
        state.SetIterationTime(seconds);
        std::string out;
        if (!runForOutput({"/usr/bin/python3", "-c", kPeer, r + "/peer.sgy", std::to_string(kShots),
                           std::to_string(kTraces), std::to_string(kSamples)},
                          "bench_ExportSegy", out)) {
            state.SkipWithError("segyio peer did not run");
            return;
        }
        // atof gives 0 for text that is not a number; the peerSeconds guards below then report 0
        // instead of dividing by it.
        peerSeconds += std::atof(out.c_str());
        std::filesystem::remove(r + "/peer.sgy");
    }
    const double n = static_cast<double>(state.iterations());
    const double mb = double(kShots) * kTraces * kSamples * 4 / double(MB);
    state.counters["layer_s"] = layerSeconds / n;
    state.counters["segyio_s"] = peerSeconds / n;
    state.counters["ratio"] = peerSeconds > 0 ? layerSeconds / peerSeconds : 0;
    state.counters["layer_MB/s"] = layerSeconds > 0 ? mb * n / layerSeconds : 0;
    state.counters["segyio_MB/s"] = peerSeconds > 0 ? mb * n / peerSeconds : 0;
}

} // namespace

BENCHMARK(BM_ExportSegy_vs_segyio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
