// The painting widget: cached base image, overlay, handlers and corner text.

#include "ViewTest.h"
#include "Mouse.h"
#include "Spies.h"

#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// These tests drive a shown painting widget through real resizes, mouse moves and repaints, then
// read the counters kept by spy renderables and spy handlers to see what it drew and whom it told.
// The helper below bundles a widget with the viewport and colour array it shares, so a test can
// inspect the same objects the widget works on. A test adds renderables or handlers first, calls
// mooz to fit the viewport to their data, and then paints. Without renderables, mooz leaves the
// viewport invalid and handlers get no updates.
struct Plot {
    std::shared_ptr<Viewport2D> viewport = std::make_shared<Viewport2D>();
    std::shared_ptr<Painter_ColorArray> colors = std::make_shared<Painter_ColorArray>(100);
    Painter_Widget widget{nullptr, viewport, colors};

    // The size is set before showing, so the first exposure already has it. The wait matters
    // because repaint does nothing on a widget that is not yet visible.
    Plot(int w = 200, int h = 150)
    {
        widget.resize(w, h);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
    // Paints now and waits for nothing else.
    void paint() { widget.repaint(); }
};

} // namespace

TEST(Painter_Widget, EmptyPlotIsWhiteButForTheCornerText)
{
    Plot p;
    auto handler = std::make_shared<SpyHandler>();
    p.widget.addUIH(handler);
    p.widget.mooz();
    EXPECT_FALSE(p.viewport->m_Valid);
    move(&p.widget, QPoint(50, 50));
    click(&p.widget, QPoint(60, 50));
    // Mouse events are held back from handlers while the viewport is invalid, since no world
    // position could be worked out for them.
    EXPECT_EQ(handler->m_updates, 0);

    const QImage image = showAndGrab(&p.widget, "empty-plot");
    // The extremes start at their opposite ends. A fully white image would leave darkest at 255
    // and fail the check for 180 below.
    int darkest = 255, inkLeft = image.width(), inkTop = image.height(), inkRight = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c == QColor(Qt::white))
                continue;
            darkest = std::min(darkest, c.red());
            inkLeft = std::min(inkLeft, x);
            inkTop = std::min(inkTop, y);
            inkRight = std::max(inkRight, x);
            EXPECT_TRUE(c.red() == c.green() && c.green() == c.blue()) << x << "," << y;
        }
    EXPECT_EQ(darkest, 180);
    // For a 200 pixel wide image the last inked column may be 197, which leaves at least two white
    // columns at the edge.
    EXPECT_LE(inkRight, image.width() - 3);
    EXPECT_GT(inkLeft, image.width() / 2);
    EXPECT_GT(inkTop, image.height() / 2);
}

TEST(Painter_Widget, MoozPadsTheDataExtentAndFollowsTheSize)
{
    Plot p;
    auto a = std::make_shared<SpyRenderable>(0, 10, 0, 1);
    auto b = std::make_shared<SpyRenderable>(5, 20, 0, 1);
    p.widget.addRenderable_Base(a, 0);
    p.widget.addRenderable_Base(b, 7);
    p.widget.mooz();
    ASSERT_TRUE(p.viewport->m_Valid);
    // The two extents join to 0..20 although the renderables were added under different numbers,
    // and 0.3 is added at both ends, 1.5 % of that span.
    EXPECT_NEAR(p.viewport->m_WorldXMin, -0.3, 1e-12);
    EXPECT_NEAR(p.viewport->m_WorldXMax, 20.3, 1e-12);
    EXPECT_EQ(p.viewport->m_Width, 200);

    // No mooz follows, so the resize itself must update the viewport, which does not go below 5
    // pixels either way.
    p.widget.resize(3, 3);
    EXPECT_EQ(p.viewport->m_Width, 5);
    EXPECT_EQ(p.viewport->m_Height, 5);
}

TEST(Painter_Widget, BaseImageIsRebuiltOnlyWhenNeeded)
{
    Plot p;
    auto a = std::make_shared<SpyRenderable>(0, 100, 0, 100);
    auto b = std::make_shared<SpyRenderable>(0, 100, 0, 100);
    p.widget.addRenderable_Base(a, 0);
    p.widget.addRenderable_Base(b, 0);
    auto overlay = std::make_shared<SpyRenderable>(0, 1, 0, 1);
    p.widget.addRenderable_Overlay(overlay, 0);
    p.widget.mooz();
    p.paint();
    EXPECT_TRUE(a->m_validAtBase);
    // The count is kept as a starting point, because showing and fitting may already have caused
    // more than one paint.
    const int first = a->m_baseCalls;
    ASSERT_GE(first, 1);

    // One dirty renderable is enough to redraw the whole base image, so the count of a rises along
    // with that of b.
    b->pri_SetBaseLayerDirty(true);
    p.paint();
    EXPECT_EQ(a->m_baseCalls, first + 1);
    EXPECT_EQ(b->m_baseCalls, first + 1);
    p.paint();
    // The rebuild cleared the dirty mark; otherwise this second paint would have drawn the base
    // again.
    EXPECT_EQ(a->m_baseCalls, first + 1);
    // The overlay is not cached, so the three paints so far have each drawn it.
    EXPECT_GE(overlay->m_overlayCalls, 3);

    // Recomputing an unchanged transform keeps the image; a 0.5 % scroll rebuilds it.
    p.viewport->computeTransform();
    p.paint();
    EXPECT_EQ(a->m_baseCalls, first + 1);
    const double span = p.viewport->m_WorldXMax - p.viewport->m_WorldXMin;
    // Both limits move by the same amount, so the scale is unchanged. On a 200 pixel width 0.5 %
    // is one pixel, enough to make the cached image stale.
    p.viewport->setWorldX(p.viewport->m_WorldXMin + 0.005 * span, p.viewport->m_WorldXMax + 0.005 * span);
    p.viewport->computeTransform();
    p.paint();
    EXPECT_EQ(a->m_baseCalls, first + 2);

    // Without base renderables the old picture stays until a resize.
    const QImage before = p.widget.m_ImageWrapper->m_Image;
    p.widget.clearRenderables_Base();
    p.paint();
    EXPECT_EQ(p.widget.m_ImageWrapper->m_Image, before);
    p.widget.resize(150, 100);
    p.paint();
    EXPECT_EQ(p.widget.m_ImageWrapper->m_Image.width(), 150);
}

TEST(Painter_Widget, HandlersSeeEveryEventAndAskForRepaints)
{
    Plot p;
    auto a = std::make_shared<SpyRenderable>(0, 100, 0, 100);
    p.widget.addRenderable_Base(a, 0);
    auto first = std::make_shared<SpyHandler>();
    auto second = std::make_shared<SpyHandler>();
    // Only the first handler asks for repaints, so one request must be enough and must not stop
    // the second from being told.
    second->m_repaintOnMove = false;
    p.widget.addUIH(first);
    p.widget.addUIH(second);
    p.widget.addUIH(nullptr);
    EXPECT_EQ(p.widget.m_UIHs.size(), 2u);
    p.widget.mooz();
    EXPECT_EQ(first->m_restarts, 1);
    p.paint();
    const int base = a->m_baseCalls;

    int painted = 0;
    QObject::connect(&p.widget, &Painter_Widget::justPainted, [&](Painter_Widget*) { ++painted; });
    for (int i = 0; i < 3; ++i) {
        move(&p.widget, QPoint(20 + 10 * i, 30));
        // Events are processed after each move because Qt merges pending update requests; three
        // moves in a row could otherwise end in a single paint.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(painted, 3);
    // Handler repaints reuse the cached base image, which keeps mouse tracking cheap.
    EXPECT_EQ(a->m_baseCalls, base);
    EXPECT_EQ(first->m_updates, second->m_updates);
    // The last move of the loop is at 20 + 10 * 2 = 40.
    EXPECT_EQ(p.widget.m_UID->PixelX, 40);
    EXPECT_DOUBLE_EQ(p.widget.m_UID->WorldX, p.viewport->getWorldX(40));
    // The event object lives only while it is being delivered, so the pointer to it must be
    // cleared afterwards.
    EXPECT_EQ(p.widget.m_UID->pMouseEvent, nullptr);

    // An attached histogram box receives the colour array at every paint.
    Painter_ColorHistogram_BoxWidget box(nullptr);
    p.widget.m_HistogramBox = &box;
    p.paint();
    EXPECT_EQ(box.m_colorArray, p.colors);
    // The box hands the array on to the histogram inside it.
    EXPECT_EQ(box.m_histogram->m_colorArray, p.colors);
}
