// The edited stream's in-window run against the data library's runnable sequence built from it,
// on the same gather in the same run, the cost of one editor registry build and how many builds
// one panel makes when it is created and given a stream file.

#include "BenchQtMain.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem_UI_List.h"
#include "Stream/StreamSharedData.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <cmath>
#include <vector>

using namespace Velmora;

namespace {

constexpr int kTraces = 2000;
constexpr int kSamples = 2000;

std::shared_ptr<Gather> makeGather()
{
    auto g = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, kSamples);
    std::vector<float> samples(kSamples);
    for (int t = 0; t < kTraces; ++t) {
        for (int k = 0; k < kSamples; ++k)
            samples[k] = static_cast<float>(std::sin(0.05 * k + 0.01 * t) * (1.0 + (k % 13)));
        auto trace = g->appendTrace();
        trace->insertArray(kSamples, samples.data(), true);
        trace->m_sampleInterval = 1.0f;
    }
    return g;
}

// The stream of the comparison: every registered editor that is a plain trace filter of the
// list below (the others are not built yet in the editor).
struct Fixture {
    std::shared_ptr<StreamSharedData> shared = std::make_shared<StreamSharedData>();
    std::shared_ptr<StreamItem_UI_List> registry = StreamItem_UI_List::instance(shared);
    StreamItemSequence_UI sequence;

    explicit Fixture(const std::vector<std::string>& titles)
    {
        for (const auto& title : titles)
            sequence.add(registry->getUsingDescription(title, DataStore::instance()));
    }
};

const std::vector<std::string>& kStream()
{
    static const std::vector<std::string> titles = {"AGC - Automatic gain control", "Bandpass filter"};
    return titles;
}

void BM_EditorProcessGather(benchmark::State& state)
{
    Fixture f(kStream());
    for (auto _ : state) {
        state.PauseTiming();
        auto g = makeGather();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.sequence.processGather(g));
    }
}
BENCHMARK(BM_EditorProcessGather)->Unit(benchmark::kMillisecond);

void BM_RunnableProcessGather(benchmark::State& state)
{
    Fixture f(kStream());
    auto runnable = f.sequence.flowSequence_STL(f.shared);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = makeGather();
        state.ResumeTiming();
        benchmark::DoNotOptimize(runnable->processGather(g));
    }
}
BENCHMARK(BM_RunnableProcessGather)->Unit(benchmark::kMillisecond);

// Time per operator in the editor's run, one operator per argument index.
void BM_EditorOperator(benchmark::State& state)
{
    Fixture f({kStream()[static_cast<size_t>(state.range(0))]});
    state.SetLabel(kStream()[static_cast<size_t>(state.range(0))]);
    for (auto _ : state) {
        state.PauseTiming();
        auto g = makeGather();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.sequence.processGather(g));
    }
}
BENCHMARK(BM_EditorOperator)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

void BM_RegistryBuild(benchmark::State& state)
{
    auto shared = std::make_shared<StreamSharedData>();
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamItem_UI_List::instance(shared));
}
BENCHMARK(BM_RegistryBuild)->Unit(benchmark::kMicrosecond);

// One panel creation plus one stream file read; the "builds" counter is the registry builds per
// iteration.
void BM_PanelOpenStream(benchmark::State& state)
{
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("bench.stream").toStdString();
    Fixture seed(kStream());
    seed.sequence.save(path);
    int builds = 0;
    for (auto _ : state) {
        const int before = StreamItem_UI_List::buildCount();
        StreamEditorWidget panel;
        panel.setFileName(path);
        builds += StreamItem_UI_List::buildCount() - before;
    }
    state.counters["builds"] = benchmark::Counter(builds, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PanelOpenStream)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
