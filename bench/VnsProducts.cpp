// Figures reported for information on a VNS model of 300 × 300 nodes and 40 levels: an import
// of 10,000 scattered points, statics of 100,000 table rows, vertical profiles every 500 over a
// 30 km square, and a SEG-Y volume import of 40 layers with thread caps 1 and 15.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "BenchFiles.h"
#include "BenchSupport.h"
#include "VnsCommon.h"

#include <filesystem>
#include <memory>
#include <random>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Both models share this node count, so the spacing alone sets the extent: the last node is at 299
// × 24 = 7176 in the shared model and at 299 × 100 = 29900 in the wide one.
constexpr int kNodes = 300;
constexpr int kLevels = 40;

// Nodes every 100 over a 30 km square; the tables span it, so the lattice does too.
std::shared_ptr<TomoVNS> wideModel(const std::string& path)
{
    // Two rows are enough to span the area: row 0 is the corner (0, 0) and row 1 the corner
    // (29900, 29900), which is the last node. These numbers follow from 300 nodes at spacing 100
    // and must change with them. The Elevation column is created, but no value is put into it
    // here.
    auto table = [](const std::string& name) {
        auto t = Table::instance(name, 2);
        const auto e = t->column_index("Easting", DataType::Float64);
        const auto n = t->column_index("Northing", DataType::Float64);
        t->column_index("Elevation", DataType::Float64);
        t->putDouble(size_t{0}, e, 0.0);
        t->putDouble(size_t{0}, n, 0.0);
        t->putDouble(size_t{1}, e, 29900.0);
        t->putDouble(size_t{1}, n, 29900.0);
        return t;
    };
    QuietStdout quiet;
    std::filesystem::create_directories(path);
    return std::make_shared<TomoVNS>(path, "Wide", table("Shot"), table("Station"), vnsCoveredGrid(kNodes, 100),
                                     vnsDepths(kLevels, 25.0f));
}

std::shared_ptr<TomoVNS> model()
{
    // Built on the first call and then handed to three of the benchmarks as the same object, so
    // nothing resets it between them. The build happens before their timed loops and is not part
    // of any reported time.
    static const std::shared_ptr<TomoVNS> made = [] {
        QuietStdout quiet;
        return vnsLinearModel(kNodes, 24, kLevels);
    }();
    return made;
}

void BM_VnsProducts_Interpolate3D(benchmark::State& state)
{
    const auto m = model();
    auto points = std::make_shared<Interpolator3D>(24, 12, 5);
    std::mt19937 gen(3);
    // The upper limit is the last node's coordinate, 7176, so that every point falls within the
    // node lattice.
    std::uniform_real_distribution<double> xy(0, 24.0 * (kNodes - 1));
    std::uniform_real_distribution<double> z(-1000, 0);
    // The values cycle through 1500 to 1999, each used 20 times in 10,000 points.
    for (int p = 0; p < 10000; ++p)
        points->add(xy(gen), xy(gen), z(gen), 1500 + p % 500);
    for (auto _ : state) {
        QuietStdout quiet;
        // Only the call inside secondsOf counts, since the registration asks for manual time.
        state.SetIterationTime(secondsOf([&] { Tools_VNS::interpolate3D(m.get(), "Imported", points); }));
    }
    state.counters["load1"] = load1();
}

void BM_VnsProducts_Statics(benchmark::State& state)
{
    const auto m = model();
    auto t = Table::instance("Station", 100000);
    const auto e = t->column_index("Easting", DataType::Float64);
    const auto n = t->column_index("Northing", DataType::Float64);
    t->column_index("Datum_Intermediate", DataType::Float64);
    // The fixed seed gives the same coordinates on every run, which keeps timings comparable.
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> xy(0, 24.0 * (kNodes - 1));
    for (size_t r = 0; r < t->m_rowCount; ++r) {
        t->putDouble(r, e, xy(gen));
        t->putDouble(r, n, xy(gen));
    }
    for (auto _ : state) {
        QuietStdout quiet;
        state.SetIterationTime(secondsOf([&] { Tools_VNS::computeStatics(m.get(), t, "Stat", false, 1, 10000); }));
    }
    state.counters["load1"] = load1();
}

void BM_VnsProducts_VerticalProfiles(benchmark::State& state)
{
    const auto m = wideModel(folder().file("wide"));
    for (auto _ : state) {
        QuietStdout quiet;
        state.SetIterationTime(secondsOf([&] { Tools_VNS::verticalProfile_Create(m.get(), "H500", 500); }));
    }
    state.counters["load1"] = load1();
}

void BM_VnsProducts_SegyImport(benchmark::State& state)
{
    const auto m = model();
    auto segy = std::make_shared<InterpSegy3D>(48, 100, 25);
    // Every second node gets a trace: 150 × 150 = 22,500 traces, 48 apart, the last at 298 × 24 =
    // 7152, one node short of the model's edge.
    for (int i = 0; i < kNodes; i += 2)
        for (int j = 0; j < kNodes; j += 2) {
            auto s = Array_Float_1D::instance(100);
            s->confirm_length(100);
            // Each trace holds the same ramp, from 1500 at sample 0 to 2490 at sample 99.
            for (uint64_t k = 0; k < 100; ++k)
                s->put(k, 1500.0f + 10.0f * static_cast<float>(k));
            segy->add(s, 24.0 * i, 24.0 * j, 0, 10);
        }
    // The cap is static state of the runner, not an argument of the import, so it must be set
    // before the loop and outlives it.
    BoundedRunner::setCap(static_cast<int32_t>(state.range(0)));
    for (auto _ : state) {
        QuietStdout quiet;
        state.SetIterationTime(
            secondsOf([&] { Tools_VNS::interpSegy3D(m.get(), "Imported", segy, 0, 0, kLevels - 1, 0); }));
    }
    // Put back to 0 so that a benchmark run later in this process does not inherit 1 or 15.
    BoundedRunner::setCap(0);
    state.counters["cap"] = static_cast<double>(state.range(0));
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_VnsProducts_Interpolate3D)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_VnsProducts_Statics)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_VnsProducts_VerticalProfiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_VnsProducts_SegyImport)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
