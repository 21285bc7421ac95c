// The geophysicist's path through the project window and the first-break picking window on the
// fixture merge "LineA": open a picker, load a shot, pick with keys and a drawn line, kill a pick,
// close the project window (a child process) and find everything again.

#include "RefractionTestSupport.h"

#include "PickWriteHolder.h"

#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The station index (0-based) of a trace of the fixture: merge station IDs start at 1000.
int stationIndex(const std::shared_ptr<Gather>& g, int trace)
{
    return static_cast<int>(headerOf(g, trace, "Station", "StationID") - 1000);
}

// Picks this window wrote for shot 1001, read through a merge opened afresh.
std::shared_ptr<Gather> freshShot(const RefractionFixture& f, int64_t id)
{
    auto merge = Program_Merge::instance("LineA", f.root);
    auto g = Gather::instance();
    if (merge)
        merge->gather(g, static_cast<long>(id), true, "Shot");
    return g;
}

} // namespace

TEST(PickingWindow, OpenLoadAndPickWithKeysAndALine)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    w.resize(1300, 900);
    w.show();
    RefractionSeismicWidget* p = openPicker(w);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w.m_tabsMain->tabText(w.m_tabsMain->currentIndex()), "Picker #1");

    StallMeter meter;
    const qint64 loadStall = meter.measure([&] { loadID(*p, "1001"); });
    ASSERT_TRUE(p->m_gather);
    EXPECT_EQ(p->m_map->m_currentID, 1001);
    EXPECT_TRUE(p->m_traceCountLabel->text().contains("24 traces"));
    EXPECT_TRUE(p->m_traceCountLabel->text().contains("blue"));
    EXPECT_TRUE(p->m_readTimeLabel->text().contains("Read time "));
    EXPECT_TRUE(p->m_readTimeLabel->text().contains(" ms"));
    EXPECT_TRUE(p->m_readTimeLabel->text().contains("red"));
    ASSERT_EQ(p->m_gather->traceCount(), 24);

    showAndGrab(&w, "BeforePicking");
    const std::vector<int> order = drawnOrder(p->m_gather);
    ASSERT_EQ(order.size(), 24u);
    auto time = [&](int k) { return RefractionFixture::arrival(stationIndex(p->m_gather, order[size_t(k)])); };

    // "A" at the first break of the tenth trace: it and every trace to its right.
    qint64 pickStall = meter.measure([&] { pressAt(*p, Qt::Key_A, justLeftOf(p->m_gather, order, 9), time(9)); });
    for (int k = 0; k < 24; ++k) {
        const double pick = pickOf(p->m_gather, order[size_t(k)]);
        if (k < 9)
            EXPECT_LT(pick, 0) << k;
        else
            EXPECT_NEAR(pick, time(k), RefractionFixture::Interval) << k;
    }
    EXPECT_TRUE(p->m_pickTimeLabel->text().contains("Pick save time "));

    // A left-button line across traces 5 to 8 (1-based): pressed, then a double click.
    const QPoint from = pixelOf(*p, (p->m_gather->getTrace(order[3], false)->m_worldX
                                     + p->m_gather->getTrace(order[4], false)->m_worldX) / 2,
                                (time(3) + time(4)) / 2);
    const QPoint to = pixelOf(*p, (p->m_gather->getTrace(order[7], false)->m_worldX
                                   + p->m_gather->getTrace(order[8], false)->m_worldX) / 2,
                              (time(7) + time(8)) / 2);
    pickStall = std::max(pickStall, meter.measure([&] {
        QTest::mousePress(surface(*p), Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseRelease(surface(*p), Qt::LeftButton, Qt::NoModifier, from);
        mouseTo(surface(*p), to);
        doubleClick(surface(*p), to);
    }));
    for (int k = 4; k <= 7; ++k)
        EXPECT_NEAR(pickOf(p->m_gather, order[size_t(k)]), time(k), RefractionFixture::Interval) << k;
    EXPECT_LT(pickOf(p->m_gather, order[8]), 0);

    // "W" over the tenth trace kills its pick.
    pickStall = std::max(pickStall, meter.measure([&] { pressOver(*p, Qt::Key_W, order[9], time(9)); }));
    EXPECT_EQ(pickOf(p->m_gather, order[9]), -9999);
    EXPECT_LT(loadStall, 200);
    EXPECT_LT(pickStall, 200);

    // The picture: wiggles, and the pick colour at a picked row.
    const QImage image = showAndGrab(p->m_gatherPlot, "PickedGather");
    QColor pickColour;
    for (const auto& entry : p->m_wiggles->m_pickEntries)
        if (entry->m_column == "Pick_User")
            pickColour = entry->m_color;
    ASSERT_TRUE(pickColour.isValid());
    const QPoint inPlot = surface(*p)->mapTo(p->m_gatherPlot, QPoint(0, 0));
    auto near = [&](int k, const QColor& c) {
        const QPoint at = pixelOf(*p, p->m_gather->getTrace(order[size_t(k)], false)->m_worldX,
                                  pickOf(p->m_gather, order[size_t(k)])) + inPlot;
        for (int dx = -4; dx <= 4; ++dx)
            for (int dy = -4; dy <= 4; ++dy)
                if (image.rect().contains(at + QPoint(dx, dy)) && image.pixelColor(at + QPoint(dx, dy)) == c)
                    return true;
        return false;
    };
    EXPECT_TRUE(near(12, pickColour));
    EXPECT_TRUE(near(5, pickColour));
    expectDrawn(image, QRect(inPlot, surface(*p)->size()), QColor(255, 255, 255));

    // The map shows the shots (red) and the stations (blue).
    const QImage map = showAndGrab(p->m_map->m_plot, "Map");
    int red = 0, blue = 0;
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const QColor c = map.pixelColor(x, y);
            red += c == QColor(255, 0, 0) ? 1 : 0;
            blue += c == QColor(0, 0, 255) ? 1 : 0;
        }
    EXPECT_GE(red, 3);
    EXPECT_GE(blue, 24);

    // Another merge object reads the picks back from the dataset.
    auto again = freshShot(f, 1001);
    ASSERT_EQ(again->traceCount(), 24);
    int picked = 0;
    for (int i = 0; i < again->traceCount(); ++i)
        picked += pickOf(again, i) > 0 ? 1 : 0;
    EXPECT_EQ(picked, 4 + 14);
}

TEST(PickingWindowDeathTest, CloseSavesEndsWithZeroAndReopensTheSame)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    EXPECT_EXIT(
        {
            TabbedWindow w(f.options(), false);
            w.show();
            RefractionSeismicWidget* p = openPicker(w);
            if (!p)
                std::_Exit(3);
            p->m_displayWidget->m_wiggleOverlap->setText("2.5");
            p->m_streamEditor->add("StreamItem_UI_AmpSquared", true);
            loadID(*p, "1001");
            showAndGrab(&w, "BeforeClose");
            const std::vector<int> order = drawnOrder(p->m_gather);
            pressAt(*p, Qt::Key_A, justLeftOf(p->m_gather, order, 0),
                    RefractionFixture::arrival(stationIndex(p->m_gather, order[0])));
            w.close();
            std::_Exit(4);
        },
        testing::ExitedWithCode(0), "");

    TabbedWindow w(f.options(), false);
    w.show();
    RefractionSeismicWidget* p = openPicker(w);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_index, 1);
    const std::string merge = f.root + "/Merges/LineA";
    EXPECT_TRUE(std::filesystem::exists(merge + "/PickerGuiOptions/Picker1.store"));
    EXPECT_TRUE(std::filesystem::exists(merge + "/Streams/Picker_1.stream"));
    EXPECT_EQ(p->m_displayWidget->m_wiggleOverlap->text(), "2.5");
    EXPECT_EQ(p->m_streamEditor->m_sequence->count(), 1);
    loadID(*p, "1001");
    int picked = 0;
    for (int i = 0; i < p->m_gather->traceCount(); ++i)
        picked += pickOf(p->m_gather, i) > 0 ? 1 : 0;
    EXPECT_EQ(picked, 24);
    auto again = freshShot(f, 1001);
    picked = 0;
    for (int i = 0; i < again->traceCount(); ++i)
        picked += pickOf(again, i) > 0 ? 1 : 0;
    EXPECT_EQ(picked, 24);
}

namespace {

// Opens a picker that shows its gathers as colour density (the transition set under the fixture's
// 24 traces, as the user types it in the display options).
RefractionSeismicWidget* openDensityPicker(TabbedWindow& w)
{
    RefractionSeismicWidget* p = openPicker(w);
    if (!p)
        return nullptr;
    QLineEdit* transition = p->m_displayWidget->m_leTransition;
    transition->setText("10");
    QTest::keyClick(transition, Qt::Key_Return);
    // One plot size for every picker, whatever the labels beside it need, so pictures compare.
    p->m_gatherPlot->setFixedSize(520, 640);
    return p;
}

// The blue-green-red-yellow scale a user picks for the gather plot (the picker starts in greys).
void colourScale(RefractionSeismicWidget& p)
{
    p.m_gatherPlot->m_colorArray->generate_standard(64);
    p.m_gatherPlot->handleColorScaleModified(nullptr);
}

// Another scale of as many colours.
void heatScale(RefractionSeismicWidget& p)
{
    p.m_gatherPlot->m_colorArray->generate_heat(64);
    p.m_gatherPlot->handleColorScaleModified(nullptr);
}

int differingPixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Pixels of the plot surface in a colour that is not a grey.
int colouredPixels(RefractionSeismicWidget& p, const QImage& plot)
{
    const QRect area(surface(p)->mapTo(p.m_gatherPlot, QPoint(0, 0)), surface(p)->size());
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = plot.pixelColor(x, y);
            n += c.red() != c.green() || c.green() != c.blue() ? 1 : 0;
        }
    return n;
}

} // namespace

// The density picture after a change of colour scale, of gather and after a pick is the picture a
// picker that never showed anything else draws.
TEST(PickingWindow, DensityPictureFollowsTheColourScaleAndTheGather)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    w.resize(1300, 900);
    w.show();
    RefractionSeismicWidget* a = openDensityPicker(w);
    ASSERT_NE(a, nullptr);
    loadID(*a, "1001");
    ASSERT_TRUE(a->m_gather);
    const QImage grey = showAndGrab(a->m_gatherPlot, "DensityGrey1001");
    EXPECT_GT(countDark(grey, QRect(surface(*a)->mapTo(a->m_gatherPlot, QPoint(0, 0)), surface(*a)->size())), 500);

    colourScale(*a);
    const QImage colour1001 = showAndGrab(a->m_gatherPlot, "DensityColour1001");
    EXPECT_GT(colouredPixels(*a, colour1001), 50000);
    EXPECT_GT(differingPixels(colour1001, grey), 5000);
    loadID(*a, "1002");
    const QImage colour1002 = showAndGrab(a->m_gatherPlot, "DensityColour1002");
    EXPECT_GT(differingPixels(colour1002, colour1001), 500);

    // A second picker shown the same way, the colour scale set before its first gather.
    RefractionSeismicWidget* b = openDensityPicker(w);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b, a);
    colourScale(*b);
    loadID(*b, "1001");
    EXPECT_EQ(differingPixels(showAndGrab(b->m_gatherPlot, "FreshColour1001"), colour1001), 0);
    loadID(*b, "1002");
    EXPECT_EQ(differingPixels(showAndGrab(b->m_gatherPlot, "FreshColour1002"), colour1002), 0);

    // A pick changes the circles over the cells and nothing under them: the picture with the
    // same pick in the fresh picker is the same.
    const std::vector<int> order = drawnOrder(a->m_gather);
    ASSERT_EQ(order.size(), 24u);
    const double time = RefractionFixture::arrival(stationIndex(a->m_gather, order[12]));
    w.m_tabsMain->setCurrentWidget(a);
    pressOver(*a, Qt::Key_A, order[12], time);
    const QImage pickedA = showAndGrab(a->m_gatherPlot, "PickedColour1002");
    EXPECT_GT(differingPixels(pickedA, colour1002), 0);
    w.m_tabsMain->setCurrentWidget(b);
    pressOver(*b, Qt::Key_A, order[12], time);
    EXPECT_EQ(differingPixels(showAndGrab(b->m_gatherPlot, "FreshPickedColour1002"), pickedA), 0);

    // A scale of as many colours as the last: every cell takes its new colour. The cells are
    // compared in the plot's base layer, under the pointer marks the pickers share.
    w.m_tabsMain->setCurrentWidget(a);
    heatScale(*a);
    EXPECT_GT(differingPixels(showAndGrab(a->m_gatherPlot, "PickedHeat1002"), pickedA), 50000);
    const QImage heatA = a->m_gatherPlot->m_painter->m_ImageWrapper->m_Image.copy();
    RefractionSeismicWidget* c = openDensityPicker(w);
    ASSERT_NE(c, nullptr);
    heatScale(*c);
    loadID(*c, "1002");
    showAndGrab(c->m_gatherPlot, "FreshHeat1002");
    EXPECT_EQ(differingPixels(c->m_gatherPlot->m_painter->m_ImageWrapper->m_Image, heatA), 0);
}

// While a pick import writes the merge's trace table (a child holding the table folder's lock, as
// the import's write phase does), loading a shot does not wait on the interface thread: the window
// shows no traces, the map says that the picks are being written, and the shot is shown once the
// write has ended.
TEST(PickingWindow, AShotLoadedDuringAPickWriteSaysSoAndShowsOnceItHasEnded)
{
    RefractionFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    TabbedWindow w(f.options(), false);
    w.resize(1300, 900);
    w.show();
    RefractionSeismicWidget* p = openPicker(w);
    ASSERT_NE(p, nullptr);
    const std::string table = traceTableBelow(f.root);
    ASSERT_FALSE(table.empty());
    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    const auto start = std::chrono::steady_clock::now();
    capture([&] { loadID(*p, "1001"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_TRUE(!p->m_inputGather || p->m_inputGather->traceCount() == 0);
    EXPECT_TRUE(p->m_traceCountLabel->text().contains(">0 traces")) << Utf8::toStd(p->m_traceCountLabel->text());
    EXPECT_TRUE(p->m_map->pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(p->m_map->pickNotice());
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the window waited for the write on its own thread";
    bool read = false;
    capture([&] { read = QTest::qWaitFor([&] { return p->m_gather && p->m_gather->traceCount() == 24; }, 60000); });
    EXPECT_TRUE(read);
    EXPECT_EQ(p->m_map->m_currentID, 1001);
    EXPECT_TRUE(p->m_traceCountLabel->text().contains("24 traces")) << Utf8::toStd(p->m_traceCountLabel->text());
    EXPECT_TRUE(p->m_map->pickNotice().isEmpty()) << Utf8::toStd(p->m_map->pickNotice());
}
