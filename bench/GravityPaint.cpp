// Painting the gravity maps: the base image of a binned grid (PR_GravityGrid) and of a model grid
// (PR_GravityModel_Grid) of 1000 × 1000 cells rebuilt at full extent and zoomed 10×, O(cells)
// per rebuild, and the repaint after a cursor move, which reuses the cached base image (target:
// at most 1/20 of a rebuild, reported as repaint_per_rebuild). With QUANDOR_HAVE_QCUSTOMPLOT
// (bench/plot_paint_peer.sh with PLOT_BENCH=GravityPaint) each rebuild is reported beside
// QCustomPlot's colour map of the same cells at the same zoom (peer_ms, ratio_to_peer); the node
// squares cost more than an image map, so no ratio is set as a target. Each reports the load
// average at its start (load1).
// Its own main: painting needs a QApplication (offscreen platform).

#include "BenchQtMain.h"
#include "BenchSupport.h"

#include "Gravity/GravityGrid.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/PR_GravityGrid.h"
#include "Gravity/PR_GravityModel_Grid.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"

#include <QImage>
#include <QPainter>

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

using namespace Velmora;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;
constexpr int N = 1000;
constexpr double Spacing = 100;

double value(int i, int j)
{
    return std::sin(i * 0.01) * std::cos(j * 0.013);
}

std::shared_ptr<PRInterface> renderable(bool model)
{
    if (model) {
        auto g = GravityModel_Grid::instance(N, N, "g");
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                g->m_values->m_data[i][j] = value(i, j);
                g->m_valid->m_data[i][j] = true;
            }
        return PR_GravityModel_Grid::instance(g, 0, 0, Spacing);
    }
    auto r = std::make_shared<PR_GravityGrid>();
    r->m_grid = std::make_shared<GravityGrid>(0, 0, Spacing, N, N, "g");
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            r->m_grid->m_array->m_data[i][j] = value(i, j);
            r->m_grid->m_valid->m_data[i][j] = true;
        }
    return r;
}

struct Plot {
    std::shared_ptr<Viewport2D> viewport = std::make_shared<Viewport2D>();
    std::shared_ptr<Painter_ColorArray> colors = std::make_shared<Painter_ColorArray>(100);
    Painter_Widget widget{nullptr, viewport, colors};
    std::shared_ptr<PRInterface> layer;
    std::shared_ptr<PR_CursorTrack> cross = std::make_shared<PR_CursorTrack>();

    // zoom 1: the full extent; 10: a tenth of it on each axis.
    Plot(bool model, int zoom) : layer(renderable(model))
    {
        widget.resize(Width, Height);
        colors->setRange(-1, 1);
        widget.addRenderable_Base(layer, 1);
        widget.addRenderable_Overlay(cross, 0);
        viewport->setScaleMethod(Viewport2D_Equal);
        widget.mooz();
        if (zoom > 1) {
            const double w = N * Spacing / zoom;
            viewport->m_ZoomX = viewport->m_ZoomY = true;
            viewport->m_ZoomXMin = viewport->m_ZoomYMin = N * Spacing / 2 - w / 2;
            viewport->m_ZoomXMax = viewport->m_ZoomYMax = N * Spacing / 2 + w / 2;
            viewport->computeTransform();
        }
        widget.m_ImageWrapper->image();
    }
};

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
// The peer: the same cells as a QCPColorMap drawn into a picture of the same size, at full
// extent or zoomed.
struct PeerPlot {
    QCustomPlot plot;
    QCPColorMap* map = nullptr;
    QImage target{Width, Height, QImage::Format_ARGB32_Premultiplied};

    explicit PeerPlot(int zoom)
    {
        plot.resize(Width, Height);
        plot.setNotAntialiasedElements(QCP::aeAll);
        map = new QCPColorMap(plot.xAxis, plot.yAxis);
        map->data()->setSize(N, N);
        map->data()->setRange(QCPRange(0, (N - 1) * Spacing), QCPRange(0, (N - 1) * Spacing));
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j)
                map->data()->setCell(i, j, value(i, j));
        map->setInterpolate(false);
        map->setGradient(QCPColorGradient::gpSpectrum);
        map->setDataRange(QCPRange(-1, 1));
        plot.rescaleAxes();
        if (zoom > 1) {
            const double w = N * Spacing / zoom;
            plot.xAxis->setRange(N * Spacing / 2 - w / 2, N * Spacing / 2 + w / 2);
            plot.yAxis->setRange(N * Spacing / 2 - w / 2, N * Spacing / 2 + w / 2);
        }
    }

    // A changed cell makes the map rebuild its image, as a changed grid rebuilds ours.
    void paint()
    {
        map->data()->setCell(0, 0, value(0, 0));
        QCPPainter painter(&target);
        plot.toPainter(&painter, Width, Height);
        benchmark::DoNotOptimize(target.constBits());
    }
};
#endif

// Seconds of the fastest of three calls.
template <class Step> double bestOfThreeCalls(Step&& step)
{
    double best = 1e300;
    for (int r = 0; r < 3; ++r) {
        const auto start = std::chrono::steady_clock::now();
        step();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

double rebuildSeconds(Plot& plot)
{
    return bestOfThreeCalls([&] {
        plot.layer->pri_SetBaseLayerDirty(true);
        benchmark::DoNotOptimize(plot.widget.m_ImageWrapper->image().constBits());
    });
}

// The base image rebuilt; beside it, with the peer built in, QCustomPlot's colour map of the same
// cells at the same zoom in the same run (best of three each, in milliseconds, and their ratio).
void BM_Rebuild(benchmark::State& state)
{
    const double load = QuandorBench::load1();
    // The renderables log their bounds; the figures are what counts here.
    QuandorBench::QuietStdout quiet;
    Plot plot(state.range(0) != 0, int(state.range(1)));
    for (auto _ : state) {
        plot.layer->pri_SetBaseLayerDirty(true);
        const QImage& image = plot.widget.m_ImageWrapper->image();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double ours = rebuildSeconds(plot);
    state.counters["rebuild_ms"] = 1000 * ours;
    state.counters["load1"] = load;
#ifdef QUANDOR_HAVE_QCUSTOMPLOT
    PeerPlot peer(int(state.range(1)));
    const double theirs = bestOfThreeCalls([&] { peer.paint(); });
    state.counters["peer_ms"] = 1000 * theirs;
    state.counters["ratio_to_peer"] = theirs > 0 ? ours / theirs : 0;
#endif
    state.SetItemsProcessed(state.iterations() * int64_t(N) * N);
    state.SetLabel(state.range(0) ? "PR_GravityModel_Grid" : "PR_GravityGrid");
}
BENCHMARK(BM_Rebuild)->Args({0, 1})->Args({0, 10})->Args({1, 1})->Args({1, 10})->Unit(benchmark::kMillisecond);

// A cursor move: the widget painted from its cached base image with the cross-hair moved, at full
// extent and zoomed; beside it a rebuild of the same plot, and the ratio (target: at most 1/20).
void BM_CursorMoveRepaint(benchmark::State& state)
{
    const double load = QuandorBench::load1();
    QuandorBench::QuietStdout quiet;
    Plot plot(state.range(0) != 0, int(state.range(1)));
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    double x = 1000;
    int64_t repaints = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        x = x > 90000 ? 1000 : x + 100;
        plot.cross->m_x = x;
        plot.cross->m_y = x;
        plot.widget.render(&target);
        benchmark::DoNotOptimize(target.constBits());
        ++repaints;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double repaint = elapsed / double(std::max<int64_t>(1, repaints));
    if (plot.layer->pri_IsBaseLayerDirty()) {
        state.SkipWithError("the base image was rebuilt");
        return;
    }
    const double rebuild = rebuildSeconds(plot);
    state.counters["repaint_ms"] = 1000 * repaint;
    state.counters["rebuild_ms"] = 1000 * rebuild;
    state.counters["repaint_per_rebuild"] = rebuild > 0 ? repaint / rebuild : 0;
    state.counters["load1"] = load;
    state.SetLabel(state.range(0) ? "PR_GravityModel_Grid" : "PR_GravityGrid");
}
BENCHMARK(BM_CursorMoveRepaint)->Args({0, 1})->Args({0, 10})->Args({1, 1})->Args({1, 10})->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
