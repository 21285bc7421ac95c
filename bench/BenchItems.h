#pragma once

// Timing one processing item as jobs run it: a one-item sequence, StreamItemSequence::processGather
// on a fresh copy of a reference gather (the copy not timed), milliseconds per gather.

#include "Gather/Gather.h"
#include "Shared/Base/DataStore.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace QuandorBench {

using MakeItem = std::function<std::shared_ptr<Velmora::StreamItem>(std::shared_ptr<Velmora::StreamSharedData>,
                                                                    std::shared_ptr<Velmora::DataStore>)>;

template <class T>
MakeItem makeItem()
{
    return [](auto s, auto o) { return std::make_shared<T>(s, o); };
}

// Seconds per gather through a one-item sequence whose options are the given texts (prepare may
// add more); the reference gather is copied before each timed run.
inline void runItem(benchmark::State& state, const MakeItem& build, const std::map<std::string, std::string>& options,
                    const std::function<std::shared_ptr<Velmora::Gather>()>& reference,
                    const std::function<void(Velmora::DataStore&)>& prepare = {})
{
    auto store = Velmora::DataStore::instance();
    for (const auto& [key, value] : options)
        store->value_put(key, value);
    if (prepare)
        prepare(*store);
    Velmora::StreamItemSequence sequence;
    sequence.add(build(std::make_shared<Velmora::StreamSharedData>(), store));
    const QuietStdout quiet;
    for (auto _ : state) {
        auto gather = reference()->clone();
        const double seconds = secondsOf([&] { benchmark::DoNotOptimize(sequence.processGather(gather)); });
        state.SetIterationTime(seconds);
    }
    state.counters["load1"] = load1();
}

} // namespace QuandorBench
