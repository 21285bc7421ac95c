// Gather::prestack_gather_compression and prestack_gather_extract of 2,000 traces × 4,000
// samples, each beside a plain loop that scales the same floats into a preallocated int16
// vector (and back) in the same run. The extract is also timed beside the plain loop decoding
// into an array allocated for each pass, as a plain read (posixRead) or numpy's np.empty plus
// astype gets its memory: the preallocated peer writes into memory already mapped.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"

#include "BenchFiles.h"
#include "BenchSupport.h"
#include "Shared/Base/DataTypeTools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 2000;
constexpr int kSamples = 4000;

std::shared_ptr<Gather> gather()
{
    static std::shared_ptr<Gather> made = [] {
        auto g = Gather::instance();
        auto& d = *g->m_dictionary;
        const int32_t shot = d.index("Trace", "ShotID", DataType::Int64);
        const int32_t station = d.index("Trace", "StationID", DataType::Int64);
        for (int t = 0; t < kTraces; ++t) {
            auto trace = g->appendTrace();
            const auto values = randomValues(kSamples, unsigned(t));
            trace->m_samples->insertArray(kSamples, values.data(), true);
            trace->m_sampleInterval = 2;
            trace->putHeader_Int64(shot, 5);
            trace->putHeader_Int64(station, t);
        }
        return g;
    }();
    return made;
}

// The plain side: the scaling alone, trace by trace, into and out of one int16 vector.
struct Plain {
    std::vector<int16_t> stored = std::vector<int16_t>(size_t(kTraces) * kSamples);
    std::vector<float> back = std::vector<float>(size_t(kTraces) * kSamples);

    void compress(Gather& g)
    {
        for (int t = 0; t < kTraces; ++t) {
            const float* in = g.m_traceList[size_t(t)]->m_samples->m_data;
            float a = 1e-6f;
            for (int i = 0; i < kSamples; ++i)
                a = std::max(a, std::fabs(in[i]));
            const float scale = 32000.0f / a;
            int16_t* out = stored.data() + size_t(t) * kSamples;
            for (int i = 0; i < kSamples; ++i)
                out[i] = static_cast<int16_t>(in[i] * scale);
        }
        benchmark::DoNotOptimize(stored.data());
    }

    void extract()
    {
        for (int t = 0; t < kTraces; ++t) {
            const float step = 1.0f / 32000.0f;
            const int16_t* in = stored.data() + size_t(t) * kSamples;
            float* out = back.data() + size_t(t) * kSamples;
            for (int i = 0; i < kSamples; ++i)
                out[i] = static_cast<float>(in[i]) * step;
        }
        benchmark::DoNotOptimize(back.data());
    }

    // The same decoding into memory allocated for this pass and released at once.
    void extractFresh()
    {
        std::unique_ptr<float[]> out(new float[size_t(kTraces) * kSamples]);
        for (int t = 0; t < kTraces; ++t) {
            const float step = 1.0f / 32000.0f;
            const int16_t* in = stored.data() + size_t(t) * kSamples;
            float* o = out.get() + size_t(t) * kSamples;
            for (int i = 0; i < kSamples; ++i)
                o[i] = static_cast<float>(in[i]) * step;
        }
        benchmark::DoNotOptimize(out.get());
    }
};

void BM_prestack_gather_compression(benchmark::State& state)
{
    auto g = gather();
    auto buffer = Buffer::instance(20 + uint64_t(kTraces) * (20 + 2 * kSamples));
    Plain plain;
    sideBySide(
        state, 0,
        [&] {
            buffer->m_position = 0;
            g->prestack_gather_compression(buffer, "Shot");
        },
        [&] { plain.compress(*g); });
}

// The extract beside the plain peer's pass (fresh: the peer allocates its output each pass, as a
// read does).
void extractBesidePeer(benchmark::State& state, bool freshPeer)
{
    auto g = gather();
    auto buffer = Buffer::instance(20 + uint64_t(kTraces) * (20 + 2 * kSamples));
    g->prestack_gather_compression(buffer, "Shot");
    Plain plain;
    plain.compress(*g);
    // The best pass of each beside the means: on a busy machine the means move with the load.
    double bestLayer = 1e300, bestPlain = 1e300;
    sideBySide(
        state, 0,
        [&] {
            buffer->m_position = 0;
            bestLayer = std::min(bestLayer, secondsOf([&] {
                benchmark::DoNotOptimize(Gather::prestack_gather_extract(buffer));
            }));
        },
        [&] {
            bestPlain = std::min(bestPlain, secondsOf([&] {
                if (freshPeer)
                    plain.extractFresh();
                else
                    plain.extract();
            }));
        });
    state.counters["best_ratio"] = bestLayer / bestPlain;
}

void BM_prestack_gather_extract(benchmark::State& state)
{
    extractBesidePeer(state, false);
}

void BM_prestack_gather_extract_freshPeer(benchmark::State& state)
{
    extractBesidePeer(state, true);
}

} // namespace

BENCHMARK(BM_prestack_gather_compression)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_prestack_gather_extract)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_prestack_gather_extract_freshPeer)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
