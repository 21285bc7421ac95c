// One time step of the acoustic profile modeller (wave_step) on a grid of 500 × 200 nodes with
// its buffers: steps per second. Beside it the numpy peer of the same step
// (bench/fwi_profile_peer.py, run by /usr/bin/python3) on the same grid.

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "FWI/FWI_Profile.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodesX = 500;
constexpr int kNodesZ = 200;
constexpr int kBuffer = 10;
constexpr int kSteps = 400;

// 480 columns of 180 nodes, 10 m apart, with the buffer of 10 on every side: 500 × 200 nodes.
std::shared_ptr<FWI_Profile> benchProfile()
{
    QuietStdout quiet;
    const int columns = kNodesX - 2 * kBuffer;
    const int nodes = kNodesZ - 2 * kBuffer;
    auto profile = AANS_Profile::instance(nodes, 100, 10, false);
    profile->setEndPoints(0, 0, double(columns - 2) * 10, 0);
    for (int c = 0; c < profile->NumColumnsUsed; ++c) {
        auto& column = *profile->ColumnList[size_t(c)];
        column.Elevation = 100 - 0.02 * c;
        for (int k = 0; k < nodes; ++k)
            column.Slowness->m_data[k] = 0.5f - 0.001f * float(k);
    }
    auto fwi = std::make_shared<FWI_Profile>();
    fwi->buildProfile_AANS(profile, 1, kBuffer);
    fwi->m_dt = 0.001f;
    fwi->m_frequency = 10;
    fwi->wave_reset();
    return fwi;
}

void BM_FwiProfile_WaveStep(benchmark::State& state)
{
    auto fwi = benchProfile();
    if (!fwi->m_valid || fwi->m_numNodesX_withbuffer != kNodesX || fwi->m_numNodesZ_withbuffer != kNodesZ) {
        state.SkipWithError("the profile was not built to size");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        seconds = bestOfThree(state, [&] {
            fwi->wave_reset();
            return secondsOf([&] {
                for (int i = 0; i < kSteps; ++i)
                    fwi->wave_step();
            });
        });
    }
    state.counters["steps_per_second"] = kSteps / seconds;
    state.counters["load1"] = load1();
}
BENCHMARK(BM_FwiProfile_WaveStep)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FwiProfile_NumpyPeer(benchmark::State& state)
{
    peerStepsPerSecond(state,
                       {"/usr/bin/python3", peerScript("fwi_profile_peer.py"), std::to_string(kNodesX),
                        std::to_string(kNodesZ), std::to_string(kBuffer), std::to_string(kSteps)},
                       "FwiProfile");
}
BENCHMARK(BM_FwiProfile_NumpyPeer)->Iterations(1)->UseManualTime();

} // namespace
