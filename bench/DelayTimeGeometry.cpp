// Geometry-error search and the interactive geometry analysis on shot gathers of 500 traces with
// a branch definition of 50 locations. Surveys are built in memory by the benchmark.

#include "DelayTime/Branch.h"
#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "DelayTimeCommon.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace Velmora;
using QuandorBench::delayTimeBranches;

namespace {

// A shot gather of n traces on a line through the shot, the shot recorded 20 m east of where its
// picks put it, with the per-refractor headers of three branches.
std::shared_ptr<Gather> shotGather(int n)
{
    auto g = std::make_shared<Gather>();
    auto& d = *g->m_dictionary;
    const double sx = 6250, sy = 6250;
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        // The half-step of 3 m centres the spread: with n = 500 the stations run from sx - 1497 to
        // sx + 1497, and the two nearest are 3 m either side. With the 1 m northing shift, no
        // offset is zero.
        const double rx = sx + (i - n / 2) * 6.0 + 3, ry = sy + 1;
        for (const char* plane : {"Shot", "Station"}) {
            t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), 1);
            t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
        }
        t->putHeader_Int64(d.index("Shot", "PointNumber", DataType::Int64), 1);
        t->putHeader_Int64(d.index("Station", "PointNumber", DataType::Int64), i);
        // Only the current easting carries the 20 m error. The initial coordinates keep the
        // position from which the offsets below are computed, so moving sx itself would shift the
        // picks too and remove the misfit.
        t->putHeader_Double(d.index("Shot", "Easting", DataType::Float64), sx + 20);
        t->putHeader_Double(d.index("Shot", "Northing", DataType::Float64), sy);
        t->putHeader_Double(d.index("Shot", "Easting_Initial", DataType::Float64), sx);
        t->putHeader_Double(d.index("Shot", "Northing_Initial", DataType::Float64), sy);
        t->putHeader_Double(d.index("Station", "Easting", DataType::Float64), rx);
        t->putHeader_Double(d.index("Station", "Northing", DataType::Float64), ry);
        const double offset = std::hypot(rx - sx, ry - sy);
        // Two delay times of 10 ms plus the travel time at 1500 m/s, matching the headers written
        // below. An offset of 1497 m gives 20 + 998 = 1018 ms.
        t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), 20 + 1000 * offset / 1500);
        // All three refractors get the same values, unlike the branch locations, whose velocity
        // and delay time grow with the refractor number.
        for (int b = 1; b <= 3; ++b)
            for (const char* plane : {"Shot", "Station"}) {
                t->putHeader_Double(d.index(plane, "DelayTime_" + std::to_string(b), DataType::Float64), 10.0);
                t->putHeader_Double(d.index(plane, "Velocity_" + std::to_string(b), DataType::Float64), 1500.0);
            }
    }
    return g;
}

void BM_GeometryErrorNotGridded(benchmark::State& state)
{
    auto b = delayTimeBranches(50);
    auto g = shotGather(500);
    DelayTimeMath math;
    // Gather, branch and math object are built once outside the loop, so only the search is timed;
    // the counter after it reflects the last pass.
    for (auto _ : state)
        math.computeGeometryError_NotGridded(g, b, "Shot", "Pick_User");
    state.counters["valid"] = math.m_geomValid ? 1 : 0;
    state.counters["gathers/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeometryErrorNotGridded)->Unit(benchmark::kMillisecond);

void BM_GeometryAnalysisRecompute(benchmark::State& state)
{
    DelayTimeGeometryAnalysis a;
    // Only the branch definition has content put into it here; the grid stays as constructed, and
    // the traces reach the analysis through m_gather.
    a.m_model = std::make_shared<Model_DT>(Table::instance("Shot", 0), Table::instance("Station", 0),
                                           std::make_shared<ModelGrid>(), delayTimeBranches(50));
    a.m_gather = shotGather(500);
    for (auto _ : state)
        a.recompute();
    state.counters["valid"] = a.m_valid ? 1 : 0;
    // Left by the last recompute; the picks fit a shot 20 m west of its Easting header, which
    // gives the scale to compare with.
    state.counters["shiftX"] = a.m_shiftX;
    state.counters["gathers/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GeometryAnalysisRecompute)->Unit(benchmark::kMillisecond);

} // namespace
