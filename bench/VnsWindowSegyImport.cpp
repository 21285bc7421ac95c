// The SEG-Y import scan of the VNS analysis window (blocks of 10000 traces into one reused gather,
// each trace handed to the interpolator) over a file of 10^5 traces × 500 samples, beside segyio
// reading the same traces with CdpX and CdpY (/usr/bin/python3, bench/vns_segy_peer.py) in the
// same run. Reports MB/s of the read phase for both and their ratio; the target is at least half
// of segyio's rate.

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"

#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "VNS/VNSAnalysisWidget.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 100000;
constexpr int kSamples = 500;

const std::string& volume()
{
    static const std::string path = [] {
        const std::string p = folder().file("vns_import.sgy");
        std::string out;
        if (p.empty() || !runForOutput({"/usr/bin/python3", peerScript("vns_segy_peer.py"), "make", p,
                                        std::to_string(kTraces), std::to_string(kSamples)},
                                       "VnsWindowSegyImport", out))
            return std::string();
        return p;
    }();
    return path;
}

void BM_WindowScan(benchmark::State& state)
{
    const std::string& path = volume();
    if (path.empty() || !std::filesystem::exists(path)) {
        state.SkipWithError("no test volume (python3-segyio missing?)");
        return;
    }
    auto map = SegyDictionary::instance();
    map->add("Trace", "CdpX", 180, DataType::Int32, DataType::Float64, 1, 0);
    map->add("Trace", "CdpY", 184, DataType::Int32, DataType::Float64, 1, 0);
    double ours = 0;
    for (auto _ : state) {
        Segy segy;
        segy.setFileName(path);
        InterpSegy3D interpolator(50, 200, 20);
        const auto start = std::chrono::steady_clock::now();
        const int64_t added = [&] {
            QuietStdout quiet;
            return VNSAnalysisWidget::segyScan(segy, map, interpolator, 0, 4);
        }();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(added);
        ours = double(kTraces) * kSamples * 4 / 1e6 / seconds;
    }
    std::string out;
    double peer = 0;
    if (runForOutput({"/usr/bin/python3", peerScript("vns_segy_peer.py"), "read", path}, "VnsWindowSegyImport", out)) {
        std::istringstream in(out);
        double seconds = 0, bytes = 0;
        if (in >> seconds >> bytes && seconds > 0)
            peer = bytes / 1e6 / seconds;
    }
    state.counters["window_MBps"] = ours;
    state.counters["segyio_MBps"] = peer;
    if (peer > 0)
        state.counters["ratio"] = ours / peer;
    std::cout << "VnsWindowSegyImport: window " << ours << " MB/s, segyio " << peer << " MB/s, ratio "
              << (peer > 0 ? ours / peer : 0) << std::endl;
}

} // namespace

BENCHMARK(BM_WindowScan)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return runWithQApplication(argc, argv); }
