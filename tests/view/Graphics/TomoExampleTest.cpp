// The node-layout comparison: its surface against a numpy reference, both node layouts, its world
// extent, and the two panels as drawn.

#include "PlotHarness.h"
#include "TestSupport.h"

#include "Graphics/PR_TomoExample.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The smoothed surface's minimum and maximum, then its samples at x = 50, 150, … 3950.
std::vector<double> numpySurface()
{
    const std::string script = "import numpy as np\n"
                               "i = np.arange(4000)\n"
                               "s = 660*np.cos(3.14159*i/4000) + 220*np.sin(14.137155*i/4000)\n"
                               "for _ in range(30):\n"
                               "    x = s.copy()\n"
                               "    s[1:-1] = 0.25*x[:-2] + 0.5*x[1:-1] + 0.25*x[2:]\n"
                               "    s[0] = 0.5*x[0] + 0.5*x[1]\n"
                               "    s[-1] = 0.5*x[-2] + 0.5*x[-1]\n"
                               "print(repr(s.min()), repr(s.max()))\n"
                               "print(' '.join(repr(v) for v in s[50::100]))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status);
    EXPECT_EQ(status, 0) << out;
    std::istringstream in(out);
    std::vector<double> values;
    for (double v = 0; in >> v;)
        values.push_back(v);
    return values;
}

bool near(const QImage& image, QPoint p, const QColor& colour, int radius)
{
    for (int dx = -radius; dx <= radius; ++dx)
        for (int dy = -radius; dy <= radius; ++dy) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && image.pixelColor(q) == colour)
                return true;
        }
    return false;
}

} // namespace

TEST(TomoExample, NodeLayoutsHangFromTheReferenceSurface)
{
    PR_TomoExample r;
    const std::vector<double> ref = numpySurface();
    ASSERT_EQ(ref.size(), 42u);
    EXPECT_NEAR(r.m_min, ref[0], 1e-9);
    EXPECT_NEAR(r.m_max, ref[1], 1e-9);
    EXPECT_DOUBLE_EQ(r.m_bottom, r.m_max - 3000);
    EXPECT_DOUBLE_EQ(r.m_topLayer, r.m_min + 30);
    EXPECT_DOUBLE_EQ(r.m_panelOffset, r.m_bottom - 2000);

    // 40 columns of 16 VNS nodes: the first on the surface, the last at the common bottom, the
    // spacing growing downwards.
    ASSERT_EQ(r.m_vnsNodes.size(), 640u);
    for (size_t c = 0; c < 40; ++c) {
        const double x = 50.0 + 100.0 * static_cast<double>(c);
        const auto* column = &r.m_vnsNodes[c * 16];
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ(column[j].first, x);
        EXPECT_NEAR(column[0].second, ref[2 + c], 1e-9) << "column " << c;
        EXPECT_NEAR(column[15].second, r.m_bottom, 0.01) << "column " << c;
        const double firstGap = column[0].second - column[1].second;
        const double lastGap = column[14].second - column[15].second;
        EXPECT_NEAR(lastGap / firstGap, 3.0, 1e-3) << "column " << c;
    }

    // 640 flat-layer nodes on 16 elevations shared by every column, from the top layer down to
    // the bottom.
    ASSERT_EQ(r.m_flatNodes.size(), 640u);
    std::set<double> elevations;
    for (size_t k = 0; k < r.m_flatNodes.size(); ++k) {
        EXPECT_EQ(r.m_flatNodes[k].first, r.m_vnsNodes[k].first);
        EXPECT_DOUBLE_EQ(r.m_flatNodes[k].second, r.m_flatNodes[k % 16].second);
        elevations.insert(r.m_flatNodes[k].second);
    }
    EXPECT_EQ(elevations.size(), 16u);
    EXPECT_DOUBLE_EQ(*elevations.rbegin(), r.m_min + 30);
    EXPECT_NEAR(*elevations.begin(), r.m_bottom, 1e-9);

    auto x = Bounds::instance();
    auto y = Bounds::instance();
    r.pri_WorldBounds(x, y, 1000);
    EXPECT_DOUBLE_EQ(x->m_min, -600);
    EXPECT_DOUBLE_EQ(x->m_max, 4600);
    EXPECT_DOUBLE_EQ(y->m_min, r.m_panelOffset + r.m_bottom - 1000);
    EXPECT_DOUBLE_EQ(y->m_max, r.m_topLayer + 1000);
    auto values = Bounds::instance();
    r.pri_ColorBounds(values, 1000);
    EXPECT_FALSE(values->m_valid);
}

TEST(TomoExample, DrawsTheSurfaceAndNodesInBothPanels)
{
    PR_TomoExample r;
    auto bx = Bounds::instance();
    auto by = Bounds::instance();
    r.pri_WorldBounds(bx, by, 1000);
    const int w = 1000, h = 800;
    const double sx = (w - 1) / (bx->m_max - bx->m_min);
    const double sy = -(h - 1) / (by->m_max - by->m_min);
    auto v = manualViewport(sx, -sx * bx->m_min, sy, -sy * by->m_max, w, h);
    const QImage image = paintDirect(r, v, nullptr, "tomo_example");

    const QColor red(255, 0, 0), blue(0, 0, 255);
    const auto pixel = [&](double wx, double wy) { return QPoint(int(sx * wx + v->m_OffsetX), int(sy * wy + v->m_OffsetY)); };
    const double* s = r.m_surface->data();
    // The world extent ends 1000 above the top layer, which the surface's crest exceeds:
    // the upper panel shows the surface only where it lies below that.
    EXPECT_LT(pixel(300, s[300]).y(), 0);
    for (int i : {1500, 2900, 3800})
        EXPECT_TRUE(near(image, pixel(i, s[i]), red, 1)) << "upper surface at " << i;
    for (int i : {0, 300, 1500, 2900, 3800, 3998})
        EXPECT_TRUE(near(image, pixel(i, s[i] + r.m_panelOffset), red, 1)) << "lower surface at " << i;
    // Node rings: the bottom of every VNS column and every flat layer node, clear of the surface.
    for (size_t k : {15u, 15u + 16 * 20, 639u}) {
        const auto& n = r.m_vnsNodes[k];
        EXPECT_TRUE(near(image, pixel(n.first, n.second), blue, 4)) << "VNS node " << k;
        EXPECT_FALSE(near(image, pixel(n.first, n.second), blue, 1)) << "ring, not disc " << k;
    }
    for (size_t k : {5u, 16u * 39 + 15}) {
        const auto& n = r.m_flatNodes[k];
        EXPECT_TRUE(near(image, pixel(n.first, n.second + r.m_panelOffset), blue, 4)) << "flat node " << k;
    }
    // Titles above each panel and the word "Surface" left of the lower surface's start, in dark
    // text pixels (the edges of black glyphs are grey).
    const QPoint top = pixel(2000, r.m_topLayer + 200);
    const QPoint lowerTop = pixel(2000, r.m_topLayer + 200 + r.m_panelOffset);
    const QPoint word = pixel(0, s[0] + r.m_panelOffset);
    EXPECT_GT(countDark(image, QRect(0, top.y() - 29, w, 29)), 100);
    EXPECT_GT(countDark(image, QRect(0, lowerTop.y() - 29, w, 29)), 50);
    EXPECT_GT(countDark(image, QRect(0, word.y() - 19, word.x() - 3, 27)), 20);
}
