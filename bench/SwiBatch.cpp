// The workers of the surface-wave batch inversion: 200 locations of 40 fundamental-mode picks
// (the dispersion curve of 10 m of Vs 200 over Vs 400, 5 … 60 Hz) inverted with the real
// SWI_Inversion for 2 and 5 layers on 1, 2, 4 and 8 workers dealt round-robin. Counters: E(N) =
// T(1) / (N · T(N)) against one worker of the same layer count, and the idle share of the deal
// (the time workers wait for the last one, over N · T(N)).

#include "../tests/common/SwiFixtures.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include "Job/SWI/SWI_InversionBatch.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Builds one surface-wave project in memory, lets groups of SWI_InversionBatch workers invert it
// and compares their wall times. project() writes the files, constructs SWI_Model from their
// folder, adds the picks and then deletes the folder, once per process. Each pass gives its
// workers the same model and one fresh results collection, and starts the clock only when they are
// set up.
constexpr int Locations = 200;

// The project: one gather and one pick list per location, in a folder of its own.
std::shared_ptr<SWI_Model> project()
{
    static std::shared_ptr<SWI_Model> model = [] {
        const std::string path = folder().file("swibatch");
        std::filesystem::create_directories(path);
        auto d = DataStore::instance();
        d->value_put("Units", "Meters");
        QuandorFileSystem::singleton().dataStore_save(path + "/Description.file", d);
        auto b = Buffer::instance(1000);
        b->putInt32(Locations);
        for (int l = 0; l < Locations; ++l) {
            auto g = std::make_shared<SWI_Shot_Gather>(1000 + l, true, 20, 2.0);
            g->add_trace(10.0 * l, 0, 0, 10.0 * l + 5, 0, 0, 5, 90, Array_Float_1D::instance(20));
            g->serialize(b);
        }
        QuandorFileSystem::singleton().buffer_save(path + "/shot_seismic", b, true);
        QuietStdout quiet;
        auto m = std::make_shared<SWI_Model>("bench", path);
        const auto curve = QuandorTest::swiTwoLayerPicks();
        for (int l = 0; l < Locations; ++l) {
            auto list = std::make_shared<SWI_PickList>(1000 + l);
            for (int p = 0; p < 40; ++p) {
                // Runs from 5 Hz at p = 0 to 60 Hz at p = 39 in steps of about 1.41 Hz.
                const double f = 5 + 55.0 * p / 39;
                list->add(0, f, QuandorTest::swiCurveAt(curve, f));
            }
            // One list is shared by both containers; its shot id, 1000 + l, matches that of the
            // gather written above.
            m->PickLists[list->m_shotId] = list;
            m->Locations.push_back(list);
        }
        std::filesystem::remove_all(path);
        return m;
    }();
    return model;
}

// Median one-worker seconds by layer count, kept between benchmark runs as the T(1) of later ones.
std::map<int64_t, double> g_oneWorker;

void BM_SwiBatchWorkers(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const int layers = static_cast<int>(state.range(1));
    auto model = project();
    std::vector<double> wall, idle;
    for (auto _ : state) {
        QuietStdout quiet;
        auto results = std::make_shared<SWI_Inversion_Results_Collection>(layers);
        std::vector<std::unique_ptr<SWI_InversionBatch>> subsets;
        for (int w = 0; w < workers; ++w) {
            auto s = std::make_unique<SWI_InversionBatch>(false);
            s->prep_thread(DataStore::instance());
            s->m_threadIndex = w;
            s->m_threadCount = workers;
            s->m_model = model;
            s->m_results = results;
            s->m_layerCount = layers;
            s->m_totalThickness = 40;
            s->m_density = 2;
            s->m_poisson = 0.25;
            s->m_velocityStep = 6;
            s->m_minFrequency = 4;
            s->m_maxFrequency = 60;
            s->m_edgeWeight = 1;
            s->m_edgeRange = 1;
            s->m_analysisFrequencyStep = 0.25;
            subsets.push_back(std::move(s));
        }
        // Sized before the threads start, so each one writes its own element without a lock and no
        // element moves.
        std::vector<double> done(static_cast<size_t>(workers), 0);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> threads;
        // w is captured by value because the loop goes on changing it; the rest is captured by
        // reference and outlives the threads thanks to the joins below.
        for (int w = 0; w < workers; ++w)
            threads.emplace_back([&, w] {
                subsets[static_cast<size_t>(w)]->run_subset();
                done[static_cast<size_t>(w)] = secondsSince(start);
            });
        for (auto& t : threads)
            t.join();
        const double total = secondsSince(start);
        // With 4 workers done at 10, 9, 8 and 9 s and a total of 10 s, the waits add up to 4 s and
        // the idle share is 4 / (4 × 10) = 0.1.
        double waiting = 0;
        for (const double d : done)
            waiting += total - d;
        wall.push_back(total);
        idle.push_back(waiting / (workers * total));
        state.SetIterationTime(total);
    }
    const double t = median(wall);
    if (workers == 1)
        g_oneWorker[layers] = t;
    // Without a one-worker run of this layer count E is left out. One worker at 80 s against 4 at
    // 25 s gives 80 / (4 × 25) = 0.8.
    if (g_oneWorker.count(layers))
        state.counters["E"] = g_oneWorker[layers] / (workers * t);
    state.counters["idle_share"] = median(idle);
    state.counters["load1"] = load1();
}

} // namespace

// Args are workers, then layers. The one-worker case leads each layer count, so its time is stored
// before the others compute E. Manual time reports the total set in the loop, without the setup.
BENCHMARK(BM_SwiBatchWorkers)
    ->Args({1, 2})
    ->Args({2, 2})
    ->Args({4, 2})
    ->Args({8, 2})
    ->Args({1, 5})
    ->Args({2, 5})
    ->Args({4, 5})
    ->Args({8, 5})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
