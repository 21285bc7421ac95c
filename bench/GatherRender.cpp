// Base render of the gather renderable into a 1920 × 1080 image: wiggles with fills and colour
// density, for gathers of 200, 2,000 and 20,000 traces × 1,000 and 4,000 samples. The cost of a
// base render is O(traces × samples).
// Its own main: painting needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Velmora;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

std::shared_ptr<Gather> makeGather(int traces, int samples)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 1, samples);
    std::vector<float> s(samples);
    for (int i = 0; i < traces; ++i) {
        for (int k = 0; k < samples; ++k)
            s[k] = std::sin(0.07f * k + 0.01f * i) * std::exp(-0.0005f * k);
        auto t = g->appendTrace();
        t->insertArray(samples, s.data(), true);
        t->m_sampleInterval = 1;
    }
    return g;
}

std::shared_ptr<Viewport2D> viewport(int traces, int samples)
{
    auto v = std::make_shared<Viewport2D>();
    v->setScaleMethod(Viewport2D_Down);
    v->setSize(Width, Height);
    v->setWorldX(-0.5, traces - 0.5);
    v->setWorldY(0, samples);
    v->computeTransform();
    return v;
}

void render(benchmark::State& state, bool density)
{
    const int traces = static_cast<int>(state.range(0)), samples = static_cast<int>(state.range(1));
    auto g = makeGather(traces, samples);
    g->m_displayAsImage = density;
    PR_Wiggles w;
    w.m_fillNegative = true;
    w.m_minTraceSpacing = 1;
    w.m_colorWiggleTransition = 1000000;
    w.setEnsemble(g);
    auto v = viewport(traces, samples);
    auto colors = std::make_shared<Painter_ColorArray>(256);
    colors->m_Locked = true;
    colors->setLockRange(-1, 1);
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        w.pri_RenderBase(p, v, colors, 0);
    }
    state.counters["traces_drawn"] = w.m_traceCountInView;
}

void BM_Wiggles(benchmark::State& state)
{
    render(state, false);
}

void BM_Density(benchmark::State& state)
{
    render(state, true);
}

void sizes(benchmark::internal::Benchmark* b)
{
    for (int traces : {200, 2000, 20000})
        for (int samples : {1000, 4000})
            b->Args({traces, samples});
}

} // namespace

BENCHMARK(BM_Wiggles)->Apply(sizes)->Args({150, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Density)->Apply(sizes)->Args({2000, 2000})->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
