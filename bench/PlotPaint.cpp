// Painting a plot: rebuilding the base image of 10^5 and 10^6 square markers, the repaint after a
// cursor move (cached image, overlay, handlers, corner text), and the colour array's brush lookup.
// With QUANDOR_HAVE_QCUSTOMPLOT the same points are replotted by QCustomPlot side by side.
// Its own main: the plot needs a QApplication (offscreen platform).

#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"

#include "BenchQtMain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

using namespace Velmora;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

std::vector<std::pair<double, double>> points(int64_t n)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<std::pair<double, double>> p(static_cast<size_t>(n));
    for (auto& q : p)
        q = {u(gen), u(gen)};
    return p;
}

struct Plot {
    std::shared_ptr<Viewport2D> viewport = std::make_shared<Viewport2D>();
    std::shared_ptr<Painter_ColorArray> colors = std::make_shared<Painter_ColorArray>(100);
    Painter_Widget widget{nullptr, viewport, colors};
    std::shared_ptr<PR_Points> layer = PR_Points::instance();
    std::shared_ptr<PR_CursorTrack> cross = std::make_shared<PR_CursorTrack>();

    explicit Plot(int64_t n)
    {
        widget.resize(Width, Height);
        layer->m_drawLines = false;
        layer->m_markerSize = 9;
        layer->m_points = points(n);
        widget.addRenderable_Base(layer, 0);
        widget.addRenderable_Overlay(cross, 0);
        auto mover = std::make_shared<MouseMoveUIH>();
        mover->m_ShowLine = true;
        widget.addUIH(mover);
        viewport->setScaleMethod(Viewport2D_Up);
        widget.mooz();
        widget.m_ImageWrapper->image(); // the first build
    }
};

void BM_BaseRebuild(benchmark::State& state)
{
    Plot plot(state.range(0));
    for (auto _ : state) {
        plot.layer->pri_SetBaseLayerDirty(true);
        const QImage& image = plot.widget.m_ImageWrapper->image();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BaseRebuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// What a cursor move costs: the whole widget painted (cached base image, cross-hair, handler
// line, corner text) into a picture of the screen's size; the base is not rebuilt.
void BM_CursorMoveRepaint(benchmark::State& state)
{
    Plot plot(state.range(0));
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    double x = 100;
    for (auto _ : state) {
        x = x > 900 ? 100 : x + 1;
        plot.cross->m_x = x;
        plot.cross->m_y = x;
        plot.widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    if (plot.layer->pri_IsBaseLayerDirty())
        state.SkipWithError("the base image was rebuilt");
}
BENCHMARK(BM_CursorMoveRepaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_BrushInRange(benchmark::State& state)
{
    Painter_ColorArray colors(100);
    colors.setRange(0, 1000);
    colors.histogram_clear("", false);
    bool drawn = false;
    for (auto _ : state) {
        for (int i = 0; i < 10000000; ++i)
            benchmark::DoNotOptimize(colors.brush(double(i % 1000) + 0.5, &drawn));
    }
    // items_per_second: 1e9 / it is the time of one call in ns.
    state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(BM_BrushInRange)->Unit(benchmark::kMillisecond);

void BM_BrushOutOfRange(benchmark::State& state)
{
    Painter_ColorArray colors(100);
    colors.setRange(0, 1000);
    colors.histogram_clear("", false);
    bool drawn = false;
    for (auto _ : state) {
        for (int i = 0; i < 10000000; ++i)
            benchmark::DoNotOptimize(colors.brush(2000.0 + double(i % 1000), &drawn));
    }
    // items_per_second: 1e9 / it is the time of one call in ns.
    state.SetItemsProcessed(state.iterations() * 10000000);
}
BENCHMARK(BM_BrushOutOfRange)->Unit(benchmark::kMillisecond);

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
// The peer: the same points as a scatter graph of filled 9-pixel squares, no line, adaptive
// sampling and antialiasing off so that every marker is drawn, replotted into a picture.
void BM_QCustomPlotReplot(benchmark::State& state)
{
    QCustomPlot plot;
    plot.resize(Width, Height);
    plot.setNotAntialiasedElements(QCP::aeAll);
    QCPGraph* graph = plot.addGraph();
    graph->setAdaptiveSampling(false);
    graph->setAntialiased(false);
    graph->setAntialiasedScatters(false);
    graph->setLineStyle(QCPGraph::lsNone);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssSquare, Qt::black, Qt::black, 9));
    QVector<double> xs, ys;
    for (const auto& p : points(state.range(0))) {
        xs.push_back(p.first);
        ys.push_back(p.second);
    }
    graph->setData(xs, ys);
    plot.rescaleAxes();
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QCPPainter painter(&target);
        plot.toPainter(&painter, Width, Height);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QCustomPlotReplot)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
