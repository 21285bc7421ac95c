// The text import of the VNS analysis window: parsing and binning of 10^6 lines of x, y, z, v into
// the scattered-point interpolator, O(lines), reported in lines per second; and the interpolation
// of 10^5 points into a model of 25 x 25 columns of 10,002 levels (6.25 million nodes, as the
// new-model dialog makes a model of that many levels), the dialog's default radii, on one thread
// and on 15: its wall time, E(15) = T(1) / (15 T(15)) and whether both wrote the same bytes
// (bench/run-scaling runs it beside the other scaling rows). QUANDOR_VNS_IMPORT_QUICK=1: 102
// levels and 10^4 points, to check that it runs.

#include "BenchQtMain.h"
#include "VnsCommon.h"

#include "Shared/Base/BoundedRunner.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/Tools_VNS.h"
#include "VNS/VNSAnalysisWidget.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

const std::vector<std::string>& lines(int count)
{
    static std::vector<std::string> made;
    if (static_cast<int>(made.size()) != count) {
        made.clear();
        made.reserve(static_cast<size_t>(count));
        char text[128];
        for (int n = 0; n < count; ++n) {
            // Four and five field lines alternate, as the import accepts both.
            if (n % 2 == 0)
                std::snprintf(text, sizeof text, "%d,%d,%d,%d", (n * 37) % 20000, (n * 91) % 20000, 500 - n % 400,
                              3000 + n % 5000);
            else
                std::snprintf(text, sizeof text, "%d,%d,7,%d,%d", (n * 37) % 20000, (n * 91) % 20000, 500 - n % 400,
                              3000 + n % 5000);
            made.emplace_back(text);
        }
    }
    return made;
}

void BM_AsciiPoints(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const auto& text = lines(count);
    for (auto _ : state) {
        Interpolator3D interpolator(200, 100, 5);
        benchmark::DoNotOptimize(VNSAnalysisWidget::asciiPoints(text, interpolator, false));
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lines_per_s"] = benchmark::Counter(double(count), benchmark::Counter::kIsIterationInvariantRate);
}

bool quickImport()
{
    const char* env = std::getenv("QUANDOR_VNS_IMPORT_QUICK");
    return env && *env && std::string(env) != "0";
}

// The model and the points of the import, made once: 25 x 25 columns every 25 m, levels every
// 0.5 m, and points over its columns and depths with v = 2000 + 0.5 x depth (fixed seed); the
// interpolator of the dialog's defaults for that spacing (radius 50, scalar 20).
struct PointImport {
    std::shared_ptr<TomoVNS> model;
    std::shared_ptr<Partial3D_Float> original;
    std::shared_ptr<Interpolator3D> points;
    int64_t pointCount = 0;
};

PointImport& pointImport()
{
    static PointImport p = [] {
        PointImport made;
        const int levels = quickImport() ? 102 : 10002;
        made.pointCount = quickImport() ? 10000 : 100000;
        made.model = std::make_shared<TomoVNS>("", "Bench", QuandorBench::vnsFlatTable("Shot"),
                                               QuandorBench::vnsFlatTable("Station"),
                                               QuandorBench::vnsCoveredGrid(25, 25.0), QuandorBench::vnsDepths(levels, 0.5f));
        made.original = made.model->threeD_Get("Slowness")->clone();
        const double radius = 50, scalar = 20;
        made.points = std::make_shared<Interpolator3D>(radius, radius / 2, (radius / 2) / scalar);
        std::mt19937 random(20260101);
        std::uniform_real_distribution<double> across(0, 600), down(0, 0.5 * (levels - 1));
        for (int64_t n = 0; n < made.pointCount; ++n) {
            const double depth = down(random);
            made.points->add(across(random), across(random), -depth, 2000 + 0.5 * depth);
        }
        return made;
    }();
    return p;
}

uint64_t bytesHash(const Partial3D_Float& a)
{
    uint64_t h = 1469598103934665603ull;
    for (int32_t i = 0; i < a.m_length1; ++i)
        for (int32_t j = 0; j < a.m_length2; ++j)
            if (const float* c = a.m_pData[i][j]) {
                const auto* bytes = reinterpret_cast<const unsigned char*>(c);
                for (size_t b = 0; b < sizeof(float) * static_cast<size_t>(a.m_length3); ++b)
                    h = (h ^ bytes[b]) * 1099511628211ull;
            }
    return h;
}

// The interpolation of the points into every node, at most `cap` threads.
void BM_VnsPointImport(benchmark::State& state)
{
    const int cap = static_cast<int>(state.range(0));
    static std::map<int, std::pair<double, uint64_t>> results;
    PointImport& p = pointImport();
    BoundedRunner::setCap(cap);
    double elapsed = 0;
    for (auto _ : state) {
        p.model->threeD_Get("Slowness")->copy_sparse(p.original);
        const auto start = std::chrono::steady_clock::now();
        Tools_VNS::interpolate3D(p.model.get(), "Velocity", p.points, true, true, 0.0);
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(elapsed);
    }
    const int threads = BoundedRunner::cap();
    BoundedRunner::setCap(0);
    const uint64_t hash = bytesHash(*p.model->threeD_Get("Slowness"));
    results[cap] = {elapsed, hash};
    state.counters["nodes"] = 625.0 * p.model->m_nodeCountZ;
    state.counters["points"] = static_cast<double>(p.pointCount);
    state.counters["threads"] = threads;
    const auto one = results.find(1);
    if (cap != 1 && one != results.end()) {
        state.counters["E"] = one->second.first / (cap * elapsed);
        state.counters["speedup"] = one->second.first / elapsed;
        state.counters["same_bytes"] = one->second.second == hash ? 1 : 0;
    }
}

} // namespace

BENCHMARK(BM_AsciiPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
// Processor time of the whole process, so that bench/run-scaling sets the workers' CPU efficiency beside E(N).
BENCHMARK(BM_VnsPointImport)->ArgName("cap")->Arg(1)->Arg(15)->Iterations(1)->UseManualTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
