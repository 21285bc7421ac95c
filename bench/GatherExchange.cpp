// Table-to-gather exchange: Table::updateGather of a gather against a 100,000-row shot table and
// a station table, 60 columns each. The arguments are the trace count and the column count, so
// that doubling either shows the scaling (expected linear in both, logarithmic in the rows).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>

using namespace Velmora;

namespace {

constexpr uint64_t kRows = 100000;

// A table of kRows rows: its ID column and columns - 1 more, mostly doubles with some integer
// and float columns, as shot and station tables hold them.
std::shared_ptr<Table> makeTable(const std::string& name, int columns)
{
    auto table = Table::instance(name, kRows);
    const size_t id = static_cast<size_t>(table->column_index(name + "ID", DataType::Int64));
    for (uint64_t r = 0; r < kRows; ++r)
        table->putInt64(r, id, static_cast<int64_t>(r * 3 + 1));
    for (int c = 1; c < columns; ++c) {
        const int32_t type = c % 10 == 1 ? DataType::Int32 : c % 10 == 2 ? DataType::FloatIEEE : DataType::Float64;
        const size_t col = static_cast<size_t>(table->column_index("Column_" + std::to_string(c), type));
        for (uint64_t r = 0; r < kRows; ++r)
            table->putDouble(r, col, double(r % 1000) + c);
    }
    table->prepMapID();
    return table;
}

std::shared_ptr<Table> cachedTable(const std::string& name, int columns)
{
    static std::map<std::pair<std::string, int>, std::shared_ptr<Table>> tables;
    auto& table = tables[{name, columns}];
    if (!table)
        table = makeTable(name, columns);
    return table;
}

std::shared_ptr<Gather> makeGather(int traces)
{
    auto gather = Gather::instance();
    auto& dictionary = *gather->m_dictionary;
    const int32_t shot = dictionary.index("Shot", "ShotID", DataType::Int64);
    const int32_t station = dictionary.index("Station", "StationID", DataType::Int64);
    std::mt19937 random(7);
    std::uniform_int_distribution<int64_t> row(0, int64_t(kRows) - 1);
    for (int t = 0; t < traces; ++t) {
        auto trace = gather->appendTrace();
        trace->putHeader_Int64(shot, row(random) * 3 + 1);
        trace->putHeader_Int64(station, row(random) * 3 + 1);
    }
    return gather;
}

void BM_UpdateGather(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    const int columns = static_cast<int>(state.range(1));
    auto shots = cachedTable("Shot", columns);
    auto stations = cachedTable("Station", columns);
    auto gather = makeGather(traces);
    for (auto _ : state) {
        shots->updateGather(gather, true, false, false);
        stations->updateGather(gather, true, false, false);
        benchmark::ClobberMemory();
    }
    state.counters["traces"] = traces;
    state.counters["columns"] = columns;
    state.counters["ns_per_cell"] = benchmark::Counter(double(traces) * columns * 2,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_UpdateGather)
    ->Args({10000, 60})
    ->Args({20000, 60})
    ->Args({10000, 120})
    ->Unit(benchmark::kMillisecond);
