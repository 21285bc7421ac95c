// Rayleigh-wave forward modelling: stiffness-matrix determinants per second for 2, 5 and 10
// layers against numpy building the same matrices vectorised and taking numpy.linalg.det over
// the stack (speedup_vs_numpy, target >= 1), the allocations per determinant after the first
// call (target 0), and milliseconds per wrapper compute (100 wavelengths × 200 velocities).

#include "../tests/common/CountingAllocator.h"
#include "../tests/common/SwiFixtures.h"
#include "BenchSupport.h"

#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/swi_forward_computation.h"
#include "SWI/swi_forward_computation_wrapper.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <complex>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// n layers of 5 m growing from Vs 200 by 40 per layer, Vp = sqrt(3)·Vs, density 2000.
std::shared_ptr<SWI_Inversion_Results_Shot> model(int n)
{
    return QuandorTest::swiModel(n, [](int) { return 5.0; }, [](int i) { return 200.0 + 40 * i; }, std::sqrt(3.0), 2000);
}

// One pass covers 50 × 200 = 10,000 determinants. The peer is given the same two counts, so
// changing either here changes both sides of the comparison.
constexpr int Velocities = 200;
constexpr int Wavenumbers = 50;

double velocityAt(int j)
{
    // Dividing by Velocities - 1 includes both ends of the scan: j = 0 gives 75 and j = 199 gives
    // 585.
    return 75 + j * 510.0 / (Velocities - 1);
}

double wavenumberAt(int i)
{
    // Wavenumber is 2π over wavelength, and the wavelength grows by 4 from 2 (i = 0, about 3.14)
    // to 198 (i = 49, about 0.032), so the values fall as i rises.
    return 6.28318 / (2 + i * 4.0);
}

void BM_SwiDeterminants(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto m = model(n);
    swi_forward_computation solver;
    // Collects every real part so that the determinants have a used result; without it and
    // DoNotOptimize below, the compiler could drop the timed work.
    double sink = 0;
    auto pass = [&] {
        for (int i = 0; i < Wavenumbers; ++i)
            for (int j = 0; j < Velocities; ++j)
                sink += solver.stiffness_matrix_determinant(velocityAt(j), wavenumberAt(i), m->H, m->Vp, m->Vs, m->Rho, n)
                            .real();
    };
    // This untimed pass must come before counting starts, so that storage the solver sets up on
    // first use stays out of the figure. The count then covers exactly one determinant.
    pass();
    QuandorTest::allocationCountStart();
    solver.stiffness_matrix_determinant(300, 0.5, m->H, m->Vp, m->Vs, m->Rho, n);
    state.counters["allocs_per_det"] = static_cast<double>(QuandorTest::allocationCountStop().count);
    double best = 1e300;
    for (auto _ : state)
        best = bestOfThree(state, [&] { return secondsOf(pass); });
    benchmark::DoNotOptimize(sink);
    // Determinants of one pass over the fastest pass's seconds: 0.02 s would give 500,000 per
    // second.
    const double rate = Wavenumbers * Velocities / best;
    state.counters["dets_per_s"] = rate;

    std::string out;
    // The NumPy counters appear only if the script ran and reported a rate; otherwise the
    // library's own figures stand alone.
    if (runForOutput({"/usr/bin/python3", peerScript("swi_forward_peer.py"), std::to_string(n),
                      std::to_string(Wavenumbers), std::to_string(Velocities)},
                     "SwiForward", out)) {
        const auto peer = peerValues(out);
        if (peer.count("dets_per_s")) {
            state.counters["numpy_dets_per_s"] = peer.at("dets_per_s");
            state.counters["speedup_vs_numpy"] = rate / peer.at("dets_per_s");
        }
    }
    state.counters["load1"] = load1();
}

void BM_SwiWrapperCompute(benchmark::State& state)
{
    // Built outside the loop, so constructing the wrapper and its model is not part of the
    // measured time.
    swi_forward_computation_wrapper wrapper(model(static_cast<int>(state.range(0))));
    for (auto _ : state)
        bestOfThree(state, [&] { return secondsOf([&] { wrapper.compute(0, 60, 150, 450); }); });
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiDeterminants)->Arg(2)->Arg(5)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiWrapperCompute)->Arg(2)->Arg(5)->Arg(10)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
