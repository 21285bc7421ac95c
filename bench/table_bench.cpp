// Table benchmarks: text import, CSV export and sorted copies at a million rows, plus the
// scaling of column growth and ID lookups.
//
// The two data files are taken from QUANDOR_TABLE_CSV (10 columns: LineNumber, PointNumber,
// 8 doubles) and QUANDOR_TABLE_SORT_CSV (20 columns: LineNumber, PointNumber, 18 doubles);
// a file that does not exist yet is written first, with QUANDOR_TABLE_ROWS rows (default one
// million). bench/table_peer.py runs this program and pandas on the same files and prints the
// ratios.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

uint64_t rowsWanted()
{
    const char* text = std::getenv("QUANDOR_TABLE_ROWS");
    const long n = text ? std::atol(text) : 0;
    return n > 0 ? uint64_t(n) : 1000000;
}

// A file that no variable names lives in the process's scratch folder, removed at exit.
std::string pathFrom(const char* variable, const char* fallback)
{
    const char* text = std::getenv(variable);
    return text && *text ? std::string(text) : QuandorBench::folder().file(fallback);
}

// Lines of a shot-like table: lines of about 200 points each, coordinates with three decimals.
void writeData(const std::string& path, uint64_t rows, int doubles, uint32_t seed)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    std::fputs("LineNumber,PointNumber", f);
    for (int c = 0; c < doubles; ++c)
        std::fprintf(f, ",Value%d", c);
    std::fputc('\n', f);
    std::mt19937_64 random(seed);
    std::uniform_int_distribution<int> line(1, int(rows / 200) + 1);
    std::uniform_int_distribution<int> point(-5000, 5000);
    std::uniform_real_distribution<double> value(-1000.0, 100000.0);
    for (uint64_t r = 0; r < rows; ++r) {
        std::fprintf(f, "%d,%d", line(random), point(random));
        for (int c = 0; c < doubles; ++c)
            std::fprintf(f, ",%.3f", value(random));
        std::fputc('\n', f);
    }
    std::fclose(f);
}

const std::string& importFile()
{
    static std::string path = [] {
        std::string p = pathFrom("QUANDOR_TABLE_CSV", "import.csv");
        if (!std::filesystem::exists(p))
            writeData(p, rowsWanted(), 8, 1);
        return p;
    }();
    return path;
}

const std::string& sortFile()
{
    static std::string path = [] {
        std::string p = pathFrom("QUANDOR_TABLE_SORT_CSV", "sort.csv");
        if (!std::filesystem::exists(p))
            writeData(p, rowsWanted(), 18, 2);
        return p;
    }();
    return path;
}

std::shared_ptr<Table> readTable(const std::string& path)
{
    std::vector<std::string> lines;
    QuandorFileSystem::singleton().ascii_read(path, lines, false);
    return std::make_shared<Table>("Shot", lines, false, false);
}

void BM_ImportText(benchmark::State& state)
{
    const std::string& path = importFile();
    uint64_t rows = 0;
    for (auto _ : state) {
        auto table = readTable(path);
        rows = table->row_count();
        benchmark::DoNotOptimize(table.get());
    }
    state.counters["rows"] = double(rows);
}

void BM_ExportCSV(benchmark::State& state)
{
    auto table = readTable(importFile());
    const std::string out = pathFrom("QUANDOR_TABLE_OUT_CSV", "export.csv");
    for (auto _ : state)
        benchmark::DoNotOptimize(Table::exportCSV(table, out));
    state.counters["rows"] = double(table->row_count());
}

void BM_CloneSorted(benchmark::State& state)
{
    auto table = readTable(sortFile());
    for (auto _ : state) {
        auto sorted = table->clone_sorted("LineNumber", "PointNumber", true, {});
        benchmark::DoNotOptimize(sorted.get());
    }
    state.counters["rows"] = double(table->row_count());
    state.counters["columns"] = double(table->column_count());
}

// The same sort over in-memory tables of growing size, for its complexity.
void BM_CloneSortedScaling(benchmark::State& state)
{
    const uint64_t n = uint64_t(state.range(0));
    auto table = Table::instance("Shot", n);
    std::mt19937_64 random(3);
    std::uniform_int_distribution<int> line(1, int(n / 200) + 1);
    std::uniform_real_distribution<double> value(-1000.0, 1000.0);
    const size_t cid = size_t(table->column_index("ShotID", DataType::Int64));
    const size_t cl = size_t(table->column_index("LineNumber", DataType::Int64));
    const size_t cp = size_t(table->column_index("PointNumber", DataType::Int64));
    std::vector<size_t> values;
    for (int c = 0; c < 17; ++c)
        values.push_back(size_t(table->column_index("Value" + std::to_string(c), DataType::Float64)));
    for (uint64_t r = 0; r < n; ++r) {
        table->putInt64(r, cid, int64_t(r));
        table->putInt64(r, cl, line(random));
        table->putInt64(r, cp, int64_t(value(random)));
        for (size_t c : values)
            table->putDouble(r, c, value(random));
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(table->clone_sorted("LineNumber", "PointNumber", true, {}).get());
    state.SetComplexityN(int64_t(n));
}

// Filling a fresh column row by row: growth by a quarter keeps each put amortised O(1).
void BM_ColumnFill(benchmark::State& state)
{
    const uint64_t n = uint64_t(state.range(0));
    for (auto _ : state) {
        Column_Double column("Fill");
        for (uint64_t r = 0; r < n; ++r)
            column.putDouble(r, double(r));
        benchmark::DoNotOptimize(column.m_data);
    }
    state.SetComplexityN(int64_t(n));
    state.SetItemsProcessed(int64_t(state.iterations() * n));
}

// One lookup per iteration after a single map build: O(log R).
void BM_GetRow(benchmark::State& state)
{
    const uint64_t n = uint64_t(state.range(0));
    auto table = Table::instance("Shot", n);
    const size_t id = size_t(table->column_index("ShotID", DataType::Int64));
    for (uint64_t r = 0; r < n; ++r)
        table->putInt64(r, id, int64_t(r) * 7 + 1);
    table->prepMapID();
    std::mt19937_64 random(4);
    std::uniform_int_distribution<uint64_t> pick(0, n - 1);
    std::vector<int64_t> ids(4096);
    for (auto& v : ids)
        v = int64_t(pick(random)) * 7 + 1;
    size_t k = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table->getRow(ids[k]));
        k = (k + 1) & 4095;
    }
    state.SetComplexityN(int64_t(n));
}

} // namespace

BENCHMARK(BM_ImportText)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ExportCSV)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CloneSorted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_CloneSortedScaling)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_ColumnFill)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_GetRow)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity(benchmark::oLogN);
