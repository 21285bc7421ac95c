// The grouping panel on a gather of 100,000 traces in 100 header groups: regrouping, the grouped
// gather of the current group and the choice of the group nearest to zero offset. Each is
// O(traces).
// Its own main: the panel needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Shared/Base/DataTypeTools.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;

namespace {

// Handed to setOptions with the two names of the header whose value forms the groups.
constexpr int MethodHeader = 1;

std::shared_ptr<Gather> groupedGather(int traces, int groups)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t line = d.index("Station", "LineNumber", DataType::Int64);
    const int32_t offset = d.index("Trace", "Offset", DataType::Float64);
    const int per = traces / groups;
    for (int i = 0; i < traces; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Int64(line, i / per);
        t->putHeader_Double(offset, 10.0 * (i % per) + i / per);
    }
    return g;
}

void BM_Regroup(benchmark::State& state)
{
    GatherGroupingWidget panel(false);
    auto g = groupedGather(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    // The gather is built before the loop, so the time covers only handing it over and applying
    // the header choice.
    for (auto _ : state) {
        panel.setGather(g);
        panel.setOptions(MethodHeader, "Station", "LineNumber");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_GroupedGather(benchmark::State& state)
{
    GatherGroupingWidget panel(false);
    panel.setGather(groupedGather(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    // Grouping is done ahead of the loop, leaving only the fetch of the grouped gather in the
    // time.
    panel.setOptions(MethodHeader, "Station", "LineNumber");
    for (auto _ : state)
        benchmark::DoNotOptimize(panel.gather());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_SelectMinOffset(benchmark::State& state)
{
    GatherGroupingWidget panel(false);
    panel.setGather(groupedGather(static_cast<int>(state.range(0)), static_cast<int>(state.range(1))));
    panel.setOptions(MethodHeader, "Station", "LineNumber");
    // Nothing resets the panel between passes, so each later call starts from the state the
    // previous one left.
    for (auto _ : state)
        panel.select_min_offset();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

// The arguments are traces, then groups.
BENCHMARK(BM_Regroup)->Args({100000, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupedGather)->Args({100000, 100})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectMinOffset)->Args({100000, 100})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
