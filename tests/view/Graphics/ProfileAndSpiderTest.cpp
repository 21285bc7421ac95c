// The travel-time profile renderables (velocity staircases against elevation) and the spider
// plot of error vectors.

#include "PlotHarness.h"

#include "Graphics/PR_Eikonal_2D_1D.h"
#include "Graphics/PR_TomoCellProfile_1D.h"
#include "Graphics/Spider_Widget.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"
#include "VNS/Eikonal_2D.h"
#include "VNS/Eikonal_2D_1D.h"
#include "VNS/TomoCellProfile.h"
#include "VNS/TomoCellProfile_1D.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const QColor Blue(0, 0, 255);

// Three cells centred at 0, −10, −20 with velocities 2000, 1000, 4000 and the given ray counts.
std::shared_ptr<Eikonal_2D_1D> eikonal(std::vector<int> rays)
{
    // A fresh Eikonal_2D_1D holds neither the slowness grid nor the pick counts, so both are
    // supplied here by hand. The renderable needs the two together: slowness gives the velocity,
    // and the count decides whether a cell is drawn.
    auto e = std::make_shared<Eikonal_2D_1D>(3, 10);
    auto s = Array_Double_2D::instance(1, 3);
    // Velocity is 1000 divided by slowness, so 0.5, 1.0 and 0.25 give 2000, 1000 and 4000.
    s->put(0, 0, 0.5);
    s->put(0, 1, 1.0);
    s->put(0, 2, 0.25);
    e->Profile->m_data2d["Slowness"] = s;
    e->m_pickCount = Array_I32_1D::instance(3);
    // The vector must hold at least three counts, because the index is not checked.
    for (int i = 0; i < 3; ++i)
        e->m_pickCount->m_data[i] = rays[size_t(i)];
    return e;
}

// Velocity / 20 + 10 across, elevation × −4 + 40 down.
std::shared_ptr<Viewport2D> profileView()
{
    // With these factors velocity 2000 falls on column 110 and 4000 on column 210, while
    // elevations 0, −5, −15 and −20 fall on rows 40, 60, 100 and 120. The pixel checks below rest
    // on these numbers.
    return manualViewport(0.05, 10, -4, 40, 230, 160);
}

} // namespace

TEST(PR_Eikonal_2D_1D, GapsBreakTheStaircase)
{
    PR_Eikonal_2D_1D r(eikonal({3, 0, 2}));
    auto x = Bounds::instance(), y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 2000); // 0.5 → 2000; the middle cell (1000) has no rays
    EXPECT_DOUBLE_EQ(x->m_max, 4000);
    // Elevation reaches half a cell beyond the outer centres: −20 − 5 and 0 + 5.
    EXPECT_DOUBLE_EQ(y->m_min, -25);
    EXPECT_DOUBLE_EQ(y->m_max, 5);
    r.m_velocityMin = 500;
    r.m_velocityMax = 6000;
    // A new Bounds is needed for each question, since the range left by the call before would hide
    // what this call adds.
    x = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 2000); // not added until asked
    r.m_useVelocityRange = true;
    x = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 500);

    QImage img = paintDirect(r, profileView(), nullptr, "EikonalGap");
    EXPECT_EQ(img.pixelColor(110, 40), Blue);  // 2000 at elevation 0
    EXPECT_EQ(img.pixelColor(210, 120), Blue); // 4000 at −20
    // The area covers columns 20 to 99 and stops short of the vertical line at column 110. A step
    // down to 1000 would run from column 110 to column 60 and be counted here.
    EXPECT_EQ(countColour(img, QRect(20, 58, 80, 5), Blue), 0);  // no step at −5 (towards 1000)
    EXPECT_EQ(countColour(img, QRect(20, 98, 180, 5), Blue), 0); // nor at −15

    PR_Eikonal_2D_1D all(eikonal({1, 1, 1}));
    img = paintDirect(all, profileView(), nullptr, "EikonalSteps");
    // Column 85 is halfway between 60 (velocity 1000) and 110 (velocity 2000), so only a
    // horizontal step can colour it. Column 150 does the same for the step from 60 to 210.
    EXPECT_EQ(img.pixelColor(85, 60), Blue);   // 2000 → 1000 at −5
    EXPECT_EQ(img.pixelColor(150, 100), Blue); // 1000 → 4000 at −15

    PR_Eikonal_2D_1D fresh(std::make_shared<Eikonal_2D_1D>(3, 10)); // no update yet: nothing
    x = Bounds::instance();
    // The y range is still valid from the calls above, so only x can show that nothing was added.
    fresh.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid);
}

TEST(PR_TomoCellProfile_1D, OneCellIsOneVerticalSegment)
{
    auto t = std::make_shared<TomoCellProfile_1D>(2, 1, 10, 2);
    t->Profile->data_2d_get("Slowness")->put(0, 0, 0.5);
    PR_TomoCellProfile_1D r(t);
    auto x = Bounds::instance(), y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 2000);
    EXPECT_DOUBLE_EQ(x->m_max, 2000);
    // The elevation is read from the profile, so the checks follow wherever the constructor puts
    // the cell. The range is 10 units high with BottomZ in the middle.
    const double bottom = t->Profile->BottomZ;
    EXPECT_DOUBLE_EQ(y->m_min, bottom - 5);
    EXPECT_DOUBLE_EQ(y->m_max, bottom + 5);

    ShownPlot plot(300, 260, false);
    plot.frame.setScaleMethod(1);
    plot.add(std::make_shared<PR_TomoCellProfile_1D>(t));
    // One cell gives a velocity range of zero width, 2000 to 2000. This second renderable widens
    // it to 1000 to 3000, and its fully transparent colour leaves no visible mark. It has to be
    // added before fit() for its range to count.
    auto wide = std::make_shared<PR_TomoCellProfile_1D>(t);
    wide->m_useVelocityRange = true;
    wide->m_velocityMin = 1000;
    wide->m_velocityMax = 3000;
    wide->m_color = QColor(0, 0, 0, 0);
    plot.add(wide);
    plot.fit();
    const QImage img = plot.grab("TomoOneCell");
    const QPoint mid = plot.plotOrigin() + plot.pixel(2000, bottom);
    EXPECT_EQ(img.pixelColor(mid), Blue);
    const QRect plotRect(plot.plotOrigin(), plot.frame.m_painter->size());
    // Each comparison yields 0 or 1, so the sums count blue pixels along the column and the row
    // through the middle of the segment.
    int blueRows = 0, blueColumns = 0;
    for (int yy = plotRect.top(); yy <= plotRect.bottom(); ++yy)
        blueRows += img.pixelColor(mid.x(), yy) == Blue;
    for (int xx = plotRect.left(); xx <= plotRect.right(); ++xx)
        blueColumns += img.pixelColor(xx, mid.y()) == Blue;
    EXPECT_GT(blueRows, 50);   // the one vertical segment
    EXPECT_LE(blueColumns, 3); // and no horizontal one: its width only
}

TEST(Spider_Widget, SpokesRingsAndScale)
{
    Spider_Widget w(nullptr);
    w.resize(200, 200);
    QImage img = showAndGrab(&w, "SpiderEmpty");
    EXPECT_EQ(countColour(img, img.rect(), Qt::white), 200 * 200);

    w.add(3, 4, Qt::red, 5);
    w.update();
    img = showAndGrab(&w, "SpiderOne");
    EXPECT_DOUBLE_EQ(w.m_maxY, 4);
    // 98 / 4 = 24.5 px per unit: (100, 100) to (173, 2), drawn in black whatever colour was given.
    EXPECT_EQ(img.pixelColor(100, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(173, 2), QColor(Qt::black));
    // Halfway along the spoke, at (1.5, 2), lies pixel (136.75, 51). Three columns are searched to
    // allow for rounding.
    EXPECT_GT(countColour(img, QRect(135, 51, 3, 1), Qt::black), 0);
    // This pixel is straight below the centre, while the spoke runs up to the right, so grey here
    // can only come from a ring.
    const QColor ring = img.pixelColor(100, 150);
    EXPECT_TRUE(ring == QColor(192, 192, 192) || ring == QColor(222, 222, 222));
    EXPECT_EQ(countColour(img, img.rect(), Qt::red), 0);

    // Clearing has to reset the scale as well as the items. With the old maximum of 4 the next
    // spoke would be about 1 px long instead of 49.
    w.clear();
    w.add(0.05, 0, Qt::black, 1); // below 0.1: drawn against 0.1, so 980 px per unit
    w.update();
    img = showAndGrab(&w, "SpiderSmall");
    EXPECT_EQ(img.pixelColor(149, 100), QColor(Qt::black));
    EXPECT_NE(img.pixelColor(152, 100), QColor(Qt::black));

    w.clear();
    w.add(20000, 0, Qt::black, 1); // above 10000: drawn against 10000, the spoke leaves the circle
    w.update();
    img = showAndGrab(&w, "SpiderLarge");
    // At 98 px per 10000 the spoke is 196 px long and would end at column 296, so it still covers
    // the last column of the widget.
    EXPECT_EQ(img.pixelColor(199, 100), QColor(Qt::black));
}

TEST(Spider_Widget, ClearKeepsTheStorageAndDrawsOnlyTheNewItems)
{
    Spider_Widget w(nullptr);
    w.resize(200, 200);
    // The order matters below: the fourth record, index 3, is the downward spoke of −4.
    for (double y : {4.0, 3.0, 2.0, -4.0, -3.0})
        w.add(0, y, Qt::black, 1);
    w.clear();
    EXPECT_EQ(w.m_count, 0);
    EXPECT_DOUBLE_EQ(w.m_maxX, 0.1);
    w.add(4, 0, Qt::black, 1);
    w.add(-4, 0, Qt::black, 1);
    w.add(0, 4, Qt::black, 1);
    // The three new items reuse the first three slots, so five records stay allocated while
    // m_count limits what is drawn.
    EXPECT_EQ(w.m_items.size(), 5u);
    EXPECT_EQ(w.m_count, 3);
    EXPECT_DOUBLE_EQ(w.m_items[3]->y, -4); // the earlier record stays
    // The largest value is 4 again, so each spoke is 98 px long and the pixels 50 px from the
    // centre lie about halfway along it.
    const QImage img = showAndGrab(&w, "SpiderThree");
    EXPECT_EQ(img.pixelColor(150, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(50, 100), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(100, 50), QColor(Qt::black));
    EXPECT_NE(img.pixelColor(100, 150), QColor(Qt::black)); // the old downward spokes are gone
}
