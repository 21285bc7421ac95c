// The data renderables on a 1920 × 1080 plot: the table renderable's base paint (10^5 and 10^6
// rows, one column lookup per paint) and its nearest-row search (one pass over the pixel
// columns, at most 10 ms at 10^6 rows), the simple grid (one cell path moved per node) and the
// 2-D array at 1000 × 1000 nodes, and the volume bin grid at 2000 × 2000 bins. With
// QUANDOR_HAVE_QCUSTOMPLOT the same 1000 × 1000 values go through QCustomPlot's colour map into
// an image of the same size, side by side with BM_Array2DBase (target: within 2×).
// Its own main: painting needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"

#include "BenchQtMain.h"

#include <QImage>
#include <QPainter>

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

using namespace Velmora;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// The world rectangle [0, w] × [0, h] over the whole picture, y up.
std::shared_ptr<Viewport2D> viewport(double w, double h)
{
    auto v = std::make_shared<Viewport2D>();
    v->setScaleMethod(Viewport2D_Up);
    v->setSize(Width, Height);
    v->setWorldX(0, w);
    v->setWorldY(0, h);
    v->computeTransform();
    return v;
}

std::shared_ptr<Painter_ColorArray> colours(double min, double max)
{
    auto c = std::make_shared<Painter_ColorArray>(100);
    c->setRange(min, max);
    return c;
}

std::shared_ptr<Table> stations(int64_t n)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    auto t = Table::instance("Station", size_t(n));
    const auto e = size_t(t->column_index("Easting", DataType::Float64));
    const auto no = size_t(t->column_index("Northing", DataType::Float64));
    const auto z = size_t(t->column_index("Elevation", DataType::Float64));
    for (size_t i = 0; i < size_t(n); ++i) {
        t->putDouble(i, e, u(gen));
        t->putDouble(i, no, u(gen));
        t->putDouble(i, z, u(gen) * 0.1);
    }
    return t;
}

std::shared_ptr<Array_Float_2D> field(int n1, int n2)
{
    auto a = Array_Float_2D::instance(n1, n2);
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j)
            a->m_data[i][j] = float(std::sin(i * 0.01) * std::cos(j * 0.013));
    a->m_rangeStale = true;
    return a;
}

void paintBase(PRInterface& r, const std::shared_ptr<Viewport2D>& v, const std::shared_ptr<Painter_ColorArray>& c,
               QImage& target)
{
    QPainter painter(&target);
    painter.fillRect(target.rect(), Qt::white);
    r.pri_RenderBase(painter, v, c, 0);
}

// The timed loop of every base paint below: items are rows, nodes or bins.
void timeBase(benchmark::State& state, PRInterface& r, const std::shared_ptr<Viewport2D>& v,
              const std::shared_ptr<Painter_ColorArray>& c, int64_t items)
{
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        paintBase(r, v, c, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * items);
}

void BM_TableBase(benchmark::State& state)
{
    auto r = PR_Table::geom(stations(state.range(0)));
    r->m_colorByColumn = true;
    const auto v = viewport(1000, 1000);
    const auto c = colours(0, 100);
    timeBase(state, *r, v, c, state.range(0));
}
BENCHMARK(BM_TableBase)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TableNearest(benchmark::State& state)
{
    auto r = PR_Table::geom(stations(state.range(0)));
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    paintBase(*r, viewport(1000, 1000), colours(0, 100), target);
    // Its line per call is part of the search; it goes nowhere here.
    std::ostringstream sink;
    auto* old = std::cout.rdbuf(sink.rdbuf());
    int px = 0;
    for (auto _ : state) {
        px = (px + 37) % Width;
        benchmark::DoNotOptimize(r->getNearest(px, 500));
        sink.str("");
    }
    std::cout.rdbuf(old);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TableNearest)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_SimpleGridBase(benchmark::State& state)
{
    const int n = int(state.range(0));
    PR_SimpleGrid r;
    r.m_d1 = r.m_d2 = 1;
    r.m_angle = 0.3;
    r.insertArray(field(n, n));
    const auto v = viewport(n, n);
    const auto c = colours(-1, 1);
    timeBase(state, r, v, c, int64_t(n) * n);
}
BENCHMARK(BM_SimpleGridBase)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Array2DBase(benchmark::State& state)
{
    const int n = int(state.range(0));
    PR_Array2D r(field(n, n), 0.5, 0.5, 1, 1);
    const auto v = viewport(n, n);
    const auto c = colours(-1, 1);
    timeBase(state, r, v, c, int64_t(n) * n);
}
BENCHMARK(BM_Array2DBase)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_Grid3DBase(benchmark::State& state)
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
    g->arrayFloat2D_put("Amplitude", field(n, n));
    PR_Grid3D r(g);
    r.m_drawCells = true;
    r.m_arrayName = "Amplitude";
    const auto v = viewport(n + 1, n + 1);
    const auto c = colours(-1, 1);
    timeBase(state, r, v, c, int64_t(n) * n);
}
BENCHMARK(BM_Grid3DBase)->Arg(2000)->Unit(benchmark::kMillisecond);

#ifdef QUANDOR_HAVE_QCUSTOMPLOT
// The peer of BM_Array2DBase: the same values as a QCPColorMap (no interpolation, no
// antialiasing) drawn into a picture of the same size.
void BM_QCustomPlotColorMap(benchmark::State& state)
{
    const int n = int(state.range(0));
    const auto values = field(n, n);
    QCustomPlot plot;
    plot.resize(Width, Height);
    plot.setNotAntialiasedElements(QCP::aeAll);
    auto* map = new QCPColorMap(plot.xAxis, plot.yAxis);
    map->data()->setSize(n, n);
    map->data()->setRange(QCPRange(0.5, n - 0.5), QCPRange(0.5, n - 0.5));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            map->data()->setCell(i, j, values->m_data[i][j]);
    map->setInterpolate(false);
    map->setGradient(QCPColorGradient::gpSpectrum);
    map->setDataRange(QCPRange(-1, 1));
    plot.rescaleAxes();
    QImage target(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // A changed cell makes the map rebuild its image, as a changed array does ours.
        map->data()->setCell(0, 0, values->m_data[0][0]);
        QCPPainter painter(&target);
        plot.toPainter(&painter, Width, Height);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(n) * n);
}
BENCHMARK(BM_QCustomPlotColorMap)->Arg(1000)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
