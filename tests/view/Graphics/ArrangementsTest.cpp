// The multi-plot arrangements: columns on one shared time axis, rows under one shared horizontal
// band, and a grid of frames led by its first frame.

#include "Mouse.h"
#include "PlotHarness.h"
#include "Spies.h"

#include "Graphics/PR_Array_Float_1D.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget_Grid.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_HorizontalWidgets.h"
#include "Graphics/Painter_HorizontalWidgets_Row.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_VerticalWidgets.h"
#include "Graphics/Painter_VerticalWidgets_Column.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"

#include <QSignalSpy>
#include <QSplitter>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A black curve through the values, one sample per unit of x from x0.
std::shared_ptr<PR_Array_Float_1D> curve(std::vector<float> values, double x0 = 0)
{
    auto a = Array_Float_1D::instance(values.size());
    a->confirm_length(values.size());
    for (size_t i = 0; i < values.size(); ++i)
        a->put(i, values[i]);
    auto r = PR_Array_Float_1D::instance();
    r->m_values = a;
    r->m_x0 = x0;
    return r;
}

// The owner's part: full range [0, 1000] (time down) on the shared axis, then every column fitted.
void giveRange(Painter_VerticalWidgets& w)
{
    // Range and view start out equal, so the time axis begins unzoomed; a later click on the band
    // goes back to this range.
    w.m_rangeMin = w.m_viewMin = 0;
    w.m_rangeMax = w.m_viewMax = 1000;
    w.m_rangeSet = true;
    w.m_viewport->setScaleMethod(2);
    w.m_viewport->setWorldY(0, 1000);
    w.m_viewport->setWorldX(0, 100);
    // The scale and offset that the tests turn into pixel positions come from this call, so it
    // follows the scale method and both world ranges.
    w.m_viewport->computeTransform();
    // Each column takes the shared time window but keeps its own horizontal extent; the 0 to 100
    // set above does not reach the columns.
    for (int i = 0; i < int(w.m_columns.size()); ++i)
        w.updateColumn(i);
}

// Runs the event loop five times with short waits between, so that layout and repaint work queued
// by one pass is handled in a later one before anything is measured.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(5);
    }
}

// Shown at the size, laid out, then given its range as the owner does; false when not exposed.
bool showWithRange(Painter_VerticalWidgets& w, int width, int height)
{
    w.resize(width, height);
    w.show();
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    // Layout comes before the range because the scale from time to pixels depends on the final
    // plot height.
    w.placeWidgets();
    settle();
    giveRange(w);
    settle();
    return true;
}

} // namespace

TEST(Painter_VerticalWidgets, ColumnCountAndColumnLayout)
{
    // The requested count is held between 2 and 20: 1 becomes 2 and 25 becomes 20.
    EXPECT_EQ(Painter_VerticalWidgets(1).m_columns.size(), 2u);
    EXPECT_EQ(Painter_VerticalWidgets(25).m_columns.size(), 20u);
    EXPECT_EQ(Painter_VerticalWidgets(5).m_splitter->count(), 5);

    Painter_VerticalWidgets_Column c(0);
    QSignalSpy placed(&c, &Painter_VerticalWidgets_Column::widgetsPlaced);
    c.resize(200, 300);
    c.placeWidgets();
    // From the top, 24 pixels go to the bar, 50 to the horizontal axis and, at the bottom, 70 to
    // the colour widget. The plot gets the rest: 300 - 24 - 50 - 70 = 156, starting at 24 + 50 =
    // 74.
    EXPECT_EQ(c.m_painter->geometry(), QRect(0, 74, 200, 156));
    EXPECT_EQ(c.m_colorWidget->geometry(), QRect(0, 230, 200, 70));
    EXPECT_EQ(c.m_hAxis->geometry(), QRect(0, 24, 200, 50));
    EXPECT_EQ(c.m_topBar->geometry(), QRect(0, 0, 200, 24));
    EXPECT_GE(placed.count(), 1);
    const int before = placed.count();
    c.resize(200, 153); // plot height 9: nothing moves
    c.placeWidgets();
    // A layout that is turned down must also stay silent, so the signal count is unchanged and the
    // plot keeps the geometry from height 300.
    EXPECT_EQ(placed.count(), before);
    EXPECT_EQ(c.m_painter->geometry(), QRect(0, 74, 200, 156));
}

TEST(Painter_VerticalWidgets, SharedBandZoomsEveryColumnsTimeOnly)
{
    Painter_VerticalWidgets w(3);
    std::vector<std::shared_ptr<SpyRenderable>> spies;
    for (int i = 0; i < 3; ++i) {
        // Horizontal extents of 0 to 5, 10 to 15 and 20 to 25 with the same time range, so a
        // column that took over a neighbour's x range would show.
        spies.push_back(std::make_shared<SpyRenderable>(10.0 * i, 10.0 * i + 5, 0, 1000));
        w.addRenderable_Base(i, spies.back(), 0);
    }
    ASSERT_TRUE(showWithRange(w, 660, 400));
    // The shared time axis starts below the columns' top bar and horizontal axis, 24 + 50 = 74,
    // and is as tall as their plots, so a time sits at the same height in both.
    EXPECT_EQ(w.m_vAxis->geometry().top(), 74);
    EXPECT_EQ(w.m_vAxis->geometry().height(), w.m_columns[0]->m_plotHeight);
    std::vector<double> xMin;
    for (auto* c : w.m_columns) {
        EXPECT_TRUE(c->m_viewport->m_Valid);
        xMin.push_back(c->m_viewport->m_WorldXMin);
    }
    EXPECT_DOUBLE_EQ(xMin[1], 10);

    const Viewport2D& shared = *w.m_viewport;
    // A pixel is world * scale + offset, cut to an integer. With roughly 256 plot pixels for 1000
    // time units, one pixel is about 4 units, which is why the checks below allow 5.
    const QPoint from(30, int(shared.m_ScaleY * 200 + shared.m_OffsetY));
    const QPoint to(30, int(shared.m_ScaleY * 400 + shared.m_OffsetY));
    drag(w.m_vAxis, from, to, Qt::LeftButton);
    EXPECT_NEAR(w.m_viewMin, 200, 5);
    EXPECT_NEAR(w.m_viewMax, 400, 5);
    // The zoomed window is written to the world limits of the shared viewport and of the columns,
    // and must match exactly, not just within a pixel.
    EXPECT_DOUBLE_EQ(shared.m_WorldYMin, w.m_viewMin);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(w.m_columns[i]->m_viewport->m_WorldYMin, w.m_viewMin);
        EXPECT_DOUBLE_EQ(w.m_columns[i]->m_viewport->m_WorldYMax, w.m_viewMax);
        EXPECT_DOUBLE_EQ(w.m_columns[i]->m_viewport->m_WorldXMin, xMin[i]);
    }

    // A press and release without a drag restores the full range, in the shared viewport and in
    // the columns alike.
    click(w.m_vAxis, from);
    EXPECT_DOUBLE_EQ(w.m_viewMin, 0);
    EXPECT_DOUBLE_EQ(w.m_viewMax, 1000);
    EXPECT_DOUBLE_EQ(w.m_columns[2]->m_viewport->m_WorldYMax, 1000);
    EXPECT_DOUBLE_EQ(shared.m_WorldYMax, 1000);

    // A colour change in column 2 repaints column 2's base image only.
    settle();
    // The counts are taken after pending repaints have run; otherwise a late one from the click
    // would be blamed on the colour change.
    std::vector<int> calls;
    for (auto& s : spies)
        calls.push_back(s->m_baseCalls);
    auto* bar = w.colWidget(2)->m_colorWidget;
    emit bar->colorsModified(bar);
    settle();
    EXPECT_EQ(spies[0]->m_baseCalls, calls[0]);
    EXPECT_EQ(spies[1]->m_baseCalls, calls[1]);
    EXPECT_EQ(spies[2]->m_baseCalls, calls[2] + 1);
}

TEST(Painter_VerticalWidgets, BadIndexesAnswerWithTheFirstColumn)
{
    Painter_VerticalWidgets w(2);
    // An index outside the columns gives column 0 rather than a null pointer. With two columns, 2
    // is the first index past the end.
    EXPECT_EQ(w.colWidget(7), w.m_columns[0]);
    EXPECT_EQ(w.label(-1), w.m_columns[0]->m_label);
    EXPECT_EQ(w.topBar(2), w.m_columns[0]->m_topBar);
    EXPECT_EQ(w.colWidget(1), w.m_columns[1]);
    w.setHorzTitle(5, "ignored");
    w.setHorzTitle(1, "Offset");
    EXPECT_EQ(w.m_columns[1]->m_hAxis->m_title, "Offset");
    EXPECT_EQ(w.m_vAxis->m_title, "Time");
}

TEST(Painter_VerticalWidgets, TwoColumnsWithACurveEach)
{
    Painter_VerticalWidgets w(2);
    w.addRenderable_Base(0, curve({0, 500, 1000}), 0);
    w.addRenderable_Base(1, curve({1000, 500, 0}), 0);
    ASSERT_TRUE(showWithRange(w, 500, 400));
    const QImage img = showAndGrab(&w, "TwoColumns");
    for (int i = 0; i < 2; ++i) {
        auto* c = w.m_columns[size_t(i)];
        const Viewport2D& v = *c->m_viewport;
        // The grabbed image covers the whole window, so a position in the plot has to be shifted
        // by the plot's place in it.
        const QPoint origin = c->m_painter->mapTo(&w, QPoint(0, 0));
        // The middle sample (x 1, time 500) of each curve.
        const QPoint at = origin + QPoint(int(v.m_ScaleX * 1 + v.m_OffsetX), int(v.m_ScaleY * 500 + v.m_OffsetY));
        // One black pixel in the 3 by 3 block is enough, since cutting to integers can put the
        // computed point a pixel beside the curve.
        int dark = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                dark += img.pixelColor(at + QPoint(dx, dy)) == QColor(Qt::black);
        EXPECT_GT(dark, 0) << i;
    }
}

TEST(Painter_HorizontalWidgets, RowCountsWeightsAndLayout)
{
    // The row count is held between 1 and 10.
    EXPECT_EQ(Painter_HorizontalWidgets(nullptr, 0).m_rows.size(), 1u);
    EXPECT_EQ(Painter_HorizontalWidgets(nullptr, 12).m_rows.size(), 10u);

    Painter_HorizontalWidgets w(nullptr, 3);
    w.setHeightWeight(2, 20);
    w.resize(400, 440);
    w.placeWidgets();
    // The band takes 40 pixels and a gap of 4, and two more gaps of 4 separate the rows, leaving
    // 440 - 44 - 8 = 388. Row 2 with weight 20 gets half, 194, and the other two 97 each, which
    // makes their default weight 10.
    EXPECT_EQ(w.m_rows[0]->geometry(), QRect(0, 44, 400, 97));
    EXPECT_EQ(w.m_rows[1]->geometry(), QRect(0, 145, 400, 97));
    EXPECT_EQ(w.m_rows[2]->geometry(), QRect(0, 246, 400, 194));
    // The band leaves out 60 pixels on the left and 70 on the right, as the rows do around their
    // plots, so one x pixel means the same offset in both.
    EXPECT_EQ(w.m_hAxis->geometry(), QRect(60, 0, 270, 40));
    // Weights are held between 1 and 100, so a row cannot be weighted down to nothing.
    w.setHeightWeight(0, 0);
    EXPECT_EQ(w.m_rows[0]->m_heightWeight, 1);
    w.setHeightWeight(0, 500);
    EXPECT_EQ(w.m_rows[0]->m_heightWeight, 100);
    w.setHeightWeight(9, 50); // ignored
    w.setNumVisible(-3);
    EXPECT_EQ(w.m_numVisible, 0);
    w.setNumVisible(8);
    EXPECT_EQ(w.m_numVisible, 3);
    EXPECT_EQ(w.colorArray(7), w.m_rows[0]->colorScale());
    EXPECT_EQ(w.colorArray(1), w.m_rows[1]->colorScale());

    auto* row = w.m_rows[1];
    row->placeWidgets(); // a hidden row gets no resize event
    EXPECT_EQ(row->m_painter->geometry(), QRect(60, 0, 270, row->height()));
    EXPECT_EQ(row->m_colorWidget->geometry(), QRect(330, 0, 70, row->height()));
    EXPECT_EQ(row->m_viewport->m_ScaleMethod, 2);
}

TEST(Painter_HorizontalWidgets, SharedBandLocksEveryRowAndAClickReturnsTheMergedExtent)
{
    Painter_HorizontalWidgets w(nullptr, 3);
    w.addRenderable(0, std::make_shared<SpyRenderable>(0, 10, 0, 5), 0);
    w.addRenderable(1, std::make_shared<SpyRenderable>(5, 20, 0, 1), 0);
    w.resize(500, 440);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.placeWidgets();
    // Row 2 has no renderable. Its own range of 100 to 200 would spoil the merged extent if it
    // were counted, and would be overwritten if the row were not skipped.
    Viewport2D& empty = *w.m_rows[2]->m_viewport;
    empty.setWorldX(100, 200);
    empty.setWorldY(0, 1);
    w.unzoom();
    for (int i = 0; i < 2; ++i) {
        // The margin is 1 % of each row's own width before merging: 0 to 10 becomes -0.1 to 10.1,
        // and 5 to 20 becomes 4.85 to 20.15. The smallest and largest of these go to both rows.
        EXPECT_DOUBLE_EQ(w.m_rows[size_t(i)]->m_viewport->m_WorldXMin, -0.1) << i; // [0, 10] less 1 %
        EXPECT_DOUBLE_EQ(w.m_rows[size_t(i)]->m_viewport->m_WorldXMax, 20.15) << i; // [5, 20] plus 1 %
    }
    // Only x is merged; this row keeps its own vertical limit of 1 although row 0 reaches 5.
    EXPECT_DOUBLE_EQ(w.m_rows[1]->m_viewport->m_WorldYMax, 1);
    EXPECT_DOUBLE_EQ(empty.m_WorldXMin, 100);

    settle();
    const Viewport2D& v0 = *w.m_rows[0]->m_viewport;
    // Positions computed in row 0's plot can be used on the band because the two line up
    // horizontally.
    const int a = int(v0.m_ScaleX * 4 + v0.m_OffsetX), b = int(v0.m_ScaleX * 12 + v0.m_OffsetX);
    drag(w.m_hAxis, QPoint(a, 20), QPoint(b, 20), Qt::LeftButton);
    EXPECT_TRUE(w.m_lockX);
    for (int i = 0; i < 2; ++i) {
        const Viewport2D& v = *w.m_rows[size_t(i)]->m_viewport;
        // In the rows a zoom shows in the view limits and the zoom flag, unlike the columns above,
        // where the world limits are checked.
        EXPECT_TRUE(v.m_ZoomX);
        EXPECT_NEAR(v.m_ViewXMin, 4, 0.2);
        EXPECT_NEAR(v.m_ViewXMax, 12, 0.2);
    }
    EXPECT_FALSE(empty.m_ZoomX);

    click(w.m_hAxis, QPoint(a, 20));
    EXPECT_FALSE(w.m_lockX);
    EXPECT_FALSE(w.m_rows[1]->m_viewport->m_ZoomX);
    // The view goes back to the merged extent, not to this row's own start of 4.85.
    EXPECT_DOUBLE_EQ(w.m_rows[1]->m_viewport->m_ViewXMin, -0.1);
    EXPECT_DOUBLE_EQ(w.m_rows[1]->m_viewport->m_ViewXMax, 20.15);
}

TEST(Painter_HorizontalWidgets, ThreeRowsAsAUserSeesThem)
{
    Painter_HorizontalWidgets w(nullptr, 3);
    w.addRenderable(0, curve({0, 10, 0}), 0);
    w.addRenderable(1, curve({5, 5, 5, 6}), 0);
    // This curve starts at x 1 and covers only about a third of the shared extent, so it is the
    // shortest of the three on screen.
    w.addRenderable(2, curve({3, 1}, 1), 0);
    w.setHorizontalTitle("Offset");
    w.resize(500, 440);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.placeWidgets();
    w.unzoom();
    settle();
    const QImage img = showAndGrab(&w, "ThreeRows");
    for (int i = 0; i < 3; ++i) {
        auto* row = w.m_rows[size_t(i)];
        const QRect plot(row->m_painter->mapTo(&w, QPoint(0, 0)), row->m_painter->size());
        EXPECT_GT(countColour(img, plot, Qt::black), 20) << i;
    }
}

TEST(Painter_CompositeWidget_Grid, LayoutAndTheFirstFrameLeads)
{
    Painter_CompositeWidget_Grid g(2, 2, false, false);
    EXPECT_EQ(g.m_frames.size(), 4u);
    // A bad position gives the first frame. Ids run through the second index first: get(1, 0) is 1
    // * 2 + 0 = 2.
    EXPECT_EQ(g.get(5, 0), g.m_frames[0]);
    EXPECT_EQ(g.get(1, 0)->m_id, 2);
    std::vector<std::shared_ptr<SpyRenderable>> spies;
    for (auto* f : g.m_frames) {
        spies.push_back(std::make_shared<SpyRenderable>(0, 10, 0, 10));
        f->addRenderable_Base(spies.back(), 0);
    }
    g.resize(400, 300);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.placeWidgets();
    // Each cell is 200 by 150 with a 10 pixel gap at its left and top, leaving 190 by 140 for the
    // frame.
    EXPECT_EQ(g.get(1, 1)->geometry(), QRect(210, 160, 190, 140));
    EXPECT_EQ(g.get(0, 0)->geometry(), QRect(10, 10, 190, 140));
    for (auto* f : g.m_frames)
        f->placeWidgets();
    g.unzoomAll();
    settle();

    g.get(0, 0)->handleZoom(false, 2, 6, 3, 7);
    settle();
    const Viewport2D& lead = *g.get(0, 0)->m_viewport;
    // The requested window is 4 wide, but equal scaling may widen it to fit the plot's shape, so
    // the check only asks for clearly less than the full 10.
    EXPECT_LT(lead.m_ViewXMax - lead.m_ViewXMin, 7);
    // The same window, within the pixel that the equal-scale centring may move it by.
    const double pixel = 1.0 / lead.m_ScaleX;
    for (size_t i = 1; i < 4; ++i) {
        const Viewport2D& v = *g.m_frames[i]->m_viewport;
        EXPECT_TRUE(v.m_ZoomX && v.m_ZoomY) << i;
        EXPECT_NEAR(v.m_ViewXMin, lead.m_ViewXMin, pixel) << i;
        EXPECT_NEAR(v.m_ViewXMax, lead.m_ViewXMax, pixel) << i;
        // The smaller of the two limits is compared, so the check holds whichever way the vertical
        // axis runs.
        EXPECT_NEAR(std::min(v.m_ViewYMin, v.m_ViewYMax), std::min(lead.m_ViewYMin, lead.m_ViewYMax), pixel) << i;
    }

    // These are copies, because lead refers to the live viewport and would follow a change.
    const double leadMin = lead.m_ViewXMin, otherMin = g.get(0, 1)->m_viewport->m_ViewXMin;
    // Zooming a frame other than the first must move that frame alone.
    g.get(1, 1)->handleZoom(false, 1, 2, 1, 2);
    settle();
    EXPECT_DOUBLE_EQ(g.get(1, 1)->m_viewport->m_WorldXMin, 1);
    EXPECT_DOUBLE_EQ(lead.m_ViewXMin, leadMin);
    EXPECT_DOUBLE_EQ(g.get(0, 1)->m_viewport->m_ViewXMin, otherMin);
    showAndGrab(&g, "Grid");

    g.clearAll();
    EXPECT_TRUE(g.get(1, 0)->m_painter->m_ImageWrapper->m_Base.empty());
}
