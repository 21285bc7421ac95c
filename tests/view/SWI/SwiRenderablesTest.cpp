// The surface-wave renderables painted on a canvas of known size and world window: mode colours,
// the no-mode-0 warning, the mode label, the frequency-wavenumber level, the picked-velocity map,
// taper shading, velocity bands and the shot-map marks.

#include "SwiTestSupport.h"

#include "SWI/SWI_PickMode_PR.h"
#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_ShotPickLocations_PR.h"
#include "SWI/SWI_Shot_Gather_Coordinates_PR.h"
#include "SWI/SWI_TaperZone_PR.h"
#include "SWI/SWI_VelocityGuide_PR.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"

#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A white picture with a viewport over the world window, painted by the renderables given.
struct Canvas {
    Canvas(int width, int height, int scaleMethod, double x0, double x1, double y0, double y1)
        : image(width, height, QImage::Format_ARGB32), viewport(std::make_shared<Viewport2D>()),
          colors(std::make_shared<Painter_ColorArray>(10))
    {
        image.fill(Qt::white);
        viewport->setScaleMethod(scaleMethod);
        viewport->setSize(width, height);
        viewport->setWorldX(x0, x1);
        viewport->setWorldY(y0, y1);
        viewport->computeTransform();
        colors->generate(100, QColor(222, 222, 222), QColor(162, 162, 162));
    }
    void overlay(PRInterface& r, int level)
    {
        QPainter p(&image);
        r.pri_RenderOverlay(p, viewport, colors, level);
    }
    void base(PRInterface& r, int level)
    {
        QPainter p(&image);
        r.pri_RenderBase(p, viewport, colors, level);
    }
    QPoint at(double x, double y) const
    {
        return {Velmora::PR_Pixels::x(*viewport, x), Velmora::PR_Pixels::y(*viewport, y)};
    }
    QColor pixel(double x, double y) const { return image.pixelColor(at(x, y)); }
    void save(const std::string& name) const { image.save(QString::fromStdString((outputFolder() / (name + ".png")).string())); }

    QImage image;
    std::shared_ptr<Viewport2D> viewport;
    std::shared_ptr<Painter_ColorArray> colors;
};

bool yellowBox(const QImage& image)
{
    return image.pixelColor(image.width() / 2, 2) == QColor(255, 255, 0);
}

} // namespace

TEST(SwiRenderables, PickColoursWarningAndLevels)
{
    SWI_Picks_PR picks;
    picks.m_picks = std::make_shared<SWI_PickList>(1);
    const std::pair<int, QColor> modes[] = {{0, QColor(0, 0, 255)},   {1, QColor(255, 0, 0)},
                                            {2, QColor(0, 255, 0)},   {3, QColor(255, 0, 255)},
                                            {4, QColor(0, 255, 255)}, {5, QColor(0, 0, 255)},
                                            {-1, QColor(0, 0, 0)}};
    for (const auto& [mode, colour] : modes)
        picks.m_picks->add(mode, 2 + (mode + 1) * 2, 500);
    Canvas c(400, 300, 1, 0, 20, 0, 1000);
    c.overlay(picks, 1000);
    c.save("Picks");
    for (const auto& [mode, colour] : modes)
        EXPECT_EQ(c.pixel(2 + (mode + 1) * 2, 500), colour) << mode;
    EXPECT_FALSE(yellowBox(c.image));

    // Higher modes only: the warning, gone with one mode-0 pick, never with curves or dots.
    picks.m_picks = std::make_shared<SWI_PickList>(1);
    picks.m_picks->add(1, 5, 500);
    picks.m_picks->add(2, 6, 600);
    Canvas warned(400, 300, 1, 0, 20, 0, 1000);
    warned.overlay(picks, 1000);
    warned.save("NoModeZero");
    EXPECT_TRUE(yellowBox(warned.image));
    for (const auto& [curves, dots] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        picks.m_show_curves = curves;
        picks.m_show_dots = dots;
        Canvas quiet(400, 300, 1, 0, 20, 0, 1000);
        quiet.overlay(picks, 1000);
        EXPECT_FALSE(yellowBox(quiet.image));
    }
    picks.m_show_curves = picks.m_show_dots = false;
    picks.m_picks->add(0, 7, 500);
    Canvas fixed(400, 300, 1, 0, 20, 0, 1000);
    fixed.overlay(picks, 1000);
    EXPECT_FALSE(yellowBox(fixed.image));

    // Level 500: picks at f / v less the moveout; curves stay at v.
    picks.m_picks = std::make_shared<SWI_PickList>(1);
    picks.m_picks->add(0, 10, 500);
    picks.m_lmo_slope = 0.001;
    picks.m_lmo_intercept = 0.002;
    Canvas fk(400, 300, 2, 0, 20, 0, 0.04);
    fk.overlay(picks, SWI_Picks_PR::WavenumberLevel);
    EXPECT_EQ(fk.pixel(10, 10.0 / 500 - (0.001 * 10 + 0.002)), QColor(0, 0, 255));
    picks.m_picks->add(0, 15, 500);
    picks.m_show_curves = true;
    Canvas curve(400, 300, 1, 0, 20, 0, 1000);
    curve.overlay(picks, SWI_Picks_PR::WavenumberLevel);
    const QColor line = curve.pixel(12.5, 500);
    EXPECT_LT(line.red(), 255); // blue at alpha 60 over white
    EXPECT_EQ(line.blue(), 255);
}

TEST(SwiRenderables, PickModeLabel)
{
    for (const auto& [mode, text, box] : {std::tuple{0, "Picking mode 0", QColor(0, 0, 255).lighter(150)},
                                          std::tuple{-1, "Picking mode 0", QColor(0, 0, 0)},
                                          std::tuple{7, "Picking mode 7", QColor(0, 255, 0).lighter(150)}}) {
        SWI_PickMode_PR label(mode);
        EXPECT_EQ(label.text().toStdString(), text);
        Canvas c(300, 100, 1, 0, 1, 0, 1);
        c.overlay(label, 1000);
        EXPECT_EQ(c.image.pixelColor(2, 2).rgb(), box.rgb()) << mode;
    }
}

TEST(SwiRenderables, PickedVelocityMapCellsAndOrphans)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    auto math = std::make_shared<SWI_Math>();
    math->m_frequencyStep = 1;
    for (const auto& [name, cell] : {std::pair{std::string("P"), 100.0}, std::pair{std::string("PF"), 300.0}}) {
        SCOPED_TRACE(name);
        std::shared_ptr<SWI_Model> p;
        capture([&] { p = std::make_shared<SWI_Model>(name, f.projectPath(name)); });
        auto it = p->Gathers.begin();
        p->confirm_pick_list(it->first);
        p->PickLists[it->first]->add(0, 10, 300);
        p->PickLists[it->first]->add(0, 11.5, 900); // more than one step away: left out
        p->PickLists[it->first]->add(1, 10, 700);   // another mode
        // The far end of the line: a cell of its own in either unit.
        const int64_t far = p->Gathers.rbegin()->first;
        p->confirm_pick_list(far);
        p->PickLists[far]->add(0, 10.5, 500);
        p->PickLists[999999] = std::make_shared<SWI_PickList>(999999);
        p->PickLists[999999]->add(0, 10, 2000);
        std::shared_ptr<SWI_PickedTime_PR> map;
        const Captured c = capture([&] { map = std::make_shared<SWI_PickedTime_PR>(p, math, 0, 10); });
        EXPECT_EQ(c.reports, 0);
        EXPECT_NE(c.out.find("BAD ID"), std::string::npos);
        EXPECT_EQ(map->m_cellSize, cell);
        ASSERT_TRUE(map->m_hasData);
        auto values = Bounds::instance();
        map->pri_ColorBounds(values, 1000);
        EXPECT_NEAR(values->m_min, 300, 1e-3);
        EXPECT_NEAR(values->m_max, 500, 1e-3);
    }
}

TEST(SwiRenderables, TaperShadingAndVelocityBands)
{
    auto zone = std::make_shared<SWI_SimpleTaperZone>(1);
    zone->SlowVelocity = 200;
    zone->SlowTime = 100;
    SWI_TaperZone_PR taper;
    taper.m_taper_zone = zone;
    Canvas tall(200, 2400, 2, 0, 100, 0, 1000);
    tall.overlay(taper, 1000);
    tall.save("TaperTall");
    // The slow side reaches the bottom edge; the fast side (unset) draws nothing.
    EXPECT_NE(tall.image.pixelColor(100, 2399), QColor(Qt::white));
    EXPECT_EQ(tall.image.pixelColor(100, 2), QColor(Qt::white));
    zone->SlowVelocity = -9999;
    zone->FastVelocity = 500;
    zone->FastTime = 100;
    Canvas fast(200, 400, 2, 0, 100, 0, 1000);
    fast.overlay(taper, 1000);
    EXPECT_NE(fast.pixel(50, 50), QColor(Qt::white));
    EXPECT_EQ(fast.pixel(50, 600), QColor(Qt::white));

    SWI_VelocityGuide_PR guide(10, 1000);
    Canvas hidden(200, 1000, 2, 0, 100, 0, 1000);
    hidden.overlay(guide, 1000);
    EXPECT_EQ(hidden.pixel(0.5, 50), QColor(Qt::white));
    guide.m_visible = true;
    Canvas bands(201, 1001, 2, 0, 100, 0, 1000);
    bands.overlay(guide, 1000);
    bands.save("VelocityBands");
    // At the left edge: 100 ms bands every 200 ms; at offset 100, 100 ms later.
    for (double t : {50.0, 250.0, 650.0})
        EXPECT_NE(bands.pixel(0.2, t), QColor(Qt::white)) << t;
    for (double t : {150.0, 350.0, 550.0})
        EXPECT_EQ(bands.pixel(0.2, t), QColor(Qt::white)) << t;
    EXPECT_EQ(bands.pixel(99.8, 50), QColor(Qt::white));
    EXPECT_NE(bands.pixel(99.8, 150), QColor(Qt::white));
    for (const auto& [fq, v] : {std::pair{0.0, 1000.0}, std::pair{10.0, 0.0}}) {
        SWI_VelocityGuide_PR none(fq, v);
        none.m_visible = true;
        Canvas empty(200, 200, 2, 0, 100, 0, 1000);
        empty.overlay(none, 1000);
        EXPECT_EQ(empty.image, Canvas(200, 200, 2, 0, 100, 0, 1000).image);
    }
}

TEST(SwiRenderables, ShotMarksAndProcessedGatherLines)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    std::shared_ptr<SWI_Model> p;
    capture([&] { p = std::make_shared<SWI_Model>("P", f.projectPath("P")); });
    // One shot with fewer traces: the colour range spans the counts.
    auto& small = p->Gathers.begin()->second;
    small->m_gather->filter("Trace", "Offset", 0, 50);
    SWI_Shot_Gather_Coordinates_PR shots;
    shots.m_project = p;
    auto values = Bounds::instance();
    shots.pri_ColorBounds(values, 1000);
    EXPECT_EQ(values->m_min, 10);
    EXPECT_EQ(values->m_max, SwiFixture::ReceiverCount);
    auto x = Bounds::instance(), y = Bounds::instance();
    shots.pri_WorldBounds(x, y, 1000);
    EXPECT_EQ(x->m_min, 0);

    shots.m_use_source = false;
    Canvas map(800, 200, 0, -50, 750, -100, 100);
    map.colors->setRange(10, SwiFixture::ReceiverCount);
    map.base(shots, 1000);
    const auto& g = *p->Gathers.rbegin()->second;
    EXPECT_NE(map.pixel(g.m_midpointEasting, 0), QColor(Qt::white));
    EXPECT_EQ(map.pixel(g.m_shotEasting, 0), QColor(Qt::white));

    // The processed gather's lines from its own header slots, whatever its dictionary's order.
    SWI_ShotPickLocations_PR marks;
    marks.m_project = p;
    Canvas empty(800, 200, 0, -50, 750, -100, 100);
    empty.overlay(marks, 1000);
    EXPECT_EQ(empty.image, Canvas(800, 200, 0, -50, 750, -100, 100).image);
    auto gather = Gather::instance(nullptr, nullptr, 0, 1, 10);
    auto& d = *gather->m_dictionary;
    d.index("Extra", "First", DataType::Float64);
    auto t = gather->appendTrace();
    t->putHeader_Double(d.index("Station", "Northing", DataType::Float64), 50);
    t->putHeader_Double(d.index("Station", "Easting", DataType::Float64), 400);
    t->putHeader_Double(d.index("Shot", "Northing", DataType::Float64), 50);
    t->putHeader_Double(d.index("Shot", "Easting", DataType::Float64), 100);
    p->ProcessedGather = std::make_shared<SWI_Shot_Gather>(1, true, 10, 1);
    p->ProcessedGather->m_gather = gather;
    p->ActiveGather = p->Gathers.rbegin()->second;
    Canvas lines(800, 200, 0, -50, 750, -100, 100);
    lines.overlay(shots, 1000);
    lines.overlay(marks, 1000);
    lines.save("ShotMap");
    EXPECT_EQ(lines.pixel(250, 50), QColor(255, 0, 0));
    EXPECT_EQ(lines.pixel(250, 0), QColor(Qt::white));
    const QPoint cross = lines.at(p->ActiveGather->m_midpointEasting, p->ActiveGather->m_midpointNorthing);
    EXPECT_EQ(lines.image.pixelColor(cross + QPoint(7, 0)), QColor(0, 0, 0));
    // A shot with picks: a cyan dot.
    p->confirm_pick_list(small->m_shotId);
    p->PickLists[small->m_shotId]->add(0, 10, 300);
    Canvas picked(800, 200, 0, -50, 750, -100, 100);
    picked.overlay(marks, 1000);
    EXPECT_EQ(picked.pixel(small->m_midpointEasting, small->m_midpointNorthing), QColor(0, 255, 255));
}
