// The synthetic 3-D survey on its default layout with SEG-Y output (one chunk file per shot
// line), run once with and once without SEG-Y, beside segyio writing the traces of the first
// chunk file (read back, then written with segyio.create) in the same run. Reports traces/s, the
// SEG-Y part's MB/s (the difference of the two runs) and segyio's MB/s with their ratio (target:
// at most 2).

#include "Job/SyntheticExport.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <cstdlib>
#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

const char* const kPeer = R"PY(
import sys, time, segyio
source, target = sys.argv[1], sys.argv[2]
with segyio.open(source, ignore_geometry=True) as f:
    traces = f.trace.raw[:]
    headers = [dict(f.header[i]) for i in range(f.tracecount)]
    spec = segyio.tools.metadata(f)
start = time.perf_counter()
with segyio.create(target, spec) as out:
    out.bin.update(hns=traces.shape[1], format=1)
    for i in range(len(headers)):
        out.header[i] = headers[i]
        out.trace[i] = traces[i]
seconds = time.perf_counter() - start
import os
print('seconds', seconds)
print('bytes', os.path.getsize(target))
)PY";

double runJob(const std::string& parent, bool segy)
{
    auto o = DataStore::instance();
    o->value_put("fs", parent);
    o->value_put("leName", segy ? "with" : "without");
    o->value_putBool("chkSegy", segy);
    o->value_putInt32("leChunks", 17); // the default layout's 17 shot lines, one per file
    QuietStdout quiet;
    return secondsOf([&] {
        SyntheticExport job(true);
        job.execute(o);
    });
}

void BM_SyntheticExport_vs_segyio(benchmark::State& state)
{
    setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
    const std::string parent = folder().file("synthetic");
    std::filesystem::create_directories(parent);
    double with = 0, without = 0, peerSeconds = 0, peerBytes = 0;
    for (auto _ : state) {
        with = runJob(parent, true);
        without = runJob(parent, false);
        state.SetIterationTime(with);
        std::string out;
        if (!runForOutput({"/usr/bin/python3", "-c", kPeer, parent + "/with/seismic_1_of_17.sgy", parent + "/peer.sgy"},
                          "bench_SyntheticExport", out)) {
            state.SkipWithError("segyio peer did not run");
            return;
        }
        const auto values = peerValues(out);
        peerSeconds = values.count("seconds") ? values.at("seconds") : 0;
        peerBytes = values.count("bytes") ? values.at("bytes") : 0;
    }
    const double traces = double(std::filesystem::file_size(parent + "/with/pick.dat")) / 12.0;
    const double segyBytes = double(folderBytes(parent + "/with")) - double(std::filesystem::file_size(parent + "/with/pick.dat"))
        - double(std::filesystem::file_size(parent + "/with/shot.dat")) - double(std::filesystem::file_size(parent + "/with/rec.dat"));
    const double segySeconds = with - without;
    const double layerMBs = segySeconds > 0 ? segyBytes / double(MB) / segySeconds : 0;
    const double peerMBs = peerSeconds > 0 ? peerBytes / double(MB) / peerSeconds : 0;
    state.counters["traces"] = traces;
    state.counters["traces/s"] = with > 0 ? traces / with : 0;
    state.counters["segy_part_s"] = segySeconds;
    state.counters["layer_segy_MB/s"] = layerMBs;
    state.counters["segyio_MB/s"] = peerMBs;
    state.counters["ratio"] = layerMBs > 0 ? peerMBs / layerMBs : 0;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SyntheticExport_vs_segyio)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
