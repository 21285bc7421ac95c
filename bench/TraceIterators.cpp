// Iterator costs: Iterator_TraceTable::prep on 10^6 trace rows with 10^4 shots and 10^4
// stations (ID lookups in the tables' maps: O(rows · log rows)), and a next pass of
// Iterator_DiskTable over 10^6 disk rows without and with a polygon filter on the mid-points
// (O(rows) plus O(vertices) per test). Figures are per row.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/Iterator_DiskTable.h"
#include "Shared/Grids/Iterator_TraceTable.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Builds synthetic shot, station and trace tables in memory and on disk, and times full passes of
// the two iterators over them. geometry() lays the points of either table on the same 100 by 100
// grid; traces() refers to them by ID for the in-memory iterator, while diskRows() refers to them
// by row index for the disk one. The two schemes agree because point i is added as row i with ID
// 1000 + i. Each benchmark sums its own clock readings and turns them into the per-row counter
// after its loop.
constexpr int64_t kPoints = 10000;

std::shared_ptr<Table> geometry(const std::string& name)
{
    auto t = Table::instance(name);
    const auto ci = t->column_index(name + "ID", DataType::Int32);
    const auto ce = t->column_index("Easting", DataType::Float64);
    const auto cn = t->column_index("Northing", DataType::Float64);
    for (int64_t i = 0; i < kPoints; ++i) {
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt32(k, ci, static_cast<int32_t>(1000 + i));
        // Remainder and integer division give a square grid with 50 between neighbours, so both
        // coordinates run from 0 to 4950; point 250 lies at (2500, 100).
        t->putDouble(k, ce, static_cast<double>(i % 100) * 50.0);
        t->putDouble(k, cn, static_cast<double>(i / 100) * 50.0);
    }
    return t;
}

std::shared_ptr<Table> traces(int64_t rows)
{
    auto t = Table::instance("Trace");
    const auto cs = t->column_index("ShotID", DataType::Int64);
    const auto cr = t->column_index("StationID", DataType::Int64);
    for (int64_t r = 0; r < rows; ++r) {
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt64(k, cs, 1000 + (r / 100) % kPoints);
        // 7919 shares no factor with kPoints, so 10,000 consecutive rows name each station once in
        // scattered order, while a shot stays the same for 100 rows. Rows 0, 1 and 2 ask for
        // stations 1000, 8919 and 6838.
        t->putInt64(k, cr, 1000 + (r * 7919) % kPoints);
    }
    return t;
}

void BM_TraceTablePrep(benchmark::State& state)
{
    const int64_t rows = state.range(0);
    auto shots = geometry("Shot");
    auto stations = geometry("Station");
    auto t = traces(rows);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Iterator_TraceTable it(shots, stations, t);
        benchmark::DoNotOptimize(it.m_numMatched);
        // The clock is read while the iterator is still in scope, so the counter leaves out its
        // destruction.
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["ns_per_row"] = 1e9 * seconds / static_cast<double>(state.iterations() * rows);
}

std::shared_ptr<DiskTable> diskRows(int64_t rows)
{
    static std::shared_ptr<DiskTable> d;
    // The first call builds the table and fixes its size; later calls get the same table whatever
    // rows they pass.
    if (d)
        return d;
    d = DiskTable::instance(folder().file("iter"), false);
    d->construct_addColumn("ShotRow", DataType::Int32);
    d->construct_addColumn("StationRow", DataType::Int32);
    d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    // Batches are a full 100,000 rows each, so rows has to be a multiple of that to be met
    // exactly; 1,000,000 gives ten batches.
    for (int64_t first = 0; first < rows; first += 100000) {
        auto t = Table::instance("Trace");
        const auto cs = t->column_index("ShotRow", DataType::Int32);
        const auto cr = t->column_index("StationRow", DataType::Int32);
        const auto cp = t->column_index("Pick_User", DataType::FloatIEEE);
        for (int64_t r = first; r < first + 100000; ++r) {
            const auto k = static_cast<size_t>(t->row_add());
            t->putInt32(k, cs, static_cast<int32_t>((r / 100) % kPoints));
            t->putInt32(k, cr, static_cast<int32_t>((r * 7919) % kPoints));
            t->putFloat(k, cp, 1.0f);
        }
        d->construct_addTable(t);
    }
    d->saveInfo();
    return d;
}

void BM_DiskTableNext(benchmark::State& state)
{
    const int64_t rows = 1000000;
    const int vertices = static_cast<int>(state.range(0));
    auto shots = geometry("Shot");
    auto stations = geometry("Station");
    auto d = diskRows(rows);
    auto polygon = std::make_shared<Polygon>();
    for (int v = 0; v < vertices; ++v) {
        const double a = 2 * M_PI * v / vertices;
        polygon->add(2500 + 2000 * std::cos(a), 2500 + 2000 * std::sin(a));
    }
    int64_t accepted = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Iterator_DiskTable it(shots, stations, d);
        // Argument 0 leaves the filter unset as the baseline. Otherwise it is set before the first
        // next(), so that it covers the whole pass. Row 250 joins shot row 2 at (100, 0) to
        // station row 9750 at (2500, 4850), and its mid-point (1300, 2425) lies inside the
        // polygon.
        if (vertices >= 3) {
            it.m_polygon = polygon;
            it.m_polyCdpIn = true;
        }
        accepted = 0;
        while (it.next())
            ++accepted;
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
    }
    state.counters["accepted"] = static_cast<double>(accepted);
    // Divides by the rows scanned, not the rows accepted, so figures with and without a polygon
    // can be compared directly.
    state.counters["ns_per_row"] = 1e9 * seconds / static_cast<double>(state.iterations() * rows);
}

} // namespace

BENCHMARK(BM_TraceTablePrep)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_DiskTableNext)->Arg(0)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond)->Iterations(2);
