// The trace-header bands above and below a gather plot: the header they resolve, the drawn
// traces they show, texts kept apart, the header menu's answer and the band height.

#include "Capture.h"
#include "PlotHarness.h"
#include "TestSupport.h"
#include "ViewTest.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherHeaderBand.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces with ("Station", "Elevation") 100 + 10 i, drawn at pixel columns 20 + 30 i as a render
// leaves them (drawn lists which are drawn).
std::shared_ptr<Gather> stationGather(const std::vector<bool>& drawn, int spacing = 30)
{
    auto g = Gather::instance();
    const int32_t e = g->m_dictionary->index("Station", "Elevation", DataType::Float64);
    for (size_t i = 0; i < drawn.size(); ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(e, 100 + 10.0 * double(i));
        t->m_screenX = 20 + spacing * int(i);
        t->m_drawn = drawn[i];
    }
    return g;
}

template <class Band>
QImage grabBand(Band& band, std::shared_ptr<Gather> g, const std::string& table, const std::string& column,
                const std::string& name, int left = 30)
{
    band.m_gather = std::move(g);
    band.m_headerTable = table;
    band.m_headerColumn = column;
    band.m_plotLeft = left;
    band.resize(300, band.m_height);
    return showAndGrab(&band, name);
}

int redMarkers(const QImage& image) { return countColour(image, image.rect(), QColor(255, 0, 0)); }

} // namespace

TEST(GatherHeaderBands, PlotBandResolvesTheOtherEndAndShowsOnlyDrawnTraces)
{
    const std::vector<bool> drawn = {true, true, false, true, true};
    GatherPlot_HeaderWidget shotBand(60), stationBand(60);
    const QImage viaShot = grabBand(shotBand, stationGather(drawn), "Shot", "Elevation", "PlotViaShot");
    const QImage direct = grabBand(stationBand, stationGather(drawn), "Station", "Elevation", "PlotStation");
    // Station values under a Station title either way, and the member keeps what was asked.
    EXPECT_EQ(viaShot, direct);
    EXPECT_EQ(shotBand.m_headerTable, "Shot");
    // A 5 × 5 marker per drawn trace (the extremes cut by the band's edges); none at the column
    // of the trace not drawn.
    EXPECT_GT(redMarkers(viaShot), 2 * 25);
    EXPECT_EQ(countColour(viaShot, QRect(30 + 80 - 3, 0, 7, 60), QColor(255, 0, 0)), 0);
    for (int i : {0, 1, 3, 4})
        EXPECT_GT(countColour(viaShot, QRect(30 + 20 + 30 * i - 2, 0, 5, 60), QColor(255, 0, 0)), 0) << i;
    // Markers climb with the value: the last drawn trace's marker sits higher than the first's.
    auto markerRow = [&](int x) {
        for (int y = 0; y < viaShot.height(); ++y)
            if (viaShot.pixelColor(x, y) == QColor(255, 0, 0))
                return y;
        return -1;
    };
    EXPECT_LT(markerRow(30 + 20 + 120), markerRow(30 + 20));
    // Left strip white.
    EXPECT_EQ(countColour(viaShot, QRect(0, 0, 30, 60), Qt::white), 30 * 60);
}

TEST(GatherHeaderBands, MissingHeaderNoDrawnTraceAndTheCurrentTrace)
{
    // A header in neither end: the gradient only, the left strip included.
    GatherPlot_HeaderWidget missing(40);
    const QImage gradient = grabBand(missing, stationGather({true, true}), "Shot", "Nothing", "PlotMissing");
    EXPECT_EQ(countColour(gradient, QRect(0, 0, 30, 40), Qt::white), 0);
    EXPECT_EQ(redMarkers(gradient), 0);
    for (int x : {0, 100, 299})
        EXPECT_EQ(gradient.pixel(x, 20), gradient.pixel(150, 20)) << x;

    // No trace drawn: gradient and a white left strip.
    GatherPlot_HeaderWidget none(40);
    const QImage empty = grabBand(none, stationGather({false, false}), "Station", "Elevation", "PlotNoneDrawn");
    EXPECT_EQ(countColour(empty, QRect(0, 0, 30, 40), Qt::white), 30 * 40);
    EXPECT_EQ(redMarkers(empty), 0);

    // The trace of the owner's shot and station gets a yellow band; -9999 marks none.
    auto g = stationGather({true, true, true});
    auto& d = *g->m_dictionary;
    const int32_t shot = d.index("Shot", "ShotID", DataType::Int64), station = d.index("Station", "StationID", DataType::Int64);
    for (int i = 0; i < 3; ++i) {
        g->getTrace(i, false)->putHeader_Int64(shot, 7);
        g->getTrace(i, false)->putHeader_Int64(station, 10 + i);
    }
    GatherPlot_HeaderWidget current(40);
    const QImage plain = grabBand(current, g, "Station", "Elevation", "PlotNoCurrent");
    EXPECT_EQ(countColour(plain, plain.rect(), QColor(255, 255, 0)), 0);
    current.m_shotID = 7;
    current.m_stationID = 11;
    const QImage marked = grabBand(current, g, "Station", "Elevation", "PlotCurrent");
    EXPECT_GT(countColour(marked, QRect(30 + 50 - 3, 0, 7, 40), QColor(255, 255, 0)), 0);
    EXPECT_EQ(countColour(marked, QRect(30 + 20 - 3, 0, 7, 40), QColor(255, 255, 0)), 0);
}

TEST(GatherHeaderBands, TextsWithinTenPixelsKeepOnlyTheFirst)
{
    // Traces 5 px apart: only the first of the two is written, as if the second were not drawn.
    GatherText_HeaderWidget close(40), alone(40);
    const QImage both = grabBand(close, stationGather({true, true}, 5), "Trace", "Nothing", "TextMissing");
    EXPECT_EQ(close.m_cover->row_count(), 0u);
    const QImage crowded = grabBand(close, stationGather({true, true}, 5), "Station", "Elevation", "TextCrowded");
    EXPECT_EQ(close.m_cover->row_count(), 1u);
    const QImage first = grabBand(alone, stationGather({true, false}, 5), "Station", "Elevation", "TextFirst");
    EXPECT_EQ(crowded, first);
    EXPECT_NE(crowded, both);
    // Far apart: every drawn trace gets its text.
    GatherText_HeaderWidget apart(40);
    grabBand(apart, stationGather({true, true, false, true}, 60), "Station", "Elevation", "TextApart");
    EXPECT_EQ(apart.m_cover->row_count(), 3u);
}

TEST(GatherHeaderBands, ADenseBandKeepsTheTextsOfTheFirstComeRule)
{
    // 600 traces 0-3 px apart, in a shuffled screen order, with labels of one to eleven
    // characters: the texts kept are those that a label-by-label check of every drawn trace
    // keeps (the first whose span, widened by 10 px, meets no earlier kept one).
    auto g = Gather::instance();
    const int32_t e = g->m_dictionary->index("Station", "Elevation", DataType::Float64);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> step(0, 3), drawn(0, 5), digits(0, 6);
    int x = 0;
    for (int i = 0; i < 600; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(e, (i % 3 ? -1 : 1) * std::pow(10.0, digits(random)) * (1 + 0.37 * i));
        x += step(random);
        t->m_screenX = x;
        t->m_drawn = drawn(random) != 0;
    }
    for (int i = 599; i > 0; --i)
        std::swap(g->m_traceList[size_t(i)], g->m_traceList[size_t(random() % (i + 1))]);
    GatherText_HeaderWidget band(30);
    grabBand(band, g, "Station", "Elevation", "TextDense");

    double min = 0, max = 0;
    ASSERT_TRUE(GatherHeaderBand::drawnRange(*g, e, min, max));
    QFont font("Courier");
    font.setPointSize(10);
    const QFontMetrics fm(font);
    std::vector<std::pair<int, int>> kept;
    for (int i = 0; i < g->traceCount(); ++i) {
        const auto t = g->getTrace(i, false);
        if (!t->m_drawn)
            continue;
        const QString text = Tools_Qt::stringFromDoubleUsingRange(t->getHeader_Double(e), max - min);
        const int tw = fm.horizontalAdvance(text), at = 30 + t->m_screenX;
        const int left = at - tw / 2, right = at + tw / 2;
        if (std::none_of(kept.begin(), kept.end(), [&](auto k) { return k.first <= right && k.second >= left; }))
            kept.emplace_back(left - 10, right + 10);
    }
    ASSERT_EQ(band.m_cover->row_count(), kept.size());
    EXPECT_GT(kept.size(), 8u);
    for (size_t r = 0; r < kept.size(); ++r) {
        EXPECT_EQ(band.m_cover->getInt32(r, 0), kept[r].first) << r;
        EXPECT_EQ(band.m_cover->getInt32(r, 1), kept[r].second) << r;
    }
}

TEST(GatherHeaderBands, CoverLookupAnswersAsTheRowScan)
{
    GatherText_HeaderWidget band(20);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> position(0, 3000), width(5, 60);
    for (int i = 0; i < 2000; ++i) {
        const int left = position(random), right = left + width(random);
        bool scan = false;
        for (uint64_t r = 0; r < band.m_cover->row_count(); ++r)
            scan = scan || (band.m_cover->getInt32(r, 0) <= right && band.m_cover->getInt32(r, 1) >= left);
        ASSERT_EQ(band.covered(left, right), scan) << i;
        if (!scan)
            band.addCover(left - 10, right + 10);
    }
    EXPECT_GT(band.m_cover->row_count(), 10u);
}

TEST(GatherHeaderBands, HeightsAndTheMenuAnswer)
{
    EXPECT_EQ(GatherPlot_HeaderWidget(5).m_height, 10);
    EXPECT_EQ(GatherText_HeaderWidget(5000).m_height, 1000);
    EXPECT_EQ(GatherText_HeaderWidget(55).m_height, 55);

    GatherText_HeaderWidget band(30);
    QMenu menu;
    QMenu* station = menu.addMenu("Station");
    QAction* elevation = station->addAction("Elevation");
    QObject::connect(elevation, SIGNAL(triggered()), &band, SLOT(handleAction()));
    elevation->trigger();
    EXPECT_EQ(band.m_headerTable, "Station");
    EXPECT_EQ(band.m_headerColumn, "Elevation");

    // Without a sender, or from a button rather than a menu action, nothing changes.
    GatherPlot_HeaderWidget plot(30);
    capture([&] { plot.handleAction(); });
    QAction loose(nullptr);
    QObject::connect(&loose, SIGNAL(triggered()), &plot, SLOT(handleAction()));
    capture([&] { loose.trigger(); });
    EXPECT_EQ(plot.m_headerTable, "Trace");
    EXPECT_EQ(plot.m_headerColumn, "Offset");
}

// A click on a band opens the header menu; the user opens a table's submenu and chooses a column,
// and the band then shows that header as if it had been set directly.
TEST(GatherHeaderBands, ClickOpensTheHeaderMenuAndTheBandShowsTheChoice)
{
    const std::vector<bool> drawn = {true, true, false, true};
    auto withOffsets = [&] {
        auto g = stationGather(drawn);
        const int32_t offset = g->m_dictionary->index("Trace", "Offset", DataType::Float64);
        for (int i = 0; i < g->traceCount(); ++i)
            g->getTrace(i, false)->putHeader_Double(offset, 500 - 100.0 * i);
        return g;
    };
    auto choose = [&](auto& band, auto& direct, const std::string& name) {
        const QImage before = grabBand(band, withOffsets(), "Trace", "Offset", name + "Before");
        ModalDriver driver;
        driver.triggerMenu("Station").triggerMenu("Elevation");
        QTest::mouseClick(&band, Qt::LeftButton, Qt::NoModifier, QPoint(150, band.height() / 2));
        driver.finish();
        EXPECT_EQ(driver.answered(), 2) << name;
        EXPECT_EQ(band.m_headerTable, "Station") << name;
        EXPECT_EQ(band.m_headerColumn, "Elevation") << name;
        const QImage after = showAndGrab(&band, name + "After");
        EXPECT_NE(after, before) << name;
        EXPECT_EQ(after, grabBand(direct, withOffsets(), "Station", "Elevation", name + "Direct")) << name;
    };
    GatherPlot_HeaderWidget plot(60), plotDirect(60);
    choose(plot, plotDirect, "PlotMenu");
    GatherText_HeaderWidget text(40), textDirect(40);
    choose(text, textDirect, "TextMenu");
}
