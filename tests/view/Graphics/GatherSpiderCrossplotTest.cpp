// The gather map and header crossplot: marker sizes, the reduction and the strict thresholds,
// colour by header, bounds by layer, and the spider map showing exactly the traces that the
// gather display drew or the crossplot plotted, in three plot frames as a user sees them.

#include "PlotHarness.h"
#include "ShotLineGather.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_HeaderCrossplot.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Wiggles.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const QColor White(255, 255, 255);
const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);

// Trace k runs from its own shot at (100 k, 0) to its station at (100 k + 50, 300): 100 samples
// of a 2 ms sine, offset the distance between them.
struct MapGather {
    ShotLineGather lines;
    std::shared_ptr<Gather> g = lines.gather();
    int32_t offset, pick;

    explicit MapGather(int n)
    {
        std::vector<float> s(100);
        for (int k = 0; k < 100; ++k)
            s[size_t(k)] = float(std::sin(0.3 * k));
        offset = header("Trace", "Offset");
        pick = header("Trace", "Pick");
        for (int k = 0; k < n; ++k) {
            auto t = lines.add(k, 100.0 * k, 0, k, 100.0 * k + 50, 300, s.data(), s.size(), 2);
            t->putHeader_Double(offset, std::hypot(50.0, 300.0));
            t->putHeader_Double(pick, -9999);
        }
    }
    std::shared_ptr<Trace> trace(int k) { return g->getTrace(k, false); }
    int32_t header(const std::string& table, const std::string& column)
    {
        return g->m_dictionary->index(table, column, DataType::Float64);
    }

    // Pick against offset, as the pick quality-control windows plot it, values above 0 only.
    std::shared_ptr<PR_HeaderCrossplot> pickCrossplot()
    {
        auto cross = PR_HeaderCrossplot::instance();
        cross->m_ensemble = g;
        cross->m_xTable = cross->m_yTable = "Trace";
        cross->m_xColumn = "Offset";
        cross->m_yColumn = "Pick";
        cross->m_xMin = cross->m_yMin = 0;
        return cross;
    }
};

} // namespace

TEST(GatherMarkers, SizesAreMadeOddWithinThreeToTwentyFiveAndStoredBack)
{
    struct Case {
        int asked, drawn;
    };
    const Case cases[] = {{4, 5}, {2, 3}, {30, 25}, {7, 7}};
    for (const auto& c : cases) {
        MapGather m(1);
        m.trace(0)->m_drawn = true;
        m.trace(0)->putHeader_Double(m.pick, 100);
        PR_GatherSpider spider;
        spider.m_ensemble = m.g;
        spider.m_showStations = false;
        spider.m_markerSize = c.asked;
        // The shot at (0, 0) is drawn at pixel (60, 60).
        const QImage a = paintDirect(spider, manualViewport(1, 60, 1, 60, 120, 120), nullptr,
                                     "spider_size_" + std::to_string(c.asked));
        EXPECT_EQ(spider.m_markerSize, c.drawn);
        EXPECT_EQ(countColour(a, Black), c.drawn * c.drawn) << c.asked;
        EXPECT_EQ(countColour(a, QRect(60 - c.drawn / 2, 60 - c.drawn / 2, c.drawn, c.drawn), Black),
                  c.drawn * c.drawn);

        auto cross = m.pickCrossplot();
        cross->m_markerSize = c.asked;
        const QImage b = paintDirect(*cross, manualViewport(0.1, 30, 0.5, 10, 120, 120), nullptr,
                                     "crossplot_size_" + std::to_string(c.asked));
        EXPECT_EQ(cross->m_markerSize, c.drawn);
        EXPECT_EQ(countColour(b, Black), c.drawn * c.drawn) << c.asked;
    }
}

TEST(PR_HeaderCrossplot, ReductionAndStrictThresholds)
{
    // Offsets 1000 (pick 600, 700) and 1500 (pick 50, at the y minimum); one trace at the x minimum.
    MapGather m(4);
    const double offsets[] = {1000, 1000, 1500, 200};
    const double picks[] = {600, 700, 50, 400};
    for (int k = 0; k < 4; ++k) {
        m.trace(k)->putHeader_Double(m.offset, offsets[k]);
        m.trace(k)->putHeader_Double(m.pick, picks[k]);
    }
    auto cross = m.pickCrossplot();
    cross->m_xMin = 200;
    cross->m_yMin = -200;
    cross->m_reduce = true;
    cross->m_reductionVelocity = 2000;
    cross->m_markerSize = 3;
    // x / 10, y / −2 + 300: the 600 ms pick at 1000 is reduced to 100 → pixel (100, 250).
    const QImage img = paintDirect(*cross, manualViewport(0.1, 0, -0.5, 300, 200, 400), nullptr, "crossplot_reduced");
    EXPECT_EQ(countColour(img, QRect(99, 249, 3, 3), Black), 9);
    EXPECT_EQ(countColour(img, QRect(99, 199, 3, 3), Black), 9); // 700 → 200
    // 1500: 50 − 750 = −700 is not above −200; offset 200 is not above the x minimum.
    EXPECT_EQ(countColour(img, Black), 18);
    const bool plotted[] = {true, true, false, false};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(m.trace(k)->m_plotInCrossplot, plotted[k]) << k;
    auto x = Bounds::instance(), y = Bounds::instance();
    cross->pri_WorldBounds(x, y, 0);
    EXPECT_DOUBLE_EQ(x->m_min, 1000);
    EXPECT_DOUBLE_EQ(x->m_max, 1000);
    EXPECT_DOUBLE_EQ(y->m_min, 100);
    EXPECT_DOUBLE_EQ(y->m_max, 200);

    // The y value equal to the minimum is not drawn, and the trace loses its earlier mark.
    cross->m_yMin = 100;
    paintDirect(*cross, manualViewport(0.1, 0, -0.5, 300, 200, 400), nullptr, "crossplot_at_min");
    EXPECT_FALSE(m.trace(0)->m_plotInCrossplot);
    EXPECT_TRUE(m.trace(1)->m_plotInCrossplot);

    // A velocity of 5 is raised to 10 and stored back: 600 − 1000 × 1000 / 10 is far below.
    cross->m_reductionVelocity = 5;
    cross->m_yMin = -1e9;
    paintDirect(*cross, manualViewport(0.1, 0, -0.5, 300, 200, 400), nullptr, "crossplot_slow");
    EXPECT_DOUBLE_EQ(cross->m_reductionVelocity, 10);
    y = Bounds::instance();
    cross->pri_WorldBounds(Bounds::instance(), y, 0);
    EXPECT_DOUBLE_EQ(y->m_max, 700 - 100000);

    // No reduction unless x is exactly ("Trace", "Offset").
    cross->m_xColumn = "offset";
    cross->m_yMin = 0;
    y = Bounds::instance();
    cross->pri_WorldBounds(Bounds::instance(), y, 0);
    EXPECT_DOUBLE_EQ(y->m_max, 700);
}

TEST(PR_HeaderCrossplot, ColourHeaderOverlayAndMissingHeaders)
{
    MapGather m(4);
    const int32_t c = m.header("Trace", "Quality");
    const double quality[] = {1, 5, 9, 20}; // 1 is not above the colour minimum, 20 is off the scale
    for (int k = 0; k < 4; ++k) {
        m.trace(k)->putHeader_Double(m.offset, 100.0 * (k + 1));
        m.trace(k)->putHeader_Double(m.pick, 100);
        m.trace(k)->putHeader_Double(c, quality[k]);
    }
    auto crossplot = m.pickCrossplot();
    PR_HeaderCrossplot& cross = *crossplot;
    cross.m_cTable = "Trace";
    cross.m_cColumn = "Quality";
    cross.m_cMin = 2;
    cross.m_useColorHeader = true;
    auto colours = lockedColours(10, 0, 10);
    auto v = manualViewport(0.5, 0, 1, 0, 250, 200); // pick 100 → row 100; offsets → columns 50 … 200
    QImage img = paintDirect(cross, v, colours, "crossplot_coloured");
    EXPECT_EQ(countColour(img, Black), 0);
    EXPECT_EQ(img.pixelColor(50, 100), White);
    EXPECT_EQ(img.pixelColor(100, 100), colours->m_Colors[5]);
    EXPECT_EQ(img.pixelColor(150, 100), colours->m_Colors[9]);
    EXPECT_EQ(img.pixelColor(200, 100), White);
    EXPECT_FALSE(m.trace(0)->m_plotInCrossplot);
    EXPECT_TRUE(m.trace(1)->m_plotInCrossplot);
    EXPECT_FALSE(m.trace(3)->m_plotInCrossplot);
    auto values = Bounds::instance();
    cross.pri_ColorBounds(values, 0);
    EXPECT_DOUBLE_EQ(values->m_min, 5);
    EXPECT_DOUBLE_EQ(values->m_max, 20);

    // A colour header missing from the gather: every marker in the plain colour, no colour bounds.
    cross.m_cColumn = "Missing";
    cross.m_color = QColor(0, 0, 200);
    img = paintDirect(cross, v, colours, "crossplot_missing_colour");
    EXPECT_EQ(countColour(img, QColor(0, 0, 200)), 4 * 25);
    values = Bounds::instance();
    cross.pri_ColorBounds(values, 0);
    EXPECT_FALSE(values->m_valid);

    // In the overlay: drawn by the overlay pass only, and no world bounds.
    cross.m_drawInBase = false;
    img = paintDirect(cross, v, colours, "crossplot_base_only", true, false);
    EXPECT_EQ(countColour(img, White), 250 * 200);
    img = paintDirect(cross, v, colours, "crossplot_overlay_only", false, true);
    EXPECT_EQ(countColour(img, QColor(0, 0, 200)), 4 * 25);
    auto x = Bounds::instance(), y = Bounds::instance();
    cross.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid);
    EXPECT_FALSE(y->m_valid);

    // Either axis header missing: no bounds in the base layer.
    cross.m_drawInBase = true;
    cross.m_yColumn = "NoSuchPick";
    cross.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid);
}

TEST(PR_GatherSpider, MissingHeadersAndAllTraces)
{
    MapGather m(3);
    PR_GatherSpider spider;
    spider.m_ensemble = m.g;
    spider.m_showStations = false;
    spider.m_showCdps = true; // not in the gather: nothing, silently
    auto v = manualViewport(0.5, 20, 0.5, 20, 200, 200);
    QImage img = paintDirect(spider, v, nullptr, "spider_nothing_drawn");
    EXPECT_EQ(countColour(img, White), 200 * 200); // no trace drawn yet
    spider.m_showAllTraces = true;
    img = paintDirect(spider, v, nullptr, "spider_all_traces");
    EXPECT_EQ(countColour(img, Black), 3 * 9);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(img.pixelColor(20 + 50 * k, 20), Black) << k;
    // Vectors follow the displayed traces even with every marker shown.
    spider.m_showVectors = true;
    img = paintDirect(spider, v, nullptr, "spider_all_traces_vectors");
    EXPECT_EQ(countColour(img, Red), 0);

    // The custom pair, on the station positions.
    spider.m_showShots = spider.m_showCdps = false;
    spider.m_showVectors = false;
    spider.m_showCustom = true;
    spider.m_customXTable = spider.m_customYTable = "Station";
    spider.m_customXColumn = "Easting";
    spider.m_customYColumn = "Northing";
    img = paintDirect(spider, v, nullptr, "spider_custom");
    EXPECT_EQ(countColour(img, Black), 3 * 9);
    EXPECT_EQ(img.pixelColor(45, 170), Black);
    // Without a gather nothing is drawn.
    spider.m_ensemble = nullptr;
    img = paintDirect(spider, v, nullptr, "spider_no_gather");
    EXPECT_EQ(countColour(img, White), 200 * 200);
}

// The user's view: a gather display zoomed onto the first traces, a crossplot of pick against
// offset holding two later traces, and the spider map beside them. The map shows the shots and
// stations and the shot-to-station lines of exactly those traces.
TEST(PR_GatherSpider, MapShowsTheTracesOfTheGatherDisplayAndTheCrossplot)
{
    const int n = 12;
    MapGather m(n);
    for (int k = 0; k < n; ++k)
        m.trace(k)->putHeader_Double(m.offset, 100.0 * (k + 1));
    m.trace(9)->putHeader_Double(m.pick, 300);
    m.trace(10)->putHeader_Double(m.pick, 350);

    auto wiggles = PR_Wiggles::instance();
    wiggles->setEnsemble(m.g);
    ShownPlot gatherPlot(400, 340);
    gatherPlot.frame.setScaleMethod(Viewport2D_Down); // time and trace axes scale apart
    gatherPlot.add(wiggles);
    gatherPlot.fit();
    gatherPlot.frame.handleZoom(false, -0.5, 4.5, 0, 200);
    const QImage gatherImg = gatherPlot.grab("SpiderGatherDisplay");
    std::vector<int> drawn;
    for (int k = 0; k < n; ++k)
        if (m.trace(k)->m_drawn)
            drawn.push_back(k);
    ASSERT_FALSE(drawn.empty());
    ASSERT_LT(drawn.back(), 6);

    auto cross = m.pickCrossplot();
    // The window's axes span the survey's offsets and the picking window.
    auto axes = PR_Points::instance();
    axes->m_drawMarkers = axes->m_drawLines = false;
    axes->m_points = {{0, 0}, {1300, 500}};
    ShownPlot crossPlot(400, 340, false);
    crossPlot.frame.setScaleMethod(Viewport2D_Down);
    crossPlot.add(axes);
    crossPlot.add(cross);
    crossPlot.fit();
    const QImage crossImg = crossPlot.grab("SpiderCrossplot");
    for (int k : {9, 10}) {
        const QPoint p = crossPlot.pixel(100.0 * (k + 1), k == 9 ? 300 : 350) + crossPlot.plotOrigin();
        EXPECT_EQ(countColour(crossImg, QRect(p.x() - 2, p.y() - 2, 5, 5), Black), 25) << k;
        EXPECT_TRUE(m.trace(k)->m_plotInCrossplot);
    }

    // The map takes its extent from the survey's points; the spider draws over them.
    auto extent = PR_Points::instance();
    extent->m_drawMarkers = extent->m_drawLines = false;
    extent->m_points = {{-100, -100}, {1300, 400}};
    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_ensemble = m.g;
    spider->m_markerSize = 6;
    spider->m_showVectors = true;
    ShownPlot map(500, 300, false);
    map.add(extent);
    map.add(spider, 0, true);
    map.fit();
    const QImage img = map.grab("SpiderMap");
    const QPoint o = map.plotOrigin();
    // Size 6 is drawn as 7 × 7; the line, drawn after the markers, crosses them.
    auto marked = [&](const QPoint& p) {
        const QRect square(p.x() - 3, p.y() - 3, 7, 7);
        return countColour(img, square, Black) + countColour(img, square, Red);
    };
    int shown = 0;
    for (int k = 0; k < n; ++k) {
        const bool expected = m.trace(k)->m_drawn || k == 9 || k == 10;
        shown += expected;
        const QPoint shot = map.pixel(100.0 * k, 0) + o, station = map.pixel(100.0 * k + 50, 300) + o;
        const QPoint middle = map.pixel(100.0 * k + 25, 150) + o;
        EXPECT_EQ(marked(shot), expected ? 49 : 0) << k;
        EXPECT_GT(countColour(img, QRect(shot.x() - 3, shot.y() - 3, 7, 7), Black), expected ? 40 : -1) << k;
        EXPECT_EQ(marked(station), expected ? 49 : 0) << k;
        EXPECT_EQ(countColour(img, QRect(middle.x() - 1, middle.y() - 1, 3, 3), Red) > 0, expected) << k;
    }
    EXPECT_EQ(shown, int(drawn.size()) + 2);
    // Nothing else black in the plot area (the axes around it have black labels).
    EXPECT_LE(countColour(img, map.frame.m_painter->geometry(), Black), shown * 2 * 49);
}
