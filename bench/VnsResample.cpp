// Regular-grid resampling of a VNS model of 300 × 300 nodes and 40 levels: the regular-elevation
// volume at 500 and at 1,000 samples (twice the samples should take at most 2.2 times as long)
// and the same volume resampled onto a 300 × 300 bin grid. Reports the time, the resident peak
// of the call and the load average at the start.

#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"
#include "VNS/TomoVNS.h"

#include "BenchSupport.h"
#include "VnsCommon.h"

#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;
constexpr double kSpacing = 24;
constexpr int kLevels = 40;

std::shared_ptr<TomoVNS> model()
{
    static const std::shared_ptr<TomoVNS> made = [] {
        QuietStdout quiet;
        return vnsLinearModel(kNodes, kSpacing, kLevels);
    }();
    return made;
}

// A north-aligned bin grid of 300 × 300 bins of the node spacing over the model (create adds two
// bins on each side of the range).
std::shared_ptr<Grid3D> binGrid()
{
    auto grid = std::make_shared<Grid3D>();
    auto x = std::make_shared<Bounds>();
    auto y = std::make_shared<Bounds>();
    const double low = 2 * kSpacing;
    const double high = low + (kNodes - 5) * kSpacing;
    x->expand(low);
    x->expand(high);
    y->expand(low);
    y->expand(high);
    grid->create(kSpacing, x, y);
    return grid;
}

// Times make() once per iteration with the resident peak of the call and the load at the start.
template <typename Make>
void measure(benchmark::State& state, Make make)
{
    const double load = load1();
    double seconds = 0;
    double peak = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        resetResidentPeak();
        std::shared_ptr<Array_Float_3D> volume;
        const double s = secondsOf([&] { volume = make(); });
        state.SetIterationTime(s);
        seconds += s;
        peak = std::max(peak, statusMegabytes("VmHWM"));
        benchmark::DoNotOptimize(volume);
    }
    state.counters["s"] = seconds / static_cast<double>(state.iterations());
    state.counters["peak_MB"] = peak;
    state.counters["load1"] = load;
}

void BM_VnsResample_RegularElevations(benchmark::State& state)
{
    const auto m = model();
    const int count = static_cast<int>(state.range(0));
    measure(state, [&] { return m->threeD_FullArray("Slowness", 0, 2, count); });
}

void BM_VnsResample_BinGrid(benchmark::State& state)
{
    const auto m = model();
    const auto grid = binGrid();
    measure(state, [&] { return m->threeD_FullArray_Grid3D("Slowness", grid, 0, 2, 500); });
}

} // namespace

BENCHMARK(BM_VnsResample_RegularElevations)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_VnsResample_BinGrid)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
