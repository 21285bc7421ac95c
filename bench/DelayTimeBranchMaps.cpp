// The branch attribute map over N shots and stations (half each) with 100 branch locations, and
// the copy of the branch values onto every shot and station on the same model (the work of
// "Copy branch velocities and delay times to shot/stations" on a model without a folder). Both
// are O(rows x locations): twice the rows should take about twice as long.
// Its own main: the map is a widget and needs a QApplication (offscreen platform).

#include "BenchQtMain.h"
#include "DelayTimeCommon.h"
#include "DelayTimeTables.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchWidget_Map.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Velmora;

namespace {

std::shared_ptr<Model_DT> model(int64_t rows)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 250, 0, 51, 51);
    return std::make_shared<Model_DT>(QuandorBench::delayTimeGeometry("Shot", rows / 2, 1), QuandorBench::delayTimeGeometry("Station", rows - rows / 2, 2), grid,
                                      QuandorBench::delayTimeBranches(100));
}

void BM_BranchMap(benchmark::State& state)
{
    auto m = model(state.range(0));
    BranchWidget_Map map;
    map.m_model = m;
    map.m_branch = m->m_branch;
    map.m_attributeCombo->setCurrentIndex(2);
    map.reload_all(); // the point table is made once, at the first redraw
    for (auto _ : state)
        map.reload_all();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CopyToShotsAndStations(benchmark::State& state)
{
    auto m = model(state.range(0));
    for (auto _ : state) {
        m->m_branch->interpolate(m->m_shotTable);
        m->m_branch->interpolate(m->m_stationTable);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_BranchMap)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyToShotsAndStations)->Arg(50000)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
