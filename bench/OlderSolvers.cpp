// The older travel-time solvers beside scikit-fmm (first order) on the same grid and source, in
// the same run: the grid solver Eikonal_2D (fireShot + setStation) and the profile solver
// Eikonal_Profile (fireShot + setReceiver) on 500 and 1000 columns × 200 nodes, spacing 10,
// two-layer slowness (2000 m/s over 4000 m/s from node 100), shot at the top of column 0; the
// cell profile TomoCellProfile (fireShot + setReceiver) on 200 × 51 cells of 100 with 4 nodes
// per edge, "Slowness" two-layered the same way, receivers at 95 and 190 cells, against
// scikit-fmm on the 800 × 204 grid of its edge nodes (spacing 25). Each solver: the best of
// three timed calls after one warm-up; the peer runs once per grid through bench/fmm_peer.py.
// Counters: solver and peer milliseconds and their ratio, the solver's and the peer's time at the
// last column's top (the end times side by side), the allocations of one repeated call (path
// pools and named arrays are reused), and the one-minute load. Twice the columns should take at
// most 2.2 times as long: compare the two sizes of each solver.

#include "../tests/common/CountingAllocator.h"
#include "PickPassFigures.h"

#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include "Shared/Base/numpy.h"
#include "VNS/Eikonal_2D.h"
#include "VNS/Eikonal_Profile.h"
#include "VNS/TomoCellProfile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr double kSpacing = 10;
constexpr int kNodes = 200;

double layered(int node, int boundary)
{
    return node < boundary ? 0.5 : 0.25;
}

// scikit-fmm on `columns` × `rows` cells of the given slowness, source at (0, 0), once per key.
std::pair<double, double> peer(const std::string& key, int columns, int rows, double spacing,
                               const std::function<double(int, int)>& slowness)
{
    static std::map<std::string, std::pair<double, double>> done;
    if (done.count(key))
        return done[key];
    const std::string file = folder().file("older_" + key + ".npy");
    std::vector<float> row(static_cast<size_t>(rows));
    numpy::npy_save_rows(
        file, static_cast<size_t>(columns), static_cast<size_t>(rows),
        [&](size_t r, size_t& count) {
            count = static_cast<size_t>(rows);
            for (int j = 0; j < rows; ++j)
                row[j] = static_cast<float>(slowness(static_cast<int>(r), j));
            return row.data();
        },
        "w");
    double seconds = 0, last = 0;
    std::string reason;
    if (!fmmPeer(file, spacing, spacing, 0, 0, seconds, last, reason)) {
        std::fprintf(stderr, "OlderSolvers: scikit-fmm comparison skipped: %s\n", reason.c_str());
        seconds = last = 0;
    }
    return done[key] = {seconds, last};
}

// The figures every solver reports.
void figures(benchmark::State& state, double best, double endTime, const std::pair<double, double>& fmm,
             const QuandorTest::AllocationCount& counted)
{
    state.counters["solver_ms"] = 1000 * best;
    state.counters["solver_end_time_ms"] = endTime;
    if (fmm.first > 0) {
        state.counters["fmm_ms"] = 1000 * fmm.first;
        state.counters["ratio"] = best / fmm.first;
        state.counters["fmm_end_time_ms"] = fmm.second;
    }
    state.counters["allocs_per_call"] = static_cast<double>(counted.count);
    state.counters["alloc_bytes_largest"] = static_cast<double>(counted.largest);
    state.counters["load1"] = load1();
}

// Runs `call` once for warm-up, counts the allocations of a second call, then times three.
template <class Call>
double timed(benchmark::State& state, QuandorTest::AllocationCount& counted, Call&& call)
{
    call();
    QuandorTest::allocationCountStart();
    call();
    counted = QuandorTest::allocationCountStop();
    double best = 0;
    for (auto _ : state)
        best = bestOfThree(state, [&] { return secondsOf(call); });
    return best;
}

void Eikonal2DGrid(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    Eikonal_2D grid(0, kSpacing, kNodes);
    // m_lastColumn = int(length / spacing) + 1 = columns − 1.
    grid.setEndPoints(0, 0, kSpacing * (columns - 2) + 5, 0);
    const auto S = grid.data_2d("Slowness");
    for (int i = 0; i < S->m_length1; ++i)
        for (int j = 0; j < kNodes; ++j)
            S->m_data[i][j] = layered(j, kNodes / 2);
    double end = 0;
    QuandorTest::AllocationCount counted;
    const double best = timed(state, counted, [&] {
        grid.fireShot(0);
        grid.setStation(0);
    });
    end = grid.data_2d("Time")->m_data[grid.m_lastColumn][0];
    state.counters["columns"] = grid.m_lastColumn + 1;
    state.counters["path_nodes"] = grid.m_pathNodeCount;
    figures(state, best, end,
            peer("grid_" + std::to_string(columns), grid.m_lastColumn + 1, kNodes, kSpacing,
                 [](int, int j) { return layered(j, kNodes / 2); }),
            counted);
}

void EikonalProfile(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    Eikonal_Profile profile(-(kNodes - 1) * kSpacing, 0, kSpacing);
    ModelGrid_Path& path = *profile.m_path;
    path.m_valid = true;
    path.m_count = columns - 1;
    path.m_step = kSpacing;
    path.m_length = kSpacing * (columns - 2) + 5;
    const auto S = profile.array_2d_double("Slowness");
    for (int i = 0; i < S->m_length1; ++i)
        for (int j = 0; j < kNodes; ++j)
            S->m_data[i][j] = layered(j, kNodes / 2);
    double t = 0;
    QuandorTest::AllocationCount counted;
    // The solver prints its shot line and timer on every call; the figures go to the console.
    std::ostringstream sink;
    auto* old = std::cout.rdbuf(sink.rdbuf());
    const double best = timed(state, counted, [&] {
        sink.str("");
        profile.fireShot(0);
        t = profile.setReceiver(0);
    });
    std::cout.rdbuf(old);
    state.counters["columns"] = columns;
    state.counters["path_nodes"] = profile.m_pathNodeCount;
    state.counters["receiver_time_ms"] = t;
    figures(state, best, profile.array_2d_double("Time")->m_data[columns - 1][0],
            peer("profile_" + std::to_string(columns), columns, kNodes, kSpacing,
                 [](int, int j) { return layered(j, kNodes / 2); }),
            counted);
}

void CellProfile(benchmark::State& state)
{
    const int receiverColumn = static_cast<int>(state.range(0));
    TomoCellProfile cells(200, 51, 5000, 100, 4);
    cells.setWorldEndPoints(0, 0, 100.0 * receiverColumn, 0);
    const auto S = cells.data_2d_get("Slowness");
    // Row 0 is the lowest: the upper half slow, as in the other grids.
    for (int i = 0; i < 200; ++i)
        for (int k = 0; k < 51; ++k)
            S->m_data[i][k] = k >= 25 ? 0.5 : 0.25;
    QuandorTest::AllocationCount counted;
    const double best = timed(state, counted, [&] {
        cells.fireShot(5000);
        cells.setReceiver(5000, 4, false);
    });
    state.counters["receiver_column"] = cells.ReceiverCellIndexX;
    state.counters["path_entries"] = cells.PathLast + 1;
    // The edge-node grid: 800 × 204 nodes, spacing 25, node row 0 at the top.
    figures(state, best, cells.PredictedTime,
            peer("cells", 800, 204, 25, [](int, int j) { return j < 102 ? 0.5 : 0.25; }), counted);
}

} // namespace

BENCHMARK(Eikonal2DGrid)->Arg(500)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(EikonalProfile)->Arg(500)->Arg(1000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CellProfile)->Arg(95)->Arg(190)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
