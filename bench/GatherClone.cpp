// Gather::clone of 2,000 traces of 3,000 samples, beside a plain copy of the same sample and
// header bytes (one allocation and one copy per trace and array) in the same run. Target: the
// clone within 3x of the plain copy.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Velmora;

namespace {

// Two benchmarks read one shared source gather, which the first of them to run builds outside its
// timed loop. One times the library's deep copy, the other a hand-written copy of the sample and
// header arrays, and both report throughput over the same byte count, so their rates compare
// directly. Neither may change the gather, since the other reads it too.
constexpr int kTraces = 2000;
constexpr int kSamples = 3000;

std::shared_ptr<Gather> sourceGather()
{
    static std::shared_ptr<Gather> gather;
    if (gather)
        return gather;
    gather = Gather::instance();
    // Set before the traces are appended, because the loop below writes kSamples values straight
    // into m_samples without sizing the array itself.
    gather->m_sampleCount = kSamples;
    auto& dictionary = *gather->m_dictionary;
    const int32_t offset = dictionary.index("Trace", "Offset", DataType::Float64);
    const int32_t shot = dictionary.index("Shot", "ShotID", DataType::Int64);
    for (int t = 0; t < kTraces; ++t) {
        auto trace = gather->appendTrace();
        trace->putHeader_Double(offset, t * 12.5);
        trace->putHeader_Int64(shot, t / 100);
        // Values stay within -50 to 50 and differ between neighbouring traces: for t = 5, s = 10
        // the remainder is 75, giving 25.
        for (int s = 0; s < kSamples; ++s)
            trace->m_samples->m_data[s] = float((s * 7 + t) % 101) - 50.0f;
        trace->flag_put("PickModified", false);
    }
    return gather;
}

void BM_GatherClone(benchmark::State& state)
{
    auto gather = sourceGather();
    for (auto _ : state) {
        // The copy goes out of scope inside the loop, so its release is timed along with its
        // creation, as with the arrays in BM_PlainCopy.
        auto copy = gather->clone();
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kTraces *
                            (kSamples * int64_t(sizeof(float)) +
                             int64_t(gather->getTrace(0, false)->m_headers->m_length) * int64_t(sizeof(double))));
}

void BM_PlainCopy(benchmark::State& state)
{
    auto gather = sourceGather();
    for (auto _ : state) {
        std::vector<std::unique_ptr<float[]>> samples(kTraces);
        std::vector<std::unique_ptr<double[]>> headers(kTraces);
        for (int t = 0; t < kTraces; ++t) {
            const auto& trace = gather->m_traceList[size_t(t)];
            const size_t n = trace->m_samples->m_length;
            const size_t h = trace->m_headers->m_length;
            // Plain new[] leaves the floats uninitialised; std::make_unique would zero them first
            // and add a second pass over the memory to the baseline.
            samples[size_t(t)].reset(new float[n]);
            std::memcpy(samples[size_t(t)].get(), trace->m_samples->m_data, n * sizeof(float));
            headers[size_t(t)].reset(new double[h]);
            std::memcpy(headers[size_t(t)].get(), trace->m_headers->m_data, h * sizeof(double));
        }
        benchmark::DoNotOptimize(samples.data());
        benchmark::DoNotOptimize(headers.data());
    }
    // Must stay the same formula as in BM_GatherClone. Trace 0 stands for the header length of the
    // whole gather; the samples alone make 2000 × 3000 × 4 = 24,000,000 bytes per iteration.
    state.SetBytesProcessed(int64_t(state.iterations()) * kTraces *
                            (kSamples * int64_t(sizeof(float)) +
                             int64_t(gather->getTrace(0, false)->m_headers->m_length) * int64_t(sizeof(double))));
}

} // namespace

BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GatherClone)->Unit(benchmark::kMillisecond);
