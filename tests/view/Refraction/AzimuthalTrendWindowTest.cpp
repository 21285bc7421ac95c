// The azimuthal moveout trend window: its option texts, a location from the map, picks on the
// group gather, the cleaning actions, and the trend maps sampled over the merge's area.

#include "RefractionTestSupport.h"

#include "PickWriteHolder.h"

#include "Gather/Trace.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Refraction/MoveoutTrend_Azimuth_Widget.h"
#include "Refraction/MoveoutTrend_Azimuth_Widget_Entry.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Utf8.h"

#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <set>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Azimuthal {
    RefractionFixture f;
    std::shared_ptr<Program_Merge> merge;
    std::unique_ptr<MoveoutTrend_Azimuth_Widget> w;
    // A square survey area around the line: the fixture's own northing range is narrower than
    // one map cell.
    void squareArea()
    {
        w->m_rangeX = std::make_shared<Bounds>();
        w->m_rangeX->expand(-1000);
        w->m_rangeX->expand(1000);
        w->m_rangeY = std::make_shared<Bounds>();
        w->m_rangeY->expand(-1000);
        w->m_rangeY->expand(1000);
        w->m_mapGridSize->setText("200");
        w->m_diffGridSize->setText("200");
    }
    Azimuthal()
    {
        capture([&] {
            merge = f.merge();
            w = std::make_unique<MoveoutTrend_Azimuth_Widget>(merge);
        });
        w->resize(1500, 1000);
        // The map selects among the points it drew.
        showAndGrab(w.get(), "Opened");
    }
    MoveoutTrend_Azimuth& trend() { return *merge->m_moveoutTrendAzimuth; }
    // A press on the group plot over the k-th trace (in gather order) at the time.
    void pickGroup(int k, double time)
    {
        // Every pick redraws the group: the user clicks on what was painted last.
        showAndGrab(w.get(), "BeforePick");
        auto g = w->m_processedGroupGather;
        const Viewport2D& v = *w->m_groupPlot->m_viewport;
        w->m_groupClickUIH->m_PixelX = int(std::lround(g->getTrace(k, false)->m_worldX * v.m_ScaleX + v.m_OffsetX));
        w->m_groupClickUIH->m_WorldY = time;
        capture([&] { w->handleLeftClick_Group(w->m_groupClickUIH.get()); });
    }
};

std::shared_ptr<PR_SimpleGrid> gridOf(Painter_CompositeWidget* plot)
{
    for (const auto& r : plot->m_painter->m_ImageWrapper->m_Base)
        if (auto g = std::dynamic_pointer_cast<PR_SimpleGrid>(r->m_Renderable))
            return g;
    return nullptr;
}

} // namespace

TEST(AzimuthalTrendWindow, OptionTextsAreStoredAsShownAndAsTyped)
{
    Azimuthal a;
    ASSERT_TRUE(a.f.ok()) << a.f.built.out;
    auto& w = *a.w;
    auto options = a.trend().m_options;
    EXPECT_EQ(options->value_get("OffsetScalar", ""), "2000");
    EXPECT_EQ(options->value_get("OffsetMinWeight", ""), "10000");
    EXPECT_EQ(options->value_get("AzimuthScalar", ""), "0.2");
    EXPECT_EQ(options->value_get("AzimuthMinWeight", ""), "10000");
    EXPECT_EQ(options->value_get("AzimuthOffsetCutoff", ""), "3000");
    EXPECT_EQ(w.m_mapSpacing->text(), "1000");
    EXPECT_EQ(w.m_distanceSpacing->text(), "100");
    EXPECT_EQ(w.m_selectionTabs->currentIndex(), 0);

    w.m_offsetScalar->setText("abc");
    capture([&] { w.handleOptions(); });
    EXPECT_EQ(options->value_get("OffsetScalar", ""), "abc");
    // The trend still computes (the text falls back to its default) and the maps draw.
    capture([&] { w.handleMapLeftClick(RefractionFixture::shotX(1), 10); });
    a.squareArea();
    capture([&] { w.reloadMapPlots(); });
    for (auto* entry : w.m_entries)
        EXPECT_TRUE(gridOf(entry->m_plot));
}

TEST(AzimuthalTrendWindow, PicksOnTheGroupGatherAndTheMaps)
{
    Azimuthal a;
    ASSERT_TRUE(a.f.ok()) << a.f.built.out;
    auto& w = *a.w;
    StallMeter meter;
    EXPECT_LT(meter.measure([&] { capture([&] { w.handleMapLeftClick(RefractionFixture::shotX(1), 10); }); }), 200);
    ASSERT_TRUE(a.trend().m_current);
    EXPECT_EQ(w.m_selectionTabs->currentIndex(), 1);
    ASSERT_TRUE(w.m_processedGroupGather);
    ASSERT_GT(w.m_processedGroupGather->traceCount(), 10);
    showAndGrab(&w, "Located");
    EXPECT_LT(meter.measure([&] { a.pickGroup(2, 60); }), 200);
    a.pickGroup(10, 80);
    auto location = a.trend().m_current;
    ASSERT_EQ(location->m_entries.size(), 2u);
    const QImage picture = showAndGrab(&w, "TwoPicks");
    const QRect cross(w.m_crossPlot->m_painter->mapTo(&w, QPoint(0, 0)), w.m_crossPlot->m_painter->size());
    expectDrawn(picture, cross.adjusted(5, 5, -5, -5), Qt::white);

    // Picks at the same offset 180 degrees apart replace each other.
    const double offset = 700;
    const double azimuth = 0.3;
    location->add(offset, azimuth, 50);
    const size_t before = location->m_entries.size();
    location->remove(offset, azimuth + 3.14159, 100, 10 * 3.14159 / 180);
    EXPECT_EQ(location->m_entries.size(), before - 1);

    // "Clear empty" keeps the current location, empty or not.
    a.trend().add(1e5, 1e5, 10);
    a.trend().add(-1e5, -1e5, 10);
    capture([&] { w.clear_empty(); });
    EXPECT_EQ(a.trend().m_locations.size(), 2u);

    // Four maps of the trend; the difference of azimuths 180 degrees apart is zero everywhere.
    a.squareArea();
    EXPECT_LT(meter.measure([&] { capture([&] { w.reloadMapPlots(); }); }), 200);
    for (auto* entry : w.m_entries)
        EXPECT_TRUE(gridOf(entry->m_plot));
    w.m_diffAzimuth1->setText("0");
    w.m_diffAzimuth2->setText("180");
    capture([&] { w.reloadDiffPlot(); });
    auto diff = gridOf(w.m_diffPlot);
    ASSERT_TRUE(diff);
    for (int i = 0; i < diff->m_values->m_length1; ++i)
        for (int j = 0; j < diff->m_values->m_length2; ++j)
            EXPECT_NEAR(diff->m_values->m_data[i][j], 0, 1e-3);
    w.m_entries[0]->m_azimuth->setText("400");
    w.m_entries[1]->m_offset->setText("300");
    capture([&] { w.reloadMapPlots(); });
    EXPECT_EQ(w.m_entries[0]->m_azimuth->text(), "360");
    // The four maps as the user sees them on their page.
    auto* pages = qobject_cast<QTabWidget*>(w.widget(1));
    ASSERT_TRUE(pages);
    pages->setCurrentIndex(2);
    EXPECT_EQ(pages->tabText(2), "Map plots");
    const QImage maps = showAndGrab(&w, "Maps");
    for (auto* entry : w.m_entries) {
        const QRect plot(entry->m_plot->m_painter->mapTo(&w, QPoint(0, 0)), entry->m_plot->m_painter->size());
        expectDrawn(maps, plot.adjusted(5, 5, -5, -5), Qt::white);
    }
    pages->setCurrentIndex(1);
    showAndGrab(&w, "DifferenceMap");
    pages->setCurrentIndex(0);

    capture([&] { w.deleteAllPicksatCurrentLocation(); });
    EXPECT_TRUE(a.trend().m_current->m_entries.empty());
    capture([&] { w.deleteAll(); });
    EXPECT_TRUE(a.trend().m_locations.empty());
    EXPECT_FALSE(a.trend().m_current);
}

TEST(AzimuthalTrendWindow, SamplesFollowTheHalfCellNorthingStep)
{
    Azimuthal a;
    ASSERT_TRUE(a.f.ok()) << a.f.built.out;
    auto& w = *a.w;
    w.m_rangeX = std::make_shared<Bounds>();
    w.m_rangeX->expand(0);
    w.m_rangeX->expand(10000);
    w.m_rangeY = std::make_shared<Bounds>();
    w.m_rangeY->expand(0);
    w.m_rangeY->expand(10000);
    std::set<double> xs, ys;
    const int n = w.drawTrendMap(w.m_diffPlot, 1000, [&](double x, double y) {
        xs.insert(x);
        ys.insert(y);
        return 1.0;
    });
    EXPECT_EQ(*xs.begin(), 500);
    EXPECT_EQ(*xs.rbegin(), 8500);
    EXPECT_EQ(xs.size(), 9u);
    EXPECT_EQ(*ys.begin(), 1000);
    EXPECT_EQ(*ys.rbegin(), 9500);
    EXPECT_EQ(ys.size(), 18u);
    EXPECT_EQ(n, 9 * 18);
    EXPECT_TRUE(gridOf(w.m_diffPlot));

    // A range narrower than one cell: no sample, nothing drawn.
    w.m_rangeX = std::make_shared<Bounds>();
    w.m_rangeX->expand(0);
    w.m_rangeX->expand(500);
    EXPECT_EQ(w.drawTrendMap(w.m_diffPlot, 1000, [](double, double) { return 1.0; }), 0);
    EXPECT_FALSE(gridOf(w.m_diffPlot));
}

// While a pick import writes the merge's trace table (a child holding the table folder's lock, as
// the import's write phase does), a location's press does not wait on the interface thread: the
// window shows no gather, the map says that the picks are being written, and the location's
// gather is shown once the write has ended.
TEST(AzimuthalTrendWindow, ALocationDuringAPickWriteSaysSoAndShowsItsGatherOnceItHasEnded)
{
    Azimuthal a;
    ASSERT_TRUE(a.f.ok()) << a.f.built.out;
    auto& w = *a.w;
    const std::string table = traceTableBelow(a.f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { w.handleMapLeftClick(RefractionFixture::shotX(1), 10); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    ASSERT_TRUE(w.m_locationGather);
    EXPECT_EQ(w.m_locationGather->traceCount(), 0);
    EXPECT_TRUE(w.m_map->pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(w.m_map->pickNotice());
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    capture([&] { read = QTest::qWaitFor([&] { return w.m_locationGather->traceCount() > 0; }, 60000); });
    EXPECT_TRUE(read);
    EXPECT_EQ(w.m_locationGather->traceCount(), RefractionFixture::StationCount);
    ASSERT_TRUE(w.m_processedLocationGather);
    EXPECT_EQ(w.m_processedLocationGather->traceCount(), RefractionFixture::StationCount);
    EXPECT_TRUE(w.m_map->pickNotice().isEmpty()) << Utf8::toStd(w.m_map->pickNotice());
}
