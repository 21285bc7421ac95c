// Serialising a 100 MB float array into a Buffer and reading it back, against a plain memcpy of
// the same bytes timed in the same iteration. Two paths: one putFloatIEEE / getFloatIEEE per
// value, and the bulk putBytes / getBytes that array records use for whole rows; each with and
// without byte swapping. Counters: Buffer_MBps and memcpy_MBps (bytes of the array moved per
// second, the write and the read pass each counted), and ratio = Buffer / memcpy.

#include "Shared/Base/Buffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

constexpr uint64_t kBytes = 100'000'000;
constexpr uint64_t kCount = kBytes / sizeof(float);

const std::vector<float>& sourceArray()
{
    static const std::vector<float> values = [] {
        std::vector<float> v(kCount);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> d(-1000.0f, 1000.0f);
        for (float& x : v)
            x = d(rng);
        return v;
    }();
    return values;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

enum Path { PerValue = 0, Bulk = 1 };

void BM_FloatArrayRoundTrip(benchmark::State& state)
{
    const Path path = static_cast<Path>(state.range(0));
    const bool swap = state.range(1) != 0;
    const std::vector<float>& source = sourceArray();
    std::vector<float> back(kCount);
    std::vector<unsigned char> plain(kBytes);
    std::vector<float> plainBack(kCount);
    // Sized up front, as writers that know the size do; both sides write into touched memory.
    Buffer buffer(kBytes);
    buffer.m_swap = swap;

    double bufferTime = 0;
    double memcpyTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        buffer.m_position = 0;
        if (path == PerValue) {
            for (uint64_t i = 0; i < kCount; ++i)
                buffer.putFloatIEEE(source[i]);
            buffer.m_position = 0;
            for (uint64_t i = 0; i < kCount; ++i)
                back[i] = buffer.getFloatIEEE();
        } else {
            buffer.putBytes(source.data(), kBytes);
            buffer.m_position = 0;
            buffer.getBytes(back.data(), kBytes);
        }
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(plain.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
        std::memcpy(plainBack.data(), plain.data(), kBytes);
        benchmark::DoNotOptimize(plainBack.data());
        benchmark::ClobberMemory();
        const auto t2 = std::chrono::steady_clock::now();

        state.SetIterationTime(seconds(t0, t1));
        bufferTime += seconds(t0, t1);
        memcpyTime += seconds(t1, t2);
    }
    if (back[kCount / 2] != source[kCount / 2])
        state.SkipWithError("round trip changed the values");

    const double moved = 2.0 * kBytes * static_cast<double>(state.iterations()) / 1e6;
    state.counters["Buffer_MBps"] = moved / bufferTime;
    state.counters["memcpy_MBps"] = moved / memcpyTime;
    state.counters["ratio"] = memcpyTime / bufferTime;
    state.SetBytesProcessed(static_cast<int64_t>(2 * kBytes) * state.iterations());
}

} // namespace

BENCHMARK(BM_FloatArrayRoundTrip)
    ->ArgNames({"bulk", "swap"})
    ->Args({PerValue, 0})
    ->Args({PerValue, 1})
    ->Args({Bulk, 0})
    ->Args({Bulk, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
