// The grid and array renderables: cells coloured through the plot's colour array, masks and
// limits, vectors and grid lines, the bin grid of a volume and the elastic model's components.

#include "PlotHarness.h"

#include "Elastic/Elastic2D.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Elastic2D.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"

#include <QPainterPath>
#include <QPixmap>

#include <cmath>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// n1 × n2 values v(k, l).
std::shared_ptr<Array_Float_2D> grid(int n1, int n2, const std::function<float(int, int)>& v)
{
    auto a = Array_Float_2D::instance(n1, n2);
    for (int k = 0; k < n1; ++k)
        for (int l = 0; l < n2; ++l)
            a->put(k, l, v(k, l));
    return a;
}

// A 3 × 3 simple grid of values 3k + l, nodes 100 apart from (0, 0).
std::shared_ptr<PR_SimpleGrid> threeByThree()
{
    auto g = std::make_shared<PR_SimpleGrid>();
    g->insertArray(grid(3, 3, [](int k, int l) { return float(3 * k + l); }));
    return g;
}

// Inlines 1 … 10 at x = 10·inline, crosslines 1 … 5 at y = 10·crossline, array "Amp" = inline.
std::shared_ptr<Grid3D> binGrid()
{
    auto g = std::make_shared<Grid3D>();
    g->m_xPerInline = 10;
    g->m_yPerCrossline = 10;
    g->m_inlinePerX = 0.1;
    g->m_crosslinePerY = 0.1;
    g->m_binSizeInline = g->m_binSizeCrossline = 10;
    g->m_inlineMin = 1;
    g->m_inlineMax = 10;
    g->m_crosslineMin = 1;
    g->m_crosslineMax = 5;
    g->m_inlineCount = 10;
    g->m_crosslineCount = 5;
    g->m_valid = true;
    g->arrayFloat2D_put("Amp", grid(10, 5, [](int k, int) { return float(k + 1); }));
    return g;
}

// The colour table's use counts, then its count of values outside the table.
std::vector<int32_t> histogramCounts(const Painter_ColorArray& colours)
{
    std::vector<int32_t> counts(colours.m_Histogram->data(), colours.m_Histogram->data() + colours.m_Histogram->length());
    counts.push_back(int32_t(colours.m_HistogramOut));
    return counts;
}

// The pixels of image that differ from reference, and the pixels of reference left in the
// background grey (200, 210, 220).
std::pair<int, int> differingAndBackground(const QImage& image, const QImage& reference)
{
    int differing = 0, background = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            differing += image.pixel(x, y) != reference.pixel(x, y);
            background += reference.pixelColor(x, y) == QColor(200, 210, 220);
        }
    return {differing, background};
}

// A simple grid painted on a 77 × 71 image of the background grey (200, 210, 220) through its
// cell paths and as image pixels, the painter shifted, clipped and antialiased as given: both
// pictures and the colour table's counts of each; the image saved as `saveAs` unless empty.
struct BothRoutes {
    QImage reference, image;
    std::vector<int32_t> referenceCounts, counts;
};
BothRoutes paintBothRoutes(PR_SimpleGrid& g, const std::shared_ptr<Viewport2D>& v,
                           const std::shared_ptr<Painter_ColorArray>& colours, QPoint shift, QRect clip, bool antialias,
                           const std::string& saveAs)
{
    const auto paint = [&](bool asImage, std::vector<int32_t>& counts) {
        QImage image(77, 71, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 210, 220));
        colours->histogram_clear("", false);
        g.m_cellsAsImage = asImage;
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, antialias);
        p.translate(shift);
        if (!clip.isEmpty())
            p.setClipRect(clip);
        g.pri_RenderBase(p, v, colours, 0);
        p.end();
        counts = histogramCounts(*colours);
        return image;
    };
    BothRoutes both;
    both.reference = paint(false, both.referenceCounts);
    both.image = paint(true, both.counts);
    if (!saveAs.empty())
        both.image.save(QString::fromStdString((outputFolder() / (saveAs + ".png")).string()), "PNG");
    return both;
}

int greyColumns(const QImage& img, int y, const QColor& c, int* last)
{
    int n = 0;
    for (int x = 0; x < img.width(); ++x)
        if (img.pixelColor(x, y) == c) {
            ++n;
            *last = x;
        }
    return n;
}

} // namespace

TEST(PR_SimpleGrid, NodeCentreHasItsColourInAComposite)
{
    ShownPlot plot(400, 340);
    lockColours(*plot.frame.m_colorArray, 10, 0, 9);
    auto g = threeByThree();
    plot.add(g);
    plot.fit();
    const QImage img = plot.grab("SimpleGrid");
    EXPECT_EQ(img.pixelColor(plot.plotOrigin() + plot.pixel(100, 100)), plot.frame.m_colorArray->m_Colors[4]);
    EXPECT_EQ(img.pixelColor(plot.plotOrigin() + plot.pixel(200, 0)), plot.frame.m_colorArray->m_Colors[6]);
    auto x = Bounds::instance(), y = Bounds::instance();
    g->pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 0);
    EXPECT_DOUBLE_EQ(x->m_max, 200);
    EXPECT_DOUBLE_EQ(y->m_max, 200);
}

TEST(PR_SimpleGrid, TinyCellsAreEnlargedToThreePixels)
{
    auto g = threeByThree();
    QPainterPath path;
    EXPECT_FALSE(g->prepPath(nullptr, path));
    ASSERT_TRUE(g->prepPath(manualViewport(0.01, 50, -0.01, 50), path)); // 1 × 1 px cells
    const QRectF r = path.boundingRect();
    EXPECT_NEAR(r.width(), 3 / std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(r.height(), 3 / std::sqrt(2.0), 1e-9);
    g->prepPath(manualViewport(0.1, 50, -0.1, 50), path); // 10 px cells stay
    EXPECT_NEAR(path.boundingRect().width(), 10, 1e-9);
}

TEST(PR_SimpleGrid, LimitsAndMasksHideNodes)
{
    auto colours = lockedColours(10, 0, 9);
    auto v = manualViewport(0.1, 20, -0.1, 60, 80, 80); // node (k, l) at pixel (20 + 10k, 60 − 10l)
    auto g = threeByThree();
    g->m_limit = grid(3, 3, [](int k, int l) { return k == 0 && l == 0 ? 5.f : 0.5f; });
    g->m_limitMin = 0;
    g->m_limitMax = 1;
    QImage img = paintDirect(*g, v, colours, "Limit");
    EXPECT_EQ(img.pixelColor(20, 60), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(30, 50), colours->m_Colors[4]);
    auto c = Bounds::instance();
    g->pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 1);
    g->m_drawAll = true;
    img = paintDirect(*g, v, colours, "LimitDrawAll");
    EXPECT_EQ(img.pixelColor(20, 60), colours->m_Colors[0]);
    c = Bounds::instance();
    g->pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 1);

    // Unset limits filter nothing.
    auto open = threeByThree();
    open->m_limit = g->m_limit;
    c = Bounds::instance();
    open->pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 0);

    auto masked = threeByThree();
    masked->m_mask = Array_Bool_2D::instance(2, 2);
    masked->m_mask->clear(true);
    img = paintDirect(*masked, v, colours, "SmallMask");
    EXPECT_EQ(img.pixelColor(30, 50), colours->m_Colors[4]);
    EXPECT_EQ(img.pixelColor(40, 40), QColor(Qt::white)); // node (2, 2) lies outside the mask
    EXPECT_EQ(img.pixelColor(40, 60), QColor(Qt::white));
}

TEST(PR_SimpleGrid, CellsWrittenAsPixelsAreThePathsPixels)
{
    // An unrotated grid's cells written as image pixels must be the pixels the painter gives the
    // cell paths: cell edges at every 1/128 of a pixel (on pixel centres too, where the painter's
    // rounding decides, and on the 1/64 pixel it rounds to), y down and up, cells enlarged to 3 px and overlapping, far off the image,
    // a mask and a limit, a shifted and a clipped painter. Where the image cannot give the same
    // pixels (rotated cells, antialiasing, a translucent colour) the paths are kept.
    auto values = grid(23, 19, [](int k, int l) { return float(std::sin(0.4 * k) * std::cos(0.3 * l)); });
    auto limit = grid(23, 19, [](int k, int l) { return float((k * 5 + l * 3) % 7); });
    struct Case {
        const char* name;
        double sx, sy, angle;
        bool masked, antialias, translucent;
        QPoint shift;
        QRect clip;
    };
    const Case cases[] = {
        {"down", 0.0373, 0.0291, 0, false, false, false, QPoint(0, 0), QRect()},
        {"up_shifted", 0.05, -0.0413, 0, true, false, false, QPoint(3, -2), QRect()},
        {"whole_pixels", 0.04, -0.04, 0, false, false, false, QPoint(0, 0), QRect()},
        {"tiny_enlarged", 0.009, -0.011, 0, false, false, false, QPoint(1, 1), QRect()},
        {"clipped_limited", 0.061, 0.047, 0, true, false, false, QPoint(-1, 2), QRect(9, 7, 50, 41)},
        {"large_far", 1.7, -2.3, 0, false, false, false, QPoint(0, 0), QRect()},
        {"rotated", 0.0373, -0.0291, 0.3, false, false, false, QPoint(0, 0), QRect()},
        {"antialiased", 0.0373, -0.0291, 0, false, true, false, QPoint(0, 0), QRect()},
        {"translucent", 0.0373, -0.0291, 0, false, false, true, QPoint(0, 0), QRect()},
    };
    for (const Case& c : cases)
        for (int step = 0; step < 70; ++step) {
            const double fraction = step / 128.0;
            SCOPED_TRACE(std::string(c.name) + " offset +" + std::to_string(fraction));
            PR_SimpleGrid g;
            g.insertArray(values);
            g.m_angle = c.angle;
            g.m_x0 = 50;
            g.m_y0 = -30;
            if (c.masked) {
                g.m_drawAll = false;
                g.m_mask = Array_Bool_2D::instance(23, 19);
                for (int k = 0; k < 23; ++k)
                    for (int l = 0; l < 19; ++l)
                        g.m_mask->put(k, l, (k + 2 * l) % 5 != 0);
                g.m_limit = limit;
                g.m_limitMin = 1;
                g.m_limitMax = 5;
            }
            auto colours = lockedColours(13, -0.8, 0.9);
            if (c.translucent)
                colours->setColor(5, QColor(10, 200, 30, 128));
            colours->setColor(2, QColor(1, 2, 3, 0));
            const double oy = c.sy < 0 ? 70 + fraction : 1 + fraction;
            auto v = manualViewport(c.sx, 2 - fraction, c.sy, oy, 77, 71);
            const BothRoutes both = paintBothRoutes(g, v, colours, c.shift, c.clip, c.antialias,
                                                    step == 0 ? std::string("simplegrid_") + c.name : "");
            const auto [differing, background] = differingAndBackground(both.image, both.reference);
            EXPECT_EQ(differing, 0);
            EXPECT_GT(77 * 71 - background, 300) << "the reference draws the cells";
            EXPECT_EQ(both.counts, both.referenceCounts);
        }
    // The route each case takes: the image where it can give the paths' pixels.
    for (const Case& c : cases) {
        PR_SimpleGrid g;
        g.insertArray(values);
        g.m_angle = c.angle;
        auto colours = lockedColours(13, -0.8, 0.9);
        if (c.translucent)
            colours->setColor(5, QColor(10, 200, 30, 128));
        QImage image(77, 71, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing, c.antialias);
        QPainterPath path;
        ASSERT_TRUE(g.prepPath(manualViewport(c.sx, 2, c.sy, 30, 77, 71), path));
        EXPECT_EQ(g.drawCellsAsImage(p, path, *colours), c.angle == 0 && !c.antialias && !c.translucent) << c.name;
    }
}

TEST(PR_SimpleGrid, AGridOfFarMoreNodesThanPixelsDrawsAndCountsAsItsPaths)
{
    // A map of a large model: four or more nodes to a pixel each way, every cell enlarged to 3 px and
    // overlapping its neighbours, so that each pixel shows the last of many cells over it. The
    // pixels written from the last cell over each must be those of the cell paths drawn one
    // after another, and the counts of the colour table the same: masked, limited, a colour
    // that is transparent, values outside the table's range, a painter shifted and clipped.
    const int n1 = 311, n2 = 257;
    auto values = grid(n1, n2, [](int k, int l) { return float(std::sin(0.05 * k) * std::cos(0.07 * l) * 1.2); });
    auto limit = grid(n1, n2, [](int k, int l) { return float((k * 7 + l * 3) % 11); });
    auto mask = Array_Bool_2D::instance(n1, n2);
    for (int k = 0; k < n1; ++k)
        for (int l = 0; l < n2; ++l)
            mask->put(k, l, (k / 9 + l / 13) % 4 != 0);
    // A mask narrower than the values: the nodes beyond it do not pass.
    auto narrow = Array_Bool_2D::instance(n1 - 40, n2 - 30);
    narrow->clear(true);
    struct Case {
        const char* name;
        double sx, sy;
        bool masked, limited, drawAll, narrowMask;
        QPoint shift;
        QRect clip;
    };
    const Case cases[] = {
        {"down", 0.21, 0.23, false, false, false, false, QPoint(0, 0), QRect()},
        {"up_masked", 0.24, -0.19, true, false, false, false, QPoint(2, -1), QRect()},
        {"masked_limited", 0.17, -0.26, true, true, false, false, QPoint(0, 0), QRect(5, 9, 60, 50)},
        {"mask_ignored", 0.21, -0.21, true, true, true, false, QPoint(1, 3), QRect()},
        {"narrow_mask", 0.22, -0.20, false, false, false, true, QPoint(0, 0), QRect()},
    };
    for (const Case& c : cases)
        for (const double fraction : {0.0, 3 / 128.0, 0.5}) {
            SCOPED_TRACE(std::string(c.name) + " offset +" + std::to_string(fraction));
            PR_SimpleGrid g;
            g.insertArray(values);
            g.m_x0 = 50;
            g.m_y0 = -30;
            g.m_d1 = g.m_d2 = 1;
            g.m_drawAll = c.drawAll;
            if (c.masked)
                g.m_mask = mask;
            if (c.narrowMask)
                g.m_mask = narrow;
            if (c.limited) {
                g.m_limit = limit;
                g.m_limitMin = 2;
                g.m_limitMax = 8;
            }
            // Values run over ±1.2: the ends lie outside the table's range, and colour 4 is clear.
            auto colours = lockedColours(17, -1.0, 1.0);
            colours->setColor(4, QColor(9, 9, 9, 0));
            const double oy = c.sy < 0 ? 70 + fraction : 1 + fraction;
            // Node (k, l) at pixel (2 + sx·k, oy + sy·l): the whole grid on the image.
            auto v = manualViewport(c.sx, 2 - fraction - 50 * c.sx, c.sy, oy + 30 * c.sy, 77, 71);
            const BothRoutes both = paintBothRoutes(g, v, colours, c.shift, c.clip, false,
                                                    fraction == 0 ? std::string("manynodes_") + c.name : "");
            const auto [differing, background] = differingAndBackground(both.image, both.reference);
            EXPECT_EQ(differing, 0);
            EXPECT_GT(77 * 71 - background, 1000) << "the reference draws the cells";
            EXPECT_EQ(both.counts, both.referenceCounts);
            // Counting alone counts the same nodes.
            colours->histogram_clear("", false);
            g.countColors(*colours);
            EXPECT_EQ(histogramCounts(*colours), both.referenceCounts);
        }
}

TEST(PR_SimpleGrid, ColourBoundsAreThoseOfTheNodesThatPassOneByOne)
{
    // The bounds a renderable gives are those of Bounds::expand over every node that passes the
    // mask and the limit, in order: the first value sets both ends (a value that is not a number
    // too, which then holds them), later ones that are not numbers move nothing; bounds held
    // before are widened.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The nodes the mask or the limit leaves out hold the far values: bounds that counted them
    // would be wider.
    const auto values = grid(40, 30, [](int k, int l) {
        const float far = (k + l) % 3 == 0 ? 1000.0f : (k * l) % 7 == 0 || (k * l) % 7 > 4 ? 500.0f : 0.0f;
        return float((k * 37 + l * 11) % 101) - 50.5f + (k % 2 ? far : -far);
    });
    const auto mask = Array_Bool_2D::instance(40, 30);
    for (int k = 0; k < 40; ++k)
        for (int l = 0; l < 30; ++l)
            mask->put(k, l, (k + l) % 3 != 0);
    const auto limit = grid(40, 30, [](int k, int l) { return float((k * l) % 7); });
    struct Case {
        const char* name;
        bool masked, limited;
        std::vector<std::pair<int, int>> nans;
        bool prior;
    };
    const Case cases[] = {
        {"all", false, false, {}, false},
        {"masked", true, false, {}, false},
        {"masked_limited", true, true, {}, false},
        {"nan_inside", true, false, {{5, 7}, {20, 20}}, false},
        {"nan_first", false, false, {{0, 0}}, false},
        {"nan_first_after_prior", false, false, {{0, 0}}, true},
        {"prior_widened", true, true, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = values->clone();
        for (const auto& [k, l] : c.nans)
            v->put(k, l, nan);
        PR_SimpleGrid g;
        g.insertArray(v);
        g.m_drawAll = true; // drawing everything leaves the bounds to the mask and the limit
        if (c.masked)
            g.m_mask = mask;
        if (c.limited) {
            g.m_limit = limit;
            g.m_limitMin = 1;
            g.m_limitMax = 4;
        }
        auto expected = Bounds::instance();
        auto bounds = Bounds::instance();
        if (c.prior) {
            expected->expand(-3.0);
            expected->expand(70.0);
            bounds->expand(-3.0);
            bounds->expand(70.0);
        }
        for (int k = 0; k < 40; ++k)
            for (int l = 0; l < 30; ++l) {
                const bool masked = !c.masked || mask->get(k, l);
                const float lim = limit->get(k, l);
                const bool limited = !c.limited || (lim >= 1 && lim <= 4);
                if (masked && limited)
                    expected->expand(double(v->get(k, l)));
            }
        g.pri_ColorBounds(bounds, 0);
        ASSERT_EQ(bounds->m_valid, expected->m_valid);
        const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_TRUE(same(bounds->m_min, expected->m_min)) << bounds->m_min << " " << expected->m_min;
        EXPECT_TRUE(same(bounds->m_max, expected->m_max)) << bounds->m_max << " " << expected->m_max;
    }
    // A mask that passes nothing leaves the bounds unset.
    PR_SimpleGrid none;
    none.insertArray(values);
    none.m_mask = Array_Bool_2D::instance(40, 30);
    none.m_mask->clear(false);
    auto bounds = Bounds::instance();
    none.pri_ColorBounds(bounds, 0);
    EXPECT_FALSE(bounds->m_valid);
}

TEST(PR_SimpleGrid, VectorsEveryFourthNodeAndBareGridLines)
{
    auto g = std::make_shared<PR_SimpleGrid>();
    g->m_d1 = g->m_d2 = 10;
    g->insertArray(grid(9, 9, [](int, int) { return 1.f; }));
    g->m_magnitude = grid(9, 9, [](int k, int l) { return k == 4 && l == 4 ? 0.f : 1.f; });
    g->m_direction = grid(9, 9, [](int, int) { return 0.f; });
    g->m_drawVectors = true;
    auto v = manualViewport(2, 20, -2, 200, 220, 220); // node (k, l) at (20 + 20k, 200 − 20l)
    const QImage img = paintDirect(*g, v, lockedColours(10, 0, 9), "Vectors", false, true);
    // Half length 0.5 · 25 / 1.01 ≈ 12 px either side of the node, horizontal.
    EXPECT_EQ(img.pixelColor(20 + 80 + 10, 200), QColor(Qt::black));  // node (4, 0)
    EXPECT_EQ(img.pixelColor(20 + 20 + 5, 200), QColor(Qt::white));   // node (1, 0) has none
    EXPECT_EQ(img.pixelColor(20 + 80 + 10, 120), QColor(Qt::white));  // node (4, 4): zero magnitude
    EXPECT_EQ(img.pixelColor(20 + 160 + 10, 40), QColor(Qt::black));  // node (8, 8)
    g->m_values.reset();
    EXPECT_EQ(countColour(paintDirect(*g, v, lockedColours(10, 0, 9), "VectorsNoValues", false, true), QRect(0, 0, 220, 220),
                          Qt::black),
              0);

    // Bare grid of 2 × 2 nodes 10 apart from (0, 0): lines from −5 to 25.
    auto bare = std::make_shared<PR_SimpleGrid>();
    bare->m_d1 = bare->m_d2 = 10;
    bare->m_n1 = bare->m_n2 = 2;
    const QImage lines = paintDirect(*bare, manualViewport(2, 20, -2, 80, 100, 100), nullptr, "BareGrid");
    const QColor grey(100, 100, 100);
    int last = -1;
    EXPECT_EQ(greyColumns(lines, 40, grey, &last), 4); // a = 0.5, 1.5, 2.5, 3.5 → x = −5, 5, 15, 25
    EXPECT_EQ(last, 70);
    EXPECT_EQ(lines.pixelColor(10, 90), grey); // the line b = 0.5 starts at x = −5
    EXPECT_EQ(lines.pixelColor(70, 90), grey);
    EXPECT_EQ(lines.pixelColor(71, 90), QColor(Qt::white));
}

TEST(PR_Array2D, SymmetricBoundsMasksAndEndColours)
{
    auto values = grid(3, 2, [](int i, int j) { return float(i + 2 * j) - 1; }); // −1 … 3
    PR_Array2D r(values, 0, 0, 10, 10);
    auto c = Bounds::instance();
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, -1);
    EXPECT_DOUBLE_EQ(c->m_max, 3);
    r.m_symmetric = true;
    c = Bounds::instance();
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, -3);
    EXPECT_DOUBLE_EQ(c->m_max, 3);
    auto x = Bounds::instance(), y = Bounds::instance();
    r.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -10);
    EXPECT_DOUBLE_EQ(x->m_max, 30);
    EXPECT_DOUBLE_EQ(y->m_max, 20);

    r.m_mask = Array_Bool_2D::instance(2, 2); // another shape: ignored
    r.m_mask->clear(false);
    auto colours = lockedColours(10, 0, 2);
    auto v = manualViewport(2, 20, -2, 60, 100, 80); // cell (i, j) centred at (20 + 20i, 60 − 20j)
    const QImage img = paintDirect(r, v, colours, "Array2D");
    EXPECT_EQ(img.pixelColor(20, 60), colours->m_Colors.front()); // −1 below the range
    EXPECT_EQ(img.pixelColor(60, 40), colours->m_Colors.back());  // 3 above it
    EXPECT_EQ(img.pixelColor(60, 60), colours->m_Colors[5]);      // 1
    EXPECT_EQ(img.pixelColor(50, 60), colours->m_Colors[5]);      // cells 21 px wide, no gaps
    EXPECT_EQ(img.pixelColor(49, 60), colours->m_Colors[0]);
}

TEST(PR_Array2D, CellsWrittenAsPixelsAreTheRectanglesCells)
{
    // Cells of 2.7 × 1.6 px overlapping their neighbours, y up and down, a mask, values outside
    // the range and in a dead zone (painted all the same), on a shifted and a clipped painter.
    // The reference: the same cells as rectangles, which the renderable keeps for a painter that
    // copies its source (the same pixels for an opaque table).
    auto values = grid(37, 53, [](int i, int j) { return float(std::sin(0.3 * i) * std::cos(0.21 * j) * 1.4); });
    auto mask = Array_Bool_2D::instance(37, 53);
    for (int i = 0; i < 37; ++i)
        for (int j = 0; j < 53; ++j)
            mask->put(i, j, (i * 7 + j * 3) % 11 != 0);
    struct Case {
        const char* name;
        double sy, oy;
        bool masked;
        QPoint shift;
        QRect clip;
    };
    for (const Case& c : {Case{"down", 1.6, 3, false, QPoint(0, 0), QRect()},
                          Case{"up_masked", -1.6, 88, true, QPoint(2, -1), QRect()},
                          Case{"clipped", 1.6, -4, true, QPoint(-1, 1), QRect(7, 5, 60, 50)},
                          // Cells 8 px tall, across the bands of rows the image is written in.
                          Case{"tall", 7.3, -150, true, QPoint(0, 3), QRect()}}) {
        SCOPED_TRACE(c.name);
        PR_Array2D r(values, 0.5, 0.5, 1, 1);
        if (c.masked)
            r.m_mask = mask;
        auto colours = lockedColours(17, -1, 1);
        colours->addDeadZone(0.2, 0.4);
        auto v = manualViewport(2.7, 1, c.sy, c.oy, 110, 95);
        const auto paint = [&](QPainter::CompositionMode mode, std::vector<int32_t>& counts) {
            QImage image(110, 95, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(200, 210, 220));
            colours->histogram_clear("", false);
            QPainter p(&image);
            p.translate(c.shift);
            if (!c.clip.isEmpty())
                p.setClipRect(c.clip);
            p.setCompositionMode(mode);
            r.pri_RenderBase(p, v, colours, 0);
            p.end();
            counts = histogramCounts(*colours);
            return image;
        };
        std::vector<int32_t> referenceCounts, counts;
        const QImage reference = paint(QPainter::CompositionMode_Source, referenceCounts);
        const QImage image = paint(QPainter::CompositionMode_SourceOver, counts);
        image.save(QString::fromStdString((outputFolder() / (std::string("array2d_") + c.name + ".png")).string()), "PNG");
        const auto [differing, background] = differingAndBackground(image, reference);
        EXPECT_EQ(differing, 0);
        EXPECT_LT(background, 110 * 95 - 2000) << "the reference draws the cells";
        if (c.masked) {
            EXPECT_GT(background, 20) << "masked cells leave the background";
        }
        EXPECT_EQ(counts, referenceCounts);
    }
}

TEST(PR_Array2D, PixelsFromTheLastCellOverThemAreThoseOfTheCellsInOrder)
{
    // The image path works out each pixel from the last cell over it; the reference paints the
    // cells one by one, in the renderable's order and pixel arithmetic, as plain rectangles.
    // Cases: x reversed, many cells to a pixel, colours of 0 alpha and a mask (the cell drawn
    // before shows, also across blocks of columns), NaN values, cells off the device and a grid
    // that leaves part of it bare, on images with and without alpha, shifted and clipped.
    struct Case {
        const char* name;
        int n1, n2;
        double sx, ox, sy, oy;
        bool masked, transparent;
        QImage::Format format;
        QPoint shift;
        QRect clip;
    };
    const QImage::Format premultiplied = QImage::Format_ARGB32_Premultiplied, rgb = QImage::Format_RGB32;
    for (const Case& c : {Case{"reversed", 150, 90, -1.3, 200, 1.2, 2, false, false, premultiplied, {}, {}},
                          Case{"dense", 400, 300, 0.37, 3, -0.29, 96, false, true, rgb, {}, {}},
                          Case{"holes", 170, 60, 1.9, -20, -2.6, 150, true, true, premultiplied, {1, -2}, {}},
                          Case{"bare", 40, 30, 2.2, 30, 1.7, 20, false, false, rgb, {}, {}},
                          Case{"bare_clipped", 40, 30, -3.1, 170, -2.2, 110, true, false, premultiplied, {-3, 2},
                               QRect(10, 12, 100, 70)},
                          Case{"off_device", 90, 80, 4.5, -60, 3.3, -40, true, true, rgb, {}, {}},
                          // Two columns to a pixel, the first of each block of 64 transparent.
                          Case{"block_edges", 200, 40, 0.5, 0.6, 2.3, 5, false, true, premultiplied, {}, {}}}) {
        SCOPED_TRACE(c.name);
        auto values = grid(c.n1, c.n2, [](int i, int j) {
            if ((i * 13 + j * 7) % 97 == 0)
                return std::nanf("");
            if (i % 64 == 0)
                return 0.0f; // in the transparent colours where there are some

            return float(std::sin(0.17 * i) * std::cos(0.11 * j) * 1.3);
        });
        PR_Array2D r(values, 0.5, 0.5, 1, 1);
        if (c.masked) {
            r.m_mask = Array_Bool_2D::instance(c.n1, c.n2);
            for (int i = 0; i < c.n1; ++i)
                for (int j = 0; j < c.n2; ++j)
                    r.m_mask->put(i, j, ((i / 3) * 5 + j / 2) % 4 != 0);
        }
        auto colours = lockedColours(23, -1, 1);
        if (c.transparent)
            for (int k = 9; k < 14; ++k)
                colours->setColor(k, QColor(10, 20, 30, 0));
        auto v = manualViewport(c.sx, c.ox, c.sy, c.oy, 160, 120);
        const auto start = [&](QImage& image, QPainter& p) {
            image = QImage(160, 120, c.format);
            image.fill(QColor(200, 210, 220));
            colours->histogram_clear("", false);
            p.begin(&image);
            p.translate(c.shift);
            if (!c.clip.isEmpty())
                p.setClipRect(c.clip);
        };
        QImage reference, image;
        QPainter p;
        start(reference, p);
        const int w = int(std::fabs(c.sx)) + 1, h = int(std::fabs(c.sy)) + 1;
        for (int i = 0; i < c.n1; ++i)
            for (int j = 0; j < c.n2; ++j) {
                if (c.masked && !r.m_mask->get(i, j))
                    continue;
                bool drawn = false;
                if (const QBrush* brush = colours->brush(double(values->get(i, j)), &drawn))
                    p.fillRect(int(c.sx * (0.5 + i) + c.ox) - w / 2, int(c.sy * (0.5 + j) + c.oy) - h / 2, w, h,
                               *brush);
            }
        p.end();
        const auto referenceCounts = histogramCounts(*colours);
        // Twice: the second paint reuses the image that the first one left.
        for (int pass = 0; pass < 2; ++pass) {
            start(image, p);
            r.pri_RenderBase(p, v, colours, 0);
            p.end();
            EXPECT_EQ(differingAndBackground(image, reference).first, 0) << "pass " << pass;
            EXPECT_EQ(histogramCounts(*colours), referenceCounts);
        }
        image.save(QString::fromStdString((outputFolder() / (std::string("array2d_last_") + c.name + ".png")).string()),
                   "PNG");
        const auto [differing, background] = differingAndBackground(image, reference);
        EXPECT_LT(background, 160 * 120 - 1500) << "the reference draws the cells";
        if (c.masked || c.transparent || std::string(c.name).rfind("bare", 0) == 0) {
            EXPECT_GT(background, 20) << "some of the background shows";
        }
    }
}

TEST(PR_Elastic2D, ComponentsScaledAndDrawnBelowTheSurface)
{
    auto model = std::make_shared<Elastic2D>(4, 6, 10);
    model->array_2d("e2d_vz")->clear(0.0);
    model->array_2d("e2d_vz")->put(1, 3, 0.002);
    model->array_2d("e2d_vz")->put(2, 3, -0.001);
    model->array_2d("e2d_vp")->clear(20.0);

    PR_Elastic2D vz(model, "e2d_vz");
    EXPECT_TRUE(vz.m_symmetric);
    EXPECT_FALSE(vz.m_isVelocity);
    EXPECT_DOUBLE_EQ(vz.m_data->get(1, 3), 1000);
    EXPECT_DOUBLE_EQ(vz.m_data->get(2, 3), -500);
    EXPECT_DOUBLE_EQ(model->array_2d("e2d_vz")->get(1, 3), 0.002); // the model keeps its values
    PR_Elastic2D vp(model, "e2d_vp");
    EXPECT_TRUE(vp.m_isVelocity);
    EXPECT_DOUBLE_EQ(vp.m_data->get(0, 0), 20);

    auto c = Bounds::instance();
    vz.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, -1000);
    EXPECT_DOUBLE_EQ(c->m_max, 1000);
    auto x = Bounds::instance(), y = Bounds::instance();
    vz.pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, -50);
    EXPECT_DOUBLE_EQ(x->m_max, 90);
    EXPECT_DOUBLE_EQ(y->m_min, -110);
    EXPECT_DOUBLE_EQ(y->m_max, 50);

    EXPECT_EQ(model->m_arrays.count("e2d_txx"), 0u);
    PR_Elastic2D txx(model, "e2d_txx");
    ASSERT_EQ(model->m_arrays.count("e2d_txx"), 1u);
    EXPECT_DOUBLE_EQ(model->m_arrays["e2d_txx"]->max(), 0);
    EXPECT_EQ(model->m_arrays["e2d_txx"]->m_length1, 4);
    EXPECT_EQ(model->m_arrays["e2d_txx"]->m_length2, 6);

    // One pixel per unit: node (i, k) of vp at (10 + 10i, 10 + 10k), rows 0 and 1 left out.
    auto colours = lockedColours(10, 0, 40);
    const QImage img = paintDirect(vp, manualViewport(1, 10, -1, 10, 60, 80), colours, "ElasticVp");
    EXPECT_EQ(img.pixelColor(15, 35), colours->m_Colors[5]);
    EXPECT_EQ(img.pixelColor(15, 15), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(15, 25), QColor(Qt::white));
}

TEST(PR_Grid3D, GridLinesCellsAndSelection)
{
    auto g = binGrid();
    PR_Grid3D r(g);
    r.m_drawCells = true;
    r.m_arrayName = "Amp";
    r.m_useMask = true;
    r.m_maskName = "None";
    auto none = Array_Bool_2D::instance(10, 5);
    none->clear(false);
    g->arrayBool2D_put("None", none);
    auto colours = lockedColours(10, 0, 10);
    // Two pixels per unit: world (x, y) at (2x + 10, 130 − 2y).
    auto v = manualViewport(2, 10, -2, 130, 240, 140);
    QImage img = paintDirect(r, v, colours, "Grid3DLines", true, false);
    int last = -1;
    EXPECT_EQ(greyColumns(img, 70, QColor(200, 200, 200), &last), 11);
    // The last line at inline 10.5 − 10 steps of 1e-9: x just under 105.
    EXPECT_EQ(last, int(2 * (10 * (0.5 + 10 * 0.999999999)) + 10));
    EXPECT_EQ(last, 219);

    r.m_useMask = false;
    r.m_drawSelection = true;
    r.m_selectionX = 33;
    r.m_selectionY = 21;
    img = paintDirect(r, v, colours, "Grid3DCells");
    EXPECT_EQ(img.pixelColor(2 * 50 + 10 + 5, 130 - 2 * 40), colours->m_Colors[5]); // inline 5 holds 5
    EXPECT_EQ(img.pixelColor(2 * 30 + 10, 130 - 2 * 35), QColor(Qt::black));       // the selected inline 3
    EXPECT_EQ(img.pixelColor(2 * 75 + 10, 130 - 2 * 20), QColor(Qt::black));       // the selected crossline 2
    EXPECT_EQ(img.pixelColor(2 * 40 + 10, 130 - 2 * 35), colours->m_Colors[4]);

    auto c = Bounds::instance();
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 1);
    EXPECT_DOUBLE_EQ(c->m_max, 10);
    r.m_arrayName = "Missing";
    c = Bounds::instance();
    r.pri_ColorBounds(c, 0);
    EXPECT_FALSE(c->m_valid);
    EXPECT_EQ(g->m_arraysFloat.count("Missing"), 0u);
}

TEST(PR_Grid3D, ADenseGridIsSampledAtPixelCentres)
{
    // The bin grid at 0.15 pixel per unit: bins of 1.5 × 1.5 pixels, drawn through one image.
    auto g = binGrid();
    auto mask = Array_Bool_2D::instance(10, 5);
    mask->clear(true);
    mask->put(4, 2, false); // inline 5, crossline 3 holds no data
    g->arrayBool2D_put("Valid", mask);
    PR_Grid3D r(g);
    r.m_drawCells = true;
    r.m_drawGridLines = false;
    r.m_arrayName = "Amp";
    r.m_useMask = true;
    r.m_maskName = "Valid";
    auto colours = lockedColours(10, 0, 10);
    auto v = manualViewport(0.15, 2, -0.15, 12, 24, 14);
    const QImage img = paintDirect(r, v, colours, "Grid3DDense");
    int checked = 0;
    for (int py = 0; py < img.height(); ++py)
        for (int px = 0; px < img.width(); ++px) {
            const double wx = (px + 0.5 - 2) / 0.15, wy = (py + 0.5 - 12) / -0.15;
            const int il = g->inlineAt(wx, wy), xl = g->crosslineAt(wx, wy);
            QColor expected(Qt::white);
            if (il >= 1 && il <= 10 && xl >= 1 && xl <= 5 && !(il == 5 && xl == 3))
                expected = colours->m_Colors[size_t(std::min(9, il))];
            ASSERT_EQ(img.pixelColor(px, py), expected) << px << " " << py;
            checked += expected != QColor(Qt::white);
        }
    EXPECT_GT(checked, 50);
}

TEST(PR_Grid3D, ADenseGridShowsItsLinesWhereBinsHoldNoDataAsThePainterDrawsThem)
{
    // Bins of about two pixels with their lines and a mask, over the plot's right and lower edges:
    // on a picture the lines under the cells go into the cells' image, on a pixmap the painter
    // draws them; the pixels are the same. Inlines across the picture, down it, and turned.
    struct Case {
        const char* name;
        double xPerInline, xPerCrossline, yPerInline, yPerCrossline;
    };
    for (const Case& c : {Case{"Grid3DDenseLines", 1.5, 0, 0, 1.5}, Case{"Grid3DDenseLinesDown", 0, 1.5, 1.5, 0},
                          Case{"Grid3DDenseLinesTurned", 1.2, -0.6, 0.6, 1.2}}) {
        auto g = std::make_shared<Grid3D>();
        g->m_xPerInline = c.xPerInline;
        g->m_xPerCrossline = c.xPerCrossline;
        g->m_yPerInline = c.yPerInline;
        g->m_yPerCrossline = c.yPerCrossline;
        const double det = c.xPerInline * c.yPerCrossline - c.xPerCrossline * c.yPerInline;
        g->m_inlinePerX = c.yPerCrossline / det;
        g->m_inlinePerY = -c.xPerCrossline / det;
        g->m_crosslinePerX = -c.yPerInline / det;
        g->m_crosslinePerY = c.xPerInline / det;
        g->m_inlineMin = g->m_crosslineMin = 1;
        g->m_inlineMax = g->m_inlineCount = 60;
        g->m_crosslineMax = g->m_crosslineCount = 40;
        g->m_valid = true;
        g->arrayFloat2D_put("Amp", grid(60, 40, [](int k, int l) { return float((k + 2 * l) % 10); }));
        auto mask = Array_Bool_2D::instance(60, 40);
        for (int k = 0; k < 60; ++k)
            for (int l = 0; l < 40; ++l)
                mask->put(k, l, k % 5 != 0 && l != 7);
        g->arrayBool2D_put("Valid", mask);
        PR_Grid3D r(g);
        r.m_drawCells = true;
        r.m_arrayName = "Amp";
        r.m_useMask = true;
        r.m_maskName = "Valid";
        auto colours = lockedColours(10, 0, 10);
        auto v = manualViewport(1, 3.3, -1, 75.6, 90, 70);
        const QImage img = paintDirect(r, v, colours, c.name, true, false);
        QPixmap pixmap(v->m_Width, v->m_Height);
        pixmap.fill(Qt::white);
        {
            QPainter p(&pixmap);
            p.setRenderHint(QPainter::Antialiasing, false);
            r.pri_RenderBase(p, v, colours, 0);
        }
        const QImage painted = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        int lines = 0;
        for (int py = 0; py < img.height(); ++py)
            for (int px = 0; px < img.width(); ++px) {
                ASSERT_EQ(img.pixel(px, py), painted.pixel(px, py)) << c.name << " " << px << " " << py;
                lines += img.pixelColor(px, py) == QColor(200, 200, 200);
            }
        EXPECT_GT(lines, 100) << c.name;
    }
}
