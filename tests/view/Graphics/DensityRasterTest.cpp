// The colour-density display writes its cells into one image drawn once; the picture must be the
// one the rectangle per cell gives, pixel for pixel, for each density path (plot colour scale,
// symmetric range, extra array under wiggles, own colour tables) and for the painters a plot meets.

#include "PlotHarness.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/DensityRaster.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Bounds.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <algorithm>
#include <random>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The reference: column col's cell k (pixels[col * n + k], n = tops.size()) as one rectangle of
// the painter's own, column after column, cell after cell; a colour of alpha 0 draws nothing.
QImage cellsAsRectangles(QImage surface, QPoint shift, const std::vector<int>& lefts, const std::vector<int>& tops,
                         const std::vector<uint32_t>& pixels, int width, int height)
{
    QPainter p(&surface);
    p.translate(shift);
    const size_t n = tops.size();
    for (size_t col = 0; col < lefts.size(); ++col)
        for (size_t k = 0; k < n; ++k)
            if (const QRgb v = pixels[col * n + k]; qAlpha(v) != 0)
                p.fillRect(lefts[col], tops[k], width, height, QColor::fromRgba(v));
    p.end();
    return surface;
}

// 9 traces × 60 samples at 1 ms, some shifted in time so their first cells start above the plot.
std::shared_ptr<Gather> smallGather(float low, float high)
{
    const int n = 9, count = 60;
    auto g = Gather::instance(nullptr, nullptr, 0, 1.0f, count);
    for (int i = 0; i < n; ++i) {
        auto t = g->appendTrace();
        std::vector<float> s(count);
        for (int k = 0; k < count; ++k)
            s[k] = low + (high - low) * 0.5f * (1.0f + std::sin(0.37f * k + 1.3f * i));
        t->insertArray(count, s.data(), true);
        t->m_sampleInterval = 1.0f;
        t->m_timeShift = float(i % 3) - 1.0f;
    }
    return g;
}

struct Surface {
    const char* name;
    QImage::Format format;
    QPoint shift;
    bool antialias;
    QRect clip; // empty: no clip
};

const Surface Surfaces[] = {
    {"premultiplied", QImage::Format_ARGB32_Premultiplied, QPoint(0, 0), false, QRect()},
    {"argb", QImage::Format_ARGB32, QPoint(0, 0), false, QRect()},
    {"rgb_shifted_aa", QImage::Format_RGB32, QPoint(3, -2), true, QRect()},
    {"clipped", QImage::Format_ARGB32_Premultiplied, QPoint(-1, 2), false, QRect(5, 4, 40, 30)},
};

// The base render of the renderable on a grey surface, as image or as rectangles.
QImage render(PR_Wiggles& w, std::shared_ptr<Viewport2D> v, std::shared_ptr<Painter_ColorArray> colors,
              const Surface& s, bool asImage, const std::function<void(QPainter&)>& extra)
{
    QImage image(v->m_Width, v->m_Height, s.format);
    image.fill(QColor(200, 210, 220));
    w.m_densityAsImage = asImage;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, s.antialias);
    p.translate(s.shift);
    if (!s.clip.isEmpty())
        p.setClipRect(s.clip);
    w.pri_RenderBase(p, v, colors, 0);
    if (extra)
        extra(p);
    return image;
}

int differing(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

struct Path {
    std::string name;
    std::function<void(PR_Wiggles&)> setup;
    std::function<std::shared_ptr<Painter_ColorArray>(PR_Wiggles&)> colours;
    bool ownTables; // drawn through renderColor after the coordinates are set
};

} // namespace

TEST(DensityRaster, ImageMatchesOneRectanglePerCell)
{
    // 6.3 px per trace: neighbouring columns overlap by a pixel; 1.3 px per ms: rows overlap and
    // later cells must win; the plot cuts the gather at top and bottom.
    auto viewport = [] { return manualViewport(6.3, 4, 1.3, -3, 60, 70); };
    const std::vector<Path> paths = {
        {"scale",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-1, 1));
             w.m_ensemble->m_displayAsImage = true;
         },
         // A range narrower than the data: cells outside it are not drawn.
         [](PR_Wiggles&) { return lockedColours(12, -0.6, 0.8); }, false},
        // Reversed traces, a dead zone, a colour of the table left transparent and a sample that
        // is not a number: cells the brushes leave blank stay blank.
        {"scale_dead_transparent_reversed",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-1, 1));
             w.m_ensemble->m_displayAsImage = true;
             for (int i = 0; i < w.m_ensemble->traceCount(); i += 2)
                 w.m_ensemble->getTrace(i, false)->m_polarity = -1;
             w.m_ensemble->getTrace(1, false)->m_samples->m_data[17] = std::nanf("");
         },
         [](PR_Wiggles&) {
             auto c = lockedColours(12, -0.7, 0.9);
             c->addDeadZone(0.1, 0.3);
             c->setColor(4, QColor(9, 9, 9, 0));
             return c;
         },
         false},
        {"symmetric",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-0.5f, 1.0f));
             w.m_ensemble->m_displayAsImage = true;
             w.m_ensemble->m_symmetricColourRange = true;
         },
         [](PR_Wiggles& w) {
             auto b = Bounds::instance();
             w.pri_ColorBounds(b, 0);
             EXPECT_EQ(b->m_min, -b->m_max);
             return lockedColours(30, b->m_min, b->m_max);
         },
         false},
        {"extra",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-1, 1));
             for (int i = 0; i < w.m_ensemble->traceCount(); ++i) {
                 auto e = w.m_ensemble->getTrace(i, false)->extra_get("Velocity");
                 for (uint64_t k = 0; k < e->length(); ++k)
                     e->data()[k] = float(300 + 40 * i + 7 * (k % 11));
             }
             w.m_showExtra = true;
             w.m_extraName = "Velocity";
         },
         [](PR_Wiggles& w) {
             auto b = Bounds::instance();
             w.pri_ColorBounds(b, 0);
             EXPECT_TRUE(w.m_extraRangeValid);
             // Every extra cell is painted, outside the range too.
             return lockedColours(16, b->m_min + 50, b->m_max - 50);
         },
         false},
        {"red_white_blue",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-1, 0.7f));
             w.prepareRedWhiteBlue(60);
             w.m_saturation = 2;
         },
         [](PR_Wiggles&) { return std::shared_ptr<Painter_ColorArray>(); }, true},
        {"black_white_common_peak",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-0.3f, 1));
             w.prepareBlackWhite(80, 255);
             w.m_individualScaling = false;
         },
         [](PR_Wiggles&) { return std::shared_ptr<Painter_ColorArray>(); }, true},
        // Translucent cells blend where they overlap: the rectangles are kept.
        {"translucent",
         [](PR_Wiggles& w) {
             w.setEnsemble(smallGather(-1, 1));
             w.prepareBlackWhite(80, 120);
         },
         [](PR_Wiggles&) { return std::shared_ptr<Painter_ColorArray>(); }, true},
    };
    for (const auto& path : paths)
        for (const auto& s : Surfaces) {
            SCOPED_TRACE(path.name + " " + s.name);
            PR_Wiggles w;
            path.setup(w);
            auto colours = path.colours(w);
            auto v = viewport();
            std::function<void(QPainter&)> own;
            if (path.ownTables) {
                w.m_justDrawPicks = true; // coordinates only; the own tables are drawn below
                own = [&](QPainter& p) { w.renderColor(0, p, v, colours); };
            }
            // The histogram counts what the rectangles count.
            std::vector<int32_t> referenceCounts, counts;
            const auto countsOf = [&colours](std::vector<int32_t>& out) {
                if (!colours || !colours->m_Histogram)
                    return;
                out.assign(colours->m_Histogram->data(), colours->m_Histogram->data() + colours->m_Histogram->length());
                out.push_back(int32_t(colours->m_HistogramOut));
                colours->histogram_clear("", false);
            };
            if (colours)
                colours->histogram_clear("", false);
            const QImage reference = render(w, v, colours, s, false, own);
            countsOf(referenceCounts);
            const QImage image = render(w, v, colours, s, true, own);
            countsOf(counts);
            EXPECT_EQ(counts, referenceCounts);
            image.save(QString::fromStdString((outputFolder() / ("density_" + path.name + "_" + s.name + ".png")).string()),
                       "PNG");
            QImage blank(reference.size(), reference.format());
            blank.fill(QColor(200, 210, 220));
            EXPECT_GT(differing(reference, blank), 300) << "the reference draws the cells";
            EXPECT_EQ(differing(image, reference), 0);
        }
}

TEST(DensityRaster, UsedOnlyWhereItGivesTheSamePixels)
{
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    EXPECT_TRUE(DensityRaster::usable(p));
    p.translate(2, 3);
    EXPECT_TRUE(DensityRaster::usable(p));
    p.translate(0.5, 0);
    EXPECT_FALSE(DensityRaster::usable(p));
    p.resetTransform();
    p.scale(2, 2);
    EXPECT_FALSE(DensityRaster::usable(p));
    p.resetTransform();
    p.setOpacity(0.5);
    EXPECT_FALSE(DensityRaster::usable(p));
    p.setOpacity(1);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    EXPECT_FALSE(DensityRaster::usable(p));

    EXPECT_TRUE(DensityRaster::brushUsable(QBrush(QColor(1, 2, 3))));
    EXPECT_TRUE(DensityRaster::brushUsable(QBrush(QColor(1, 2, 3, 0))));
    EXPECT_FALSE(DensityRaster::brushUsable(QBrush(QColor(1, 2, 3, 120))));
    EXPECT_FALSE(DensityRaster::brushUsable(QBrush(QColor(1, 2, 3), Qt::Dense4Pattern)));
}

TEST(DensityRaster, ColumnsWrittenByBandsAreTheRectanglesInOrder)
{
    // Blocks of columns whose cells overlap, rise, fall or jump about, with transparent cells,
    // cells above, below and beside the image and on a shifted painter: the pixels must be those of
    // one rectangle per cell, column after column, later cells over earlier ones.
    std::mt19937 random(7);
    struct Case {
        const char* name;
        int order; // 1 rising, -1 falling, 0 in no order
        int width, height;
        QPoint shift;
    };
    for (const Case& c : {Case{"rising", 1, 3, 2, QPoint(0, 0)}, Case{"falling", -1, 2, 5, QPoint(1, -2)},
                          Case{"no_order", 0, 4, 3, QPoint(0, 1)}, Case{"tall", 1, 1, 40, QPoint(-3, 0)}}) {
        SCOPED_TRACE(c.name);
        const int columns = 11, n = 70;
        std::vector<int> tops(n), lefts(columns);
        std::uniform_int_distribution<int> any(-30, 120);
        for (int k = 0; k < n; ++k)
            tops[size_t(k)] = c.order == 0 ? any(random) : int(std::floor(-20 + 1.7 * k));
        if (c.order < 0)
            std::reverse(tops.begin(), tops.end());
        for (int col = 0; col < columns; ++col)
            lefts[size_t(col)] = -4 + 3 * col + col % 2; // overlapping neighbours, the first off the image
        std::vector<uint32_t> pixels(size_t(columns) * n);
        std::uniform_int_distribution<int> channel(0, 255);
        for (auto& p : pixels)
            p = channel(random) < 40 ? 0u : qRgb(channel(random), channel(random), channel(random));
        const auto surface = [&] {
            QImage image(33, 101, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(200, 210, 220));
            return image;
        };
        const QImage reference = cellsAsRectangles(surface(), c.shift, lefts, tops, pixels, c.width, c.height);
        QImage image = surface();
        {
            QPainter p(&image);
            p.translate(c.shift);
            DensityRaster raster(p);
            raster.fillColumns(lefts.data(), c.width, tops.data(), c.height, pixels.data(), columns, n);
            raster.drawOn(p);
        }
        EXPECT_GT(differing(reference, surface()), 600) << "the reference draws the cells";
        EXPECT_EQ(differing(image, reference), 0);
    }
}

TEST(DensityRaster, GridPixelsFromTheLastCellOverThemAreTheRectanglesInOrder)
{
    // Cells of many columns (several blocks) overlapping both ways, lefts and tops rising or
    // falling, transparent cells, cells off the image and rows and columns that no cell reaches,
    // on a shifted painter: the pixels of one rectangle per cell, column after column. Out of
    // order, fillGrid declines without asking for a colour.
    std::mt19937 random(11);
    struct Case {
        const char* name;
        int columnOrder, rowOrder; // 1 rising, -1 falling, 0 in no order
        int width, height;
        QPoint shift;
    };
    for (const Case& c : {Case{"rising", 1, 1, 3, 2, QPoint(0, 0)}, Case{"falling", -1, -1, 2, 5, QPoint(1, -2)},
                          Case{"mixed", -1, 1, 4, 1, QPoint(0, 1)}, Case{"tall", 1, -1, 1, 40, QPoint(-3, 0)},
                          Case{"columns_out_of_order", 0, 1, 2, 2, QPoint()},
                          Case{"rows_out_of_order", 1, 0, 2, 2, QPoint()}}) {
        SCOPED_TRACE(c.name);
        const int columns = 150, n = 70;
        std::vector<int> tops(n), lefts(columns);
        std::uniform_int_distribution<int> any(-30, 120);
        for (int k = 0; k < n; ++k)
            tops[size_t(k)] = c.rowOrder == 0 ? any(random) : int(std::floor(-20 + 1.3 * k)) + (k > 40 ? 9 : 0);
        if (c.rowOrder < 0)
            std::reverse(tops.begin(), tops.end());
        for (int col = 0; col < columns; ++col)
            lefts[size_t(col)] = c.columnOrder == 0 ? any(random) : -7 + (col * 5) / 4 + (col > 100 ? 6 : 0);
        if (c.columnOrder < 0)
            std::reverse(lefts.begin(), lefts.end());
        std::vector<uint32_t> pixels(size_t(columns) * n);
        std::uniform_int_distribution<int> channel(0, 255);
        for (auto& p : pixels)
            p = channel(random) < 60 ? 0u : qRgb(channel(random), channel(random), channel(random));
        const auto surface = [&] {
            QImage image(190, 101, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor(200, 210, 220));
            return image;
        };
        const QImage reference = cellsAsRectangles(surface(), c.shift, lefts, tops, pixels, c.width, c.height);
        QImage image = surface();
        // A buffer left dirty by an earlier paint: fillGrid must write every pixel.
        QImage buffer(190, 101, QImage::Format_ARGB32_Premultiplied);
        buffer.fill(QColor(1, 2, 3));
        DensityRaster::GridScratch scratch;
        int asked = 0;
        bool filled = false;
        {
            QPainter p(&image);
            p.translate(c.shift);
            DensityRaster raster(p, buffer, DensityRaster::Uncleared{});
            filled = raster.fillGrid(
                lefts.data(), columns, c.width, tops.data(), n, c.height,
                [&](int i0, int count, uint32_t* out, size_t stride) {
                    EXPECT_EQ(i0, asked);
                    asked += count;
                    for (int col = 0; col < count; ++col)
                        for (int k = 0; k < n; ++k)
                            out[size_t(k) * stride + size_t(col)] = pixels[size_t(i0 + col) * n + size_t(k)];
                },
                [&](int i, int k) { return pixels[size_t(i) * n + size_t(k)]; }, scratch);
            if (!filled)
                raster.fillColumns(lefts.data(), c.width, tops.data(), c.height, pixels.data(), columns, n);
            raster.drawOn(p);
        }
        EXPECT_EQ(filled, c.columnOrder != 0 && c.rowOrder != 0);
        EXPECT_EQ(asked, filled ? columns : 0);
        EXPECT_GT(differing(reference, surface()), 3000) << "the reference draws the cells";
        EXPECT_EQ(differing(image, reference), 0);
    }
}
