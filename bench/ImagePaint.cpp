// Repaints of the imaging windows' plots on a 1920 × 1080 picture: the preliminary-pick squares of
// a stack section of 1000 traces with 20 picks a trace (PR_PrelimPicks, O(traces × picks)), and
// the velocity viewer's depth slice over 1000 × 1000 bins (PR_Grid3D with its mask, O(bins)). With
// QUANDOR_HAVE_QCUSTOMPLOT (bench/plot_paint_peer.sh with PLOT_BENCH=ImagePaint) the same bins go
// through QCustomPlot's colour map side by side (target: the slice within 2× of it). No packaged
// peer draws pick squares, so those keep their bound.
// Its own main: painting needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Imaging/Image_Pick.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/PR_PrelimPicks.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Volumes/Grid3D.h"

#include "BenchWindowHome.h"
#include "ImagingBench.h"

#include <QImage>
#include <QPainter>

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

std::shared_ptr<Viewport2D> viewport(double x0, double x1, double y0, double y1, int method)
{
    auto v = std::make_shared<Viewport2D>();
    v->setScaleMethod(method);
    v->setSize(Width, Height);
    v->setWorldX(x0, x1);
    v->setWorldY(y0, y1);
    v->computeTransform();
    return v;
}

float value(int i, int j)
{
    return static_cast<float>(2000 + 500 * std::sin(i * 0.01) * std::cos(j * 0.013));
}

void BM_PrelimPicksOverlay(benchmark::State& state)
{
    const int traces = int(state.range(0));
    const int picks = int(state.range(1));
    std::shared_ptr<Image_Stack_Manager> stack;
    {
        windowHome();
        QuietStdout quiet;
        auto p = imageProject(folder().file("paint"), 1, traces);
        writeStackFolder(p, "S", planeWaveVolume(1, traces, 4, 0, 0));
        stack = p->stack("S");
    }
    if (!stack) {
        state.SkipWithError("no stack");
        return;
    }
    auto section = Gather::instance();
    const int32_t il = section->m_dictionary->index("Trace", "Inline", DataType::Int32);
    const int32_t xl = section->m_dictionary->index("Trace", "Crossline", DataType::Int32);
    for (int t = 0; t < traces; ++t) {
        auto trace = section->appendTrace();
        trace->putHeader_Int32(il, 1);
        trace->putHeader_Int32(xl, 1 + t);
        trace->m_sampleInterval = 4;
        trace->m_screenX = int((t + 0.5) * Width / traces);
        trace->m_drawn = true;
        auto record = stack->picks_prelim_peak_get(0, t);
        for (int k = 0; k < picks; ++k) {
            auto pick = std::make_shared<Image_Pick>();
            pick->m_peakPosition = 10.0f + k * 12.3f;
            record->m_picks.push_back(pick);
        }
    }
    PR_PrelimPicks r;
    r.m_stack = stack;
    r.m_gather = section;
    r.m_inlineSection = true;
    r.m_inline = 1;
    const auto v = viewport(0, traces, 0, 4 * (10 + picks * 12.3), Viewport2D_Down);
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter painter(&target);
        r.pri_RenderOverlay(painter, v, nullptr, 0);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(traces) * picks);
}
BENCHMARK(BM_PrelimPicksOverlay)->Args({1000, 20})->Unit(benchmark::kMillisecond);

// The slice as the velocity viewer draws it: a geometry-only grid holding the plane and its mask
// (every tenth row of bins without data).
void BM_DepthSliceBase(benchmark::State& state)
{
    const int n = int(state.range(0));
    auto g = std::make_shared<Grid3D>();
    g->m_xPerInline = g->m_yPerCrossline = 1;
    g->m_inlinePerX = g->m_crosslinePerY = 1;
    g->m_binSizeInline = g->m_binSizeCrossline = 1;
    g->m_inlineMin = g->m_crosslineMin = 1;
    g->m_inlineMax = g->m_crosslineMax = n;
    g->m_inlineCount = g->m_crosslineCount = n;
    g->m_valid = true;
    auto plane = Array_Float_2D::instance(n, n);
    auto mask = Array_Bool_2D::instance(n, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            plane->m_data[i][j] = value(i, j);
            mask->m_data[i][j] = i % 10 != 0;
        }
    g->arrayFloat2D_put("temp", plane);
    g->arrayBool2D_put("temp", mask);
    PR_Grid3D r(g);
    r.m_drawCells = true;
    r.m_arrayName = "temp";
    r.m_maskName = "temp";
    r.m_useMask = true;
    const auto v = viewport(0.5, n + 0.5, 0.5, n + 0.5, Viewport2D_Equal);
    auto colours = std::make_shared<Painter_ColorArray>(100);
    colours->setRange(1500, 2500);
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        target.fill(Qt::white);
        QPainter painter(&target);
        r.pri_RenderBase(painter, v, colours, 0);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_DepthSliceBase)->Arg(1000)->Unit(benchmark::kMillisecond);

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
// The peer of BM_DepthSliceBase: the same bins as a QCPColorMap (no interpolation, no
// antialiasing, bins without data as NaN) drawn into a picture of the same size.
void BM_QCustomPlotSlice(benchmark::State& state)
{
    const int n = int(state.range(0));
    QCustomPlot plot;
    plot.resize(Width, Height);
    plot.setNotAntialiasedElements(QCP::aeAll);
    auto* map = new QCPColorMap(plot.xAxis, plot.yAxis);
    map->data()->setSize(n, n);
    map->data()->setRange(QCPRange(1, n), QCPRange(1, n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            map->data()->setCell(i, j, i % 10 != 0 ? value(i, j) : std::nan(""));
    map->setInterpolate(false);
    map->setGradient(QCPColorGradient::gpSpectrum);
    map->setDataRange(QCPRange(1500, 2500));
    plot.rescaleAxes();
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A changed cell makes the map rebuild its image, as a new slice does ours.
        map->data()->setCell(1, 1, value(1, 1));
        QCPPainter painter(&target);
        plot.toPainter(&painter, Width, Height);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_QCustomPlotSlice)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
