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
#include "../tests/core/VNS/VnsProfileSection.h"
#include "PickPassFigures.h"
#include "VnsCommon.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/numpy.h"

#include <benchmark/benchmark.h>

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

std::shared_ptr<TomoVNS> model()
{
    static const std::shared_ptr<TomoVNS> made = vnsLinearModel(kNodes, kSpacing, kLevels);
    return made;
}

const std::vector<VnsPick>& picks()
{
    static const std::vector<VnsPick> list = vnsPicks(vnsPickCount(), 12345, 0);
    return list;
}

OneThreadReference g_oneThread;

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
    state.counters["threads"] = threads;
    passFigures(state, g_oneThread, threads, list.size(), pass, cpu);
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
    allocationFigures(state, counted, list.size());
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
    c.picks = vnsPicks(300, 99, static_cast<double>(offset));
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
    return secondsOf([&] {
               for (const auto& pick : c.picks)
                   vnsPick(*c.copy, c.profile, pick, true);
           }) /
           static_cast<double>(c.picks.size());
}

void VnsPickOffset(benchmark::State& state)
{
    const int64_t offset = state.range(0);
    OffsetCase large = offsetCase(offset);
    OffsetCase small = offsetCase(offset / 2);
    const double load = load1();
    state.counters["ratio_to_half_offset"] = alternatingPerPick(
        state, large.picks.size(), [&] { return perPick(large); }, [&] { return perPick(small); });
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
    if (!vnsFlatSection(p, 10.0 * (columns - 13) + 5, 10, [](double d) { return static_cast<float>(1000.0 / (1000.0 + d)); })) {
        state.SkipWithError("the profile refuses the section");
        return;
    }
    p.fireShot(-999999, false, accurate);
    double best = 0;
    for (auto _ : state)
        best = bestOfThree(state, [&] { return secondsOf([&] { p.fireShot(-999999, false, accurate); }); });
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
