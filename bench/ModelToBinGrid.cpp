// Resampling a 400 × 400-node model of 60 depth samples onto a 300 × 300 bin grid: the wall time
// of compute and the time per batch of ten workers (seven batches, the last of none). For
// information: a simple volume of 300 × 300 bins imported into a 300 × 300-node model of 100 levels.

#include "Seismic/SimpleVolume.h"
#include "Seismic/SimpleVolumeModel.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Interpolator_FullArray_ModelGrid_To_Grid3D.h"
#include "Shared/Grids/ModelGrid.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <iostream>
#include <map>
#include <string>
#include <vector>
#include <sstream>

using namespace Velmora;

namespace {

// Grids and source are built once, ahead of the loop. The reported time is what SetIterationTime
// receives, so the allocation of a fresh target in each iteration is not counted.
void BM_ModelToBinGrid(benchmark::State& state)
{
    constexpr int nx = 400, nz = 60, nBins = 300;
    auto model = std::make_shared<ModelGrid>();
    model->set(0, 0, 25, 0.5, nx, nx);
    model->arrayBool2D_get("RayPath_Coverage", true);
    auto source = std::make_shared<Array_Float_3D>(nx, nx, nz);
    // A ramp that is linear in each index, so neighbouring nodes differ: node (1, 2, 3) holds 1500
    // + 1 + 4 + 30 = 1535.
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < nx; ++j)
            for (int k = 0; k < nz; ++k)
                source->m_data[i][j][k] = static_cast<float>(1500 + i + 2 * j + 10 * k);
    // Bin coordinates run from -2000 to 6970 and from 2000 to 10970, while 400 nodes at a spacing
    // of 25 span 9975 from the origin, so the two extents overlap only in part.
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
        // The stream buffer must be put back before sink goes out of scope, or std::cout would
        // keep writing to a destroyed buffer; it also has to be back before the result line is
        // printed.
        auto* old = std::cout.rdbuf(sink.rdbuf());
        const auto begin = std::chrono::steady_clock::now();
        resampler.compute();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::cout.rdbuf(old);
        state.SetIterationTime(seconds);
        // Integer division gives 60 / 10 = 6 batches, so 3 s would show as 0.5. The counter is
        // assigned, not summed, so the report shows the last iteration's value.
        state.counters["per_batch_s"] = seconds / (nz / 10);
        std::cout << "ModelToBinGrid: " << seconds << " s, " << seconds / (nz / 10) << " s per batch of ten workers"
                  << std::endl;
        benchmark::DoNotOptimize(target->m_data[150][150][30]);
    }
}

// An in-memory model for the import: arrays are made on first request by name and kept, so later
// requests return the same one. The fixed 300 × 300 × 100 shape has to agree with the node counts
// given to m_grid.
class BenchModel : public SimpleVolumeModel {
public:
    std::shared_ptr<ModelGrid> modelGrid() override { return m_grid; }
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name) override
    {
        // The reference points into the map, so assigning p below also stores the new array under
        // its name.
        auto& p = m_arrays[name];
        if (!p) {
            p = Partial3D_Float::instance(300, 300, 100);
            std::vector<float> column(100);
            // "NodeZ" falls from 100 at level 0 to -890 at level 99, the same at every node;
            // arrays of other names start at zero.
            for (int k = 0; k < 100; ++k)
                column[size_t(k)] = name == "NodeZ" ? 100.0f - 10.0f * k : 0.0f;
            for (int i = 0; i < 300; ++i)
                for (int j = 0; j < 300; ++j)
                    p->insert(i, j, column.data());
        }
        return p;
    }
    // Starts without dimensions; the benchmark calls set on it before the import.
    std::shared_ptr<ModelGrid> m_grid = std::make_shared<ModelGrid>();
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_arrays;
};

void BM_SimpleVolumeImport(benchmark::State& state)
{
    auto bins = std::make_shared<Grid3D>();
    for (int il = 0; il < 300; ++il)
        for (int xl = 0; xl < 300; ++xl)
            bins->addToHasher(il, xl, 0, 0, 25.0 * il, 25.0 * xl, 0, 0);
    bins->finishedAddingHasher();
    SimpleVolume volume(bins, 200.0, 200, 10.0);
    auto column = Array_Float_1D::instance(200);
    for (int k = 0; k < 200; ++k)
        column->m_data[k] = 1500.0f + 5.0f * k;
    // Every bin receives the same 200 values, 1500 to 2495, so the volume varies with depth alone.
    for (int il = 0; il < 300; ++il)
        for (int xl = 0; xl < 300; ++xl)
            volume.insert(il, xl, column, "Velocity");
    for (auto _ : state) {
        // A new model per iteration keeps arrays filled by one import from being reused by the
        // next.
        auto model = std::make_shared<BenchModel>();
        model->m_grid->set(0, 0, 25, 0, 300, 300);
        // Requested here so that its 90,000 column inserts fall before the clock starts.
        model->threeD_Get("NodeZ");
        std::ostringstream sink;
        auto* old = std::cout.rdbuf(sink.rdbuf());
        const auto begin = std::chrono::steady_clock::now();
        volume.interpolate(model, "Slowness", 1.0f);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        std::cout.rdbuf(old);
        state.SetIterationTime(seconds);
        std::cout << "SimpleVolume::interpolate onto 300 x 300 nodes of 100 levels: " << seconds << " s" << std::endl;
    }
}

} // namespace

BENCHMARK(BM_SimpleVolumeImport)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModelToBinGrid)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
