// The curve, spectrum and grid-outline renderables.

#include "PlotHarness.h"
#include "SyntheticMergeFixture.h"

#include "Graphics/PR_Array_Float_1D.h"
#include "Graphics/PR_FFT_1D.h"
#include "Graphics/PR_GridExtents.h"
#include "Graphics/PR_ModelGrid.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Numerics/FFT_1D.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(PR_FFT_1D, StemsAtTheBinFrequencies)
{
    auto trace = Array_Float_1D::instance(8);
    trace->confirm_length(8);
    for (int i = 0; i < 8; ++i)
        trace->put(uint64_t(i), float(i % 2 == 0 ? 1 : 0) + 0.5f * float(i == 3));
    auto fft = std::make_shared<FFT_1D>();
    ASSERT_TRUE(fft->forward(trace, 1));
    PR_FFT_1D r;
    auto x = Bounds::instance(), y = Bounds::instance();
    // Bounds from a renderable without data stay invalid, so that it has no say in the fitted
    // view.
    r.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid); // no transform yet
    r.m_fft = fft;
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 0);
    // The x bounds end at 70 although stems are drawn up to 93.75 Hz; the fit doesn't reach for
    // the last one.
    EXPECT_DOUBLE_EQ(x->m_max, 70);
    EXPECT_DOUBLE_EQ(y->m_min, 0);

    // 2 px per Hz from x 10, magnitude up from y 180: stems at 0, 31.25, 62.5 and 93.75 Hz.
    ShownPlot plot(300, 260, false);
    // A second object is needed because the frame takes a shared pointer, while r lives on the
    // stack.
    auto shown = std::make_shared<PR_FFT_1D>();
    shown->m_fft = fft;
    const QImage img = paintDirect(r, manualViewport(2, 10, -40, 180, 220, 200), nullptr, "Spectrum");
    const auto m = fft->magnitude();
    int stems = 0;
    for (int i = 0; i < 4; ++i) {
        // For i = 1 this is 2 * 31.25 + 10 = 72.5, cut to column 72.
        const int px = int(2 * (i * 31.25) + 10);
        const int top = int(-40 * m->get(uint64_t(i)) + 180);
        EXPECT_EQ(img.pixelColor(px, top), QColor(Qt::black)) << i; // the marker
        // Short stems are hidden under their marker, so blue is looked for only where there is
        // room, a little below the middle of the stem.
        if (top + 6 < 179) {
            EXPECT_EQ(img.pixelColor(px, (top + 180) / 2 + 3), QColor(0, 0, 255)) << i; // the stem
            ++stems;
        }
    }
    // Keeps the loop from passing without having looked at a single stem.
    EXPECT_GT(stems, 0);
    EXPECT_EQ(countColour(img, QRect(2 * 125 + 10 - 8, 0, 16, 200), Qt::black), 0); // no fifth bin
    plot.frame.setScaleMethod(1);
    plot.add(shown);
    plot.fit();
    plot.grab("SpectrumPlot");
}

TEST(PR_GridExtents, BoundsOneNodeBeyondTheDrawnNodes)
{
    auto e = std::make_shared<GridExtents>();
    e->setBuffer(0);
    e->add(0, 0);
    e->add(40, 20);
    e->setBinSizes(10, 10);
    ASSERT_TRUE(e->valid());
    // Nodes are counted at both ends: 40 / 10 + 1 = 5 and 20 / 10 + 1 = 3.
    ASSERT_EQ(e->m_countU, 5);
    ASSERT_EQ(e->m_countV, 3);
    PR_GridExtents r;
    r.m_extents = e;
    auto x = Bounds::instance(), y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, e->getX(0, 0));
    // The last drawn node in u is 4, and the bound is node 5. In the same way v ends at node 3,
    // not 2.
    EXPECT_DOUBLE_EQ(x->m_max, e->getX(5, 0));
    EXPECT_DOUBLE_EQ(y->m_max, e->getY(0, 3));
    const QImage img = paintDirect(r, manualViewport(2, 20, -2, 100, 140, 120), nullptr, "Extents");
    // One black pixel for each of the 5 * 3 nodes, and nothing else in black.
    EXPECT_EQ(countColour(img, img.rect(), Qt::black), 15);
    EXPECT_EQ(img.pixelColor(int(2 * e->getX(4, 2) + 20), int(-2 * e->getY(4, 2) + 100)), QColor(Qt::black));

    PR_GridExtents empty;
    // Extents that never received a point are not valid and must leave the bounds untouched.
    empty.m_extents = std::make_shared<GridExtents>();
    auto x2 = Bounds::instance(), y2 = Bounds::instance();
    empty.pri_WorldBounds(x2, y2, 0);
    EXPECT_FALSE(x2->m_valid);
}

TEST(PR_Array_Float_1D, OneSampleBoundsButNoCurve)
{
    auto values = Array_Float_1D::instance(1);
    values->confirm_length(1);
    values->put(0, 7);
    auto r = PR_Array_Float_1D::instance();
    r->m_values = values;
    r->m_x0 = 5;
    r->m_dx = 2;
    auto x = Bounds::instance(), y = Bounds::instance();
    r->pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 5);
    // The bound lies one step past the sample, 5 + 2 = 7, so even a single sample has some width.
    EXPECT_DOUBLE_EQ(x->m_max, 7);
    EXPECT_DOUBLE_EQ(y->m_min, 7);
    QImage img = paintDirect(*r, manualViewport(1, 0, -1, 100), nullptr, "OneSample");
    // One sample gives no segment to draw, so the 200 by 200 image stays white.
    EXPECT_EQ(countColour(img, img.rect(), Qt::white), 200 * 200);

    // The samples lie at x 0, 50 and 100. The second half is flat at 50, so the point (75, 50) is
    // on the curve without depending on how a slope is rounded.
    auto curve = Array_Float_1D::instance(3);
    curve->confirm_length(3);
    curve->put(0, 10);
    curve->put(1, 50);
    curve->put(2, 50);
    r->m_values = curve;
    r->m_x0 = 0;
    r->m_dx = 50;
    ShownPlot plot(300, 260, false);
    plot.add(r);
    plot.fit();
    img = plot.grab("Curve");
    // pixel() counts from the plot's corner but the grab shows the whole frame, hence the added
    // origin.
    EXPECT_EQ(img.pixelColor(plot.plotOrigin() + plot.pixel(75, 50)), QColor(Qt::black));
}

TEST(PR_ModelGrid, EveryTwentiethLineOfTheMergeGrid)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    fixture.merge->grid_get()->set(0, 0, 10, 0, 41, 41); // large enough not to be refitted
    // Spacing 10 at half a pixel per unit puts neighbouring nodes 5 pixels apart.
    PR_ModelGrid r(fixture.merge);
    // Node (u, v) at pixel (5 + 5u, 205 − 5v).
    const QImage img = paintDirect(r, manualViewport(0.5, 5, -0.5, 205, 215, 215), nullptr, "ModelGrid");
    // The lines are half transparent on white, so a darkness threshold is used instead of a
    // comparison with black.
    const auto drawn = [&](int x, int y) { return img.pixelColor(x, y).lightness() < 200; };
    // Column u = 7 lies on no vertical line, so anything dark there belongs to the horizontal one.
    // The checks for the vertical lines use row v = 7 for the same reason.
    EXPECT_TRUE(drawn(5 + 5 * 7, 205 - 5 * 20));  // line v = 20
    EXPECT_TRUE(drawn(5 + 5 * 7, 205 - 5 * 40));  // line v = 40
    EXPECT_FALSE(drawn(5 + 5 * 7, 205 - 5 * 10)); // v = 10 is not drawn
    EXPECT_TRUE(drawn(5 + 5 * 20, 205 - 5 * 7));  // line u = 20
    EXPECT_FALSE(drawn(5 + 5 * 30, 205 - 5 * 7));
    EXPECT_NE(img.pixelColor(5 + 5 * 7, 205 - 5 * 20), QColor(Qt::black)); // half transparent
}
