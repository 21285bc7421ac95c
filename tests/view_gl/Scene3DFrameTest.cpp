// One frame of the 3-D scene rendered for real: a host of the test's own drives the example grid
// surface and the axes into a 400 × 300 framebuffer in the order the view expects, then paints
// the labels over the grabbed picture. Runs under the private X server its main started.

#include "ViewTest.h"

#include "Graphics/OpenGL/OpenGL_3D_Axes.h"
#include "Graphics/OpenGL/OpenGL_3D_GridXY.h"
#include "Graphics/OpenGL/OpenGL_3D_Renderable_Wrapper.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Graphics/Painter_ColorArray.h"

#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

using namespace Velmora;
using namespace QuandorTest;

TEST(OpenGL_3D_Scene, OneFrameOfTheExampleSurfaceWithAxes)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no X server (Xvfb) could be started: no OpenGL context";
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    ASSERT_TRUE(context.create()) << "no OpenGL context on " << std::getenv("DISPLAY");
    ASSERT_TRUE(context.makeCurrent(&surface));
    QOpenGLFramebufferObject fbo(400, 300, QOpenGLFramebufferObject::Depth);
    ASSERT_TRUE(fbo.bind());

    // Ten distinct colours, so that a drawn colour can be told as one of them.
    auto colors = std::make_shared<Painter_ColorArray>(10);
    for (int i = 0; i < 10; ++i)
        colors->setColor(i, QColor::fromHsv(i * 30, 255, 230));
    auto view = std::make_shared<OpenGL_3D_ViewInfo>();
    view->addColorArray(colors);
    view->setWindowSize(400, 300);
    const std::vector<OpenGL_3D_Renderable_Wrapper> scene = {{OpenGL_3D_GridXY::example(), 0},
                                                             {std::make_shared<OpenGL_3D_Axes>(), 1}};

    // The host's frame. The axes choose their label sides from the projection copy of the frame
    // before, so the second frame is the one a user sees with labels.
    auto frame = [&] {
        glViewport(0, 0, 400, 300);
        glClearColor(1, 1, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        EXPECT_TRUE(view->computeWorldBoundaries(scene));
        view->prepareDefaultViewingOptions();
        EXPECT_TRUE(view->computeColorBoundaries(scene));
        view->prepareProjectionMatrix();
        // Depth test and blending of the white light, but flat colours: the picture shows the
        // colour array's own colours.
        view->prepareWhiteLight();
        view->turn_lighting_off();
        for (const auto& w : scene)
            w.m_renderable->OpenGL_3D_render(w.m_tag, view);
        glFinish();
        EXPECT_TRUE(view->prepConversions());
        QImage picture = fbo.toImage().convertToFormat(QImage::Format_ARGB32);
        QPainter painter(&picture);
        for (const auto& w : scene)
            w.m_renderable->OpenGL_3D_paint(w.m_tag, view, &painter);
        return picture;
    };
    const QImage first = frame();
    QImage image = frame();
    EXPECT_EQ(view->m_viewport[2], 400);
    const auto& axes = static_cast<OpenGL_3D_Axes&>(*scene[1].m_renderable);
    EXPECT_FALSE(axes.m_ticks.empty());
    EXPECT_GE(axes.m_leftmost, 0);
    // Only the labels differ between the two frames.
    EXPECT_NE(first, image);
    fbo.release();
    context.doneCurrent();
    ASSERT_EQ(image.size(), QSize(400, 300));
    image.save(QString::fromStdString((outputFolder() / "scene3d.png").string()));

    EXPECT_NE(image.pixelColor(200, 150), QColor(Qt::white)) << "the surface fills the middle";
    std::set<QRgb> palette;
    for (const QColor& c : colors->m_Colors)
        palette.insert(c.rgb());
    std::set<QRgb> seen;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (palette.count(image.pixel(x, y)))
                seen.insert(image.pixel(x, y));
    EXPECT_GE(seen.size(), 2u);
}
