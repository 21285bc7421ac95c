// Copying traces of the 250,000 × 1000-sample IBM file (about 1.06 GB) that bench_SegyRead reads:
// createFilteredSubset keeping every other trace and SLineIterator::exportSegy setting one word
// on every other trace, each against a loop in segyio's C library in the same process over the
// same file (read every trace header and trace, write the kept traces with their headers to a
// new file). One untimed pass first, so that every copy reads from the page cache. Throughput is
// counted in bytes of the input file per second. For information: hdf5_read of the first 10000
// traces, resampled to 1000 samples at 2 ms with int16 codes.

#include "Seismic/SLineIterator.h"
#include "Seismic/Segy.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#ifdef QUANDOR_HAVE_SEGYIO
#include <segyio/segy.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

constexpr int64_t kTraces = 250000;
constexpr int kSamples = 1000;

struct Figures {
    double subset = 0, subsetPeer = 0, exported = 0, exportedPeer = 0;
    ~Figures()
    {
        if (subset > 0 && subsetPeer > 0)
            std::cout << "SegySubset: createFilteredSubset " << subset << " MB/s, segyio " << subsetPeer
                      << " MB/s, ratio " << subset / subsetPeer << std::endl;
        if (exported > 0 && exportedPeer > 0)
            std::cout << "SegySubset: exportSegy " << exported << " MB/s, segyio " << exportedPeer << " MB/s, ratio "
                      << exported / exportedPeer << std::endl;
    }
};

Figures& figures()
{
    static Figures f;
    return f;
}

const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = QuandorBench::folder().file("bench.sgy");
        QuandorBench::writeSegyBenchFile(p, kTraces, kSamples, 500, 0);
        QuandorBench::warmFile(p);
        return p;
    }();
    return path;
}

double inputMegabytes()
{
    return (3600.0 + kTraces * (240.0 + 4.0 * kSamples)) / 1e6;
}

// Runs step quietly and returns its wall time in seconds.
double timed(const std::function<void()>& step)
{
    std::ostringstream sink;
    auto* old = std::cout.rdbuf(sink.rdbuf());
    const auto begin = std::chrono::steady_clock::now();
    step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    std::cout.rdbuf(old);
    return seconds;
}

void run(benchmark::State& state, double* best, const std::function<void()>& step)
{
    inputFile();
    double fastest = 0;
    for (auto _ : state) {
        const double seconds = timed(step);
        fastest = fastest == 0 ? seconds : std::min(fastest, seconds);
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(static_cast<int64_t>(inputMegabytes() * 1e6) * state.iterations());
    if (fastest > 0)
        *best = inputMegabytes() / fastest;
}

void BM_SegySubset_Filtered(benchmark::State& state)
{
    auto segy = Segy::instance();
    segy->setFileName(inputFile());
    const std::string out = QuandorBench::folder().file("subset.sgy");
    run(state, &figures().subset, [&] { segy->createFilteredSubset(out, 232, 0, 0); });
}

void BM_SegySubset_ExportSegy(benchmark::State& state)
{
    std::map<long, float> values;
    for (long t = 0; t < kTraces; t += 2)
        values[t] = 12.5f;
    const std::string out = QuandorBench::folder().file("export.sgy");
    run(state, &figures().exported,
        [&] { SLineIterator::exportSegy(inputFile(), "", out, "Value", 232, 20000, false, values); });
}

void BM_SegySubset_BlockResampler(benchmark::State& state)
{
    auto segy = Segy::instance();
    segy->setFileName(inputFile());
    segy->m_blockStart = 0;
    segy->m_blockCount = 10000;
    segy->m_resampleCount = kSamples;
    segy->m_resampleInterval = 2.0f;
    segy->m_scaleToInt16 = true;
    for (auto _ : state) {
        const double seconds = timed([&] { segy->hdf5_read(); });
        state.SetIterationTime(seconds);
        std::cout << "SegySubset: hdf5_read of 10000 traces x 1000 samples " << seconds << " s" << std::endl;
    }
    benchmark::DoNotOptimize(segy->m_blockInt16.data());
}

#ifdef QUANDOR_HAVE_SEGYIO
// Reads every trace header and trace, writes every other trace (or every trace, with the word at
// bytes 233-236 set on every other one) with its header to a new file.
void segyioCopy(const std::string& out, bool allTraces)
{
    segy_file* in = segy_open(inputFile().c_str(), "rb");
    segy_file* to = segy_open(out.c_str(), "w+b");
    if (!in || !to) {
        if (in)
            segy_close(in);
        if (to)
            segy_close(to);
        return;
    }
    std::vector<char> text(static_cast<size_t>(segy_textheader_size()));
    char binary[SEGY_BINARY_HEADER_SIZE];
    segy_read_textheader(in, text.data());
    segy_binheader(in, binary);
    segy_write_textheader(to, 0, text.data());
    segy_write_binheader(to, binary);
    const int samples = segy_samples(binary);
    const long trace0 = segy_trace0(binary);
    const int bsize = segy_trace_bsize(samples);
    int traces = 0;
    segy_traces(in, &traces, trace0, bsize);
    char header[SEGY_TRACE_HEADER_SIZE];
    std::vector<char> data(static_cast<size_t>(bsize));
    const unsigned char word[4] = {0x41, 0x48, 0x00, 0x00};
    int written = 0;
    for (int t = 0; t < traces; ++t) {
        segy_traceheader(in, t, header, trace0, bsize);
        segy_readtrace(in, t, data.data(), trace0, bsize);
        if (!allTraces && t % 2 != 0)
            continue;
        if (allTraces && t % 2 == 0)
            std::copy(word, word + 4, header + 232);
        segy_write_traceheader(to, written, header, trace0, bsize);
        segy_writetrace(to, written, data.data(), trace0, bsize);
        ++written;
    }
    segy_close(in);
    segy_close(to);
}

void BM_SegySubset_SegyioSubset(benchmark::State& state)
{
    const std::string out = QuandorBench::folder().file("segyio_subset.sgy");
    run(state, &figures().subsetPeer, [&] { segyioCopy(out, false); });
}

void BM_SegySubset_SegyioExport(benchmark::State& state)
{
    const std::string out = QuandorBench::folder().file("segyio_export.sgy");
    run(state, &figures().exportedPeer, [&] { segyioCopy(out, true); });
}

BENCHMARK(BM_SegySubset_SegyioSubset)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegySubset_SegyioExport)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
#endif

} // namespace

BENCHMARK(BM_SegySubset_Filtered)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegySubset_ExportSegy)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SegySubset_BlockResampler)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
