// Statics work of the statics and model database buttons on a delay-time model of 10^4 shots and
// 10^5 stations held in memory: elevation statics (O(rows)), model statics through the form's
// delay-time path with its tie (O(rows × layers)), and the outlier column and polygon smoothing
// on a 1000 × 1000 node grid (O(nodes × n)).

#include "BenchQtMain.h"

#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <memory>
#include <string>

using namespace Velmora;

namespace {

// Fills Shot and Station tables with a gently rolling synthetic surface, joins them with a node
// grid in a Model_DT and times statics and grid operations on it. Three of the four benchmarks
// share the model behind model(), while the tie benchmark keeps its own. Both are function-local
// statics fetched ahead of the timing loop, so building 110000 rows stays out of the figures.
std::shared_ptr<Table> rows(const std::string& name, int count, double spacing)
{
    auto t = Table::instance(name, 0);
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    std::map<std::string, size_t> c;
    for (const char* n : {"Easting", "Northing", "Elevation", "Depth", "Datum_Final", "Datum_Intermediate",
                          "Velocity_0", "Velocity_1", "DelayTime_1", "Elevation_1"})
        c[n] = static_cast<size_t>(t->column_index(n, DataType::Float64));
    const int side = static_cast<int>(std::sqrt(static_cast<double>(count)));
    for (int r = 0; r < count; ++r) {
        t->row_add();
        const auto row = static_cast<size_t>(r);
        // For 100000 rows side is 316, and 316 × 316 = 99856, so the last 144 rows start one more
        // line at y = 316 × 31.6 = 9985.6, still inside the 10 km square.
        const double x = (r % side) * spacing, y = (r / side) * spacing;
        // Sine and cosine keep the surface between 92 and 108, below the final datum of 120 and
        // above the intermediate one of 90. At the origin it is 103, which puts Elevation_1 at 88.
        const double e = 100 + 5 * std::sin(x / 700) + 3 * std::cos(y / 900);
        t->putInt64(row, id, 1000 + r);
        t->putDouble(row, c["Easting"], x);
        t->putDouble(row, c["Northing"], y);
        t->putDouble(row, c["Elevation"], e);
        t->putDouble(row, c["Depth"], r % 5);
        t->putDouble(row, c["Datum_Final"], 120);
        t->putDouble(row, c["Datum_Intermediate"], 90);
        t->putDouble(row, c["Velocity_0"], 800);
        t->putDouble(row, c["Velocity_1"], 2000);
        t->putDouble(row, c["DelayTime_1"], 10);
        t->putDouble(row, c["Elevation_1"], e - 15);
    }
    return t;
}

// Stations on a 316 × 316 square at 31.6, shots at 10× that spacing: both cover a 10 km square
// that a 1000 × 1000 node grid of spacing 10 spans.
std::shared_ptr<Model_DT> makeModel()
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 1000, 1000);
    auto m = std::make_shared<Model_DT>(rows("Shot", 10000, 100), rows("Station", 100000, 31.6), grid, nullptr);
    return m;
}

Model_DT& model()
{
    static std::shared_ptr<Model_DT> m = makeModel();
    return *m;
}

void BM_ElevationStatics(benchmark::State& state)
{
    auto& m = model();
    for (auto _ : state)
        StaticsComputationWidget::elevationStatics(m, 2000);
    // 10000 shots plus 100000 stations; the sum is written out here and in the tie benchmark, so
    // it has to follow the counts in makeModel.
    state.SetItemsProcessed(state.iterations() * 110000);
}
BENCHMARK(BM_ElevationStatics)->Unit(benchmark::kMillisecond);

void BM_DelayTimeModelStaticsWithTie(benchmark::State& state)
{
    // A model apart from model(), so the Statics_B work leaves the tables of the other benchmarks
    // alone.
    static std::shared_ptr<Model_DT> m = makeModel();
    for (auto _ : state) {
        DelayTimeMath math;
        math.m_maxBranch = 1;
        math.statics_compute(m, "Statics_B", 2000);
        m->geom_tieColumns(0, "Statics_B", -999, 1999);
    }
    state.SetItemsProcessed(state.iterations() * 110000);
}
BENCHMARK(BM_DelayTimeModelStaticsWithTie)->Unit(benchmark::kMillisecond);

void BM_OutlierOnMillionNodes(benchmark::State& state)
{
    auto& m = model();
    for (auto _ : state)
        m.geomEdit_ComputeOutlier("Elevation", "Outlier", 1000);
}
BENCHMARK(BM_OutlierOnMillionNodes)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PolygonSmoothOnMillionNodes(benchmark::State& state)
{
    auto& m = model();
    auto polygon = std::make_shared<Polygon>();
    // A 6 km square centred in the 10 km one, 36 % of its area, so nodes lie both inside and
    // outside it.
    for (const auto& [x, y] : {std::pair{2000.0, 2000.0}, {8000.0, 2000.0}, {8000.0, 8000.0}, {2000.0, 8000.0}})
        polygon->add(x, y);
    for (auto _ : state) {
        // Built anew in each pass because smooth works on the array in place.
        auto values = m.grid_CreateFromTables_array("Elevation", -1e12f, 1e12f);
        values->smooth(ModelDatabaseButton::smoothHalfWidth(static_cast<double>(state.range(0)), 10));
        m.grid_CopyToTables("Elevation", values, false, polygon, 1, "", 0, 0, 0);
    }
}
BENCHMARK(BM_PolygonSmoothOnMillionNodes)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
