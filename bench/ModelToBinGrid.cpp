// Resampling a 400 × 400-node model of 60 depth samples onto a 300 × 300 bin grid: the wall time
// of compute and the time per batch of ten workers (seven batches, the last of none).

#include "Shared/Array_Float_3D.h"
#include "Shared/Grid3D.h"
#include "Shared/Interpolator_FullArray_ModelGrid_To_Grid3D.h"
#include "Shared/ModelGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <sstream>

using namespace Velmora;

namespace {

void BM_ModelToBinGrid(benchmark::State& state)
{
    constexpr int nx = 400, nz = 60, nBins = 300;
    auto model = std::make_shared<ModelGrid>();
    model->set(0, 0, 25, 0.5, nx, nx);
    model->arrayBool2D_get("RayPath_Coverage", true);
    auto source = std::make_shared<Array_Float_3D>(nx, nx, nz);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nx; ++j)
            for (int k = 0; k < nz; ++k)
                source->m_data[i][j][k] = static_cast<float>(1500 + i + 2 * j + 10 * k);
    auto bins = std::make_shared<Grid3D>();
    for (int il = 0; il < nBins; ++il)
        for (int xl = 0; xl < nBins; ++xl)
            bins->addToHasher(il, xl, 0, 0, -2000 + 30.0 * il, 2000 + 30.0 * xl, 0, 0);
    bins->finishedAddingHasher();
    for (auto _ : state) {
        auto target = std::make_shared<Array_Float_3D>(nBins, nBins, nz);
        Interpolator_FullArray_ModelGrid_To_Grid3D resampler;
        resampler.m_modelGrid = model;
        resampler.m_grid3D = bins;
        resampler.m_source = source;
        resampler.m_target = target;
        std::ostringstream sink;
        auto* old = std::cout.rdbuf(sink.rdbuf());
        const auto begin = std::chrono::steady_clock::now();
        resampler.compute();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::cout.rdbuf(old);
        state.SetIterationTime(seconds);
        state.counters["per_batch_s"] = seconds / (nz / 10);
        std::cout << "ModelToBinGrid: " << seconds << " s, " << seconds / (nz / 10) << " s per batch of ten workers"
                  << std::endl;
        benchmark::DoNotOptimize(target->m_data[150][150][30]);
    }
}

} // namespace

BENCHMARK(BM_ModelToBinGrid)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
