// One gather of 2000 traces x 1500 samples through Sorvane::Predict::predict against the
// stand-in service (broker and worker on 127.0.0.1, served on a thread of this process):
// milliseconds per gather, split into packing (gatherToNpz), unpacking (npz_load of the reply)
// and the exchange (the rest: broker request, sending, the stand-in's own work and the reply).
// The client should add no more than the packing and one copy of each message. The load
// average is printed beside the figures.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Gather/sorvane.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/numpy.h"
#include "SorvaneStandIn.h"

#include "../tests/common/SorvaneFixture.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 2000;
constexpr int kSamples = 1500;

std::shared_ptr<Gather> benchGather()
{
    static const std::shared_ptr<Gather> reference = [] {
        auto g = Gather::instance();
        auto& d = *g->m_dictionary;
        const int32_t offset = d.index("Trace", "Offset", DataType::Float64);
        const int32_t counter = d.index("Trace", "Counter_Sorvane", DataType::Int64);
        int32_t keys[6];
        const char* columns[3] = {"LineNumber", "PointNumber", "PointIndex"};
        for (int k = 0; k < 3; ++k) {
            keys[k] = d.index("Shot", columns[k], DataType::Int64);
            keys[3 + k] = d.index("Station", columns[k], DataType::Int64);
        }
        const auto noise = randomValues(size_t(kTraces) * kSamples, 3);
        for (int i = 0; i < kTraces; ++i) {
            auto t = g->appendTrace();
            t->insertArray(kSamples, const_cast<float*>(noise.data()) + size_t(i) * kSamples, true);
            t->m_sampleInterval = 2;
            t->putHeader_Double(offset, 10.0 * i);
            t->putHeader_Int64(counter, i);
            const int64_t values[6] = {1, 100, 1, 2, i, 1};
            for (int k = 0; k < 6; ++k)
                t->putHeader_Int64(keys[k], values[k]);
        }
        return g;
    }();
    return reference;
}

} // namespace

static void BM_NeuralRoundTrip(benchmark::State& state)
{
    QuandorTest::RunningStandIn service;
    {
        Sorvane::Predict predict(service->brokerAddress(), "bench", service.gpus(), false);
        double packing = 0, unpacking = 0, total = 0;
        for (auto _ : state) {
            auto gather = benchGather()->clone();
            // predict() orders a gather by shot first; packing alone needs the same order.
            predict.sortOrderPrep_Shot(gather);
            std::vector<char> npz;
            packing += secondsOf([&] { npz = predict.gatherToNpz(gather, "Pick_User", false); });
            const std::vector<char> reply =
                SorvaneStandIn::predictionReply(npz, SorvaneStandIn::WorkerMode::Normal, {});
            unpacking += secondsOf([&] { benchmark::DoNotOptimize(numpy::npz_load(reply)); });
            auto again = benchGather()->clone();
            const double seconds =
                secondsOf([&] { benchmark::DoNotOptimize(predict.predict(again, "Pick_User", false)); });
            total += seconds;
            state.SetIterationTime(seconds);
        }
        const double n = double(state.iterations());
        state.counters["packing_ms"] = 1000 * packing / n;
        state.counters["unpacking_ms"] = 1000 * unpacking / n;
        state.counters["exchange_ms"] = 1000 * (total - packing - unpacking) / n;
        state.counters["load1"] = load1();
    }
}
BENCHMARK(BM_NeuralRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
