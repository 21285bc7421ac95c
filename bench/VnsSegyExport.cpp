// SEG-Y export of a VNS model of 300 × 300 nodes and 40 levels with 500 samples (90,000 traces,
// about 180 MB of samples), beside segyio writing the same traces (format 1, the same six header
// words) from numpy in the same run. The write phase is the export's time less the time of
// building its regular volume, which is measured on its own; reports the MB/s of both writers
// and their ratio (target: at most 2), the resampling time and the resident peak.

#include "Shared/Arrays/Array_Float_3D.h"
#include "VNS/TomoVNS.h"

#include "BenchFiles.h"
#include "BenchSupport.h"
#include "VnsCommon.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;
constexpr int kSamples = 500;

const char* const kPeer = R"PY(
import sys, time, numpy, segyio
path, nodes, samples = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
values = numpy.random.default_rng(7).uniform(0.5, 1, size=samples).astype(numpy.float32)
spec = segyio.spec()
spec.format = 1
spec.samples = range(samples)
spec.tracecount = nodes * nodes
start = time.perf_counter()
with segyio.create(path, spec) as f:
    f.bin.update(hdt=10000, hns=samples, format=1)
    n = 0
    for i in range(nodes):
        for j in range(nodes):
            f.header[n] = {189: 1000 + i, 193: 1000 + j, 181: 24 * i, 185: 24 * j, 29: 1, 37: 0,
                           segyio.TraceField.TRACE_SAMPLE_COUNT: samples,
                           segyio.TraceField.TRACE_SAMPLE_INTERVAL: 10000}
            f.trace[n] = values
            n += 1
print(time.perf_counter() - start)
)PY";

void BM_VnsSegyExport_vs_segyio(benchmark::State& state)
{
    std::shared_ptr<TomoVNS> m;
    {
        QuietStdout quiet;
        m = vnsLinearModel(kNodes, 24, 40);
    }
    const std::string path = folder().file("vns.sgy");
    const std::string peer = folder().file("peer.sgy");
    const double load = load1();
    double resampleSeconds = 0, writeSeconds = 0, peerSeconds = 0, peak = 0;
    for (auto _ : state) {
        double resample = 0;
        double total = 0;
        {
            QuietStdout quiet;
            resetResidentPeak();
            resample = secondsOf([&] { benchmark::DoNotOptimize(m->threeD_FullArray("Slowness", 0, 10, kSamples)); });
            total = secondsOf([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", path, 0, -5000, 10); });
            peak = std::max(peak, statusMegabytes("VmHWM"));
        }
        const double write = std::max(total - resample, 0.0);
        state.SetIterationTime(write);
        resampleSeconds += resample;
        writeSeconds += write;
        std::string out;
        if (!runForOutput({"/usr/bin/python3", "-c", kPeer, peer, std::to_string(kNodes), std::to_string(kSamples)},
                          "bench_VnsSegyExport", out)) {
            state.SkipWithError("segyio peer did not run");
            return;
        }
        peerSeconds += std::atof(out.c_str());
        std::filesystem::remove(path);
        std::filesystem::remove(path + "_gridcsv");
        std::filesystem::remove(peer);
    }
    const double n = static_cast<double>(state.iterations());
    const double mb = double(kNodes) * kNodes * kSamples * 4 / double(MB);
    state.counters["resample_s"] = resampleSeconds / n;
    state.counters["write_s"] = writeSeconds / n;
    state.counters["segyio_s"] = peerSeconds / n;
    state.counters["ratio"] = peerSeconds > 0 ? writeSeconds / peerSeconds : 0;
    state.counters["write_MB/s"] = writeSeconds > 0 ? mb * n / writeSeconds : 0;
    state.counters["segyio_MB/s"] = peerSeconds > 0 ? mb * n / peerSeconds : 0;
    state.counters["peak_MB"] = peak;
    state.counters["load1"] = load;
}

} // namespace

BENCHMARK(BM_VnsSegyExport_vs_segyio)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
