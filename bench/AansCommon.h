#pragma once

// The synthetic AANS survey the AANS benchmarks share: a model without a folder on a covered
// grid, v = 1500 + 0.8 * depth below a flat surface at the top node, and picks on the surface.

#include "../tests/common/ThreadTiming.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include "AANS/AANS_Model.h"
#include "AANS/AANS_Profile.h"
#include "Gather/Gather.h"
#include "Job/TomoAANS/AANS_Job_Model.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace QuandorBench {

struct AansPick {
    double sx, sy, rx, ry, observed;
};

inline std::shared_ptr<Velmora::AANS_Model> aansModel(int n, double spacing, int levels, double dz)
{
    auto grid = std::make_shared<Velmora::ModelGrid>();
    grid->set(0, 0, spacing, 0, n, n);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    auto m = std::make_shared<Velmora::AANS_Model>("", "bench", Velmora::Table::instance("Shot", 0),
                                                   Velmora::Table::instance("Station", 0), grid, levels, 1000.0, dz);
    m->grid_get("Elevation")->clear(995.0f);
    auto s = m->threeD_Get("Slowness");
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (float* c = s->m_pData[i][j])
                for (int k = 0; k < levels; ++k)
                    c[k] = static_cast<float>(1000.0 / (1500.0 + 0.8 * std::max(0.0, 995.0 - (1000.0 - k * dz))));
    return m;
}

// Picks with offsets in [minOffset, maxOffset] that lie on the grid; observed = 1.05 x the
// model's own time, so every pick adds to the sums.
inline std::vector<AansPick> aansPicks(Velmora::AANS_Model& m, int count, double minOffset, double maxOffset,
                                       unsigned seed)
{
    const double extent = (m.m_modelGrid->m_nodeCountX - 1) * m.m_modelGrid->m_nodeSpacingH;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(0.02 * extent, 0.98 * extent), off(minOffset, maxOffset),
        ang(0, 6.283185307179586);
    auto p = m.profile_create(true);
    std::vector<AansPick> picks;
    while (static_cast<int>(picks.size()) < count) {
        const double sx = pos(rng), sy = pos(rng), o = off(rng), a = ang(rng);
        const double rx = sx + o * std::cos(a), ry = sy + o * std::sin(a);
        if (rx < 0.02 * extent || ry < 0.02 * extent || rx > 0.98 * extent || ry > 0.98 * extent)
            continue;
        m.profile_populate(p, sx, sy, rx, ry, false, false);
        if (!p->Valid || p->NumColumnsUsed < 4)
            continue;
        p->setShot_fast(995);
        if (!p->setReceiver_Z(995))
            continue;
        picks.push_back({sx, sy, rx, ry, 1.05 * p->ReceiverTime});
    }
    return picks;
}

// One pick of the job's pick pass (AANS_Job_Model::tracePick): the fill from the worker's own
// fill without a lock, firing and tracing on its profile, the sums and the error under the lock
// of the first free copy.
inline void aansPick(const Velmora::AANS_Model::PickFill& fill, const Velmora::AANS_Job_Model::PickCopies& copies,
                     const std::shared_ptr<Velmora::AANS_Profile>& profile, const AansPick& k, double weightOffset,
                     int64_t* waitNs = nullptr)
{
    double predicted = 0, weight = 0;
    Velmora::AANS_Job_Model::tracePick(fill, copies, profile, k.sx, k.sy, 995, k.rx, k.ry, 995, k.observed, 1000,
                                       weightOffset, false, true, false, predicted, weight, waitNs);
}

// One worker's view of the copies, as the job's workers have it: its own fill (of the first
// copy, which every worker fills from) and every copy to sum into, copies[own] looked at first.
struct AansWorkerCopies {
    Velmora::AANS_Model::PickFill fill;
    Velmora::AANS_Job_Model::PickCopies copies;
};

inline AansWorkerCopies aansWorkerCopies(const std::vector<std::shared_ptr<Velmora::AANS_Model>>& copies, size_t own)
{
    AansWorkerCopies w;
    copies[0]->pickFill_prepare(w.fill);
    for (size_t c = 0; c < copies.size(); ++c)
        w.copies.add(copies[c].get(), c == own);
    return w;
}

struct AansPassTimes {
    double pass = 0;     // release of the workers to the last join
    double lockWait = 0; // summed over the workers
    double cpu = 0;      // processor time of the workers on their picks, summed
};

// The pick pass on `threads` threads spread over the copies, each thread with its own profile
// and fill, blocks of 64 picks from a shared counter; the workers wait at a gate until all have
// started.
inline AansPassTimes aansPickPass(std::vector<std::shared_ptr<Velmora::AANS_Model>>& copies,
                                  std::vector<std::shared_ptr<Velmora::AANS_Profile>>& profiles,
                                  const std::vector<AansPick>& picks, int threads, double weightOffset,
                                  bool timeLockWaits)
{
    std::atomic<size_t> next{0};
    std::vector<int64_t> waits(static_cast<size_t>(threads), 0);
    std::vector<double> cpu(static_cast<size_t>(threads), 0);
    std::vector<AansWorkerCopies> workers(static_cast<size_t>(threads));
    AansPassTimes times;
    times.pass = QuandorTest::gatedRun(
        threads, [&](int t) { workers[static_cast<size_t>(t)] = aansWorkerCopies(copies, static_cast<size_t>(t) % copies.size()); },
        [&](int t) {
            const AansWorkerCopies& w = workers[static_cast<size_t>(t)];
            const auto& profile = profiles[static_cast<size_t>(t)];
            int64_t* waitNs = timeLockWaits ? &waits[static_cast<size_t>(t)] : nullptr;
            const double cpuStart = QuandorTest::threadCpuSeconds();
            for (size_t b = next.fetch_add(64); b < picks.size(); b = next.fetch_add(64))
                for (size_t n = b; n < std::min(b + 64, picks.size()); ++n)
                    aansPick(w.fill, w.copies, profile, picks[n], weightOffset, waitNs);
            cpu[static_cast<size_t>(t)] = QuandorTest::threadCpuSeconds() - cpuStart;
        });
    for (const int64_t w : waits)
        times.lockWait += 1e-9 * static_cast<double>(w);
    for (const double c : cpu)
        times.cpu += c;
    return times;
}

// One shot gather at (sx, sy) on the surface 995: count receivers at offsets from minOffset to
// maxOffset in increasing order (random azimuths, fixed seed), with the "Offset" header.
inline std::shared_ptr<Velmora::Gather> aansShotGather(double sx, double sy, int count, double minOffset,
                                                       double maxOffset, unsigned seed)
{
    auto g = Velmora::Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t slots[8] = {d.index("Shot", "Easting", Velmora::DataType::Float64),     d.index("Shot", "Northing", Velmora::DataType::Float64),
                              d.index("Shot", "Elevation", Velmora::DataType::Float64),   d.index("Station", "Easting", Velmora::DataType::Float64),
                              d.index("Station", "Northing", Velmora::DataType::Float64), d.index("Station", "Elevation", Velmora::DataType::Float64),
                              d.index("Trace", "Offset", Velmora::DataType::Float64),     d.index("Trace", "Pick_User", Velmora::DataType::Float64)};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> ang(0, 6.283185307179586);
    for (int n = 0; n < count; ++n) {
        const double o = minOffset + (maxOffset - minOffset) * n / std::max(1, count - 1);
        const double a = ang(rng);
        const double values[8] = {sx, sy, 995, sx + o * std::cos(a), sy + o * std::sin(a), 995, o, 0};
        auto t = g->appendTrace();
        for (int k = 0; k < 8; ++k)
            t->putHeader_Double(slots[k], values[k]);
    }
    return g;
}

// Threads of the process now ("Threads:" of /proc/self/status).
inline int threadsAlive()
{
    return static_cast<int>(statusNumber("Threads"));
}

// Samples the process's thread count every millisecond while it lives; peak() less the count
// before it started (and itself) is the most threads a run had alive at once.
class ThreadPeak {
public:
    ThreadPeak() : m_before(threadsAlive()), m_sampler([this] {
        while (!m_stop.load()) {
            m_peak.store(std::max(m_peak.load(), threadsAlive()));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    })
    {
    }
    ~ThreadPeak() { stop(); }
    int added()
    {
        stop();
        return std::max(0, m_peak.load() - m_before - 1);
    }

private:
    void stop()
    {
        m_stop.store(true);
        if (m_sampler.joinable())
            m_sampler.join();
    }
    int m_before;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_peak{0};
    std::thread m_sampler;
};

// Three timed runs per iteration (run gives each one's CallTimes, doing its own untimed set-up);
// the iteration time is the median wall time. The medians go to wall and cpu.
template <class Run>
void medianOfThree(benchmark::State& state, double& wall, double& cpu, Run&& run)
{
    std::vector<double> walls, cpus;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            const CallTimes t = run();
            walls.push_back(t.wall);
            cpus.push_back(t.cpu);
        }
        state.SetIterationTime(median(walls));
    }
    wall = median(walls);
    cpu = median(cpus);
}

// Caps the runner for one case; false, with the case skipped, beyond the machine's threads.
inline bool capRunner(benchmark::State& state, int cap)
{
    if (cap > Velmora::Tools_System::maxThreads()) {
        state.SkipWithError("more threads than the machine has");
        return false;
    }
    Velmora::BoundedRunner::setCap(cap);
    return true;
}

} // namespace QuandorBench
