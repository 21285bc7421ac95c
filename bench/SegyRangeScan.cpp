// The header range scan of the SEG-Y window: the reader's range tables over the 250,000 trace
// headers of a 250,000 × 1000-sample IBM file (about 1.06 GB), against a loop in segyio's C
// library that reads the same headers and keeps the minimum and maximum of the 237 32-bit words,
// side by side in one process, both from the page cache (one untimed pass first). Only header
// bytes are read on either side. Printed: traces per second of each, their ratio and the load.

#include "Seismic/Segy.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#ifdef QUANDOR_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

constexpr int64_t kTraces = 250000;
constexpr int kSamples = 1000;
constexpr int64_t kTracesPerShot = 500;
constexpr size_t kWords = 237;
// The word of the source X, which both sides must agree on.
constexpr size_t kCheckedWord = 72;

// The file, written once per process into the scratch folder, which goes at exit; the figures
// are printed when it goes.
class BenchFile {
public:
    BenchFile()
        : m_path(QuandorBench::folder().file("range_scan.sgy"))
    {
        m_load = QuandorBench::load1();
        QuandorBench::writeSegyBenchFile(m_path, kTraces, kSamples, kTracesPerShot, 0);
        QuandorBench::warmFile(m_path);
    }
    ~BenchFile()
    {
        if (m_readerSeconds <= 0 || m_segyioSeconds <= 0)
            return;
        std::cout << "SegyRangeScan: reader " << kTraces / m_readerSeconds << " traces/s, segyio "
                  << kTraces / m_segyioSeconds << " traces/s, ratio " << m_segyioSeconds / m_readerSeconds
                  << ", load average " << m_load << std::endl;
        if (m_readerRange != m_segyioRange)
            std::cout << "SegyRangeScan: the two sides disagree on bytes 73-76" << std::endl;
    }

    const std::string& path() const { return m_path; }

    double m_readerSeconds = 0;
    double m_segyioSeconds = 0;
    std::pair<int64_t, int64_t> m_readerRange{0, 0};
    std::pair<int64_t, int64_t> m_segyioRange{0, 0};

private:
    std::string m_path;
    double m_load = -1;
};

BenchFile& benchFile()
{
    static BenchFile file;
    return file;
}

void keepBest(double& best, double seconds) { best = best == 0 ? seconds : std::min(best, seconds); }

void counters(benchmark::State& state)
{
    state.SetItemsProcessed(kTraces * state.iterations());
    state.counters["traces_per_s"] = benchmark::Counter(double(kTraces) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_SegyRangeScan_Reader(benchmark::State& state)
{
    BenchFile& file = benchFile();
    auto segy = Segy::instance();
    segy->setFileName(file.path());
    if (!segy->fileOkay() || segy->traceCount() != kTraces) {
        state.SkipWithError("the reader could not open the file");
        return;
    }
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        segy->rangetable_create(kTraces);
        const double seconds = QuandorBench::secondsSince(begin);
        keepBest(file.m_readerSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    file.m_readerRange = {segy->m_rangeInt32->getInt32(kCheckedWord, 1), segy->m_rangeInt32->getInt32(kCheckedWord, 2)};
    counters(state);
}

#ifdef QUANDOR_HAVE_SEGYIO
void BM_SegyRangeScan_Segyio(benchmark::State& state)
{
    BenchFile& file = benchFile();
    std::vector<int32_t> lo(kWords), hi(kWords);
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        segy_file* fp = segy_open(file.path().c_str(), "rb");
        if (!fp) {
            state.SkipWithError("segyio could not open the file");
            return;
        }
        char binary[SEGY_BINARY_HEADER_SIZE];
        segy_binheader(fp, binary);
        const long trace0 = segy_trace0(binary);
        const int bsize = segy_trace_bsize(segy_samples(binary));
        int traces = 0;
        segy_traces(fp, &traces, trace0, bsize);
        std::fill(lo.begin(), lo.end(), std::numeric_limits<int32_t>::max());
        std::fill(hi.begin(), hi.end(), std::numeric_limits<int32_t>::min());
        char header[SEGY_TRACE_HEADER_SIZE];
        for (int t = 0; t < traces; ++t) {
            if (segy_traceheader(fp, t, header, trace0, bsize) != SEGY_OK)
                continue;
            const auto* b = reinterpret_cast<const unsigned char*>(header);
            for (size_t p = 0; p < kWords; ++p) {
                const auto v = static_cast<int32_t>(uint32_t(b[p]) << 24 | uint32_t(b[p + 1]) << 16 | uint32_t(b[p + 2]) << 8 | uint32_t(b[p + 3]));
                lo[p] = std::min(lo[p], v);
                hi[p] = std::max(hi[p], v);
            }
        }
        segy_close(fp);
        const double seconds = QuandorBench::secondsSince(begin);
        keepBest(file.m_segyioSeconds, seconds);
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(lo.data());
    benchmark::DoNotOptimize(hi.data());
    file.m_segyioRange = {lo[kCheckedWord], hi[kCheckedWord]};
    counters(state);
}
BENCHMARK(BM_SegyRangeScan_Segyio)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(BM_SegyRangeScan_Reader)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
