// The refraction map panel's click selection: Table::selectNearest over the drawn mask of 10^5
// and 10^6 rows (O(rows); target under 10 ms at 10^6 rows, without the gather load), and the
// O(rows) part of reloadPlot: handing the tables to the point renderables and painting them.
// Its own main: the renderables paint on a QImage under a QApplication (offscreen platform).

#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "BenchQtMain.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace Velmora;

namespace {

std::shared_ptr<Table> shots(int64_t n)
{
    auto t = Table::instance("Shot");
    const size_t id = size_t(t->column_index("ShotID", DataType::Int64));
    const size_t x = size_t(t->column_index("Easting", DataType::Float64));
    const size_t y = size_t(t->column_index("Northing", DataType::Float64));
    const size_t e = size_t(t->column_index("Elevation", DataType::Float64));
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0.0, 50000.0);
    for (int64_t i = 0; i < n; ++i) {
        const auto r = size_t(t->row_add());
        t->putInt64(r, id, 1000 + i);
        t->putDouble(r, x, u(gen));
        t->putDouble(r, y, u(gen));
        t->putDouble(r, e, 100 + double(i % 50));
    }
    return t;
}

void BM_SelectNearestOverDrawnMask(benchmark::State& state)
{
    auto table = shots(state.range(0));
    auto mask = Array_Bool_1D::instance(uint64_t(state.range(0)));
    for (int64_t i = 0; i < state.range(0); ++i)
        mask->put(int32_t(i), i % 3 != 0); // a third killed or outside the colour range
    double x = 100;
    for (auto _ : state) {
        table->selectNearest(x, 25000, mask);
        benchmark::DoNotOptimize(table->m_selectedID);
        x += 1;
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SelectNearestOverDrawnMask)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_ReloadPlotPoints(benchmark::State& state)
{
    auto table = shots(state.range(0));
    auto viewport = std::make_shared<Viewport2D>();
    auto colors = std::make_shared<Painter_ColorArray>(100);
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    viewport->setSize(image.width(), image.height());
    auto bx = std::make_shared<Bounds>();
    auto by = std::make_shared<Bounds>();
    auto bc = std::make_shared<Bounds>();
    for (auto _ : state) {
        auto pr = std::make_shared<PR_Table>();
        pr->m_colorByColumn = true;
        pr->setTable(table);
        pr->pri_WorldBounds(bx, by, 0);
        pr->pri_ColorBounds(bc, 0);
        viewport->setWorldX(bx->m_min, bx->m_max);
        viewport->setWorldY(by->m_min, by->m_max);
        viewport->computeTransform();
        colors->setRange(bc->m_min, bc->m_max);
        QPainter painter(&image);
        pr->pri_RenderBase(painter, viewport, colors, 0);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReloadPlotPoints)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
