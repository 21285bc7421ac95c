// The axis bands and their renderers, and the plot scroll bar.

#include "ViewTest.h"
#include "Mouse.h"

#include "Graphics/HorizontalAxisPHI.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/ScrollBar_Horizontal.h"
#include "Graphics/VerticalAxisPVI.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tools_Qt.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The order of calls matters: computeTransform derives the scales and offsets from the size and
// world ranges, so it comes after them. The tests pick sizes one pixel larger than the range, for
// instance 201 pixels over 0 to 200, so that one pixel is exactly one world unit and expected
// values can be read off the pixel positions.
std::shared_ptr<Viewport2D> viewport(int w, int h, double x0, double x1, double y0, double y1)
{
    auto v = std::make_shared<Viewport2D>();
    v->setScaleMethod(Viewport2D_Up);
    v->setSize(w, h);
    v->setWorldX(x0, x1);
    v->setWorldY(y0, y1);
    v->computeTransform();
    return v;
}

// The size is set before the window is shown, and the wait lets the window system expose it, so
// that the mouse events that follow meet a visible band of its final size.
template <class W> void showBand(W& band, int w, int h)
{
    band.resize(w, h);
    band.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&band));
}

} // namespace

// This band answers the mouse as constructed, whereas the horizontal one needs m_interactive. It
// only emits signals and leaves the viewport alone, so each gesture below starts again from the
// world range 0 to 200.
TEST(Painter_VerticalWidget, DragsZoomFromTheUpperRowAndClicksUnzoom)
{
    auto v = viewport(50, 201, 0, 1, 0, 200);
    Painter_VerticalWidget band(nullptr, v);
    showBand(band, 50, 201);
    QSignalSpy zoom(&band, &Painter_VerticalWidget::zoom);
    QSignalSpy unzoom(&band, &Painter_VerticalWidget::unzoom);
    // Four pixels are too few for a selection, so the drag counts as a click and asks for an
    // unzoom.
    drag(&band, QPoint(20, 100), QPoint(20, 96), Qt::LeftButton);
    EXPECT_EQ(unzoom.count(), 1);
    EXPECT_EQ(zoom.count(), 0);
    // The drag runs upwards from row 100 to row 20. The signal carries the world value of the
    // upper row first, 200 - 20 = 180, and then that of the lower row, 100, so the first argument
    // is the larger one.
    drag(&band, QPoint(20, 100), QPoint(20, 20), Qt::LeftButton);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_DOUBLE_EQ(zoom[0][0].toDouble(), v->getWorldY(20));
    EXPECT_DOUBLE_EQ(zoom[0][1].toDouble(), v->getWorldY(100));

    // Leaving mid-drag drops the selection silently.
    press(&band, QPoint(20, 50));
    move(&band, QPoint(20, 90), Qt::LeftButton);
    // sendEvent delivers at once, so m_dragging can be read on the next line. The release that
    // follows finds no drag in progress and must emit neither signal.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&band, &leave);
    EXPECT_FALSE(band.m_dragging);
    release(&band, QPoint(20, 90));
    EXPECT_EQ(zoom.count(), 1);
    EXPECT_EQ(unzoom.count(), 1);

    // A positive turn shifts the range up by a twentieth of its length: 0 to 200 becomes 10 to
    // 210, again with the upper end first.
    wheel(&band, QPoint(20, 20), 120);
    ASSERT_EQ(zoom.count(), 2);
    EXPECT_DOUBLE_EQ(zoom[1][0].toDouble(), 210);
    EXPECT_DOUBLE_EQ(zoom[1][1].toDouble(), 10);
}

TEST(Painter_HorizontalWidget, OnlyAnInteractiveBandReactsToTheMouse)
{
    auto v = viewport(201, 50, 0, 200, 0, 1);
    Painter_HorizontalWidget band(nullptr, v);
    showBand(band, 201, 40);
    QSignalSpy zoom(&band, &Painter_HorizontalWidget::zoom);
    QSignalSpy unzoom(&band, &Painter_HorizontalWidget::unzoom);
    // A drag, a click and a wheel turn are all ignored while m_interactive has its default value;
    // one sum covers both signals.
    drag(&band, QPoint(10, 20), QPoint(100, 20), Qt::LeftButton);
    click(&band, QPoint(10, 20));
    wheel(&band, QPoint(10, 20), 120);
    EXPECT_EQ(zoom.count() + unzoom.count(), 0);

    band.m_interactive = true;
    drag(&band, QPoint(10, 20), QPoint(14, 20), Qt::LeftButton);
    EXPECT_EQ(unzoom.count(), 1);
    // Dragging leftwards from 60 to 10 still reports the smaller world value first, so receivers
    // need not sort the pair.
    drag(&band, QPoint(60, 20), QPoint(10, 20), Qt::LeftButton);
    ASSERT_EQ(zoom.count(), 1);
    EXPECT_DOUBLE_EQ(zoom[0][0].toDouble(), 10);
    EXPECT_DOUBLE_EQ(zoom[0][1].toDouble(), 60);
    // A delta of 0 falls in with the negative turns: the lower end moves by a twentieth of 200,
    // from 0 to -10.
    wheel(&band, QPoint(10, 20), 0);
    ASSERT_EQ(zoom.count(), 2);
    EXPECT_DOUBLE_EQ(zoom[1][0].toDouble(), -10);
}

// Recomputes the renderer's tick step, label texts and blocked zone from the same helpers and
// font, then checks the grabbed pixels against them. A change to the margins or to the tick rule
// in the renderer has to be repeated here.
TEST(HorizontalAxisPHI, TicksStayWhileLabelsNearTheCursorGo)
{
    auto v = viewport(1001, 50, 0, 1000, 0, 1);
    Painter_HorizontalWidget band(nullptr, v);
    auto axis = std::make_shared<HorizontalAxisPHI>();
    axis->m_cursor = 520;
    band.addPHI(axis);
    EXPECT_EQ(band.m_selectionColor, QColor(200, 200, 255));
    showBand(band, 1001, 40);
    const QImage image = showAndGrab(&band, "horizontal-band");

    const double step = Tools_Qt::axisMajorTick(20, v->m_ViewXMax - v->m_ViewXMin);
    const QFontMetrics fm(axis->m_font);
    const QString cursorText = Tools_Qt::stringFromDoubleUsingRange(520, v->m_ViewXMax - v->m_ViewXMin);
    // This is the left edge of the cursor label, not its centre: the text is centred on the
    // cursor's pixel, so half its width is taken off.
    const int cx = int(v->m_ScaleX * 520 + v->m_OffsetX) - fm.horizontalAdvance(cursorText) / 2;
    // The blocked zone reaches 10 pixels left of the cursor label and 20 pixels right of it.
    const int zoneLo = cx - 10, zoneHi = cx + fm.horizontalAdvance(cursorText) + 20;
    int blocked = 0;
    for (double t = 0; t <= v->m_ViewXMax; t += step) {
        const int px = int(v->m_OffsetX + v->m_ScaleX * t);
        // Row 36 of the 40 lies within the tick marks. The check is made for every tick, including
        // those whose label is suppressed.
        const QColor tick = image.pixelColor(px, 36);
        EXPECT_LT(tick.red(), 100) << "tick at " << t;
        const QString text = Tools_Qt::stringFromDoubleUsingRange(t, v->m_ViewXMax - v->m_ViewXMin);
        const int x = px - fm.horizontalAdvance(text) / 2, xe = x + fm.horizontalAdvance(text);
        // A label gives way when either of its ends lies in the zone, limits included.
        if (((x >= zoneLo && x <= zoneHi) || (xe >= zoneLo && xe <= zoneHi))) {
            ++blocked;
            // No ink of a label of its own inside its box, apart from the cursor label.
            for (int xx = std::max(x, zoneHi + 1); xx < xe; ++xx)
                for (int yy = 40 - 8 - fm.ascent() + 2; yy < 40 - 8; ++yy)
                    ASSERT_GT(image.pixelColor(xx, yy).red(), 150) << t;
        }
    }
    // Without a blocked label the pixel checks in the loop would never have run and the test would
    // pass without proving anything.
    EXPECT_GT(blocked, 0);
    // Taking the 20 pixel margin off again leaves exactly the width of the cursor text, which must
    // itself be drawn.
    expectDrawn(image, QRect(cx, 10, zoneHi - 20 - cx, 22), QColor(255, 255, 255));
}

// Near 1e12 neighbouring doubles are about 0.00012 apart, so a range of 0.001 holds only some
// eight distinct values. A tick loop that adds a step smaller than half that spacing would never
// advance, so the main check is that painting returns at all.
TEST(VerticalAxisPVI, BandsWithHugeCoordinatesFinishTheirPaint)
{
    auto v = viewport(50, 300, 0, 1, 1e12, 1e12 + 0.001);
    // The zoom fields are set directly, so the transform has to be computed a second time before
    // they take effect.
    v->m_ZoomY = true;
    v->m_ZoomYMin = 1e12;
    v->m_ZoomYMax = 1e12 + 0.001;
    v->computeTransform();
    Painter_VerticalWidget band(nullptr, v);
    band.addPVI(std::make_shared<VerticalAxisPVI>());
    showBand(band, 50, 300);
    band.repaint();
    const QImage image = showAndGrab(&band, "huge-left-band");
    EXPECT_FALSE(image.isNull());

    auto h = viewport(300, 50, 1e12, 1e12 + 0.001, 0, 1);
    Painter_HorizontalWidget top(nullptr, h);
    top.addPHI(std::make_shared<HorizontalAxisPHI>());
    showBand(top, 300, 40);
    top.repaint();
}

TEST(VerticalAxisPVI, LabelsAreRotatedAndThinned)
{
    auto v = viewport(50, 301, 0, 1, 0, 300);
    Painter_VerticalWidget band(nullptr, v);
    band.addPVI(std::make_shared<VerticalAxisPVI>());
    showBand(band, 50, 301);
    const QImage image = showAndGrab(&band, "vertical-band");
    expectDrawn(image, QRect(30, 0, 14, 301), QColor(255, 255, 255));
    // The tick of 100 reaches the band's right edge.
    const int py = int(v->m_OffsetY + v->m_ScaleY * 100);
    EXPECT_LT(image.pixelColor(47, py).red(), 100);
}

TEST(VerticalAxisPVI, LabelsKeptApartInAShortBand)
{
    // Ticks every 100 from 20 down to -500, a little closer than a label is long: the default
    // rule draws every label, touching its neighbours, and cuts the lowest at the band's end.
    const int length = QFontMetrics(VerticalAxisPVI().m_font).horizontalAdvance("-400");
    // The range of 520 units is 5.2 tick intervals, so ticks end up a little over two rows closer
    // than a label is long. With a length of 30 the height is 145 and the ticks are 144 / 5.2,
    // about 27.7 rows apart.
    const int height = int((length - 2) * 5.2);
    for (const bool apart : {false, true}) {
        auto v = viewport(50, height, 0, 1, -500, 20);
        Painter_VerticalWidget band(nullptr, v);
        auto axis = std::make_shared<VerticalAxisPVI>();
        axis->m_keepLabelsApart = apart;
        band.addPVI(axis);
        showBand(band, 50, height);
        const QImage image = showAndGrab(&band, apart ? "labels-apart" : "labels-default");
        // The label columns, left of the ticks; a label's glyphs lie at most 3 rows apart.
        const auto labels = darkRows(image, QRect(20, 0, 21, height), 3);
        ASSERT_FALSE(labels.empty()) << apart;
        int longest = 0;
        // Both ends of a run are inclusive, hence the + 1.
        for (const auto& [first, last] : labels)
            longest = std::max(longest, last - first + 1);
        // A run no longer than one label means that no two labels touch, and free first and last
        // rows mean that none is cut. The minimum of two runs rules out passing by dropping nearly
        // all labels.
        if (apart) {
            EXPECT_GE(labels.size(), 2u);
            EXPECT_LE(longest, length);
            EXPECT_GT(labels.front().first, 0);
            EXPECT_LT(labels.back().second, height - 1);
        } else {
            // A run longer than two labels can only come from at least three that have grown
            // together.
            EXPECT_GT(longest, 2 * length);
        }
    }
}

TEST(ScrollBar_Horizontal, MapsTheWorldOntoTenThousandSteps)
{
    ScrollBar_Horizontal bar(nullptr);
    QSignalSpy spy(&bar, &ScrollBar_Horizontal::view_changed);
    // The view is 10 wide in a world of 100, so a page is a tenth of the 10000 steps. The steps
    // cover only the 90 units the view can travel, 0.009 each, and 20 / 0.009 is cut to 2222.
    // Setting the values from code emits nothing.
    bar.setValues(0, 100, 20, 30);
    EXPECT_TRUE(bar.isEnabled());
    EXPECT_EQ(bar.pageStep(), 1000);
    EXPECT_DOUBLE_EQ(bar.m_unitsPerStep, 0.009);
    EXPECT_EQ(bar.value(), 2222);
    EXPECT_EQ(spy.count(), 0);
    bar.setValue(5000);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_NEAR(spy[0][0].toDouble(), 45, 1e-9);
    EXPECT_NEAR(spy[0][1].toDouble(), 55, 1e-9);
    // Since the view's width was left out of the step size, the last step puts the view's right
    // edge exactly on the end of the world.
    bar.setValue(10000);
    EXPECT_NEAR(spy[1][0].toDouble(), 90, 1e-9);
    EXPECT_NEAR(spy[1][1].toDouble(), 100, 1e-9);

    // Views that stick out are pushed back inside with their width kept: -10 to 0 starts at 0, and
    // 95 to 105 starts at 90.
    bar.setValues(0, 100, -10, 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.m_viewMin, 0);
    bar.setValues(0, 100, 95, 105);
    EXPECT_EQ(bar.value(), 10000);
    EXPECT_EQ(bar.m_viewMin, 90);

    spy.clear();
    // A view equal to the world, one larger than it and one short of it by only 0.004 all leave
    // nothing to scroll. The bar is then disabled, and even a value set from code must stay
    // silent.
    for (auto [a, b] : {std::pair{0.0, 100.0}, {-5.0, 120.0}, {0.0, 99.996}}) {
        bar.setValues(0, 100, a, b);
        EXPECT_FALSE(bar.isEnabled());
        bar.setValue(3000);
    }
    auto v = std::make_shared<Viewport2D>();
    bar.set_viewport(v);
    EXPECT_FALSE(bar.isEnabled());
    bar.setValue(4000);
    // This single count covers the three views above as well as the fresh viewport, since the spy
    // was cleared before the loop.
    EXPECT_EQ(spy.count(), 0);
}
