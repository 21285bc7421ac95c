// Reading every trace of a 250,000 × 1000-sample IBM SEG-Y file (about 1.06 GB) as float32:
// the reader in runs of 20000 traces against segyio's C library, side by side in one process,
// both from the page cache (one untimed pass first). For information: the reader with the
// default pre-stack map, and the sort-information scan over the same file. A revision-2 file of
// the same traces, each with one 240-byte header extension, is read as well: its traces per
// second are compared with the plain file's.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Array_Float_1D.h"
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

constexpr int64_t kTraces = 250000;
constexpr int kSamples = 1000;
constexpr int64_t kTracesPerShot = 500;
constexpr int64_t kRun = 20000;

void putBig(unsigned char* p, uint32_t v, int width)
{
    for (int i = 0; i < width; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * (width - 1 - i)));
}

uint32_t ibmWord(double v)
{
    if (v == 0.0)
        return 0;
    const uint32_t sign = v < 0 ? 0x80000000u : 0;
    double a = v < 0 ? -v : v;
    int e = 64;
    while (a >= 1.0) {
        a /= 16.0;
        ++e;
    }
    while (a < 1.0 / 16.0) {
        a *= 16.0;
        --e;
    }
    return sign | (uint32_t(e) << 24) | static_cast<uint32_t>(a * 16777216.0);
}

// Best time of the plain file's reader, for the comparison with the extended file.
double g_plainSeconds = 0;

// The test file, written once per process into the scratch folder, which goes at exit.
class BenchFile {
public:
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
        if (m_extensions && m_bestSeconds > 0 && g_plainSeconds > 0)
            std::cout << "SegyRead: one extension per trace " << kTraces / m_bestSeconds << " traces/s, plain "
                      << kTraces / g_plainSeconds << " traces/s, ratio " << g_plainSeconds / m_bestSeconds << std::endl;
    }

    const std::string& path() const { return m_path; }
    int64_t headerBytes() const { return 240 * (1 + int64_t(m_extensions)); }
    int64_t bytes() const { return 3600 + kTraces * (headerBytes() + 4 * kSamples); }

    double m_quandorMBs = 0;
    double m_segyioMBs = 0;
    double m_bestSeconds = 0;

private:
    void write()
    {
        FILE* file = std::fopen(m_path.c_str(), "wb");
        if (!file)
            return;
        std::vector<unsigned char> head(3600, 0x40);
        std::fill(head.begin() + 3200, head.end(), 0);
        putBig(&head[3200 + 16], 2000, 2);
        putBig(&head[3200 + 20], kSamples, 2);
        putBig(&head[3200 + 24], 1, 2);
        if (m_extensions) {
            head[3500] = 2; // revision 2.0
            putBig(&head[3200 + 306], static_cast<uint32_t>(m_extensions), 4);
        }
        std::fwrite(head.data(), 1, head.size(), file);

        // A few sample patterns, so that writing stays quick while the words vary.
        std::vector<std::vector<unsigned char>> patterns(16, std::vector<unsigned char>(4 * kSamples));
        for (size_t p = 0; p < patterns.size(); ++p)
            for (int k = 0; k < kSamples; ++k)
                putBig(&patterns[p][4 * size_t(k)], ibmWord(std::sin(0.01 * k * (p + 1)) * (100.0 + p)), 4);

        const int64_t block = 10000;
        const int64_t record = headerBytes() + 4 * kSamples;
        std::vector<unsigned char> out(static_cast<size_t>(block * record));
        for (int64_t start = 0; start < kTraces; start += block) {
            std::fill(out.begin(), out.end(), 0);
            for (int64_t j = 0; j < block; ++j) {
                const int64_t t = start + j;
                unsigned char* h = &out[static_cast<size_t>(j * record)];
                const int64_t shot = t / kTracesPerShot;
                const int64_t channel = t % kTracesPerShot;
                putBig(h + 8, static_cast<uint32_t>(shot + 1), 4);
                putBig(h + 70, static_cast<uint32_t>(-100) & 0xFFFF, 2);
                putBig(h + 72, static_cast<uint32_t>(50000000 + shot * 2500), 4);
                putBig(h + 76, static_cast<uint32_t>(70000000), 4);
                putBig(h + 80, static_cast<uint32_t>(50000000 + channel * 500), 4);
                putBig(h + 84, static_cast<uint32_t>(70000000 + 1000), 4);
                putBig(h + 114, kSamples, 2);
                putBig(h + 116, 2000, 2);
                putBig(h + 180, static_cast<uint32_t>(1000 + shot), 4);
                putBig(h + 184, static_cast<uint32_t>(2000 + channel), 4);
                for (int x = 1; x <= m_extensions; ++x) {
                    std::memcpy(h + 240 * x + 232, "SEG00001", 8);
                    if (x == 1)
                        putBig(h + 240 + 156, static_cast<uint32_t>(m_extensions), 2);
                }
                std::memcpy(h + headerBytes(), patterns[static_cast<size_t>(t % 16)].data(), 4 * kSamples);
            }
            std::fwrite(out.data(), 1, out.size(), file);
        }
        std::fclose(file);
    }

    // One untimed pass, so that both readers start from the page cache.
    void warm()
    {
        FILE* file = std::fopen(m_path.c_str(), "rb");
        if (!file)
            return;
        std::vector<char> chunk(size_t(64) << 20);
        while (std::fread(chunk.data(), 1, chunk.size(), file) > 0) {
        }
        std::fclose(file);
    }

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

void report(benchmark::State& state, double seconds, double* megabytesPerSecond, const BenchFile& file = benchFile())
{
    const double bytes = static_cast<double>(file.bytes());
    state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
    state.SetItemsProcessed(kTraces * state.iterations());
    state.counters["traces_per_s"] = benchmark::Counter(double(kTraces) * double(state.iterations()), benchmark::Counter::kIsRate);
    if (megabytesPerSecond && seconds > 0)
        *megabytesPerSecond = std::max(*megabytesPerSecond, bytes / 1e6 / seconds);
}

double readWithSegy(const std::shared_ptr<SegyDictionary>& map, double& checksum, const BenchFile& file = benchFile())
{
    auto segy = Segy::instance();
    segy->setFileName(file.path());
    auto gather = Gather::instance();
    const auto begin = std::chrono::steady_clock::now();
    for (int64_t first = 0; first < segy->traceCount(); first += kRun) {
        const int n = segy->sequentialEnsemble(gather, map, true, true, first, kRun, false);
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
        best = best == 0 ? seconds : std::min(best, seconds);
        state.SetIterationTime(seconds);
    }
    benchmark::DoNotOptimize(checksum);
    g_plainSeconds = best;
    report(state, best, &benchFile().m_quandorMBs);
}

void BM_SegyRead_ReaderOneExtension(benchmark::State& state)
{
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
            state.SkipWithError("segyio could not open the file");
            return;
        }
        char binary[SEGY_BINARY_HEADER_SIZE];
        segy_binheader(fp, binary);
        const int format = segy_format(binary);
        const int samples = segy_samples(binary);
        const long trace0 = segy_trace0(binary);
        const int bsize = segy_trace_bsize(samples);
        int traces = 0;
        segy_traces(fp, &traces, trace0, bsize);
        std::vector<float> data(static_cast<size_t>(samples));
        for (int t = 0; t < traces; ++t) {
            segy_readtrace(fp, t, data.data(), trace0, bsize);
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
        auto map = SegyDictionary::instance();
        map->addPrestack();
        const auto begin = std::chrono::steady_clock::now();
        segy->generate_sort_information_prep(true, map, true);
        segy->generate_sort_information();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    state.counters["shots"] = static_cast<double>(segy->m_shotStart.size());
    report(state, 0, nullptr);
}

} // namespace

BENCHMARK(BM_SegyRead_Reader)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyRead_ReaderOneExtension)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyRead_ReaderDefaultMap)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegyRead_SortScan)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
