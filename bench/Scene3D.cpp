// The 3-D grid surface at 500 × 500 and 1000 × 1000 nodes: normals (O(nodes)), gap filling of
// colours and elevations (O(nodes × radius²), radius 10), the OpenGL calls of one frame counted
// on the recording call table (O(nodes)), and, for information, one rendered frame under a
// private Xvfb server with Mesa's software rasteriser. No packaged peer draws this scene.
// Its own main: the rendered frame needs the X server before the application.

#include "BenchQtMain.h"

#include "../tests/common/GLRecorder.h"
#include "../tests/common/XvfbServer.h"

#include "Graphics/OpenGL/OpenGL_3D_Axes.h"
#include "Graphics/OpenGL/OpenGL_3D_GridXY.h"
#include "Graphics/OpenGL/OpenGL_3D_Renderable_Wrapper.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Graphics/Painter_ColorArray.h"

#include "BenchQtMain.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>

#include <GL/gl.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Velmora;

namespace {

// n × n nodes, 10 apart: elevation waves along j and colour waves along i, every node given both
// values (sparse = false) or only every third node in each direction (sparse = true, gaps to fill).
std::shared_ptr<OpenGL_3D_GridXY> surface(int n, bool sparse)
{
    auto g = std::make_shared<OpenGL_3D_GridXY>();
    g->setNodeCounts(n, n);
    g->setSize(10, 10);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (sparse && (i % 3 != 0 || j % 3 != 0))
                continue;
            g->setColor(i, j, float(1000 * std::cos(i * 5.0 / n * 2 * M_PI)));
            g->setElevation(i, j, float(100 * std::cos(j * 5.0 / n * 2 * M_PI) + 100));
        }
    return g;
}

std::shared_ptr<OpenGL_3D_ViewInfo> viewOf(const std::vector<OpenGL_3D_Renderable_Wrapper>& scene)
{
    auto view = std::make_shared<OpenGL_3D_ViewInfo>();
    view->addColorArray(std::make_shared<Painter_ColorArray>(100));
    view->setWindowSize(400, 300);
    view->computeWorldBoundaries(scene);
    view->prepareDefaultViewingOptions();
    view->computeColorBoundaries(scene);
    return view;
}

void BM_ComputeNormals(benchmark::State& state)
{
    auto g = surface(int(state.range(0)), false);
    g->interpolate_elevation();
    for (auto _ : state) {
        g->computeNormals();
        benchmark::DoNotOptimize(g->m_normalZ.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_InterpolateColor(benchmark::State& state)
{
    auto g = surface(int(state.range(0)), true);
    for (auto _ : state)
        g->interpolate_color();
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

void BM_InterpolateElevation(benchmark::State& state)
{
    auto g = surface(int(state.range(0)), true);
    for (auto _ : state)
        g->interpolate_elevation();
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}

// The calls one frame of the surface makes, counted without a context.
void BM_CallsPerFrame(benchmark::State& state)
{
    auto g = surface(int(state.range(0)), false);
    const std::vector<OpenGL_3D_Renderable_Wrapper> scene = {{g, 0}};
    auto view = viewOf(scene);
    QuandorTest::GLRecorder gl;
    gl.countOnly = true;
    g->OpenGL_3D_render(0, view);
    const size_t perFrame = gl.counted;
    for (auto _ : state)
        g->OpenGL_3D_render(0, view);
    state.counters["calls_per_frame"] = double(perFrame);
    state.counters["calls_per_node"] = double(perFrame) / double(state.range(0) * state.range(0));
}

// One rendered frame of the surface with axes into a 400 × 300 framebuffer.
void BM_RenderedFrame(benchmark::State& state)
{
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no X server (Xvfb) could be started");
        return;
    }
    QOffscreenSurface target;
    target.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&target)) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    {
        QOpenGLFramebufferObject fbo(400, 300, QOpenGLFramebufferObject::Depth);
        fbo.bind();
        const std::vector<OpenGL_3D_Renderable_Wrapper> scene = {{surface(int(state.range(0)), false), 0},
                                                                 {std::make_shared<OpenGL_3D_Axes>(), 1}};
        auto view = viewOf(scene);
        glViewport(0, 0, 400, 300);
        for (auto _ : state) {
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            view->prepareProjectionMatrix();
            view->prepareWhiteLight();
            for (const auto& w : scene)
                w.m_renderable->OpenGL_3D_render(w.m_tag, view);
            glFinish();
        }
        fbo.release();
    }
    context.doneCurrent();
}

} // namespace

BENCHMARK(BM_ComputeNormals)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolateColor)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpolateElevation)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CallsPerFrame)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderedFrame)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The platform opens its display when the application is made: the server comes first.
    unsetenv("DISPLAY");
    QuandorTest::XvfbServer xvfb;
    return QuandorBench::runWithQApplication(argc, argv);
}
