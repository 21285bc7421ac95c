// The per-level operations of a VNS iteration on 300 × 300 covered nodes with 10, 100 and 1000
// levels: the job's weighted horizontal smoothing ("Slowness" by "Count", radii 5 and 2), the
// three-dimensional smoothing ("Slowness", radii 1 and 1, strength 0.2) and the grid-guided
// interpolation ("Slowness" by "InterpolationLevel"), each with the bounded runner capped at 1
// and at 15 threads in the same run (and at 2, 4 and 8 for 10 and 100 levels). Per case: the wall time (manual time), E(15) = T(1) /
// (15 · T(15)) on the cap-15 case, whether the result bytes equal those of cap 1, and the peak
// resident memory the call added beyond the model's arrays (extra_MB): with cap 1 that is one
// level's grids (plus the source copy of SmoothV), and it must grow with the cap, not the levels.

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "BenchSupport.h"
#include "VnsCommon.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;

struct Prepared {
    int levels = 0;
    std::shared_ptr<TomoVNS> model;
    std::shared_ptr<Partial3D_Float> slownessStart;
};

// One model at a time (the 1000-level one holds about 2 GB of arrays).
Prepared& prepared(int levels)
{
    static Prepared p;
    if (p.levels == levels)
        return p;
    p = Prepared{};
    QuietStdout quiet;
    p.model = std::make_shared<TomoVNS>("", "Bench", vnsFlatTable("Shot"), vnsFlatTable("Station"),
                                        vnsCoveredGrid(kNodes, 25), vnsDepths(levels, 5.0f));
    auto s = p.model->threeD_Get("Slowness");
    auto c = p.model->threeD_Get("Count");
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j) {
            float* sc = s->m_pData[i][j];
            float* cc = c->m_pData[i][j];
            for (int k = 0; k < levels; ++k) {
                sc[k] = 0.4f + 0.001f * static_cast<float>((i * 7 + j * 13 + k * 3) % 101);
                cc[k] = static_cast<float>((i * 7 + j * 13 + k) % 50);
            }
        }
    p.model->threeD_Get("Change");
    p.model->threeD_Get("Error");
    p.model->threeD_Get("InterpolationMethod");
    auto selection = p.model->grid_get("InterpolationLevel");
    for (int i = 100; i < 140; ++i)
        for (int j = 50; j < 250; ++j)
            selection->m_data[i][j] = 1;
    p.slownessStart = s->clone();
    p.levels = levels;
    return p;
}

void restore(Prepared& p)
{
    auto s = p.model->threeD_Get("Slowness");
    for (int i = 0; i < kNodes; ++i)
        for (int j = 0; j < kNodes; ++j)
            std::copy(p.slownessStart->m_pData[i][j], p.slownessStart->m_pData[i][j] + p.levels, s->m_pData[i][j]);
}

uint64_t hashOf(const std::shared_ptr<Partial3D_Float>& a, int levels)
{
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (const float* c = a->m_pData[i][j]) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(c);
                for (size_t b = 0; b < static_cast<size_t>(levels) * sizeof(float); ++b)
                    h = (h ^ bytes[b]) * 1099511628211ull;
            }
    return h;
}

const char* const kOperations[3] = {"smooth_horz", "SmoothV", "InterpolateUsingGrid"};

void BM_VnsLevels(benchmark::State& state)
{
    const int op = static_cast<int>(state.range(0));
    const int levels = static_cast<int>(state.range(1));
    const int cap = static_cast<int>(state.range(2));
    static std::map<std::tuple<int, int, int>, std::pair<double, uint64_t>> results;
    Prepared& p = prepared(levels);
    BoundedRunner::setCap(cap);
    double elapsed = 0;
    double extra = 0;
    for (auto _ : state) {
        restore(p);
        const double before = statusMegabytes("VmRSS");
        resetResidentPeak();
        const auto start = std::chrono::steady_clock::now();
        if (op == 0)
            Tools_VNS::update_smooth_horz(p.model.get(), 5, 2, "Slowness", "Count");
        else if (op == 1)
            Tools_VNS::update_SmoothV(p.model.get(), "Slowness", 1, 1, 0.2f);
        else
            Tools_VNS::update_InterpolateUsingGrid(p.model.get(), "Slowness", "InterpolationLevel", true, false);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
        extra = statusMegabytes("VmHWM") - before;
    }
    BoundedRunner::setCap(0);
    const uint64_t hash = hashOf(p.model->threeD_Get("Slowness"), levels);
    results[{op, levels, cap}] = {elapsed, hash};
    state.SetLabel(std::string(kOperations[op]) + " cap " + std::to_string(BoundedRunner::cap() < cap ? BoundedRunner::cap() : cap));
    state.counters["extra_MB"] = extra;
    const auto one = results.find({op, levels, 1});
    if (cap != 1 && one != results.end()) {
        state.counters["E"] = one->second.first / (cap * elapsed);
        state.counters["speedup"] = one->second.first / elapsed;
        state.counters["same_bytes"] = one->second.second == hash ? 1 : 0;
    }
}

// Caps between 1 and 15 where the work is small, to show that 15 is never slower than the best
// smaller cap (the operations take their thread count from the work, at most the cap).
void arguments(benchmark::internal::Benchmark* b)
{
    for (int levels : {10, 100, 1000})
        for (int op = 0; op < 3; ++op)
            for (int cap : {1, 2, 4, 8, 15})
                if (levels < 1000 || cap == 1 || cap == 15)
                    b->Args({op, levels, cap});
}

} // namespace

// Processor time of the whole process, so that bench/run-scaling sets the workers' CPU efficiency beside E(N).
BENCHMARK(BM_VnsLevels)->Apply(arguments)->ArgNames({"op", "levels", "cap"})->Iterations(1)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
