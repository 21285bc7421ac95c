// The point, line and shape renderables.

#include "ViewTest.h"

#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_LineSegments.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_Rectangle.h"
#include "Graphics/PR_SimpleCurve.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A 101 × 101 picture over world [0, 100] with y down, so world and pixel agree.
struct Canvas {
    std::shared_ptr<Viewport2D> v = std::make_shared<Viewport2D>();
    std::shared_ptr<Painter_ColorArray> colors = std::make_shared<Painter_ColorArray>(100);
    QImage image{101, 101, QImage::Format_ARGB32};
    // The scale method, size and both world ranges have to be set before computeTransform(), which
    // derives the mapping from them. A span of 100 over 101 pixels puts world 0 on pixel 0 and
    // world 100 on pixel 100.
    Canvas()
    {
        v->setScaleMethod(Viewport2D_Down);
        v->setSize(101, 101);
        v->setWorldX(0, 100);
        v->setWorldY(0, 100);
        v->computeTransform();
        image.fill(Qt::white);
    }
    void base(PRInterface& r)
    {
        // The painter lives only for this call, so painting on the image has ended before a test
        // reads its pixels.
        QPainter p(&image);
        r.pri_RenderBase(p, v, colors, 0);
    }
    void overlay(PRInterface& r)
    {
        QPainter p(&image);
        r.pri_RenderOverlay(p, v, colors, 0);
    }
    // Counts the pixels that are not pure white, so pale or antialiased pixels count as well.
    int inked() const
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixelColor(x, y) != QColor(Qt::white);
        return n;
    }
};

} // namespace

TEST(PR_Points, TieRemovesTheMeanY)
{
    PR_Points p;
    p.m_points = {{0, 1}, {1, 2}, {2, 6}};
    // The mean of 1, 2 and 6 is 3, and it is taken from each y while x stays as it was. Small
    // whole numbers keep the exact comparison valid.
    p.tie(0);
    const std::vector<std::pair<double, double>> expected{{0, -2}, {1, -1}, {2, 3}};
    EXPECT_EQ(p.m_points, expected);
}

TEST(PR_Points, SquareMarkersCirclesAndBounds)
{
    Canvas c;
    auto p = PR_Points::instance();
    p->m_drawLines = false;
    p->m_points = {{50, 40}};
    c.base(*p);
    // The marker is 9 × 9 pixels: 4 on each side of (50, 40), so columns 46 to 54 and rows 36 to
    // 44.
    EXPECT_EQ(c.inked(), 81);
    expectColor(c.image, QPoint(46, 36), Qt::black);
    expectColor(c.image, QPoint(54, 44), Qt::black);
    expectColor(c.image, QPoint(45, 36), Qt::white);
    expectColor(c.image, QPoint(55, 44), Qt::white);

    Canvas circles;
    p->m_drawCircles = true;
    // Lines are switched on again on purpose: circles must suppress them even so. A joining line
    // from (20, 20) to (80, 80) would pass through (50, 50).
    p->m_drawLines = true;
    p->m_points = {{20, 20}, {80, 80}};
    circles.base(*p);
    expectColor(circles.image, QPoint(50, 50), Qt::white); // no joining line
    expectColor(circles.image, QPoint(20, 20), QColor(255, 0, 255));

    auto bx = std::make_shared<Bounds>(), by = std::make_shared<Bounds>();
    // Points drawn only in the overlay must not influence the world range, so both ranges stay
    // invalid.
    p->m_drawBase = false;
    p->m_drawOverlay = true;
    p->pri_WorldBounds(bx, by, 0);
    EXPECT_FALSE(bx->m_valid);
    EXPECT_FALSE(by->m_valid);
    p->m_drawBase = true;
    // The pad widens x alone: 20 − 1 and 80 + 1, while the y maximum stays at 80.
    p->m_xPad = 1;
    p->pri_WorldBounds(bx, by, 0);
    EXPECT_EQ(bx->m_min, 19);
    EXPECT_EQ(bx->m_max, 81);
    EXPECT_EQ(by->m_max, 80);
}

TEST(PR_LineSegments, DistancesToSegments)
{
    PR_LineSegments one({{0, 0}}, Qt::red, 1);
    // A single point makes no segment, so the distance is the huge value 1e20, which loses against
    // any real distance when the nearest line is sought.
    EXPECT_EQ(one.distanceFromLine(3, 3), 1e20);
    PR_LineSegments two({{0, 0}, {10, 0}}, Qt::red, 1);
    EXPECT_DOUBLE_EQ(two.distanceFromLine(5, 5), 5);
    // The point lies beyond the end of the segment, so the distance is taken to the end (10, 0)
    // and not to the endless line, which would give 0.
    EXPECT_DOUBLE_EQ(two.distanceFromLine(15, 0), 5);
    PR_LineSegment shortOne(1, 1, 1.05, 1, Qt::red, 1);
    EXPECT_DOUBLE_EQ(shortOne.distanceFromLine(1, 4), 3);
    // A segment this short (0.05) is treated as its first point: 4.05 − 1 gives 3.05, where the
    // nearer end at 1.05 would give 3.
    EXPECT_DOUBLE_EQ(shortOne.distanceFromLine(4.05, 1), std::hypot(3.05, 0));

    Canvas c;
    two.m_points = {{10, 10}, {90, 10}};
    // A selected line is drawn in blue in the overlay instead of its own red.
    two.m_selected = true;
    c.overlay(two);
    expectColor(c.image, QPoint(50, 10), QColor(0, 0, 255));
}

TEST(PR_LineCollection, AddBuildsSegments)
{
    PR_LineCollection c;
    auto y = std::make_shared<Array_Float_1D>(10); // the shortest float array
    for (int i = 0; i < 10; ++i)
        y->data()[i] = float(i + 1);
    // With a fixed step the x of value i is i × 0.5, and each pair of neighbouring values makes
    // one segment, so 10 values give 9.
    c.add(0.5, y);
    ASSERT_EQ(c.m_lines.size(), 9u);
    EXPECT_EQ(c.m_lines[0]->m_x1, 0);
    EXPECT_EQ(c.m_lines[0]->m_y1, 1);
    EXPECT_EQ(c.m_lines[0]->m_x2, 0.5);
    EXPECT_EQ(c.m_lines[0]->m_y2, 2);
    EXPECT_EQ(c.m_lines[1]->m_x1, 0.5);
    EXPECT_EQ(c.m_lines[1]->m_x2, 1);
    EXPECT_EQ(c.m_lines[1]->m_y2, 3);
    // Arrays of unequal length and null arrays are ignored, so the count stays at 9.
    c.add(std::make_shared<Array_Float_1D>(11), y);
    c.add(nullptr, y);
    c.add(0.5, nullptr);
    EXPECT_EQ(c.m_lines.size(), 9u);
    // Adding appends to the earlier lines and does not replace them: 9 + 9 = 18.
    c.add(y, y);
    EXPECT_EQ(c.m_lines.size(), 18u);
}

TEST(PR_Polygon, NullPolygonIsOwnedEmptyAndFilledBySquare)
{
    PR_Polygon p(nullptr);
    ASSERT_TRUE(p.m_polygon);
    EXPECT_EQ(p.m_polygon->size(), 0);
    p.prepSquare(10, 10, 60, 40);
    ASSERT_EQ(p.m_polygon->size(), 4);
    // The corners run around the rectangle, so index 2 is on the right side and index 3 is on the
    // side at y 40.
    EXPECT_EQ(p.m_polygon->x(2), 60);
    EXPECT_EQ(p.m_polygon->y(3), 40);
    Canvas c;
    c.overlay(p);
    EXPECT_LT(c.image.pixelColor(10, 25).red(), 80); // outline, under the translucent fill
    const QColor inside = c.image.pixelColor(30, 25);
    EXPECT_LT(inside.red(), 255);
    // Equal red and blue show that the fill tints the white background without a colour cast
    // between those two channels.
    EXPECT_EQ(inside.red(), inside.blue());
}

TEST(PR_SimpleCurve, NullArrayGivesAFlatCurveOfTwentyZeros)
{
    PR_SimpleCurve curve(nullptr);
    ASSERT_EQ(curve.m_values->length(), 20u);
    EXPECT_TRUE(curve.m_valid);
    auto bx = std::make_shared<Bounds>(), by = std::make_shared<Bounds>();
    curve.pri_WorldBounds(bx, by, 0);
    // The x values are the indices 0 to 19, widened by one on each side.
    EXPECT_EQ(bx->m_min, -1);
    EXPECT_EQ(bx->m_max, 20);
    EXPECT_EQ(by->m_min, 0);
    EXPECT_EQ(by->m_max, 0);
    // Five values are too few for a valid curve, and an invalid curve must leave the canvas
    // untouched. The same canvas can therefore serve for the valid curve below.
    PR_SimpleCurve hidden(5);
    EXPECT_FALSE(hidden.m_valid);
    Canvas c;
    c.base(hidden);
    EXPECT_EQ(c.inked(), 0);
    curve.m_values->data()[3] = 50;
    c.base(curve);
    EXPECT_GT(c.inked(), 0);
}

TEST(PR_AxisLines, HorizontalOnly)
{
    Canvas c;
    PR_AxisLines lines(true, false, 1.0f, QColor(Qt::black));
    c.overlay(lines);
    expectColor(c.image, QPoint(37, 50), Qt::black);
    // A vertical line anywhere would cross row 51, just below the horizontal line, so scanning
    // that one row is enough. FAIL() leaves the test at the first hit.
    for (int x = 0; x < 101; ++x)
        if (c.image.pixelColor(x, 51) != QColor(Qt::white))
            FAIL() << "vertical line at column " << x;
    Canvas vertical;
    vertical.overlay(*PR_AxisLines::instance(false, true));
    EXPECT_EQ(vertical.image.pixelColor(5, 51), vertical.image.pixelColor(5, 52));
}

TEST(PR_CursorTrackAndRectangle, DrawWhereTheViewportSays)
{
    Canvas c;
    PR_CursorTrack cross;
    cross.m_x = 30;
    cross.m_y = 70;
    c.overlay(cross);
    // Both pixels are far from the crossing at (30, 70), so each belongs to one line only.
    expectColor(c.image, QPoint(30, 5), QColor(88, 88, 88));
    expectColor(c.image, QPoint(5, 70), QColor(88, 88, 88));
    PR_Rectangle r;
    r.prepSquare(60, 10, 80, 20);
    c.base(r);
    expectColor(c.image, QPoint(60, 10), QColor(200, 255, 200));
    expectColor(c.image, QPoint(79, 19), QColor(200, 255, 200));
    // The fill covers columns 60 to 79 and rows 10 to 19; the right edge at 80 is not part of it.
    // The cross drawn earlier on this canvas runs along column 30 and row 70 and does not touch
    // the rectangle.
    expectColor(c.image, QPoint(80, 19), Qt::white);
}
