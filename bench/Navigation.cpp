// The gather navigator's rebuild ("Reload all") over a geometry of 10^4, 10^5 and 10^6 shots:
// copy of the four columns, the repeated-ID check, the two-key sort and the new navigation table
// with its ID map. O(R log R) in the rows R.
// The navigator reads a refraction model's shot table when it holds a model, so the fixture is
// that table alone: the least data a rebuild needs, with lines and points in shuffled order.
// Its own main: the panel needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Graphics/GatherNavigationWidget.h"
#include "Refraction/Model_Base.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

// Shot k of the survey sits on line k / 1000 + 1 at point k % 1000 + 0.5; rows come shuffled
// and every 97th shot is killed.
std::shared_ptr<Model_Base> model(size_t rows)
{
    std::vector<size_t> order(rows);
    std::iota(order.begin(), order.end(), size_t(0));
    std::shuffle(order.begin(), order.end(), std::mt19937(11));
    auto shots = Table::instance("Shot", rows);
    const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
    const auto line = size_t(shots->column_index("LineNumber", DataType::Float64));
    const auto point = size_t(shots->column_index("PointNumber", DataType::Float64));
    const auto east = size_t(shots->column_index("Easting", DataType::Float64));
    const auto north = size_t(shots->column_index("Northing", DataType::Float64));
    const auto killed = size_t(shots->column_index("Killed", DataType::Int32));
    for (size_t r = 0; r < rows; ++r) {
        const size_t k = order[r];
        shots->putInt64(r, id, int64_t(k) + 1);
        shots->putDouble(r, line, double(k / 1000 + 1));
        shots->putDouble(r, point, double(k % 1000) + 0.5);
        shots->putDouble(r, east, 25.0 * double(k % 1000));
        shots->putDouble(r, north, 50.0 * double(k / 1000));
        shots->putInt32(r, killed, k % 97 == 0 ? 1 : 0);
    }
    auto m = std::make_shared<Model_Base>();
    m->m_shotTable = shots;
    return m;
}

void BM_NavigatorRebuild(benchmark::State& state)
{
    const auto rows = size_t(state.range(0));
    GatherNavigationWidget navigator(nullptr);
    navigator.setModelAndPlane(model(rows), "Shot");
    // Sorted by line, then point, as a picking window restores it.
    auto store = DataStore::instance();
    store->value_put("m_comboSort1", "LineNumber");
    store->value_put("m_comboSort2", "PointNumber");
    navigator.readOptionsFromStore(store);
    for (auto _ : state)
        navigator.prepareAll();
    if (!navigator.m_table || navigator.m_table->row_count() != rows)
        state.SkipWithError("the navigator holds no table of every row");
    state.SetComplexityN(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_NavigatorRebuild)->RangeMultiplier(10)->Range(10000, 1000000)->Complexity(benchmark::oNLogN)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
