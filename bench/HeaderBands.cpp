// Paint of the text header band under a gather plot with 10,000 drawn traces, a pixel apart, so
// that most texts are left out by the overlap test; and the plot band on the same gather. With
// the covered intervals kept merged in an ordered set a paint is O(T log T).
// Its own main: painting needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Shared/Base/DataTypeTools.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Velmora;

namespace {

std::shared_ptr<Gather> drawnGather(int traces, int spacing)
{
    auto g = Gather::instance();
    const int32_t offset = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
    for (int i = 0; i < traces; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(offset, 12.5 * i);
        t->m_screenX = i * spacing;
        t->m_drawn = true;
    }
    return g;
}

template <class Band>
void paintBand(benchmark::State& state, int height)
{
    const int traces = static_cast<int>(state.range(0)), spacing = static_cast<int>(state.range(1));
    Band band(height);
    band.m_gather = drawnGather(traces, spacing);
    band.resize(traces * spacing + 10, band.m_height);
    QImage image(band.size(), QImage::Format_ARGB32);
    for (auto _ : state) {
        band.render(&image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.SetItemsProcessed(state.iterations() * traces);
}

void BM_TextBand(benchmark::State& state) { paintBand<GatherText_HeaderWidget>(state, 30); }
void BM_PlotBand(benchmark::State& state) { paintBand<GatherPlot_HeaderWidget>(state, 60); }

} // namespace

BENCHMARK(BM_TextBand)->Args({10000, 1})->Args({10000, 8})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlotBand)->Args({10000, 1})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
