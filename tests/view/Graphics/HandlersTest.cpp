// The interaction handlers, driven through a plot with QTest events as a user would.

#include "ViewTest.h"
#include "Mouse.h"
#include "Spies.h"

#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/WheelViewportUIH.h"
#include "Graphics/ZoomRectUIH.h"
#include "Shared/Geometry/Polygon.h"

#include <QSignalSpy>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A 101 × 101 plot over world [0, 100] in both directions with y growing downwards, so world and
// pixel positions agree.
struct Plot {
    // Both objects must be declared before widget, because members are initialised in declaration
    // order and widget is constructed from them.
    std::shared_ptr<Viewport2D> viewport = std::make_shared<Viewport2D>();
    std::shared_ptr<Painter_ColorArray> colors = std::make_shared<Painter_ColorArray>(100);
    Painter_Widget widget{nullptr, viewport, colors};
    // Number of justPainted signals received since the constructor finished.
    int paints = 0;

    // The 101 pixels per side are numbered 0 to 100, so 100 world units span 100 pixel steps and
    // pixel (30, 40) is world (30, 40). The tests rely on this when they compare world coordinates
    // with mouse positions.
    Plot()
    {
        widget.resize(101, 101);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
        viewport->setScaleMethod(Viewport2D_Down);
        viewport->setWorldX(0, 100);
        viewport->setWorldY(0, 100);
        viewport->setSize(101, 101);
        EXPECT_TRUE(viewport->computeTransform());
        // The lambda keeps a pointer to this Plot, so a Plot has to stay where it was constructed
        // and must not be copied or moved.
        QObject::connect(&widget, &Painter_Widget::justPainted, [this](Painter_Widget*) { ++paints; });
        // Delivers paints still pending from showing the widget, so that the reset below leaves a
        // count caused by the test alone.
        QCoreApplication::processEvents();
        paints = 0;
    }
    // Registers the handler with the widget and returns the same pointer with its concrete type,
    // so a test can read the handler's own fields.
    template <class H> std::shared_ptr<H> add(std::shared_ptr<H> h)
    {
        widget.addUIH(h);
        return h;
    }
};

// One key press with exactly these modifiers, without the modifier keys' own presses.
void keyWith(QWidget* w, int key, Qt::KeyboardModifiers mods)
{
    // sendEvent delivers synchronously and does not take ownership, so the event can live on the
    // stack and the handler's state can be checked as soon as this returns.
    QKeyEvent press(QEvent::KeyPress, key, mods);
    QApplication::sendEvent(w, &press);
}

} // namespace

TEST(LineDragUIH, ClickEmitsNothingAndADragEmitsOnEveryMoveAndOnRelease)
{
    Plot p;
    auto h = p.add(std::make_shared<LineDragUIH>());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    press(&p.widget, QPoint(10, 10), Qt::LeftButton, Qt::NoModifier);
    release(&p.widget, QPoint(10, 10), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(spy.count(), 0);

    press(&p.widget, QPoint(10, 10), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(h->m_Dragging);
    // Integer division makes y climb in steps: the offset is 0 up to i = 3, 1 from i = 4, 2 from i
    // = 7 and 3 at i = 10, so the drag ends at (20, 13).
    for (int i = 1; i <= 10; ++i)
        move(&p.widget, QPoint(10 + i, 10 + (i * 3) / 10), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 10);
    // The release is at the position of the last move, yet it still emits once more.
    release(&p.widget, QPoint(20, 13), Qt::LeftButton, Qt::NoModifier);
    EXPECT_EQ(spy.count(), 11);
    EXPECT_FALSE(h->m_Dragging);
    EXPECT_DOUBLE_EQ(h->m_EndX - h->m_StartX, 10);
    EXPECT_DOUBLE_EQ(h->m_EndY - h->m_StartY, 3);
    // The drag spans 10 by 3 world units, so the length is the root of 100 + 9.
    EXPECT_NEAR(h->getLength(), std::sqrt(109.0), 1e-9);
    EXPECT_EQ(h->description(), "LineDragUIH");
}

TEST(ZoomRectUIH, SmallRightDragAsksForUnzoom)
{
    Plot p;
    auto h = p.add(std::make_shared<ZoomRectUIH>());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    press(&p.widget, QPoint(30, 30), Qt::RightButton, Qt::NoModifier);
    // A drag of only 2 pixels each way counts as a request to unzoom, while the 30 by 20 drag
    // below does not.
    move(&p.widget, QPoint(32, 32), Qt::RightButton);
    release(&p.widget, QPoint(32, 32), Qt::RightButton, Qt::NoModifier);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(h->unzoom());

    press(&p.widget, QPoint(30, 30), Qt::RightButton, Qt::NoModifier);
    move(&p.widget, QPoint(60, 50), Qt::RightButton);
    EXPECT_TRUE(h->m_Active);
    // The image has to be taken before the release, while the drag is still active and the
    // rectangle is drawn.
    const QImage image = showAndGrab(&p.widget, "zoom-rectangle");
    // With corners (30, 30) and (60, 50), this point lies on the top edge and the next one on the
    // right edge.
    expectColor(image, QPoint(45, 30), Qt::black);
    expectColor(image, QPoint(60, 40), Qt::black);
    release(&p.widget, QPoint(60, 50), Qt::RightButton, Qt::NoModifier);
    EXPECT_FALSE(h->unzoom());
    EXPECT_EQ(spy.count(), 2);
}

TEST(WheelViewportUIH, ZeroDeltaUpdatesThePositionSilently)
{
    Plot p;
    auto h = p.add(std::make_shared<WheelViewportUIH>());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    wheel(&p.widget, QPoint(40, 60), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_DOUBLE_EQ(h->m_WorldX, 40);
    EXPECT_DOUBLE_EQ(h->m_WorldY, 60);
    wheel(&p.widget, QPoint(41, 60), -120);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(h->m_Delta, -120);
    QTest::keyPress(&p.widget, Qt::Key_Shift);
    EXPECT_TRUE(h->m_ShiftDown);
    QTest::keyRelease(&p.widget, Qt::Key_Shift);
    EXPECT_FALSE(h->m_ShiftDown);
}

TEST(KeyClickUIH, TwoModifiersReportNeither)
{
    Plot p;
    auto h = p.add(std::make_shared<KeyClickUIH>());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    // The key event carries no position, so the world position checked below comes from this move.
    move(&p.widget, QPoint(25, 75));
    keyWith(&p.widget, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(h->m_Ctrl);
    EXPECT_FALSE(h->m_Shift);
    EXPECT_EQ(h->m_Key, Qt::Key_A);
    EXPECT_DOUBLE_EQ(h->m_WorldX, 25);
    keyWith(&p.widget, Qt::Key_B, Qt::ShiftModifier);
    EXPECT_TRUE(h->m_Shift);
    EXPECT_FALSE(h->m_Ctrl);
}

TEST(MouseClickUIH, RightPressIsNotReportedMiddleIs)
{
    Plot p;
    auto h = p.add(MouseClickUIH::instance());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    press(&p.widget, QPoint(5, 5), Qt::RightButton, Qt::NoModifier);
    EXPECT_EQ(spy.count(), 0);
    press(&p.widget, QPoint(7, 8), Qt::MiddleButton, Qt::NoModifier);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_TRUE(h->m_Middle);
    EXPECT_FALSE(h->m_Left);
    EXPECT_DOUBLE_EQ(h->m_WorldY, 8);
    release(&p.widget, QPoint(7, 8), Qt::MiddleButton, Qt::NoModifier);
    press(&p.widget, QPoint(9, 8), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(h->m_Left);
    EXPECT_FALSE(h->m_Middle);
}

TEST(MouseMoveUIH, RepaintsOnlyWhenItShowsSomething)
{
    Plot p;
    auto h = p.add(std::make_shared<MouseMoveUIH>());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    move(&p.widget, QPoint(30, 30));
    move(&p.widget, QPoint(31, 30));
    // Paint requests are queued, so without this call an unwanted repaint could go uncounted.
    QCoreApplication::processEvents();
    EXPECT_EQ(p.paints, 0);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_FALSE(h->m_Outside);

    h->m_ShowLine = true;
    move(&p.widget, QPoint(32, 40));
    QCoreApplication::processEvents();
    EXPECT_EQ(p.paints, 1);
    const QImage image = showAndGrab(&p.widget, "cursor-line");
    // The cursor is at (32, 40); a green pixel at x = 5 in the same row shows that the line runs
    // across the plot.
    expectColor(image, QPoint(5, 40), QColor(0, 255, 0));
}

TEST(PolyLineUIH, ClicksAndADoubleClickMakeTheLine)
{
    Plot p;
    auto h = p.add(std::make_shared<PolyLineUIH>());
    QSignalSpy spy(h.get(), &UIH::userEvent);
    click(&p.widget, QPoint(50, 50), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_TRUE(h->m_Points.empty());

    click(&p.widget, QPoint(0, 0), Qt::LeftButton, Qt::NoModifier);
    click(&p.widget, QPoint(10, 10), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(h->m_Active);
    // The double click adds (20, 0) twice, which makes four points together with the two clicks
    // before it.
    doubleClick(&p.widget, QPoint(20, 0));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(h->m_Result, 0); // reset by the release that follows
    const std::vector<std::pair<double, double>> expected{{0, 0}, {10, 10}, {20, 0}, {20, 0}};
    EXPECT_EQ(h->m_Points, expected);
    EXPECT_FALSE(h->m_Active);
    EXPECT_EQ(h->polygon()->size(), 4);
}

TEST(PolyLineUIH, CutYTakesTheLastSegmentSpanningX)
{
    PolyLineUIH h;
    // Starts as true so that the check below proves cut_Y writes false itself.
    bool found = true;
    EXPECT_EQ(h.cut_Y(5, found), -9999);
    EXPECT_FALSE(found);
    h.m_Points = {{0, 0}, {10, 10}, {0, 20}};
    // At x = 5 the first segment gives y = 5 and the second gives y = 15; the later one wins.
    EXPECT_DOUBLE_EQ(h.cut_Y(5, found), 15);
    EXPECT_TRUE(found);
    // Vertical segments have no single y at x = 3, so they count as not found even though x
    // matches.
    h.m_Points = {{3, 0}, {3, 10}, {3, 20}};
    EXPECT_EQ(h.cut_Y(3, found), -9999);
    EXPECT_FALSE(found);
}

TEST(PolyLineUIH, KeysAddAndEndTheLine)
{
    Plot p;
    auto h = p.add(std::make_shared<PolyLineUIH>(Qt::LeftButton, true, false));
    h->Key_Add = Qt::Key_A;
    h->Key_EndPick_NoSnap = Qt::Key_N;
    h->Key_EndPick_Kill = Qt::Key_K;
    QSignalSpy spy(h.get(), &UIH::userEvent);
    move(&p.widget, QPoint(12, 34));
    // Adds the first point at the last mouse position, (12, 34), without emitting.
    QTest::keyClick(&p.widget, Qt::Key_A);
    move(&p.widget, QPoint(40, 44));
    EXPECT_EQ(spy.count(), 1); // the move while active
    // Ends the line and also adds the current position, (40, 44), as the second point.
    QTest::keyPress(&p.widget, Qt::Key_N);
    EXPECT_EQ(h->m_Result, 1000);
    EXPECT_FALSE(h->m_Snap);
    EXPECT_EQ(h->m_Points.size(), 2u);
    EXPECT_DOUBLE_EQ(h->m_Points[1].first, 40);
    h->restart();
    EXPECT_TRUE(h->m_Points.empty());
    // After restart a new line can be started, and ending it with the other key gives a different
    // result code.
    QTest::keyPress(&p.widget, Qt::Key_A);
    QTest::keyPress(&p.widget, Qt::Key_K);
    EXPECT_EQ(h->m_Result, 1001);
}
