// The composite plot frame: layout, zoom and lock, scrolling, cursor linking, and the picture a
// user sees.

#include "ViewTest.h"
#include "Mouse.h"
#include "Spies.h"

#include "Graphics/HorizontalAxisPHI.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/ScrollBar_Horizontal.h"
#include "Shared/Base/Bounds.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/VerticalAxisPVI.h"
#include "Shared/Base/Messenger.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A band of fixed height, used as header and as footer. The base class gets no height here other
// than the one set in the constructor, and placeWidgets() reserves that many pixels.
struct Header : Painter_CompositeWidget_HeaderWidget {
    explicit Header(int h) { m_height = h; }
};

// A shown frame holding one spy renderable over [0, 10] × [0, 10].
struct Frame {
    // The spy is shared with the frame, so a test can still reach it after it has been added.
    Painter_CompositeWidget frame;
    std::shared_ptr<SpyRenderable> spy = std::make_shared<SpyRenderable>(0, 10, 0, 10);

    // The steps build on each other: the scale method and data come first, then the size, then the
    // wait until the window is exposed. Only then do placeWidgets() and unzoom() run, so that the
    // viewport's scales fit the final plot size before pixel() uses them. EXPECT_TRUE is used
    // because gtest's fatal assertions can't return from a constructor. The 7 is the id that
    // optionsClicked later reports.
    Frame(int w = 300, int h = 260, int method = 0, bool bottom = false, bool right = false)
        : frame(nullptr, bottom, right, 7)
    {
        frame.setScaleMethod(method);
        frame.addRenderable_Base(spy, 0);
        frame.resize(w, h);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
        frame.placeWidgets();
        frame.unzoom();
    }
    // Gives the live viewport, not a copy: values needed after the next zoom have to be saved
    // first.
    Viewport2D& v() { return *frame.m_viewport; }
    // Maps world to plot-widget pixels, not frame pixels. The cast drops the fraction, so
    // converting the result back to world units may miss the input by up to one pixel.
    QPoint pixel(double x, double y)
    {
        return QPoint(int(x * v().m_ScaleX + v().m_OffsetX), int(y * v().m_ScaleY + v().m_OffsetY));
    }
    QWidget* plot() { return frame.m_painter; }
};

// QRect's right() and bottom() are the last pixels inside, hence the <= in both loops. The
// rectangle must lie within the image.
int countColour(const QImage& image, const QRect& r, const QColor& c)
{
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == c;
    return n;
}

} // namespace

TEST(Painter_CompositeWidget, LayoutWithAxesAndNoBar)
{
    Painter_CompositeWidget f(nullptr, false, false, 3);
    // The frame is never shown, and Qt holds back resize events for hidden widgets, so the layout
    // runs just where placeWidgets() is called and the signal count is exact.
    f.resize(100, 100);
    QSignalSpy positioned(&f, &Painter_CompositeWidget::widgetsPositioned);
    f.placeWidgets();
    // The left axis takes 50 pixels and the top axis 40, which leaves 50 by 60 of the 100 by 100.
    EXPECT_EQ(f.m_painter->geometry(), QRect(50, 40, 50, 60));
    EXPECT_EQ(f.m_vAxis->geometry(), QRect(0, 40, 50, 60));
    EXPECT_EQ(f.m_hAxis->geometry(), QRect(50, 0, 50, 40));
    EXPECT_EQ(f.m_lockBox->geometry(), QRect(0, 20, 50, 20));
    ASSERT_EQ(positioned.count(), 1);
    // The signal carries the plot's top and height, 40 and 60.
    EXPECT_EQ(positioned[0][0].toInt(), 40);
    EXPECT_EQ(positioned[0][1].toInt(), 60);

    // At width 59 only 9 pixels would be left for the plot. placeWidgets() then changes nothing:
    // the old geometry stays and no second signal is sent.
    f.resize(59, 100);
    f.placeWidgets();
    EXPECT_EQ(f.m_painter->geometry(), QRect(50, 40, 50, 60));
    EXPECT_EQ(positioned.count(), 1);
}

TEST(Painter_CompositeWidget, ColourBarsTakeTheirRoom)
{
    Painter_CompositeWidget right(nullptr, false, true, 0);
    right.resize(300, 200);
    right.placeWidgets();
    // 300 less 50 for the axis and 70 for the bar leaves 180.
    EXPECT_EQ(right.m_painter->geometry(), QRect(50, 40, 180, 160));
    EXPECT_EQ(right.m_colorWidget->geometry(), QRect(230, 40, 70, 160));
    // Frame, bar and painter must hold the same array object, not equal copies, so that a change
    // made through one reaches the others.
    EXPECT_EQ(right.m_colorArray, right.m_colorWidget->m_colorArray);
    EXPECT_EQ(right.m_painter->m_ColorArray, right.m_colorArray);

    Painter_CompositeWidget bottom(nullptr, true, false, 0);
    bottom.resize(300, 200);
    bottom.placeWidgets();
    // The bar below takes 60 pixels of height: 200 - 40 - 60 = 100.
    EXPECT_EQ(bottom.m_painter->geometry(), QRect(50, 40, 250, 100));
    EXPECT_EQ(bottom.m_colorWidget->geometry(), QRect(50, 140, 250, 60));

    // When both places are requested, the bottom one wins and a single bar is made.
    Painter_CompositeWidget both(nullptr, true, true, 0);
    EXPECT_TRUE(both.m_colorBottom);
    EXPECT_FALSE(both.m_colorRight);
    EXPECT_EQ(both.findChildren<Painter_ColorArray_Widget*>().size(), 1);

    // No placeWidgets() follows: setColorVisible() redoes the layout itself and the plot regains
    // the bar's 60 pixels.
    bottom.setColorVisible(false);
    EXPECT_EQ(bottom.m_painter->geometry(), QRect(50, 40, 250, 160));
    EXPECT_TRUE(bottom.m_colorWidget->isHidden());
}

TEST(Painter_CompositeWidget, WithoutAxesAndWithBands)
{
    Painter_CompositeWidget f(nullptr, false, false, 0);
    // The bands are created with new and never deleted here; adding them makes the frame their
    // parent, and Qt deletes children with their parent.
    auto* head = new Header(15);
    auto* hidden = new Header(30);
    auto* foot = new Header(10);
    f.addHeaderWidget(head);
    f.addHeaderWidget(hidden);
    f.addFooterWidget(foot);
    // Hidden explicitly, so that showing the frame doesn't bring it up. Its 30 pixels must not be
    // reserved.
    hidden->hide();
    EXPECT_EQ(head->parent(), &f);
    EXPECT_EQ(head->m_viewport, f.m_viewport);
    f.resize(200, 200);
    f.show();
    f.placeWidgets();
    EXPECT_EQ(head->geometry(), QRect(0, 40, 200, 15));
    // The plot starts at 40 + 15 = 55 and ends above the 10-pixel footer: 200 - 55 - 10 = 135.
    EXPECT_EQ(f.m_painter->geometry(), QRect(50, 55, 150, 135));
    EXPECT_EQ(foot->geometry(), QRect(0, 190, 200, 10));
    // The band spans the full width, so it has to be told where the plot begins to line up with
    // it.
    EXPECT_EQ(head->m_plotLeft, 50);

    // A plain field: the change shows only after the next placeWidgets().
    f.m_showAxes = false;
    f.placeWidgets();
    EXPECT_EQ(f.m_painter->geometry(), QRect(0, 15, 200, 175));
    EXPECT_EQ(head->geometry(), QRect(0, 0, 200, 15));
    EXPECT_EQ(head->m_plotLeft, 0);
    EXPECT_EQ(hidden->m_plotLeft, 0);
    // These checks mean something only because the frame has been shown; in a frame never shown,
    // isVisible() is false for every child.
    EXPECT_FALSE(f.m_lockBox->isVisible());
    EXPECT_FALSE(f.m_clipButton->isVisible());
    EXPECT_FALSE(f.m_saveButton->isVisible());
    EXPECT_FALSE(f.m_vAxis->isVisible());
}

TEST(Painter_CompositeWidget, ZoomRectanglesEitherWayGiveOneWindow)
{
    Frame a;
    QSignalSpy zoomed(&a.frame, &Painter_CompositeWidget::zoomed);
    drag(a.plot(), a.pixel(2, 3), a.pixel(6, 7), Qt::RightButton);
    const double x0 = a.v().m_WorldXMin, x1 = a.v().m_WorldXMax, y0 = a.v().m_WorldYMin, y1 = a.v().m_WorldYMax;
    ASSERT_EQ(zoomed.count(), 1);
    // Going back to the full view restores the first mapping, so the second drag covers the same
    // pixels in reverse and the windows can be compared exactly.
    a.frame.unzoom();
    drag(a.plot(), a.pixel(6, 7), a.pixel(2, 3), Qt::RightButton);
    EXPECT_EQ(a.v().m_WorldXMin, x0);
    EXPECT_EQ(a.v().m_WorldXMax, x1);
    EXPECT_EQ(a.v().m_WorldYMin, y0);
    EXPECT_EQ(a.v().m_WorldYMax, y1);
    EXPECT_LT(x0, x1);
    EXPECT_LT(y0, y1);
    // The unzoom in between must not count as a zoom.
    EXPECT_EQ(zoomed.count(), 2);
}

TEST(Painter_CompositeWidget, LockOnZoomHoldsTheViewUntilAClick)
{
    Frame a;
    a.frame.setLockOnZoom(true);
    QSignalSpy unzoomed(&a.frame, &Painter_CompositeWidget::unzoomed);
    drag(a.plot(), a.pixel(2, 3), a.pixel(6, 7), Qt::RightButton);
    const double viewMin = a.v().m_ViewXMin, viewMax = a.v().m_ViewXMax;
    // While the lock holds, unzoom() neither moves the view nor emits a signal.
    a.frame.unzoom();
    EXPECT_DOUBLE_EQ(a.v().m_ViewXMin, viewMin);
    EXPECT_DOUBLE_EQ(a.v().m_ViewXMax, viewMax);
    EXPECT_EQ(unzoomed.count(), 0);
    // A right click without a drag releases both locks and shows everything again. The left edge
    // then falls below 0 because the full view leaves a margin around the data.
    click(a.plot(), a.pixel(5, 5), Qt::RightButton);
    EXPECT_FALSE(a.v().m_ZoomX);
    EXPECT_FALSE(a.v().m_ZoomY);
    EXPECT_EQ(unzoomed.count(), 1);
    EXPECT_LT(a.v().m_ViewXMin, 0);

    // The ends are given from high to low on purpose: the stored minimum must still be 2.
    a.frame.handleVertAxisZoom(8, 2);
    EXPECT_TRUE(a.v().m_ZoomY);
    EXPECT_EQ(a.v().m_ZoomYMin, 2);
    a.frame.handleVertAxisUnzoom();
    EXPECT_FALSE(a.v().m_ZoomY);
    // Unzooming the axis puts the held range back to 0 to 100, not to the data's 0 to 10.
    EXPECT_EQ(a.v().m_ZoomYMin, 0);
    EXPECT_EQ(a.v().m_ZoomYMax, 100);

    // A range of no height would make the scale infinite if divided by as it stands, so the
    // viewport has to widen or replace it.
    a.frame.setVerticalRange(4, 4);
    EXPECT_TRUE(a.v().m_Valid);
    EXPECT_TRUE(std::isfinite(a.v().m_ScaleY));
}

TEST(Painter_CompositeWidget, WheelScrollsBySevenPercentOrAFixedStep)
{
    // Seven percent of 1000 is 70, but seven percent of 0.05 would be 0.0035: the narrow window
    // has to move by the fixed 0.007 instead.
    for (auto [span, step] : {std::pair{0.05, 0.007}, {1000.0, 70.0}}) {
        Frame a(300, 260, 1);
        a.frame.handleZoom(false, 10, 10 + span, 0, 10);
        const double before = a.v().m_ViewXMin;
        wheel(a.plot(), a.pixel(5, 5), 120);
        // 120 is one wheel notch in Qt's units. Forward moves towards higher x, and the opposite
        // notch must lead back to the start.
        EXPECT_NEAR(a.v().m_ViewXMin - before, step, 1e-9) << span;
        wheel(a.plot(), a.pixel(5, 5), -120);
        EXPECT_NEAR(a.v().m_ViewXMin, before, 1e-9);
    }
}

TEST(Painter_CompositeWidget, ScaleMethodTwoZoomsSilentlyButReportsUnzoom)
{
    Frame a(300, 260, 2);
    QSignalSpy zoomed(&a.frame, &Painter_CompositeWidget::zoomed);
    QSignalSpy unzoomed(&a.frame, &Painter_CompositeWidget::unzoomed);
    a.frame.handleZoom(true, 1, 2, 3, 4);
    // The view takes the range even though no zoomed signal leaves the frame, while the unzoom
    // below does emit one.
    EXPECT_EQ(a.v().m_WorldXMin, 1);
    EXPECT_EQ(zoomed.count(), 0);
    a.frame.handleUnzoom(true);
    EXPECT_EQ(unzoomed.count(), 1);
}

TEST(Painter_CompositeWidget, CursorsFollowEachOtherThroughTheHub)
{
    Frame a, b, upright(300, 260, 1);
    move(a.plot(), a.pixel(3, 4));
    const double x = a.frame.m_mouseMover->m_WorldX, y = a.frame.m_mouseMover->m_WorldY;
    // The plot is 250 by 220 pixels for a little over 10 units, so a pixel is about 0.05 wide and
    // the truncation in pixel() stays well within 0.2.
    EXPECT_NEAR(x, 3, 0.2);
    for (Frame* f : {&a, &b, &upright}) {
        // Compared exactly, since the hub passes the same doubles on without going through pixels
        // again. The frame with method 1 receives them too.
        EXPECT_EQ(f->frame.m_cursorTrack->m_x, x);
        EXPECT_EQ(f->frame.m_cursorTrack->m_y, y);
        EXPECT_EQ(f->frame.m_hAxisRenderer->m_cursor, x);
        EXPECT_EQ(f->frame.m_vAxisRenderer->m_cursor, y);
    }

    // A frame with method 1 neither moves its own cross-hair nor broadcasts.
    int broadcasts = 0;
    // Serves as the connection's context. The hub outlives this test, and the lambda holds a
    // reference to a local counter; guard is declared after the counter, so it goes first and
    // takes the connection with it.
    QObject guard;
    QObject::connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, &guard, [&] { ++broadcasts; });
    move(upright.plot(), upright.pixel(7, 7));
    EXPECT_EQ(broadcasts, 0);
    EXPECT_EQ(upright.frame.m_cursorTrack->m_x, x);
    EXPECT_EQ(b.frame.m_cursorTrack->m_x, x);

    // Tracking off: the frame still shows broadcasts but sends none.
    b.frame.m_trackMouse = false;
    move(b.plot(), b.pixel(8, 8));
    EXPECT_EQ(broadcasts, 0);
    // The frame's own cross-hair still follows its mouse; the other frames keep the last broadcast
    // position.
    EXPECT_NE(b.frame.m_cursorTrack->m_x, x);
    EXPECT_EQ(a.frame.m_cursorTrack->m_x, x);
}

TEST(Painter_CompositeWidget, LinkSlotsFollowTheirIdentityRules)
{
    Frame a;
    const int64_t own = a.frame.m_widgetPointer;
    // For zooms, the flag true together with the frame's own id is ignored, while false with the
    // same id is applied.
    a.frame.iam_zoom(true, own, 1, 2, 3, 4);
    EXPECT_NE(a.v().m_WorldXMin, 1);
    a.frame.iam_zoom(false, own, 1, 2, 3, 4);
    EXPECT_EQ(a.v().m_WorldXMin, 1);
    // Another id is accepted here, as it is for the unzoom further down.
    a.frame.handleZoomed(own + 1, 5, 6, 7, 8);
    EXPECT_EQ(a.v().m_WorldXMin, 5);
    a.frame.iam_unzoom(true, own);
    EXPECT_EQ(a.v().m_WorldXMin, 5);
    a.frame.handleUnzoomed(own + 8);
    EXPECT_LT(a.v().m_WorldXMin, 0);

    a.frame.m_trackMouse = false;
    // Mouse messages follow the opposite rule: true with the own id moves the cross-hair even
    // though tracking is off, false with it does not. handleMouseMoved_XY() with another id is
    // refused in this state, while setTrackCursorXY() works regardless.
    a.frame.iam_mouseMove_XY(true, own, 2.5, 3.5);
    EXPECT_EQ(a.frame.m_cursorTrack->m_x, 2.5);
    a.frame.handleMouseMoved_XY(own + 1, 9, 9);
    EXPECT_EQ(a.frame.m_cursorTrack->m_x, 2.5);
    a.frame.iam_mouseMove_XY(false, own, 4, 4);
    EXPECT_EQ(a.frame.m_cursorTrack->m_x, 2.5);
    a.frame.setTrackCursorXY(6, 6);
    EXPECT_EQ(a.frame.m_cursorTrack->m_y, 6);

    a.frame.m_sharedZoom = false;
    // The view is unzoomed at this point, so a minimum other than 1 shows that the message was
    // refused.
    a.frame.iam_zoom(false, own + 1, 1, 2, 3, 4);
    EXPECT_NE(a.v().m_WorldXMin, 1);
    QSignalSpy options(&a.frame, &Painter_CompositeWidget::optionsClicked);
    a.frame.handleOptionsButton(true);
    ASSERT_EQ(options.count(), 1);
    EXPECT_EQ(options[0][0].toInt(), 7);
}

TEST(Painter_CompositeWidget, ThePictureAUserSees)
{
    Painter_CompositeWidget f(nullptr, false, true, 1);
    auto squares = std::make_shared<SpyRenderable>(0, 10, 0, 10);
    // Each entry is x, y and value. With 100 colours over 0 to 10 an entry is 0.1 wide, and the
    // values sit mid-entry: 0.55 falls in entry 5, so rounding can't tip it into a neighbour.
    squares->m_squares = {{2, 2, 0.55}, {5, 5, 5.55}, {8, 8, 9.55}};
    auto markers = PR_Points::instance();
    // A line from (2, 8) to (8, 2) would run through (5, 5) and cover the middle square.
    markers->m_drawLines = false;
    markers->m_points = {{2, 8}, {8, 2}};
    auto& colors = *f.m_colorWidget->m_colorArray;
    // Locked, so that the colours stay tied to 0 to 10 whatever values the squares hold.
    colors.m_Locked = true;
    colors.setLockRange(0, 10);
    f.addRenderable_Base(squares, 0);
    f.addRenderable_Base(markers, 0);
    f.resize(400, 340);
    f.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f));
    f.placeWidgets();
    f.unzoom();
    const QRect plotRect(50, 40, 280, 300);
    ASSERT_EQ(f.m_painter->geometry(), plotRect);
    ASSERT_EQ(f.m_colorWidget->geometry(), QRect(330, 40, 70, 300));

    const Viewport2D& v = *f.m_viewport;
    // Gives frame pixels, since the grabbed image is of the whole frame. It reads the live
    // viewport, so after a zoom the same call gives the new place.
    auto at = [&](double x, double y) {
        return plotRect.topLeft() + QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
    };
    const QColor c5 = colors.m_Colors[5], c55 = colors.m_Colors[55], c95 = colors.m_Colors[95];

    const QImage first = showAndGrab(&f, "frame-first");
    expectColor(first, at(2, 2), c5);
    expectColor(first, at(5, 5), c55);
    expectColor(first, at(8, 8), c95);
    expectColor(first, at(2, 8), Qt::black);
    expectColor(first, at(8, 2), Qt::black);
    const Painter_ColorArray_Widget& bar = *f.m_colorWidget;
    // The bar starts at x = 330, so column 340 lies inside it. Its own scale and offset must put
    // each value on the colour the plot uses for it.
    for (auto [value, colour] : {std::pair{0.55, c5}, {5.55, c55}, {9.55, c95}})
        expectColor(first, QPoint(340, 40 + int(value * bar.m_valueScale + bar.m_valueOffset)), colour);

    EXPECT_GT(countDark(first, QRect(50, 0, 280, 40)), 20);
    EXPECT_GT(countDark(first, QRect(0, 40, 50, 300)), 20);
    // The three controls share the 50 by 40 corner left free where the two axes meet.
    for (QWidget* w : std::initializer_list<QWidget*>{f.m_lockBox, f.m_clipButton, f.m_saveButton}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(QRect(0, 0, 50, 40).contains(w->geometry())) << w->metaObject()->className();
    }
    EXPECT_GT(countColour(first, QRect(plotRect.right() - 120, plotRect.bottom() - 25, 120, 25), QColor(180, 180, 180)),
              0);

    // A right-button drag from (4, 4) to (6, 6) zooms to the middle square.
    drag(f.m_painter, at(4, 4) - plotRect.topLeft(), at(6, 6) - plotRect.topLeft(), Qt::RightButton);
    const QImage second = showAndGrab(&f, "frame-zoomed");
    EXPECT_GT(countColour(second, plotRect, c55), 0);
    // The outer squares at 2 and 8 lie outside the window from 4 to 6, so their colours must be
    // gone altogether.
    EXPECT_EQ(countColour(second, plotRect, c5), 0);
    EXPECT_EQ(countColour(second, plotRect, c95), 0);

    // A right click where the cross-hair crosses no square's centre shows everything again.
    const Viewport2D zoomed = v;
    const QPoint clickAt(int(3.5 * zoomed.m_ScaleX + zoomed.m_OffsetX), int(6.5 * zoomed.m_ScaleY + zoomed.m_OffsetY));
    // The move comes before the click so that the cross-hair is at its new place when the third
    // picture is taken and compared.
    move(f.m_painter, clickAt);
    click(f.m_painter, clickAt, Qt::RightButton);
    const QImage third = showAndGrab(&f, "frame-unzoomed");
    expectColor(third, at(2, 2), c5);
    expectColor(third, at(5, 5), c55);
    expectColor(third, at(8, 8), c95);
}

TEST(Painter_CompositeWidget, LockBoxFreezesTheVisibleWindow)
{
    Frame a;
    a.frame.handleZoom(false, 2, 4, 2, 4);
    const double viewMin = a.v().m_ViewXMin, viewMax = a.v().m_ViewXMax;
    a.frame.m_lockBox->click();
    EXPECT_TRUE(a.v().m_ZoomX);
    EXPECT_TRUE(a.v().m_ZoomY);
    // The lock taken from the box keeps the window through an unzoom, just as lock on zoom does.
    a.frame.unzoom();
    // Equal scales centre the window on the widget's middle: it may move by a pixel.
    const double pixel = 1 / a.v().m_ScaleX;
    EXPECT_NEAR(a.v().m_ViewXMin, viewMin, pixel);
    EXPECT_NEAR(a.v().m_ViewXMax, viewMax, pixel);
    // Clearing the box both releases the lock and restores the full view; no unzoom() is needed.
    a.frame.m_lockBox->click();
    EXPECT_FALSE(a.v().m_ZoomX);
    EXPECT_LT(a.v().m_ViewXMin, 0);

    // Handler and overlay resets keep the frame's own.
    a.frame.addUIH(std::make_shared<SpyHandler>());
    a.frame.clearUIH();
    // The added spy handler is gone, and the frame's own three remain.
    EXPECT_EQ(a.frame.m_painter->m_UIHs.size(), 3u);
    a.frame.clearRenderables_Overlay();
    // The flag is read when the overlay is reset, so a second call is needed before the cross-hair
    // is left out.
    a.frame.m_showCursorTrack = false;
    a.frame.clearRenderables_Overlay();
    EXPECT_TRUE(a.frame.m_painter->m_ImageWrapper->m_Overlay.empty());
}

TEST(Painter_CompositeWidget, ScrollBarFollowsThePaintAndPans)
{
    Frame a(300, 260, 1);
    a.frame.m_hScrollVisible = true;
    a.frame.placeWidgets();
    EXPECT_TRUE(a.frame.m_hScroll->isVisible());
    a.frame.handleZoom(false, 2, 4, 0, 10);
    // The bar takes its range and state from painting. repaint() paints at once, whereas update()
    // would wait for the event loop and the next check would come too early.
    a.frame.m_painter->repaint();
    ASSERT_TRUE(a.frame.m_hScroll->isEnabled());
    // The bar limits the value to its range, so 10000 stands for the far right end.
    a.frame.m_hScroll->setValue(10000);
    EXPECT_NEAR(a.v().m_ViewXMax, a.v().m_BoundsX->m_max, 1e-9);
    // Panning must keep the window 2 wide, not just bring its edge to the end of the data.
    EXPECT_NEAR(a.v().m_ViewXMax - a.v().m_ViewXMin, 2, 1e-9);
}
