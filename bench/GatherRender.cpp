// Base render of the gather renderable into a 1920 × 1080 image: wiggles with fills and colour
// density, for gathers of 200, 2,000 and 20,000 traces × 1,000 and 4,000 samples. The cost of a
// base render is O(traces × samples). Targets: density of 2,000 × 2,000 and wiggles of
// 150 × 4,000 each under 200 ms.
// For information, the colour density of the same array is set beside matplotlib's imshow
// (nearest) into a PNG of the same size, run by bench/gatherrender_peer.py in the same run where
// python3-matplotlib is installed for /usr/bin/python3 (bench/gather_render_peer.sh installs it).
// Its own main: painting needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"

#include <QImage>
#include <QPainter>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

// Sample k of trace i: a decaying sine whose phase moves across the gather.
float sampleValue(int i, int k)
{
    return std::sin(0.07f * k + 0.01f * i) * std::exp(-0.0005f * k);
}

std::shared_ptr<Gather> makeGather(int traces, int samples)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 1, samples);
    std::vector<float> s(samples);
    for (int i = 0; i < traces; ++i) {
        for (int k = 0; k < samples; ++k)
            s[k] = sampleValue(i, k);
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

// One gather in its renderable, fitted to the image, 256 colours locked to −1 … 1.
struct Scene {
    Scene(int traces, int samples, bool density)
        : gather(makeGather(traces, samples)), view(viewport(traces, samples)),
          colors(std::make_shared<Painter_ColorArray>(256)), image(Width, Height, QImage::Format_ARGB32_Premultiplied)
    {
        gather->m_displayAsImage = density;
        wiggles.m_fillNegative = true;
        wiggles.m_minTraceSpacing = 1;
        wiggles.m_colorWiggleTransition = 1000000;
        wiggles.setEnsemble(gather);
        colors->m_Locked = true;
        colors->setLockRange(-1, 1);
    }
    void render()
    {
        image.fill(Qt::white);
        QPainter p(&image);
        wiggles.pri_RenderBase(p, view, colors, 0);
    }

    std::shared_ptr<Gather> gather;
    PR_Wiggles wiggles;
    std::shared_ptr<Viewport2D> view;
    std::shared_ptr<Painter_ColorArray> colors;
    QImage image;
};

void render(benchmark::State& state, bool density)
{
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), density);
    for (auto _ : state)
        scene.render();
    state.counters["traces_drawn"] = scene.wiggles.m_traceCountInView;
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

// The peer's figures for the array of that size, or an empty map when it could not run.
std::map<std::string, double> imshowPeer(int traces, int samples)
{
    std::vector<float> values(size_t(traces) * size_t(samples));
    for (int i = 0; i < traces; ++i)
        for (int k = 0; k < samples; ++k)
            values[size_t(i) * size_t(samples) + size_t(k)] = sampleValue(i, k);
    const std::string array = folder().file("gather.f4"), png = folder().file("imshow.png");
    if (array.empty() || !posixWrite(array, reinterpret_cast<const unsigned char*>(values.data()), values.size() * 4))
        return {};
    std::string out;
    if (!runForOutput({"/usr/bin/python3", peerScript("gatherrender_peer.py"), array, std::to_string(traces),
                       std::to_string(samples), std::to_string(Width), std::to_string(Height), png},
                      "GatherRender", out))
        return {};
    return peerValues(out);
}

// Colour density of the array into a PNG of the plot's size against imshow doing the same: the
// ratio (ours ÷ imshow) is for information. Without matplotlib the benchmark is skipped.
void BM_DensityVsImshow(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0)), samples = static_cast<int>(state.range(1));
    const auto peer = imshowPeer(traces, samples);
    if (peer.count("missing") || !peer.count("seconds")) {
        state.SkipWithError("no imshow peer: python3-matplotlib is not installed for /usr/bin/python3 "
                            "(bench/gather_render_peer.sh installs it)");
        return;
    }
    if (peer.count("width") && (peer.at("width") != Width || peer.at("height") != Height)) {
        state.SkipWithError("the imshow PNG is not 1920 x 1080");
        return;
    }
    Scene scene(traces, samples, true);
    const QString png = QString::fromStdString(folder().file("density.png"));
    double renderOnly = 1e300, ours = 0;
    for (auto _ : state) {
        ours = bestOfThree(state, [&] {
            const double draw = secondsOf([&] { scene.render(); });
            renderOnly = std::min(renderOnly, draw);
            return draw + secondsOf([&] { scene.image.save(png, "PNG"); });
        });
    }
    state.counters["render_s"] = renderOnly;
    state.counters["imshow_s"] = peer.at("seconds");
    state.counters["imshow_draw_s"] = peer.count("draw_seconds") ? peer.at("draw_seconds") : 0;
    state.counters["ratio"] = ours / peer.at("seconds");
    state.counters["draw_ratio"] = peer.count("draw_seconds") ? renderOnly / peer.at("draw_seconds") : 0;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_Wiggles)->Apply(sizes)->Args({150, 4000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Density)->Apply(sizes)->Args({2000, 2000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DensityVsImshow)
    ->Args({200, 1000})
    ->Args({2000, 2000})
    ->Args({2000, 4000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
