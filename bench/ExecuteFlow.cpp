// The workers of the stream execution job over a 600-shot merge of 50-trace gathers with a no-op
// processing item, at 1, 6 and 12 threads: the walk over the rows (reading gathers, running the
// sequence, handing over batch picks), without the job's start-up pauses. Reports gathers/s.

#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Job/ExecuteFlow_Shot.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchMerge.h"

#include <cstdlib>
#include <thread>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 600;
constexpr int kTraces = 50;
constexpr int kSamples = 500;

class NoopItem : public StreamItem {
public:
    explicit NoopItem(std::shared_ptr<StreamSharedData> shared)
        : StreamItem(std::move(shared), DataStore::instance(), "Bench_Noop", "Amplitude", "No-op")
    {
    }
    std::shared_ptr<StreamItem> clone() override { return std::make_shared<NoopItem>(m_shared); }
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override { return gather; }
    void appendDescription(std::vector<std::string>&) override {}
};

const std::string& root()
{
    static const std::string made = [] {
        // The workers' final updates go nowhere while timing.
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        const std::string r = folder().file("flow");
        buildMerge(r, kShots, kTraces, kSamples);
        return r;
    }();
    return made;
}

void BM_ExecuteFlow_workers(benchmark::State& state)
{
    const std::string r = root();
    auto job = Program_Merge::instance("M", r);
    if (!job) {
        state.SkipWithError("no merge");
        return;
    }
    const auto order = job->geometry_OrderTable();
    const auto plan = ExecuteFlow_Shot::plan(static_cast<int32_t>(state.range(0)), static_cast<int64_t>(order->row_count()));
    std::vector<std::shared_ptr<Program_Merge>> merges{job};
    for (int m = 1; m < plan.merges; ++m)
        merges.push_back(Program_Merge::instance("M", r));
    auto options = DataStore::instance();
    // The file layer's positioned reads over the timed passes: how many, and how many bytes per
    // gather (the trace bytes and the trace table's windows).
    const auto reads = [] {
        auto& files = QuandorFileSystem::singleton();
        std::lock_guard<std::mutex> lock(files.m_statisticsMutex);
        auto it = files.m_statistics.find("buffer_read_fill_buffer (fread)");
        return it == files.m_statistics.end() ? std::pair<int64_t, int64_t>{0, 0}
                                              : std::pair<int64_t, int64_t>{it->second->m_calls, it->second->m_bytes};
    };
    const auto readsBefore = reads();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<ExecuteFlow_Shot>> workers;
        for (int t = 0; t < plan.workers; ++t) {
            auto w = std::make_unique<ExecuteFlow_Shot>(false);
            w->m_merge = merges[static_cast<size_t>(t % plan.merges)];
            w->m_flowOptions = options->clone();
            w->m_sharedData = std::make_shared<StreamSharedData>();
            w->m_sharedData->m_merge = w->m_merge;
            w->m_sequence = std::make_shared<StreamItemSequence>();
            w->m_sequence->add(std::make_shared<NoopItem>(w->m_sharedData));
            w->m_sequence->m_batchMode = true;
            w->m_geometry = job->geometry_Shot()->clone_justGeometry();
            w->m_orderTableName = order->name();
            w->m_firstRow = t * plan.rowsPerWorker;
            w->m_rowCount = plan.rowsPerWorker;
            w->m_totalRows = static_cast<int64_t>(w->m_geometry->row_count());
            workers.push_back(std::move(w));
        }
        state.ResumeTiming();
        std::vector<std::thread> threads;
        for (auto& w : workers)
            threads.emplace_back([&w] { w->run_thread(); });
        for (auto& t : threads)
            t.join();
        state.PauseTiming();
        workers.clear();
        state.ResumeTiming();
    }
    state.counters["gathers/s"] = benchmark::Counter(double(kShots) * double(state.iterations()), benchmark::Counter::kIsRate);
    const auto readsAfter = reads();
    const double gathers = double(kShots) * double(state.iterations());
    state.counters["reads/gather"] = double(readsAfter.first - readsBefore.first) / gathers;
    state.counters["read_kB/gather"] = double(readsAfter.second - readsBefore.second) / 1024.0 / gathers;
}

} // namespace

// Processor time of the whole process, so that bench/run-scaling sets the workers' CPU efficiency beside E(N).
BENCHMARK(BM_ExecuteFlow_workers)->Arg(1)->Arg(6)->Arg(12)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime()->MinTime(2.0);
