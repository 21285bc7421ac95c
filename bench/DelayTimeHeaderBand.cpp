// setEndPoints on the four header bands of the delay-time profile window over 10^5 shots and
// stations: 500 samples per band, each an inverse-square mean of the neighbours, so the time
// per line should not grow with the line's length.
// Its own main: the bands are widgets and need a QApplication (offscreen platform).

#include "BenchQtMain.h"
#include "DelayTimeCommon.h"
#include "DelayTimeTables.h"

#include "DelayTime/DelayTimeProfile_HeaderWidget.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

void BM_FourBands(benchmark::State& state)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 250, 0, 51, 51);
    auto model = std::make_shared<Model_DT>(QuandorBench::delayTimeGeometry("Shot", 50000, 1), QuandorBench::delayTimeGeometry("Station", 50000, 2), grid,
                                            QuandorBench::delayTimeBranches(10));
    std::vector<std::unique_ptr<DelayTimeProfile_HeaderWidget>> bands;
    for (int i = 0; i < 4; ++i)
        bands.push_back(std::make_unique<DelayTimeProfile_HeaderWidget>(nullptr, model, 70));
    const double length = double(state.range(0));
    for (auto _ : state)
        for (auto& band : bands)
            band->setEndPoints(500, 600, 500 + length, 600 + 0.5 * length);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Line lengths from 1 km to 10 km: the time per line should stay flat.
BENCHMARK(BM_FourBands)->Arg(1000)->Arg(4000)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
