// Tools_Gather::add_trace_table_headers of 10,000 and 20,000 traces from a 100,000-row,
// 30-column table: twice the traces should take at most 2.2 × the time.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Velmora;

namespace {

// Times the header copy from one shared table into gathers of two sizes, to show how the cost
// grows with the number of traces. table() builds its rows once and keeps them, while gather()
// makes traces whose IDs all occur in that table.
constexpr int kRows = 100000;
constexpr int kColumns = 30;

std::shared_ptr<Table> table()
{
    static std::shared_ptr<Table> made = [] {
        auto t = Table::instance("Trace");
        const auto id = size_t(t->column_index("TraceID", DataType::Int64));
        std::vector<size_t> columns;
        for (int c = 1; c < kColumns; ++c)
            columns.push_back(size_t(t->column_index("Column" + std::to_string(c), c % 2 ? 6 : 3)));
        for (int r = 0; r < kRows; ++r) {
            t->row_add();
            t->putInt64(size_t(r), id, int64_t(r) * 7);
            for (size_t c : columns)
                t->putDouble(size_t(r), c, double(r + int(c)));
        }
        return t;
    }();
    return made;
}

std::shared_ptr<Gather> gather(int traces)
{
    auto g = Gather::instance();
    const int32_t id = g->m_dictionary->index("Trace", "TraceID", DataType::Int64);
    // The table's IDs are the multiples of 7 below 700,000, and this formula yields only such
    // values, so each trace finds a row. Trace 12,000 gets 756,000 % 700,000 = 56,000, the ID of
    // row 8000. IDs do not repeat within the sizes used.
    for (int t = 0; t < traces; ++t)
        g->appendTrace()->putHeader_Int64(id, int64_t(t) * 7 * 9 % (int64_t(kRows) * 7));
    return g;
}

void BM_add_trace_table_headers(benchmark::State& state)
{
    auto source = table();
    for (auto _ : state) {
        // The call adds headers to the gather, so each iteration needs a new one; it is built with
        // the timer stopped.
        state.PauseTiming();
        auto g = gather(int(state.range(0)));
        state.ResumeTiming();
        Tools_Gather::add_trace_table_headers(g, source, "TraceID", false);
        benchmark::DoNotOptimize(g);
    }
    state.counters["traces"] = double(state.range(0));
}

} // namespace

BENCHMARK(BM_add_trace_table_headers)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
