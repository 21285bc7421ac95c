// The derivative phase of the gravity-gradient inversion job on 100 × 100 nodes and 10 layers,
// radius 20 (1681 terms per prism) on 1, 2, 4 and 8 workers, and radius 100 once; E and E_cpu
// against one worker. The NumPy peer of the same sums is not run here (no NumPy on the build
// machine); terms_per_s is the figure to compare with it.

#include "Gravity/GravityModel_Grid.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/Gravity/GravityInversion_Derivative.h"
#include "Job/Gravity/GravityInversion_GaussSeidel.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_I32_2D.h"

#include "GravityBench.h"

#include <memory>
#include <random>

namespace {

using namespace Velmora;

// Times one derivative pass over a synthetic inversion problem. The grids and volumes are built
// once and shared through pointers by all workers, while each worker gets its own range of layers
// and its own result array. A benchmark call assembles its workers first, then hands
// gravityScaling the term count and a step that runs them all. The inputs and the one-worker
// references outlive a single call, so later cases of the same process use the same data.
constexpr int N = 100;
constexpr int Layers = 10;

struct Inputs {
    std::array<std::shared_ptr<GravityModel_Grid>, 6> measured, computed;
    std::shared_ptr<Array_Float_3D> density, centre, height;
    std::shared_ptr<GravityModel_Grid> elevation;
    std::shared_ptr<Array_I32_2D> edge;
};

Inputs& inputs()
{
    // Built on the first call and kept for the process, so every case works on identical data; the
    // fixed seed repeats it from run to run.
    static Inputs in = [] {
        Inputs s;
        std::mt19937 random(11);
        std::uniform_real_distribution<double> value(-5, 5);
        for (size_t n = 0; n < 6; ++n) {
            s.measured[n] = GravityModel_Grid::instance(N, N, "m");
            s.computed[n] = GravityModel_Grid::instance(N, N, "c");
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j) {
                    s.measured[n]->m_values->put(i, j, value(random));
                    s.measured[n]->m_valid->put(i, j, true);
                    s.computed[n]->m_values->put(i, j, value(random));
                }
        }
        s.density = std::make_shared<Array_Float_3D>(N, N, Layers);
        s.centre = std::make_shared<Array_Float_3D>(N, N, Layers);
        s.height = std::make_shared<Array_Float_3D>(N, N, Layers);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                for (int k = 0; k < Layers; ++k) {
                    s.density->put(i, j, k, 2.0f);
                    // Centres go down by the prism height, so the layers touch without gaps: k = 0
                    // is centred at 950 and spans 900 to 1000, k = 9 is centred at 50 and spans 0
                    // to 100. The acquisition elevation of 1100 set below lies above them all.
                    s.centre->put(i, j, k, static_cast<float>(950 - 100 * k));
                    s.height->put(i, j, k, 100.0f);
                }
        s.elevation = GravityModel_Grid::instance(N, N, "AcquisitionElevation");
        s.edge = std::make_shared<Array_I32_2D>(N, N);
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                s.elevation->m_values->put(i, j, 1100);
                s.edge->put(i, j, 100000000);
            }
        return s;
    }();
    return in;
}

std::vector<std::shared_ptr<GravityInversion_Derivative>> workers(int threads, int radius)
{
    Inputs& in = inputs();
    std::vector<std::shared_ptr<GravityInversion_Derivative>> all;
    for (const auto& [first, last] : GravityInversion_GaussSeidel::layerSplit(Layers, threads)) {
        auto w = std::make_shared<GravityInversion_Derivative>();
        w->m_firstLayer = first;
        w->m_lastLayer = last;
        // Both layer bounds are inclusive, hence the + 1: layers 3 to 5 need a depth of 3. A range
        // with last below first still gets a depth of 1, never a zero-sized array.
        w->m_derivative = std::make_shared<Array_Double_3D>(N, N, std::max(1, last - first + 1));
        w->m_measured = in.measured;
        w->m_computed = in.computed;
        w->m_density = in.density;
        w->m_prismCenterZ = in.centre;
        w->m_prismHeight = in.height;
        w->m_acquisitionElevation = in.elevation;
        w->m_edgeDistance = in.edge;
        w->m_radius = radius;
        w->m_nodeSpacing = 100;
        all.push_back(w);
    }
    return all;
}

// Keyed by radius, because one-worker times of different radii can't be compared.
std::map<int64_t, QuandorBench::OneThreadReference> oneThread;

void BM_GravityDerivativePhase(benchmark::State& state)
{
    const int threads = static_cast<int>(state.range(0));
    const int radius = static_cast<int>(state.range(1));
    auto all = workers(threads, radius);
    const double window = std::pow(2.0 * radius + 1, 2);
    // The window is capped at the node count: radius 20 gives 10000 · 10 · 1681 = 168.1 million
    // terms, while radius 100 would give 40401 per prism and is held to the grid's 10000, so 10⁹
    // in all. Windows near the border are counted in full.
    const double terms = static_cast<double>(N) * N * Layers * std::min(window, static_cast<double>(N) * N);
    QuandorBench::gravityScaling(state, oneThread, radius, threads, terms,
                                 [&] {
                                     delayTimeJob_runWorkers(all, &GravityInversion_Derivative::run,
                                                             [](GravityInversion_Derivative&) {});
                                 },
                                 [] {});
}

} // namespace

// For each radius the one-worker case is registered before the others, since its times are their
// reference.
BENCHMARK(BM_GravityDerivativePhase)
    ->Args({1, 20})
    ->Args({2, 20})
    ->Args({4, 20})
    ->Args({8, 20})
    ->Args({1, 100})
    ->Args({8, 100})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
