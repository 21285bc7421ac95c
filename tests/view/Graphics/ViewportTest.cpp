// The world-to-pixel mapping of a plot.

#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;

namespace {
// Builds a viewport on the window 0 to 100 by 0 to 50 with its transform already computed. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value; a failure
// is reported but the viewport is still returned.
Viewport2D make(int width, int height, int method)
{
    Viewport2D v;
    v.setSize(width, height);
    v.setWorldX(0, 100);
    v.setWorldY(0, 50);
    v.setScaleMethod(method);
    EXPECT_TRUE(v.computeTransform());
    return v;
}
int row(const Viewport2D& v, double y) { return int(y * v.m_ScaleY + v.m_OffsetY); }
} // namespace

TEST(Viewport2D, NewViewportHasNoTransform)
{
    Viewport2D v;
    EXPECT_FALSE(v.computeTransform());
    EXPECT_EQ(v.m_ScaleX, 1);
    EXPECT_EQ(v.m_ScaleY, 1);
    EXPECT_EQ(v.m_OffsetX, 0);
    EXPECT_EQ(v.m_OffsetY, 0);
    EXPECT_EQ(v.getWorldX(5), -9999);
    EXPECT_EQ(v.getWorldY(5), -9999);
    for (double x : {-1e9, 0.0, 0.5, 1.0, 1e9})
        EXPECT_FALSE(v.inside(x, x));
}

TEST(Viewport2D, ScaleMethodsPlaceTheWindow)
{
    // 101 pixels have 100 steps between the first and the last, so 100 units give a scale of
    // exactly 1; likewise 51 pixels for 50 units.
    const Viewport2D up = make(101, 51, Viewport2D_Up);
    EXPECT_DOUBLE_EQ(up.m_ScaleX, 1);
    EXPECT_DOUBLE_EQ(up.m_ScaleY, -1);
    EXPECT_EQ(row(up, 50), 0);
    EXPECT_EQ(row(up, 0), 50);
    EXPECT_DOUBLE_EQ(up.viewTop(), 50);
    EXPECT_DOUBLE_EQ(up.viewBottom(), 0);

    const Viewport2D down = make(101, 51, Viewport2D_Down);
    EXPECT_EQ(row(down, 0), 0);
    EXPECT_EQ(row(down, 50), 50);
    EXPECT_DOUBLE_EQ(down.viewTop(), 0);

    // Width alone would allow 2 px per unit, height only 1, and both axes take the smaller. The
    // window's centre 50 goes to 201 / 2 = 100.5, so the offset is 50.5 and the view starts at
    // −50.5.
    const Viewport2D equal = make(201, 51, Viewport2D_Equal);
    EXPECT_DOUBLE_EQ(std::abs(equal.m_ScaleX), 1);
    EXPECT_DOUBLE_EQ(std::abs(equal.m_ScaleY), 1);
    EXPECT_DOUBLE_EQ(50 * equal.m_ScaleX + equal.m_OffsetX, 100.5);
    EXPECT_DOUBLE_EQ(equal.m_ViewXMin, -50.5);
}

TEST(Viewport2D, SettersKeepTheInvariants)
{
    Viewport2D v;
    // Equal ends are pulled apart by 0.0001, so the window never has zero width here.
    v.setWorldX(5, 5);
    EXPECT_EQ(v.m_WorldXMin, 5);
    EXPECT_DOUBLE_EQ(v.m_WorldXMax, 5.0001);
    // A width of 2 is raised to 5, while 100 is kept.
    v.setSize(2, 100);
    EXPECT_EQ(v.m_Width, 5);
    EXPECT_EQ(v.m_Height, 100);
    v.setScaleMethod(7);
    EXPECT_EQ(v.m_ScaleMethod, 2);

    Viewport2D e = make(101, 51, Viewport2D_Up);
    // The view's edges count as inside; the smallest step past them does not.
    EXPECT_TRUE(e.inside(e.m_ViewXMin, e.m_ViewYMax));
    EXPECT_TRUE(e.inside(e.m_ViewXMax, e.m_ViewYMin));
    EXPECT_FALSE(e.inside(e.m_ViewXMax + 1e-9, e.m_ViewYMin));
    // A new world window makes the old transform invalid until computeTransform runs again.
    e.setWorldX(1, 2);
    EXPECT_FALSE(e.m_Valid);
}

TEST(Viewport2D, ScrollingStopsAtTheDataEnds)
{
    Viewport2D v = make(101, 51, Viewport2D_Up);
    // The data reach from 0 to 200 while the window shows 0 to 100, so there is room to scroll
    // right only.
    v.m_BoundsX->expand(0);
    v.m_BoundsX->expand(200);
    v.shift_view_left(10);
    ASSERT_TRUE(v.computeTransform());
    EXPECT_DOUBLE_EQ(v.m_ViewXMin, 0);
    EXPECT_DOUBLE_EQ(v.m_ViewXMax, 100);
    v.shift_view_right(10);
    ASSERT_TRUE(v.computeTransform());
    EXPECT_DOUBLE_EQ(v.m_ViewXMin, 10);
    // At the end of the data the window stops but keeps its width of 100, so its left edge rests
    // at 100.
    v.shift_view_right(1000);
    ASSERT_TRUE(v.computeTransform());
    EXPECT_DOUBLE_EQ(v.m_ViewXMax, 200);
    EXPECT_DOUBLE_EQ(v.m_ViewXMin, 100);
}

TEST(Viewport2D, OverrideWindowWithEqualEndsGivesFiniteScales)
{
    Viewport2D v = make(101, 51, Viewport2D_Up);
    v.m_ZoomY = true;
    // These fields are written directly and do not pass through setWorldX or setWorldY. A window
    // of zero width would mean dividing by zero, so computeTransform has to widen it itself, from
    // 7 to 7.0001.
    v.m_ZoomYMin = v.m_ZoomYMax = 7;
    v.m_ZoomX = true;
    v.m_ZoomXMin = v.m_ZoomXMax = 3;
    ASSERT_TRUE(v.computeTransform());
    EXPECT_TRUE(std::isfinite(v.m_ScaleX));
    EXPECT_TRUE(std::isfinite(v.m_ScaleY));
    EXPECT_TRUE(std::isfinite(v.m_OffsetY));
    EXPECT_NEAR(v.m_ViewYMax, 7.0001, 1e-9);
}
