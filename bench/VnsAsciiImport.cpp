// The text import of the VNS analysis window: parsing and binning of 10^6 lines of x, y, z, v into
// the scattered-point interpolator. O(lines); reports lines per second.

#include "BenchQtMain.h"

#include "Shared/Numerics/Interpolator3D.h"
#include "VNS/VNSAnalysisWidget.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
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

} // namespace

BENCHMARK(BM_AsciiPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
