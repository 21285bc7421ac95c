// exportSegy_ModelGrid of an AANS model of 400 × 400 nodes × 100 levels ("Slowness", levels of
// 10 from 1000) to 271 samples (1000 down to -1700 every 10): 160,000 traces. Reports the whole
// export's seconds, the time of building the resampled volume alone (threeD_FullArray) and so
// the write phase, the resident peak above the model (bounded by ni · nj · (nz + count) floats
// plus one layer), and, in the same run, segyio writing the same 160,000 traces of 271 IBM
// samples (format 1) from NumPy with the same six header words. Target: the write phase at
// least half segyio's MB/s.

#include "AansCommon.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include "Shared/Arrays/Array_Float_3D.h"

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 400;
constexpr int kLevels = 100;
constexpr int kSamples = 271;

const char* const kPeer = R"PY(
import sys, time, numpy, segyio
path, rows, columns, samples = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
values = numpy.random.default_rng(7).uniform(0.3, 0.7, size=(rows * columns, samples)).astype(numpy.float32)
spec = segyio.spec()
spec.format = 1
spec.samples = range(samples)
spec.tracecount = rows * columns
start = time.perf_counter()
with segyio.create(path, spec) as f:
    f.bin.update(hdt=10000, hns=samples, format=1)
    n = 0
    for i in range(rows):
        for j in range(columns):
            f.header[n] = {189: 1000 + i, 193: 1000 + j, 181: 25 * i, 185: 25 * j, 29: 1, 37: 995,
                           segyio.TraceField.TRACE_SAMPLE_COUNT: samples,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: 10000}
            f.trace[n] = values[n]
            n += 1
print(time.perf_counter() - start)
)PY";

std::shared_ptr<AANS_Model>& model()
{
    static std::shared_ptr<AANS_Model> m = aansModel(kNodes, 25, kLevels, 10);
    return m;
}

void BM_AansExportSegy(benchmark::State& state)
{
    AANS_Model& m = *model();
    const std::string path = folder().file("aans_export.sgy");
    const std::string peer = folder().file("aans_export_peer.sgy");
    const double load = load1();
    double total = 0, volume = 0, peerSeconds = 0, peakAbove = 0;
    for (auto _ : state) {
        const double resident = statusMegabytes("VmRSS");
        resetResidentPeak();
        {
            QuietStdout quiet;
            total = secondsOf([&] { m.exportSegy_ModelGrid("Slowness", path, 1000, -1700, 10); });
        }
        peakAbove = statusMegabytes("VmHWM") - resident;
        volume = secondsOf([&] { m.threeD_FullArray("Slowness", 1000, 10, kSamples); });
        state.SetIterationTime(total);
        std::string out;
        if (runForOutput({"/usr/bin/python3", "-c", kPeer, peer, std::to_string(kNodes), std::to_string(kNodes),
                          std::to_string(kSamples)},
                         "bench_AansExport", out))
            peerSeconds = std::atof(out.c_str());
        std::filesystem::remove(peer);
        std::filesystem::remove(path);
        std::filesystem::remove(path + "_gridcsv");
    }
    const double mb = double(kNodes) * kNodes * (240 + 4.0 * kSamples) / (1024.0 * 1024.0);
    const double write = std::max(1e-9, total - volume);
    state.counters["export_s"] = total;
    state.counters["volume_s"] = volume;
    state.counters["write_s"] = write;
    state.counters["write_MB/s"] = mb / write;
    state.counters["peak_above_model_MB"] = peakAbove;
    state.counters["bound_MB"] = double(kNodes) * kNodes * (kLevels + kSamples) * 4 / (1024.0 * 1024.0);
    state.counters["load1"] = load;
    if (peerSeconds > 0) {
        state.counters["segyio_s"] = peerSeconds;
        state.counters["segyio_MB/s"] = mb / peerSeconds;
        state.counters["write_over_segyio"] = (mb / write) / (mb / peerSeconds);
    } else {
        std::fprintf(stderr, "bench_AansExport: the segyio peer did not run; no comparison\n");
    }
}

} // namespace

BENCHMARK(BM_AansExportSegy)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
