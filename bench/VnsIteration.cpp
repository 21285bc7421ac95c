// One whole VNS tomography iteration on the model and picks of bench/VnsPicks (300 × 300 covered
// nodes of spacing 25, 40 levels, v = 1000 + depth, QUANDOR_VNS_PICKS picks, default 30000, with
// offsets 100 … 3000 from a fixed seed): the pick pass on 15 threads over 15 clone(true) copies
// (copies and cleared sums, the threaded pass, the merge into the master), then the update half:
// slowness update, grid-guided interpolation, water velocity, weighted horizontal smoothing, the
// velocity clamps, vertical smoothing and the forced increase. Reports each phase's time and its
// share of the iteration; the update half should stay well below the pick pass.

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNS_Profile_Base.h"

#include "BenchSupport.h"
#include "VnsCommon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// 300 × 300 × 40 gives 3.6 million nodes, and the grid spans 299 × 25 = 7475 m. Shots at 3200 …
// 4200 with offsets up to 3000 put receivers between 200 and 7200, so the picks stay inside it.
constexpr int kNodes = 300;
constexpr double kSpacing = 25;
constexpr int kLevels = 40;
constexpr int kThreads = 15;

std::shared_ptr<TomoVNS> makeModel()
{
    QuietStdout quiet;
    auto m = vnsLinearModel(kNodes, kSpacing, kLevels);
    // The job's selection of poorly constrained areas: a band of nodes.
    auto selection = m->grid_get("InterpolationLevel");
    for (int i = 0; i < 30; ++i)
        for (int j = 0; j < kNodes; ++j)
            selection->m_data[i][j] = 1;
    return m;
}

// Moves the caller's start to now, so successive calls time adjoining intervals with no gap. Work
// placed between two calls is charged to the phase of the later one.
double since(std::chrono::steady_clock::time_point& start)
{
    const auto now = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(now - start).count();
    start = now;
    return s;
}

void BM_VnsIteration(benchmark::State& state)
{
    // Built once and kept if the function is entered again. startSlowness must be cloned here,
    // before an iteration has changed the master.
    static const auto master = makeModel();
    static const auto picks = vnsPicks(vnsPickCount(), 12345, 0);
    static const auto startSlowness = master->threeD_Get("Slowness")->clone();
    // The order matches the indexes of phase and totals; entries from 3 on are the update half.
    const char* const names[] = {"copies", "pick_pass", "merge", "update_slowness", "interpolation", "water",
                                 "smooth_horz", "clamps", "SmoothV", "forceIncrease"};
    constexpr int kPhases = 10;
    double totals[kPhases] = {};
    for (auto _ : state) {
        state.PauseTiming();
        auto s = master->threeD_Get("Slowness");
        // The update half changes the master's slowness in place; without this restore the second
        // iteration would start from the first one's result. The copy relies on both volumes
        // having a column at each node, as the covered grid provides.
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                std::copy(startSlowness->m_pData[i][j], startSlowness->m_pData[i][j] + kLevels, s->m_pData[i][j]);
        state.ResumeTiming();
        QuietStdout quiet;
        double phase[kPhases] = {};
        auto t = std::chrono::steady_clock::now();

        std::vector<std::shared_ptr<TomoVNS>> copies;
        for (int c = 0; c < kThreads; ++c) {
            // One copy per worker, so the pick pass needs no lock around the sums.
            copies.push_back(master->clone(true));
            copies.back()->analysis_ClearSums(false);
        }
        phase[0] = since(t);

        std::atomic<size_t> next{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < kThreads; ++w)
            workers.emplace_back([&, model = copies[static_cast<size_t>(w)]] {
                auto profile = model->profile_VNS_Create(2);
                for (;;) {
                    // Hands out blocks of 64 picks, so faster workers simply take more. With 30000
                    // picks the last block starts at 29952 and holds 48, which the min below
                    // bounds.
                    const size_t first = next.fetch_add(64);
                    if (first >= picks.size())
                        break;
                    for (size_t n = first; n < std::min(picks.size(), first + 64); ++n)
                        QuandorTest::vnsPick(*model, profile, picks[n], true);
                }
            });
        // The merge reads the copies, so all workers must have finished; thread start-up and
        // profile creation count in this phase too.
        for (auto& w : workers)
            w.join();
        phase[1] = since(t);

        // The master is kept between iterations, so its sums are cleared before the copies are
        // added one after another on this thread.
        master->analysis_ClearSums(false);
        for (const auto& copy : copies)
            master->analysis_AddSums(copy, false, true);
        phase[2] = since(t);

        Tools_VNS::update_slowness(master.get(), 66, true);
        phase[3] = since(t);
        Tools_VNS::update_InterpolateUsingGrid(master.get(), "Slowness", "InterpolationLevel", true, false);
        phase[4] = since(t);
        master->setWaterVelocity();
        phase[5] = since(t);
        Tools_VNS::update_smooth_horz(master.get(), 5, 2, "Slowness", "Count");
        phase[6] = since(t);
        // Slowness is 1000 / v, so the bounds mean velocities of 2000 to 19400. A node still at
        // the deepest starting velocity, 1975, has slowness 0.506 and is cut to 0.5.
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                if (float* c = s->m_pData[i][j])
                    for (int k = 0; k < kLevels; ++k)
                        c[k] = std::clamp(c[k], 1000.0f / (0.97f * 20000.0f), 1000.0f / 2000.0f);
        phase[7] = since(t);
        Tools_VNS::update_SmoothV(master.get(), "Slowness", 1, 1, 0.2f);
        phase[8] = since(t);
        Tools_VNS::update_forceIncrease(master.get(), 1.0f, 1);
        phase[9] = since(t);
        for (int p = 0; p < kPhases; ++p)
            totals[p] += phase[p];
    }
    double all = 0;
    for (double v : totals)
        all += v;
    double update = 0;
    for (int p = 3; p < kPhases; ++p)
        update += totals[p];
    const double n = static_cast<double>(state.iterations());
    for (int p = 0; p < kPhases; ++p) {
        // Milliseconds are a mean per iteration; the percentage is a ratio of two sums, so n
        // cancels out.
        state.counters[std::string(names[p]) + "_ms"] = 1000 * totals[p] / n;
        state.counters[std::string(names[p]) + "_%"] = 100 * totals[p] / all;
    }
    state.counters["update_half_%"] = 100 * update / all;
    // Divides by the threaded pass alone, whereas the share above also counts copies and merge.
    state.counters["update_over_pass"] = update / totals[1];
    state.counters["picks"] = static_cast<double>(picks.size());
    state.counters["runner_cap"] = BoundedRunner::cap();
}

} // namespace

// Wall time, because the main thread's processor time would miss the work done by the workers.
BENCHMARK(BM_VnsIteration)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
