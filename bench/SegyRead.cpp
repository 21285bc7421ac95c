// Reading every trace of a 250,000 × 1000-sample IBM SEG-Y file (about 1.06 GB) as float32:
// the reader in runs of 20000 traces against segyio's C library, side by side in one process,
// both from the page cache (one untimed pass first). For information: the reader with the
// default pre-stack map, and the sort-information scan over the same file. A revision-2 file of
// the same traces, each with one 240-byte header extension, is read as well: its traces per
// second are compared with the plain file's.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#ifdef QUANDOR_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// Times full reads of a generated SEG-Y file by Segy and by segyio, and reports how they compare.
// The files are function-local statics, so a file is written and warmed at the first call that
// asks for it. Benchmarks store their best figures in the BenchFile objects and in g_plainSeconds,
// and the BenchFile destructors turn those into ratio lines at process exit. A figure left at zero
// means that its benchmark did not finish, and the ratio that needs it is not printed.
constexpr int64_t kTraces = 250000;
constexpr int kSamples = 1000;
constexpr int64_t kTracesPerShot = 500;
// 250000 / 20000 is 12.5, so a full read takes 13 calls, and the last starts at trace 240000 with
// 10000 left.
constexpr int64_t kRun = 20000;

// Best time of the plain file's reader, for the comparison with the extended file.
double g_plainSeconds = 0;

// The test file, written once per process into the scratch folder, which goes at exit.
class BenchFile {
public:
    // The path is chosen from the constructor argument, not from m_extensions, because m_path is
    // declared first and so is initialised before that member has a value.
    explicit BenchFile(int extensions = 0)
        : m_path(QuandorBench::folder().file(extensions ? "bench_ext.sgy" : "bench.sgy")), m_extensions(extensions)
    {
        write();
        warm();
    }
    ~BenchFile()
    {
        if (m_quandorMBs > 0 && m_segyioMBs > 0)
            std::cout << "SegyRead: reader " << m_quandorMBs << " MB/s, segyio " << m_segyioMBs
                      << " MB/s, ratio " << m_quandorMBs / m_segyioMBs << std::endl;
        // The ratio is plain time over extended time, which equals extended over plain traces per
        // second. With 1 s plain and 1.25 s extended, the rates are 250000 and 200000 and the
        // ratio is 0.8.
        if (m_extensions && m_bestSeconds > 0 && g_plainSeconds > 0)
            std::cout << "SegyRead: one extension per trace " << kTraces / m_bestSeconds << " traces/s, plain "
                      << kTraces / g_plainSeconds << " traces/s, ratio " << g_plainSeconds / m_bestSeconds << std::endl;
    }

    const std::string& path() const { return m_path; }
    int64_t headerBytes() const { return 240 * (1 + int64_t(m_extensions)); }
    // 3600 is the 3200-byte text header plus the 400-byte binary header. The plain file comes to
    // 3600 + 250000 × 4240 = 1,060,003,600 bytes, and with one extension to 3600 + 250000 × 4480 =
    // 1,120,003,600.
    int64_t bytes() const { return 3600 + kTraces * (headerBytes() + 4 * kSamples); }

    double m_quandorMBs = 0;
    double m_segyioMBs = 0;
    double m_bestSeconds = 0;

private:
    void write() { QuandorBench::writeSegyBenchFile(m_path, kTraces, kSamples, kTracesPerShot, m_extensions); }

    // One untimed pass, so that both readers start from the page cache.
    void warm() { QuandorBench::warmFile(m_path); }

    std::string m_path;
    int m_extensions = 0;
};

BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

BenchFile& extendedFile()
{
    static BenchFile file(1);
    return file;
}

// Call this after the timing loop, when state.iterations() holds the final count. Runs that take
// part in no MB/s comparison pass a null megabytesPerSecond and still get the rate counters.
void report(benchmark::State& state, double seconds, double* megabytesPerSecond, const BenchFile& file = benchFile())
{
    const double bytes = static_cast<double>(file.bytes());
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.SetItemsProcessed(kTraces * state.iterations());
    state.counters["traces_per_s"] = benchmark::Counter(double(kTraces) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Megabytes are 10^6 bytes and include the headers: 1,060,003,600 bytes in 0.5 s give about
    // 2120 MB/s. Keeping the maximum preserves the best figure if the benchmark function is
    // entered more than once.
    if (megabytesPerSecond && seconds > 0)
        *megabytesPerSecond = std::max(*megabytesPerSecond, bytes / 1e6 / seconds);
}

double readWithSegy(const std::shared_ptr<SegyDictionary>& map, double& checksum, const BenchFile& file = benchFile())
{
    auto segy = Segy::instance();
    segy->setFileName(file.path());
    auto gather = Gather::instance();
    // The clock starts once the Segy and Gather objects exist, so the result covers the run loop
    // alone.
    const auto begin = std::chrono::steady_clock::now();
    for (int64_t first = 0; first < segy->traceCount(); first += kRun) {
        // The returned count, not kRun, bounds the loop below, because the last run is shorter.
        const int n = segy->sequentialEnsemble(gather, map, true, true, first, kRun, false);
        // Adding the middle sample of each trace makes the result depend on the decoded data;
        // callers pass the sum to DoNotOptimize so that the work cannot be dropped.
        for (int i = 0; i < n; ++i)
            checksum += gather->m_traceList[static_cast<size_t>(i)]->m_samples->m_data[kSamples / 2];
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_SegyRead_Reader(benchmark::State& state)
{
    double checksum = 0;
    double best = 0;
    for (auto _ : state) {
        const double seconds = readWithSegy(nullptr, checksum);
        // Zero stands for no measurement yet; without that test the minimum would stay at zero.
        best = best == 0 ? seconds : std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(checksum);
    g_plainSeconds = best;
    report(state, best, &benchFile().m_quandorMBs);
}

void BM_SegyRead_ReaderOneExtension(benchmark::State& state)
{
    // Fetching the file before the loop keeps its writing and warming out of the timed passes.
    BenchFile& file = extendedFile();
    double checksum = 0;
    double best = 0;
    for (auto _ : state) {
        const double seconds = readWithSegy(nullptr, checksum, file);
        best = best == 0 ? seconds : std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(checksum);
    file.m_bestSeconds = best;
    // No MB/s slot is passed: the extended file has more bytes for the same traces, so the
    // comparison is made in traces per second.
    report(state, best, nullptr, file);
}

#ifdef QUANDOR_HAVE_SEGYIO
void BM_SegyRead_Segyio(benchmark::State& state)
{
    double checksum = 0;
    double best = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        segy_file* fp = segy_open(benchFile().path().c_str(), "rb");
        if (!fp) {
            // Returning here skips report(), so a failed open adds no segyio figure to the ratio.
            state.SkipWithError("segyio could not open the file");
            return;
        }
        char binary[SEGY_BINARY_HEADER_SIZE];
        segy_binheader(fp, binary);
        const int format = segy_format(binary);
        const int samples = segy_samples(binary);
        const long trace0 = segy_trace0(binary);
        // Four bytes per sample: 1000 samples give 4000 bytes, which is also the size of the float
        // buffer below.
        const int bsize = segy_trace_bsize(samples);
        int traces = 0;
        segy_traces(fp, &traces, trace0, bsize);
        std::vector<float> data(static_cast<size_t>(samples));
        for (int t = 0; t < traces; ++t) {
            segy_readtrace(fp, t, data.data(), trace0, bsize);
            // Converts the buffer in place from the file's format to native floats; before this
            // call the values cannot be summed meaningfully.
            segy_to_native(format, samples, data.data());
            checksum += data[static_cast<size_t>(samples / 2)];
        }
        segy_close(fp);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        best = best == 0 ? seconds : std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(checksum);
    report(state, best, &benchFile().m_segyioMBs);
}
BENCHMARK(BM_SegyRead_Segyio)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

void BM_SegyRead_ReaderDefaultMap(benchmark::State& state)
{
    auto map = SegyDictionary::instance();
    map->addPrestack();
    double checksum = 0;
    for (auto _ : state)
        state.SetIterationTime(readWithSegy(map, checksum));
    benchmark::DoNotOptimize(checksum);
    report(state, 0, nullptr);
}

void BM_SegyRead_SortScan(benchmark::State& state)
{
    auto segy = Segy::instance();
    segy->setFileName(benchFile().path());
    for (auto _ : state) {
        // A new map for each pass, made before the clock starts, so that its set-up is not timed.
        auto map = SegyDictionary::instance();
        map->addPrestack();
        const auto begin = std::chrono::steady_clock::now();
        segy->generate_sort_information_prep(true, map, true);
        segy->generate_sort_information();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    // The file holds 250000 / 500 = 500 shots, a figure to check this counter against.
    state.counters["shots"] = static_cast<double>(segy->m_shotStart.size());
    // The byte rate is based on the whole file size, however much of it the scan reads.
    report(state, 0, nullptr);
}

} // namespace

// Manual timing makes the library use the SetIterationTime values, so work outside the measured
// spans does not count.
BENCHMARK(BM_SegyRead_Reader)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyRead_ReaderOneExtension)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyRead_ReaderDefaultMap)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyRead_SortScan)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
