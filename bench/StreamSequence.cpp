// Processing sequences: the per-gather overhead of processGather with 10 items that do nothing
// on a 2,000 x 1,500 gather, beside one Gather::clone of that gather (target: below 1 % of it);
// three items of about 5 ms each over 100 gathers in order and pipelined (gathers/s, and the
// clone cost each hand-over pays); writing and reading stored records of 50 and 500 items.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_TraceSelector_Header.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// Times StreamItemSequence on one synthetic gather with items of known cost, and on serialized
// records. The clone, overhead, in-order and pipelined benchmarks all get the same gather pointer
// from sourceGather, and BenchItem returns its input untouched, so no pass changes the data of the
// next. sequenceOf supplies those items, while recordSequence makes selector items for the write
// and read runs.
constexpr int kTraces = 2000;
constexpr int kSamples = 1500;

std::shared_ptr<Gather> makeGather()
{
    auto gather = Gather::instance();
    // Set before the first appendTrace, because the loop below writes kSamples values straight
    // into m_data and nothing here sizes that array.
    gather->m_sampleCount = kSamples;
    const int32_t offset = gather->m_dictionary->index("Trace", "Offset", DataType::Float64);
    for (int t = 0; t < kTraces; ++t) {
        auto trace = gather->appendTrace();
        trace->putHeader_Double(offset, t * 12.5);
        // Whole numbers from -50 to 50, the same in every run: s = 20, t = 3 gives 143 % 101 - 50
        // = -8.
        for (int s = 0; s < kSamples; ++s)
            trace->m_samples->m_data[s] = float((s * 7 + t) % 101) - 50.0f;
    }
    return gather;
}

std::shared_ptr<Gather> sourceGather()
{
    static std::shared_ptr<Gather> gather = makeGather();
    return gather;
}

// Does nothing, or keeps its thread busy for busyMicros: a stand-in for an operator of that cost.
class BenchItem : public StreamItem {
public:
    BenchItem(std::shared_ptr<StreamSharedData> shared, int64_t busyMicros)
        : StreamItem(std::move(shared), DataStore::instance(), "Bench_Item", "Amplitude", "Bench item"),
          m_busyMicros(busyMicros)
    {
    }
    std::shared_ptr<StreamItem> clone() override { return std::make_shared<BenchItem>(m_shared, m_busyMicros); }
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override
    {
        // Spinning holds a core for the whole time, which a sleep would not. At 0 not even the
        // timer is made, which leaves the sequence's own work in the overhead run.
        if (m_busyMicros > 0) {
            ElapsedTimer busy;
            while (busy.time_micro(false) < m_busyMicros) {
            }
        }
        return gather;
    }
    void appendDescription(std::vector<std::string>&) override {}

    int64_t m_busyMicros;
};

std::shared_ptr<StreamItemSequence> sequenceOf(int items, int64_t busyMicros)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto sequence = std::make_shared<StreamItemSequence>();
    for (int i = 0; i < items; ++i)
        sequence->add(std::make_shared<BenchItem>(shared, busyMicros));
    return sequence;
}

void BM_GatherClone_2000x1500(benchmark::State& state)
{
    auto gather = sourceGather();
    for (auto _ : state) {
        // The copy goes out of scope at the end of each pass, so the time covers releasing it as
        // well as making it.
        auto copy = gather->clone();
        benchmark::DoNotOptimize(copy.get());
    }
}

// The whole processGather of a sequence of state.range(0) items that do nothing.
void BM_ProcessGatherOverhead(benchmark::State& state)
{
    auto gather = sourceGather();
    auto sequence = sequenceOf(static_cast<int>(state.range(0)), 0);
    sequence->m_batchMode = true;
    for (auto _ : state) {
        auto result = sequence->processGather(gather);
        benchmark::DoNotOptimize(result.get());
    }
}

constexpr int kGathers = 100;
// Three items make 15 ms per gather in order, so 1.5 s for 100 gathers or about 67 gathers/s. If
// each item ran on a thread of its own, the ideal would be (100 + 2) × 5 ms = 0.51 s, about 196
// gathers/s.
constexpr int64_t kItemMicros = 5000;

void BM_InOrder_3x5ms(benchmark::State& state)
{
    auto gather = sourceGather();
    auto sequence = sequenceOf(3, kItemMicros);
    for (auto _ : state) {
        for (int g = 0; g < kGathers; ++g)
            benchmark::DoNotOptimize(sequence->processGather(gather).get());
    }
    state.counters["gathers/s"] = benchmark::Counter(double(kGathers) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

void BM_Pipelined_3x5ms(benchmark::State& state)
{
    auto gather = sourceGather();
    auto sequence = sequenceOf(3, kItemMicros);
    for (auto _ : state) {
        for (int g = 0; g < kGathers; ++g)
            sequence->pump_add(gather, false);
        // Inside the timed loop, so finishing the pumped gathers counts too; the next pass pumps
        // into the same sequence again.
        sequence->pump_finish();
    }
    state.counters["gathers/s"] = benchmark::Counter(double(kGathers) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
}

std::shared_ptr<StreamItemSequence> recordSequence(int items)
{
    auto shared = std::make_shared<StreamSharedData>();
    auto sequence = std::make_shared<StreamItemSequence>();
    for (int i = 0; i < items; ++i) {
        // Each item gets options of its own, so the records differ: item 49 holds Minimum 49 and
        // Maximum 1049.
        auto options = DataStore::instance();
        options->value_put("Table", "Trace");
        options->value_put("Column", "Offset");
        options->value_putDouble("Minimum", i);
        options->value_putDouble("Maximum", 1000 + i);
        sequence->add(std::make_shared<Stream_TraceSelector_Header>(shared, options));
    }
    return sequence;
}

void BM_SequenceWrite(benchmark::State& state)
{
    auto sequence = recordSequence(static_cast<int>(state.range(0)));
    int64_t bytes = 0;
    for (auto _ : state) {
        auto buffer = Buffer::instance(1000);
        sequence->serialize(buffer);
        // The buffer is new in each pass, so its position after writing is the size of the whole
        // sequence. Each pass writes the same items, so the last value serves for all passes.
        bytes = static_cast<int64_t>(buffer->m_position);
        benchmark::DoNotOptimize(buffer.get());
    }
    state.SetBytesProcessed(bytes * int64_t(state.iterations()));
}

void BM_SequenceRead(benchmark::State& state)
{
    auto buffer = Buffer::instance(1000);
    recordSequence(static_cast<int>(state.range(0)))->serialize(buffer);
    const int64_t bytes = static_cast<int64_t>(buffer->m_position);
    auto shared = std::make_shared<StreamSharedData>();
    for (auto _ : state) {
        // Rewinds to the first record; otherwise the second pass would start where the first one
        // stopped reading. This is also why bytes is taken ahead of the loop.
        buffer->m_position = 0;
        StreamItemSequence read(shared, buffer);
        benchmark::DoNotOptimize(read.m_items.data());
    }
    state.SetBytesProcessed(bytes * int64_t(state.iterations()));
}

} // namespace

BENCHMARK(BM_GatherClone_2000x1500)->Unit(benchmark::kMillisecond);
// Several lengths separate the fixed cost from the cost per item, which is about (T(100) - T(10))
// / 90.
BENCHMARK(BM_ProcessGatherOverhead)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InOrder_3x5ms)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
// Real time makes the rate counter divide by wall time; CPU time of the calling thread would leave
// out work done on other threads.
BENCHMARK(BM_Pipelined_3x5ms)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SequenceWrite)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SequenceRead)->Arg(50)->Arg(500)->Unit(benchmark::kMicrosecond);
