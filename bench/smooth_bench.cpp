// Grid smoothing and gap filling on 1000 x 1000 cells, with SciPy's separable correlation as
// the peer. The peer script runs once, inside this program, so that the ratios compare
// timings taken side by side on the same machine.

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// Times in-place smoothing and gap filling on random square grids and, where a SciPy time exists
// for the same half-width, reports the ratio of the two. Each benchmark builds a fixed-seed
// source, clones it, and hands timeCalls a restore step and a call step; only the call step is
// clocked. timeCalls then asks peerSeconds for the peer's time. The first such request starts the
// script, and its answers are kept for the rest of the process.
constexpr int kSize = 1000;

std::shared_ptr<Array_Float_2D> randomGrid(unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-10, 10);
    auto g = Array_Float_2D::instance(kSize, kSize);
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j)
            g->m_data[i][j] = u(gen);
    return g;
}

std::shared_ptr<Array_Bool_2D> randomMask(unsigned seed, double fraction)
{
    std::mt19937 gen(seed);
    std::bernoulli_distribution b(fraction);
    auto m = Array_Bool_2D::instance(kSize, kSize);
    for (int i = 0; i < kSize; ++i)
        for (int j = 0; j < kSize; ++j)
            m->m_data[i][j] = b(gen);
    return m;
}

// Runs the peer script without a shell and reads its "<h> <seconds>" lines.
std::map<int, double> runPeer()
{
    std::map<int, double> seconds;
    const std::string script = QuandorBench::peerScript("smooth_peer.py");
    // The numbers after the grid size are the half-widths to time. They must cover each one a
    // benchmark passes as peerHalfWidth, or that benchmark runs without its scipy_s and ratio
    // counters.
    std::vector<std::string> args = {"/usr/bin/python3", script, std::to_string(kSize), "10", "50", "200", "300"};
    std::string out;
    if (!QuandorBench::runForOutput(args, "smooth_bench", out))
        return seconds;
    std::istringstream lines(out);
    int h;
    double s;
    // Reading stops at the first token that does not parse; a half-width printed twice keeps its
    // last time.
    while (lines >> h >> s)
        seconds[h] = s;
    if (seconds.empty())
        std::fprintf(stderr, "smooth_bench: the peer script gave no timings\n");
    return seconds;
}

double peerSeconds(int h)
{
    // The static is initialised once, so a failed peer run is remembered as an empty map and not
    // retried. Callers see 0, which means no timing.
    static const std::map<int, double> seconds = runPeer();
    const auto it = seconds.find(h);
    return it == seconds.end() ? 0 : it->second;
}

// Times one call per iteration, restoring the input first, and adds the peer's time and
// the ratio of the two when the peer ran at this half-width.
template <class Grid, class Restore, class Call>
void timeCalls(benchmark::State& state, Grid& grid, Restore restore, Call call, int peerHalfWidth)
{
    double total = 0;
    int64_t count = 0;
    for (auto _ : state) {
        // The call changes the grid in place, so without this step the second iteration would work
        // on already processed data. It stays before the clock starts.
        restore();
        const auto start = std::chrono::steady_clock::now();
        call();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(grid->m_data[0][0]);
        // This time is what gets reported only because the registrations below ask for
        // UseManualTime.
        state.SetIterationTime(elapsed);
        total += elapsed;
        ++count;
    }
    if (peerHalfWidth > 0 && count > 0) {
        const double peer = peerSeconds(peerHalfWidth);
        if (peer > 0) {
            state.counters["scipy_s"] = peer;
            // Mean seconds per call over the peer's seconds: three calls taking 0.6 s in total
            // against a peer time of 0.4 s give 0.2 / 0.4 = 0.5, half the peer's time.
            state.counters["ratio"] = total / static_cast<double>(count) / peer;
        }
    }
}

void BM_Smooth(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    const auto source = randomGrid(1);
    auto grid = source->clone();
    timeCalls(state, grid, [&] { grid->copy_from(source); }, [&] { grid->smooth(h); }, h);
}

void BM_SmoothMasked(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    const auto source = randomGrid(2);
    const auto mask = randomMask(3, 0.5);
    auto grid = source->clone();
    timeCalls(state, grid, [&] { grid->copy_from(source); }, [&] { grid->smooth(h, mask); }, h);
}

void BM_DoubleSmooth(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    const auto source = randomGrid(4)->clone_double();
    auto grid = source->clone();
    timeCalls(state, grid, [&] { grid->copy_from(source); }, [&] { grid->smooth(h); }, h);
}

void BM_SmoothWeights(benchmark::State& state)
{
    const int h = static_cast<int>(state.range(0));
    const auto source = randomGrid(5);
    auto weights = randomGrid(6);
    // The random values run from -10 to 10, so about half the weights would be negative without
    // the clip.
    weights->clip(0, 10);
    auto grid = source->clone();
    timeCalls(state, grid, [&] { grid->copy_from(source); }, [&] { grid->smooth(weights, h, 0.1f); }, 0);
}

void BM_GapFilling(benchmark::State& state)
{
    const auto source = randomGrid(7);
    const auto valid = randomMask(8, 0.01);
    auto grid = source->clone();
    auto mask = Array_Bool_2D::instance(kSize, kSize);
    timeCalls(
        state, grid,
        [&] {
            grid->copy_from(source);
            // The mask is restored with the grid, so that each iteration starts from the same pair
            // whatever the call does to them.
            mask->copyFromOther(valid);
        },
        [&] { grid->interpolate(mask); }, 0);
}

} // namespace

BENCHMARK(BM_Smooth)->Arg(10)->Arg(50)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmoothMasked)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DoubleSmooth)->Arg(300)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmoothWeights)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GapFilling)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
