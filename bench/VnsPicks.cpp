// The per-pick sums of a VNS tomography pass: a model of 300 × 300 covered nodes (spacing 25)
// and 40 levels with v = 1000 + depth, picks with offsets 100 … 3000 (fixed seed) and the job's
// settings (refinement 2, depth-squared sums, tolerance 50, offset weight 2000), run by the
// pick-pass driver on 1, 2, 4, 8 and 15 threads with one clone(true) copy each, and 15 threads
// on 3 copies. Each run: one untimed warm-up pass, then the median of three passes timed from
// the workers' release to the last join; the merge is timed apart. Counters: picks per second,
// E(N) = T(1) / (N · T(N)) against the one-thread run of the same program, the merge, the share
// of the pass spent waiting for a copy's lock, E_cpu = CPU(1) / CPU(N) from the workers'
// processor time (the loss that is not the machine's other load), and the one-minute load.
// Also: allocations per pick after warm-up (counting allocator), the growth of a pick's cost
// with its offset, and one fireShot against scikit-fmm's travel_time on the same sample grid.
// The pick count is QUANDOR_VNS_PICKS (default 30000).

#include "../tests/common/CountingAllocator.h"
#include "../tests/core/VNS/VnsPickPass.h"
#include "PickPassFigures.h"

#include "Shared/Array_Bool_2D.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/Array_Float_2D.h"
#include "Shared/ModelGrid.h"
#include "Shared/Partial3D_Float.h"
#include "Shared/Table.h"
#include "Shared/numpy.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>

using namespace Velmora;
using namespace QuandorTest;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;
constexpr double kSpacing = 25;
constexpr int kLevels = 40;

std::shared_ptr<Table> flat(const std::string& name)
{
    auto t = Table::instance(name, 4);
    const auto id = t->column_index(name + "ID", 3);
    const auto e = t->column_index("Easting", 6);
    const auto n = t->column_index("Northing", 6);
    const auto z = t->column_index("Elevation", 6);
    const double at[4][2] = {{100, 100}, {7300, 100}, {100, 7300}, {7300, 7300}};
    for (size_t r = 0; r < 4; ++r) {
        t->putInt64(r, id, static_cast<int64_t>(r));
        t->putDouble(r, e, at[r][0]);
        t->putDouble(r, n, at[r][1]);
        t->putDouble(r, z, 0);
    }
    return t;
}

std::shared_ptr<TomoVNS> model()
{
    static std::shared_ptr<TomoVNS> made;
    if (made)
        return made;
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, kSpacing, 0, kNodes, kNodes);
    auto cover = grid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            cover->put(i, j, true);
    auto depths = Array_Float_1D::instance(kLevels);
    depths->confirm_length(kLevels);
    for (int k = 0; k < kLevels; ++k)
        depths->put(static_cast<uint64_t>(k), 25.0f * k);
    made = std::make_shared<TomoVNS>("", "Bench", flat("Shot"), flat("Station"), grid, depths);
    auto s = made->threeD_Get("Slowness");
    auto z = made->threeD_Get("NodeZ");
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            for (int k = 0; k < kLevels; ++k)
                s->put(i, j, k, static_cast<float>(1000.0 / (1000.0 + (z->get(i, j, 0) - z->get(i, j, k)))));
    return made;
}

// Picks around the middle of the model; all at `fixedOffset` when it is positive.
std::vector<VnsPick> makePicks(int count, unsigned seed, double fixedOffset)
{
    std::vector<VnsPick> list;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> at(3200, 4200);
    std::uniform_real_distribution<double> offset(100, 3000);
    std::uniform_real_distribution<double> angle(0, 2 * M_PI);
    for (int i = 0; i < count; ++i) {
        const double sx = at(random), sy = at(random), a = angle(random);
        const double x = fixedOffset > 0 ? fixedOffset : offset(random);
        list.push_back({sx, sy, sx + x * std::cos(a), sy + x * std::sin(a), 2000.0 * std::asinh(x / 2000.0)});
    }
    return list;
}

const std::vector<VnsPick>& picks()
{
    static const std::vector<VnsPick> list = [] {
        const char* env = std::getenv("QUANDOR_VNS_PICKS");
        return makePicks(env ? std::max(1, std::atoi(env)) : 30000, 12345, 0);
    }();
    return list;
}

double g_oneThread = 0;    // T(1) of this run
double g_oneThreadCpu = 0; // its processor time

void VnsPickPass(benchmark::State& state)
{
    const auto master = model();
    const auto& list = picks();
    VnsPickPassOptions options;
    options.threads = static_cast<int>(state.range(0));
    options.copies = static_cast<int>(state.range(1));
    options.block = 64;
    options.timeLockWaits = true;
    const int threads = std::max(1, std::min(options.threads, std::max(1, Tools_System::maxThreads())));
    const double load = load1();
    vnsPickPass(master, list, options); // warm-up
    std::vector<double> pass, merge, share, cpu;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const VnsPickPassTimes t = vnsPickPass(master, list, options);
            pass.push_back(t.pass);
            merge.push_back(t.merge);
            share.push_back(t.lockWait / (threads * t.pass));
            cpu.push_back(t.cpu);
        }
        state.SetIterationTime(median(pass));
    }
    const double t = median(pass);
    if (threads == 1) {
        g_oneThread = t;
        g_oneThreadCpu = median(cpu);
    }
    state.counters["threads"] = threads;
    state.counters["picks_per_s"] = static_cast<double>(list.size()) / t;
    if (g_oneThread > 0)
        state.counters["E"] = g_oneThread / (threads * t);
    // The same with the workers' processor time: the loss that is not the machine's other load.
    if (g_oneThreadCpu > 0)
        state.counters["E_cpu"] = g_oneThreadCpu / median(cpu);
    state.counters["merge_ms"] = 1000 * median(merge);
    state.counters["lock_wait_share"] = median(share);
    state.counters["load1"] = load;
}

// Allocations per pick of one worker once its profile has reached its size.
void VnsPickAllocations(benchmark::State& state)
{
    const auto master = model();
    const std::vector<VnsPick> list(picks().begin(), picks().begin() + std::min<size_t>(picks().size(), 2000));
    auto copy = master->clone(true);
    master->threeD_serialize_list_clear();
    copy->analysis_ClearSums(false);
    auto profile = copy->profile_VNS_Create(2);
    for (const auto& pick : list)
        vnsPick(*copy, profile, pick, true);
    AllocationCount counted;
    for (auto _ : state) {
        allocationCountStart();
        for (const auto& pick : list)
            vnsPick(*copy, profile, pick, true);
        counted = allocationCountStop();
    }
    state.counters["allocs_per_pick"] = static_cast<double>(counted.count) / static_cast<double>(list.size());
    state.counters["allocs_above_1KB"] = static_cast<double>(counted.large);
    state.counters["largest_bytes"] = static_cast<double>(counted.largest);
}

// One thread, 300 picks all at one offset against 300 picks at half that offset: the two sets
// run in alternating passes, seven of each, so that a change in the machine's load meets both;
// the ratio is that of the medians.
struct OffsetCase {
    std::shared_ptr<TomoVNS> copy;
    std::shared_ptr<VNS_Profile_Base> profile;
    std::vector<VnsPick> picks;
};

OffsetCase offsetCase(int64_t offset)
{
    const auto master = model();
    OffsetCase c;
    c.picks = makePicks(300, 99, static_cast<double>(offset));
    c.copy = master->clone(true);
    master->threeD_serialize_list_clear();
    c.copy->analysis_ClearSums(false);
    c.profile = c.copy->profile_VNS_Create(2);
    for (const auto& pick : c.picks)
        vnsPick(*c.copy, c.profile, pick, true);
    return c;
}

double perPick(OffsetCase& c)
{
    const auto start = std::chrono::steady_clock::now();
    for (const auto& pick : c.picks)
        vnsPick(*c.copy, c.profile, pick, true);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
           static_cast<double>(c.picks.size());
}

void VnsPickOffset(benchmark::State& state)
{
    const int64_t offset = state.range(0);
    OffsetCase large = offsetCase(offset);
    OffsetCase small = offsetCase(offset / 2);
    const double load = load1();
    std::vector<double> a, b;
    for (auto _ : state) {
        for (int run = 0; run < 7; ++run) {
            a.push_back(perPick(large));
            b.push_back(perPick(small));
        }
        state.SetIterationTime(median(a) * static_cast<double>(large.picks.size()));
    }
    state.counters["us_per_pick"] = 1e6 * median(a);
    state.counters["us_per_pick_half"] = 1e6 * median(b);
    state.counters["ratio_to_half_offset"] = median(a) / median(b);
    state.counters["load1"] = load;
}

// One fireShot (best of three) on a section of `columns` × the sample rows of `nodes` levels
// every 10 (refinement 2), v = 1000 + depth, shot at the surface of column 0; against scikit-fmm
// on the same sample grid, its slowness written as .npy.
void VnsFireShotPeer(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    const int nodes = static_cast<int>(state.range(1));
    const bool accurate = state.range(2) != 0;
    VNS_Profile_Base p(10, nodes, 2);
    // MaxValidX = floor(length / 10) + 12, so this length gives exactly `columns` columns.
    p.setEndPoints(0, 0, 10.0 * (columns - 13) + 5, 0, 10);
    auto z = p.model_get("NodeZ");
    auto s = p.model_get("Slowness");
    auto e = p.data("Elevation");
    for (int c = 0; c <= p.MaxValidX; ++c) {
        e->m_data[c] = 0;
        for (int k = 0; k < p.NumNodeZ; ++k) {
            z->m_data[c][k] = static_cast<float>(-10.0 * k);
            s->m_data[c][k] = static_cast<float>(1000.0 / (1000.0 + 10.0 * k));
        }
    }
    p.Valid = true;
    p.fireShot(-999999, false, accurate);
    double best = 1e30;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            p.fireShot(-999999, false, accurate);
            best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        state.SetIterationTime(best);
    }
    const int rows = p.NumSampleZ;
    state.counters["columns"] = p.MaxValidX + 1;
    state.counters["sample_rows"] = rows;
    state.counters["fire_ms"] = 1000 * best;
    state.counters["time_last_column_ms"] = p.sampleData("Time")->m_data[p.MaxValidX][0];

    // The peer runs once per section; the accurate and the plain scheme compare against it.
    static std::map<std::pair<int, int>, std::pair<double, double>> peer;
    const auto key = std::make_pair(columns, nodes);
    if (!peer.count(key)) {
        const auto sample = p.sampleData("Slowness");
        const std::string file = folder().file("vns_" + std::to_string(columns) + "_" + std::to_string(nodes) + ".npy");
        numpy::npy_save_rows(
            file, static_cast<size_t>(p.MaxValidX + 1), static_cast<size_t>(rows),
            [&](size_t r, size_t& count) {
                count = static_cast<size_t>(rows);
                return sample->m_data[r];
            },
            "w");
        const double dz = 10.0 / p.SubSample;
        double seconds = 0, last = 0;
        std::string reason;
        if (fmmPeer(file, p.ColumnSpacing, dz, 0, 0, seconds, last, reason))
            peer[key] = {seconds, last};
        else {
            std::fprintf(stderr, "VnsFireShotPeer: scikit-fmm comparison skipped: %s\n", reason.c_str());
            peer[key] = {0, 0};
        }
    }
    if (peer[key].first > 0) {
        state.counters["fmm_ms"] = 1000 * peer[key].first;
        state.counters["ratio"] = best / peer[key].first;
        state.counters["fmm_time_last_column_ms"] = peer[key].second;
    }
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(VnsPickPass)
    ->Args({1, 1})
    ->Args({2, 2})
    ->Args({4, 4})
    ->Args({8, 8})
    ->Args({15, 15})
    ->Args({15, 3})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(VnsPickAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(VnsPickOffset)->Arg(1000)->Arg(2000)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VnsFireShotPeer)
    ->Args({300, 31, 1})
    ->Args({300, 31, 0})
    ->Args({1000, 76, 1})
    ->Args({1000, 76, 0})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
