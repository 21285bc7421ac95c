// AANS_3D::fire_shot on 100 × 100 × 60 and 200 × 200 × 60 nodes (h = dz = 10, uniform slowness
// 0.5), first and second order, the shot on node (n/2, n/2, 2) and maxOffset covering the grid;
// beside scikit-fmm's travel_time (python3-scikit-fmm, orders 1 and 2, started once per grid by
// /usr/bin/python3 through bench/fast_marching_peer.py) on the same slowness grid, handed over
// as an .npz archive. Per case: milliseconds per shot (best of three), nanoseconds per node (the
// ring sweep visits each node a fixed number of times, so it stays flat from one size to the
// other), the ratio scikit-fmm time / ours (target at least 0.5 against order 2) and both
// solvers' worst and mean relative errors against distance × slowness, beyond 3 spacings.

#include "AansCommon.h"
#include "BenchFiles.h"
#include "BenchSupport.h"

#include "AANS/AANS_3D.h"
#include "Shared/Base/numpy.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kLevels = 60;
constexpr double kSpacing = 10;
constexpr float kSlowness = 0.5f;

struct Case {
    std::shared_ptr<AANS_Model> model;
    std::shared_ptr<AANS_3D> solver;
    int n = 0;
    bool peerRan = false;
    double peerSeconds[2] = {0, 0};
    std::vector<double> peerTimes[2];
};

Case& grid(int n)
{
    static std::map<int, Case> cases;
    Case& c = cases[n];
    if (c.model)
        return c;
    c.n = n;
    c.model = aansModel(n, kSpacing, kLevels, kSpacing);
    auto s = c.model->threeD_Get("Slowness");
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            if (float* column = s->m_pData[i][j])
                std::fill(column, column + kLevels, kSlowness);
    c.solver = std::make_shared<AANS_3D>(c.model);

    const std::string key = "aans3d_" + std::to_string(n);
    const std::string npz = folder().file(key + ".npz");
    const std::string prefix = folder().file(key);
    std::vector<double> speed(static_cast<size_t>(n) * n * kLevels, 1.0 / kSlowness);
    if (!numpy::npz_save(npz, "speed", speed.data(), {size_t(n), size_t(n), size_t(kLevels)}, "w"))
        return c;
    std::string out;
    if (!runForOutput({"/usr/bin/python3", peerScript("fast_marching_peer.py"), npz, prefix, "10",
                       std::to_string(n / 2), std::to_string(n / 2), "2"},
                      "bench_Aans3D", out))
        return c;
    std::istringstream lines(out);
    int order = 0;
    double seconds = 0;
    while (lines >> order >> seconds)
        if (order == 1 || order == 2)
            c.peerSeconds[order - 1] = seconds;
    c.peerRan = c.peerSeconds[0] > 0 && c.peerSeconds[1] > 0;
    for (int o = 0; c.peerRan && o < 2; ++o) {
        const std::string file = prefix + "_order" + std::to_string(o + 1) + ".bin";
        std::ifstream in(file, std::ios::binary);
        c.peerTimes[o].resize(speed.size());
        in.read(reinterpret_cast<char*>(c.peerTimes[o].data()),
                static_cast<std::streamsize>(speed.size() * sizeof(double)));
        c.peerRan = static_cast<bool>(in);
        std::filesystem::remove(file);
    }
    std::filesystem::remove(npz);
    return c;
}

struct Scores {
    double worst = 0, mean = 0;
};

// Relative errors against distance × slowness of the nodes beyond 3 spacings from the shot.
Scores score(int n, const std::function<double(int, int, int)>& time)
{
    Scores s;
    double sum = 0;
    int64_t used = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < kLevels; ++k) {
                const double d = kSpacing * std::sqrt(double((i - n / 2) * (i - n / 2) + (j - n / 2) * (j - n / 2) +
                                                             (k - 2) * (k - 2)));
                if (d <= 3 * kSpacing)
                    continue;
                const double e = std::fabs(time(i, j, k) - kSlowness * d) / (kSlowness * d);
                s.worst = std::max(s.worst, std::isfinite(e) ? e : 1e30);
                sum += std::isfinite(e) ? e : 1e30;
                ++used;
            }
    s.mean = used ? sum / static_cast<double>(used) : 0;
    return s;
}

void BM_Aans3D(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const bool firstOrder = state.range(1) == 1;
    Case& c = grid(n);
    AANS_3D& solver = *c.solver;
    const double x = solver.nodeX(n / 2, n / 2), y = solver.nodeY(n / 2, n / 2), z = solver.nodeZ(2);
    const double maxOffset = 1.5 * n * kSpacing;
    const double load = load1();
    double best = 0;
    for (auto _ : state)
        best = bestOfThree(state, [&] {
            QuietStdout quiet;
            return secondsOf([&] { solver.fire_shot(x, y, z, maxOffset, firstOrder); });
        });
    const Scores own = score(n, [&](int i, int j, int k) { return solver.time(i, j, k); });
    const double nodes = double(n) * n * kLevels;
    state.counters["ms_per_shot"] = 1e3 * best;
    state.counters["ns_per_node"] = 1e9 * best / nodes;
    state.counters["own_worst_%"] = 100 * own.worst;
    state.counters["own_mean_%"] = 100 * own.mean;
    state.counters["load1"] = load;
    if (!c.peerRan) {
        std::fprintf(stderr, "bench_Aans3D: scikit-fmm did not run; no comparison\n");
        return;
    }
    for (int o = 0; o < 2; ++o) {
        const std::vector<double>& t = c.peerTimes[o];
        const Scores p = score(n, [&](int i, int j, int k) { return t[(size_t(i) * n + j) * kLevels + k]; });
        const std::string tag = "fmm" + std::to_string(o + 1);
        state.counters[tag + "_ms"] = 1e3 * c.peerSeconds[o];
        state.counters["ratio_" + tag] = c.peerSeconds[o] / best;
        state.counters[tag + "_worst_%"] = 100 * p.worst;
        state.counters[tag + "_mean_%"] = 100 * p.mean;
    }
}

} // namespace

BENCHMARK(BM_Aans3D)
    ->Args({100, 1})
    ->Args({100, 2})
    ->Args({200, 1})
    ->Args({200, 2})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
