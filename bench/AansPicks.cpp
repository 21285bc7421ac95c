// The pick pass of one AANS iteration: 300 × 300 covered nodes at 25, 60 levels of 10,
// v = 1500 + 0.8 depth, 30000 picks with offsets 100 … 3000 (fixed seed), the job's arguments
// (squared depth weighting, tolerance 1000, weight offset 75), each pick through the job's own
// per-pick step. N = 1, 2, 4, 8 and 15 threads, each with its own clone(true) copy and profile,
// and 15 threads on 3 copies (a pick's sums go to the first copy found free); blocks of 64 picks
// from a shared counter. Each run: one untimed warm-up pass, then the median of three passes
// timed from the workers' release to the last join. Counters: picks per second, E(N) =
// T(1) / (N · T(N)) against the one-thread run of this program, the share of the pass spent
// waiting for a copy's lock, E_cpu = CPU(1) / CPU(N) from the workers' processor time (the
// loss that is not the machine's other load), and the one-minute load. The merge of the
// copies is timed apart.
// Also: allocations per pick after warm-up (counting allocator), the growth of a pick's cost
// with offset and with levels on one thread, and one setShot_fast against scikit-fmm's
// travel_time on the same section.

#include "../tests/common/CountingAllocator.h"
#include "AansCommon.h"
#include "PickPassFigures.h"

#include "AANS/AANS_Column.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Base/numpy.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace Velmora;
using namespace QuandorBench;
using QuandorTest::AllocationCount;

namespace {

struct Setup {
    std::shared_ptr<AANS_Model> model = aansModel(300, 25, 60, 10);
    std::vector<AansPick> picks = aansPicks(*model, 30000, 100, 3000, 7);
};

Setup& setup()
{
    static Setup s;
    return s;
}

OneThreadReference g_oneThread;

void BM_AansPicks(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int copyCount = static_cast<int>(state.range(1));
    if (threads > Tools_System::maxThreads()) {
        state.SkipWithError("more threads than the machine has");
        return;
    }
    auto& model = *setup().model;
    std::vector<std::shared_ptr<AANS_Model>> copies;
    for (int c = 0; c < copyCount; ++c)
        copies.push_back(model.clone(true));
    model.threeD_serialize_list_clear();
    std::vector<std::shared_ptr<AANS_Profile>> profiles;
    for (int t = 0; t < threads; ++t)
        profiles.push_back(model.profile_create(true));
    const double load = load1();
    aansPickPass(copies, profiles, setup().picks, threads, 75, true); // warm-up: pools reach their size
    std::vector<double> pass, share, cpu;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const AansPassTimes t = aansPickPass(copies, profiles, setup().picks, threads, 75, true);
            pass.push_back(t.pass);
            share.push_back(t.lockWait / (threads * t.pass));
            cpu.push_back(t.cpu);
        }
        state.SetIterationTime(median(pass));
    }
    passFigures(state, g_oneThread, threads, setup().picks.size(), pass, cpu);
    state.counters["lock_wait_share"] = median(share);
    state.counters["load1"] = load;
}

// analysis_ClearSums plus analysis_AddSums of every copy, as after a pass with that many copies.
void BM_AansMerge(benchmark::State& state)
{
    auto& model = *setup().model;
    std::vector<std::shared_ptr<AANS_Model>> copies;
    for (int c = 0; c < state.range(0); ++c)
        copies.push_back(model.clone(true));
    model.threeD_serialize_list_clear();
    for (auto _ : state) {
        model.analysis_ClearSums(false);
        for (auto& c : copies)
            model.analysis_AddSums(c, false, false);
    }
    state.counters["load1"] = load1();
}

// Allocations per pick of one worker once its profile has reached its size.
void BM_AansPickAllocations(benchmark::State& state)
{
    auto& model = *setup().model;
    const std::vector<AansPick> picks(setup().picks.begin(), setup().picks.begin() + 3000);
    auto copy = model.clone(true);
    model.threeD_serialize_list_clear();
    auto profile = model.profile_create(true);
    const AansWorkerCopies w = aansWorkerCopies({copy}, 0);
    for (const auto& k : picks)
        aansPick(w.fill, w.copies, profile, k, 75);
    AllocationCount counted;
    for (auto _ : state) {
        QuandorTest::allocationCountStart();
        for (const auto& k : picks)
            aansPick(w.fill, w.copies, profile, k, 75);
        counted = QuandorTest::allocationCountStop();
    }
    allocationFigures(state, counted, picks.size());
}

// One thread, 300 picks all at one offset on a model of `levels` levels of 10, against 300 picks
// at half the offset (or on half the levels): the two sets run in alternating passes, seven of
// each, so that a change in the machine's load meets both; the ratio is that of the medians.
struct GrowthCase {
    std::shared_ptr<AANS_Model> copy;
    AansWorkerCopies worker;
    std::shared_ptr<AANS_Profile> profile;
    std::vector<AansPick> picks;
};

GrowthCase growthCase(int64_t offset, int64_t levels)
{
    static std::map<int64_t, std::shared_ptr<AANS_Model>> models;
    if (!models.count(levels))
        models[levels] = levels == 60 ? setup().model : aansModel(300, 25, static_cast<int>(levels), 10);
    AANS_Model& model = *models[levels];
    GrowthCase c;
    c.picks = aansPicks(model, 300, static_cast<double>(offset), static_cast<double>(offset), 11);
    c.copy = model.clone(true);
    model.threeD_serialize_list_clear();
    c.profile = model.profile_create(true);
    c.worker = aansWorkerCopies({c.copy}, 0);
    for (const auto& k : c.picks)
        aansPick(c.worker.fill, c.worker.copies, c.profile, k, 75);
    return c;
}

double perPick(GrowthCase& c)
{
    return secondsOf([&] {
               for (const auto& k : c.picks)
                   aansPick(c.worker.fill, c.worker.copies, c.profile, k, 75);
           }) /
           static_cast<double>(c.picks.size());
}

void BM_AansPickGrowth(benchmark::State& state)
{
    const int64_t offset = state.range(0);
    const int64_t levels = state.range(1);
    const bool byLevels = state.range(2) != 0;
    GrowthCase large = growthCase(offset, levels);
    GrowthCase small = byLevels ? growthCase(offset, levels / 2) : growthCase(offset / 2, levels);
    const double load = load1();
    const double ratio = alternatingPerPick(state, large.picks.size(), [&] { return perPick(large); },
                                            [&] { return perPick(small); });
    state.counters["columns_used"] = large.profile->NumColumnsUsed;
    state.counters[byLevels ? "ratio_to_half_levels" : "ratio_to_half_offset"] = ratio;
    state.counters["load1"] = load;
}

// One setShot_fast (best of three) on a section of `columns` used columns × `levels` nodes at
// Size 25, v = 1500 + 0.8 depth, shot at the surface of column 0; against scikit-fmm on the same
// section, the profile's slowness written with npz_save.
void BM_AansFirePeer(benchmark::State& state)
{
    const int columns = static_cast<int>(state.range(0));
    const int levels = static_cast<int>(state.range(1));
    constexpr float kSize = 25;
    constexpr float kTop = 2000;
    auto p = AANS_Profile::instance(levels, kTop, kSize, true);
    // NumColumnsUsed = floor(offset / Size) + 2.
    p->setEndPoints(0, 0, kSize * (columns - 2) + 1, 0);
    for (int c = 0; c < p->NumColumnsUsed; ++c) {
        auto& col = *p->ColumnList[static_cast<size_t>(c)];
        for (int k = 0; k < levels; ++k)
            col.Slowness->m_data[k] = static_cast<float>(1000.0 / (1500.0 + 0.8 * (0.1 + kSize * k)));
        col.Values["Elevation"] = kTop - 0.1;
        col.elevation_prep();
    }
    p->setShot_fast(kTop - 0.2f);
    double best = 0;
    for (auto _ : state)
        best = bestOfThree(state, [&] { return secondsOf([&] { p->setShot_fast(kTop - 0.2f); }); });
    state.counters["columns"] = p->NumColumnsUsed;
    state.counters["levels"] = levels;
    state.counters["fire_ms"] = 1000 * best;
    state.counters["time_last_column_ms"] = p->ColumnList[static_cast<size_t>(p->NumColumnsUsed - 1)]->Time->m_data[0];

    std::vector<float> section(static_cast<size_t>(p->NumColumnsUsed) * static_cast<size_t>(levels));
    for (int c = 0; c < p->NumColumnsUsed; ++c)
        for (int k = 0; k < levels; ++k)
            section[static_cast<size_t>(c) * levels + k] = p->ColumnList[static_cast<size_t>(c)]->Slowness->m_data[k];
    const std::string file = folder().file("aans_" + std::to_string(columns) + "_" + std::to_string(levels) + ".npz");
    numpy::npz_save(file, "slowness", section.data(),
                    {static_cast<size_t>(p->NumColumnsUsed), static_cast<size_t>(levels)}, "w");
    double seconds = 0, last = 0;
    std::string reason;
    if (fmmPeer(file, kSize, kSize, 0, 0, seconds, last, reason)) {
        state.counters["fmm_ms"] = 1000 * seconds;
        state.counters["ratio"] = best / seconds;
        state.counters["fmm_time_last_column_ms"] = last;
    } else {
        std::fprintf(stderr, "BM_AansFirePeer: scikit-fmm comparison skipped: %s\n", reason.c_str());
    }
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_AansPicks)
    ->Args({1, 1})
    ->Args({2, 2})
    ->Args({4, 4})
    ->Args({8, 8})
    ->Args({15, 15})
    ->Args({15, 3})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_AansMerge)->Arg(1)->Arg(3)->Arg(15)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_AansPickAllocations)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AansPickGrowth)
    ->Args({1000, 60, 0})
    ->Args({2000, 60, 0})
    ->Args({1000, 120, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(BM_AansFirePeer)->Args({300, 60})->Args({1000, 150})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
