// The surface-wave renderables painted on a canvas of known size and world window: mode colours,
// the no-mode-0 warning, the mode label, the frequency-wavenumber level, the picked-velocity map,
// taper shading, velocity bands and the shot-map marks.

#include "SwiTestSupport.h"

#include "SWI/E2D_ND_PR.h"
#include "SWI/SWI_IRS_PR.h"
#include "SWI/SWI_InversionCollectionProfile_PR.h"
#include "SWI/SWI_InversionCollection_PR.h"
#include "SWI/SWI_Inversion_PR.h"
#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Model.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Graphics/PR_Array2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Arrays/Array_Float_2D.h"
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
    // The viewport gets the image's own size, so a world coordinate turned into pixels can be
    // looked up directly in the picture. The colour scale runs from light to darker grey, so a
    // cell painted from it can be told from the white background.
    Canvas(int width, int height, int scaleMethod, double x0, double x1, double y0, double y1)
        : image(width, height, QImage::Format_ARGB32), viewport(std::make_shared<Viewport2D>()),
          colors(std::make_shared<Painter_ColorArray>(10))
    {
        // A QImage built from a size alone holds uninitialised pixels. Without this fill, the
        // comparisons with white and with an untouched canvas would have no meaning.
        image.fill(Qt::white);
        viewport->setScaleMethod(scaleMethod);
        viewport->setSize(width, height);
        viewport->setWorldX(x0, x1);
        viewport->setWorldY(y0, y1);
        // Comes last because the transform depends on the scale method, the pixel size and both
        // world ranges set above.
        viewport->computeTransform();
        colors->generate(100, QColor(222, 222, 222), QColor(162, 162, 162));
    }
    // The painter lives just for this call, so painting on the image has ended before a test reads
    // or saves a pixel. Several calls on one canvas paint on top of each other.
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
    // Goes through the PR_Pixels helpers instead of doing its own arithmetic, so the tests need
    // not know which way an axis runs under each scale method.
    QPoint at(double x, double y) const
    {
        return {Velmora::PR_Pixels::x(*viewport, x), Velmora::PR_Pixels::y(*viewport, y)};
    }
    QColor pixel(double x, double y) const { return image.pixelColor(at(x, y)); }
    // Leaves a PNG in the output folder for looking at. The result of the save is not checked, so
    // no expectation depends on it.
    void save(const std::string& name) const { image.save(QString::fromStdString((outputFolder() / (name + ".png")).string())); }

    QImage image;
    std::shared_ptr<Viewport2D> viewport;
    std::shared_ptr<Painter_ColorArray> colors;
};

// Samples the middle of the top edge, two pixels down, where the warning box is expected. The
// picks in these tests lie at half height or near it, so their dots do not reach this point.
bool yellowBox(const QImage& image)
{
    return image.pixelColor(image.width() / 2, 2) == QColor(255, 255, 0);
}

} // namespace

TEST(SwiRenderables, PickColoursWarningAndLevels)
{
    SWI_Picks_PR picks;
    picks.m_picks = std::make_shared<SWI_PickList>(1);
    // Modes 0 and 5 are both blue: the palette repeats after five colours. The unassigned mode -1
    // has black to itself.
    const std::pair<int, QColor> modes[] = {{0, QColor(0, 0, 255)},   {1, QColor(255, 0, 0)},
                                            {2, QColor(0, 255, 0)},   {3, QColor(255, 0, 255)},
                                            {4, QColor(0, 255, 255)}, {5, QColor(0, 0, 255)},
                                            {-1, QColor(0, 0, 0)}};
    // Spreads the picks along the frequency axis by mode: mode -1 at 2, mode 0 at 4, up to mode 5
    // at 14. Neighbours are 2 units apart, which is 40 pixels on a canvas of 400 pixels for 20
    // units, so no dot covers another.
    for (const auto& [mode, colour] : modes)
        picks.m_picks->add(mode, 2 + (mode + 1) * 2, 500);
    Canvas c(400, 300, 1, 0, 20, 0, 1000);
    c.overlay(picks, 1000);
    c.save("Picks");
    for (const auto& [mode, colour] : modes)
        EXPECT_EQ(c.pixel(2 + (mode + 1) * 2, 500), colour) << mode;
    // Higher modes are present here too, but the list also holds mode 0, so no warning appears.
    EXPECT_FALSE(yellowBox(c.image));

    // Higher modes only: the warning, gone with one mode-0 pick, never with curves or dots.
    picks.m_picks = std::make_shared<SWI_PickList>(1);
    picks.m_picks->add(1, 5, 500);
    picks.m_picks->add(2, 6, 600);
    Canvas warned(400, 300, 1, 0, 20, 0, 1000);
    warned.overlay(picks, 1000);
    warned.save("NoModeZero");
    EXPECT_TRUE(yellowBox(warned.image));
    // Either flag alone is enough to hold back the warning, and so are both together. The picks
    // are still the ones that raised it above.
    for (const auto& [curves, dots] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
        picks.m_show_curves = curves;
        picks.m_show_dots = dots;
        Canvas quiet(400, 300, 1, 0, 20, 0, 1000);
        quiet.overlay(picks, 1000);
        EXPECT_FALSE(yellowBox(quiet.image));
    }
    // Both flags go back to off, so that the missing box on the next canvas is due to the mode-0
    // pick and not to the flags.
    picks.m_show_curves = picks.m_show_dots = false;
    picks.m_picks->add(0, 7, 500);
    Canvas fixed(400, 300, 1, 0, 20, 0, 1000);
    fixed.overlay(picks, 1000);
    EXPECT_FALSE(yellowBox(fixed.image));

    // Level 500: picks at f / v less the moveout; curves stay at v.
    picks.m_picks = std::make_shared<SWI_PickList>(1);
    picks.m_picks->add(0, 10, 500);
    // With this slope and intercept the moveout at frequency 10 is 0.001 * 10 + 0.002 = 0.012. The
    // pick's wavenumber 10 / 500 = 0.02 is therefore drawn at 0.008, well inside the window of 0
    // to 0.04.
    picks.m_lmo_slope = 0.001;
    picks.m_lmo_intercept = 0.002;
    Canvas fk(400, 300, 2, 0, 20, 0, 0.04);
    fk.overlay(picks, SWI_Picks_PR::WavenumberLevel);
    EXPECT_EQ(fk.pixel(10, 10.0 / 500 - (0.001 * 10 + 0.002)), QColor(0, 0, 255));
    // A curve needs a second point: with picks at 10 and 15, the sample at 12.5 lies halfway
    // between the dots and can be coloured by the curve alone.
    picks.m_picks->add(0, 15, 500);
    picks.m_show_curves = true;
    // The vertical axis is velocity again, although the level is still the wavenumber one and the
    // moveout is still set. The curve is expected at 500, unshifted.
    Canvas curve(400, 300, 1, 0, 20, 0, 1000);
    curve.overlay(picks, SWI_Picks_PR::WavenumberLevel);
    const QColor line = curve.pixel(12.5, 500);
    // Alpha 60 of 255 leaves red at about 195 while blue stays full, so the test asks for less red
    // instead of an exact colour.
    EXPECT_LT(line.red(), 255); // blue at alpha 60 over white
    EXPECT_EQ(line.blue(), 255);
}

TEST(SwiRenderables, PickModeLabel)
{
    // Text and box colour follow different rules for odd modes. Mode -1 is labelled as mode 0 but
    // keeps its black box, and mode 7 keeps its number but takes the green of mode 2, since 7 - 5
    // = 2.
    for (const auto& [mode, text, box] : {std::tuple{0, "Picking mode 0", QColor(0, 0, 255).lighter(150)},
                                          std::tuple{-1, "Picking mode 0", QColor(0, 0, 0)},
                                          std::tuple{7, "Picking mode 7", QColor(0, 255, 0).lighter(150)}}) {
        SWI_PickMode_PR label(mode);
        EXPECT_EQ(label.text().toStdString(), text);
        Canvas c(300, 100, 1, 0, 1, 0, 1);
        c.overlay(label, 1000);
        // Compares 8-bit channels through rgb(). QColor's own comparison uses 16-bit components,
        // where the result of lighter() can differ slightly from a colour read back from the
        // image.
        EXPECT_EQ(c.image.pixelColor(2, 2).rgb(), box.rgb()) << mode;
    }
}

TEST(SwiRenderables, PickedVelocityMapCellsAndOrphans)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    auto math = std::make_shared<SWI_Math>();
    // The step is also the tolerance for matching a pick to the chosen frequency. With 1 and a
    // frequency of 10, a pick at 10.5 counts and one at 11.5 does not.
    math->m_frequencyStep = 1;
    // The same steps run on a second project whose map cells are 300 wide instead of 100.
    for (const auto& [name, cell] : {std::pair{std::string("P"), 100.0}, std::pair{std::string("PF"), 300.0}}) {
        SCOPED_TRACE(name);
        std::shared_ptr<SWI_Model> p;
        capture([&] { p = std::make_shared<SWI_Model>(name, f.projectPath(name)); });
        auto it = p->Gathers.begin();
        // Makes sure the shot has a pick list before it is used. Indexing the map for a missing
        // shot would insert an empty pointer, and the add below would dereference it.
        p->confirm_pick_list(it->first);
        p->PickLists[it->first]->add(0, 10, 300);
        p->PickLists[it->first]->add(0, 11.5, 900); // more than one step away: left out
        p->PickLists[it->first]->add(1, 10, 700);   // another mode
        // The far end of the line: a cell of its own in either unit.
        const int64_t far = p->Gathers.rbegin()->first;
        p->confirm_pick_list(far);
        // Half a step away from 10, so this pick is taken and supplies the upper end of the colour
        // range.
        p->PickLists[far]->add(0, 10.5, 500);
        // No gather has this id. The list must be passed over with a message, and its velocity of
        // 2000 must not reach the colour range.
        p->PickLists[999999] = std::make_shared<SWI_PickList>(999999);
        p->PickLists[999999]->add(0, 10, 2000);
        std::shared_ptr<SWI_PickedTime_PR> map;
        const Captured c = capture([&] { map = std::make_shared<SWI_PickedTime_PR>(p, math, 0, 10); });
        // The orphaned list is mentioned in the printed output without being raised as a report.
        EXPECT_EQ(c.reports, 0);
        EXPECT_NE(c.out.find("BAD ID"), std::string::npos);
        EXPECT_EQ(map->m_cellSize, cell);
        ASSERT_TRUE(map->m_hasData);
        auto values = Bounds::instance();
        map->pri_ColorBounds(values, 1000);
        // Two cells have one matching pick each, so the range is 300 to 500. If the mode,
        // frequency or orphan test failed to filter, 700, 900 or 2000 would show up as the
        // maximum.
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
    // Far taller than it is wide, to show that the shading goes on to the last pixel row however
    // many rows there are.
    Canvas tall(200, 2400, 2, 0, 100, 0, 1000);
    tall.overlay(taper, 1000);
    tall.save("TaperTall");
    // The slow side reaches the bottom edge; the fast side (unset) draws nothing.
    EXPECT_NE(tall.image.pixelColor(100, 2399), QColor(Qt::white));
    // This point is near time 0, where shading from the fast side would lie.
    EXPECT_EQ(tall.image.pixelColor(100, 2), QColor(Qt::white));
    // Unsets the slow side so that the next canvas shows the fast side alone. Left in place, it
    // would shade the point at offset 50 and time 600 that is expected to be white.
    zone->SlowVelocity = -9999;
    zone->FastVelocity = 500;
    zone->FastTime = 100;
    Canvas fast(200, 400, 2, 0, 100, 0, 1000);
    fast.overlay(taper, 1000);
    // A velocity of 500 covers offset 50 in 100 ms, and FastTime is another 100. Times 50 and 600
    // lie well to either side of an edge in that region, so the exact position of the edge does
    // not matter.
    EXPECT_NE(fast.pixel(50, 50), QColor(Qt::white));
    EXPECT_EQ(fast.pixel(50, 600), QColor(Qt::white));

    // Frequency 10 has a period of 100 ms, which is the width of a band, and the bands repeat
    // every second period. Velocity 1000 delays them by 1 ms for each unit of offset.
    SWI_VelocityGuide_PR guide(10, 1000);
    // A new guide is hidden. The sampled point falls inside the first band, so it would be
    // coloured if the flag were ignored.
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
    // These times sit in the middle of the gaps 100 to 200, 300 to 400 and 500 to 600.
    for (double t : {150.0, 350.0, 550.0})
        EXPECT_EQ(bands.pixel(0.2, t), QColor(Qt::white)) << t;
    // At offset 99.8 the bands have moved down by 99.8 ms, so time 50 now falls in a gap and time
    // 150 in the first band.
    EXPECT_EQ(bands.pixel(99.8, 50), QColor(Qt::white));
    EXPECT_NE(bands.pixel(99.8, 150), QColor(Qt::white));
    // Zero frequency has no period and zero velocity no travel time. Either one must leave the
    // whole picture untouched, which the comparison with a fresh canvas checks pixel by pixel.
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
    // Keeping offsets 0 to 50 leaves 10 traces in this gather, which becomes the lower end of the
    // colour range. The other gathers keep the full receiver count.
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
    // One pixel per unit in both directions: 800 pixels for -50 to 750 and 200 pixels for -100 to
    // 100.
    Canvas map(800, 200, 0, -50, 750, -100, 100);
    // The canvas does not take its range from the renderable, so the test sets it before painting.
    map.colors->setRange(10, SwiFixture::ReceiverCount);
    map.base(shots, 1000);
    // The last gather was not filtered, so its midpoint and its shot position are apart. With
    // m_use_source off, the mark belongs at the midpoint and the shot position stays white.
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
    // Takes a slot ahead of the coordinates, and they are then registered with station before shot
    // and northing before easting. Reading them from fixed positions would fetch the wrong values.
    d.index("Extra", "First", DataType::Float64);
    auto t = gather->appendTrace();
    t->putHeader_Double(d.index("Station", "Northing", DataType::Float64), 50);
    t->putHeader_Double(d.index("Station", "Easting", DataType::Float64), 400);
    t->putHeader_Double(d.index("Shot", "Northing", DataType::Float64), 50);
    t->putHeader_Double(d.index("Shot", "Easting", DataType::Float64), 100);
    p->ProcessedGather = std::make_shared<SWI_Shot_Gather>(1, true, 10, 1);
    p->ProcessedGather->m_gather = gather;
    // The cross marks the active gather, while the red line comes from the processed gather. Both
    // are set, so the two can be checked on one picture.
    p->ActiveGather = p->Gathers.rbegin()->second;
    Canvas lines(800, 200, 0, -50, 750, -100, 100);
    lines.overlay(shots, 1000);
    lines.overlay(marks, 1000);
    lines.save("ShotMap");
    // The shot is at easting 100 and the station at 400, both at northing 50, so the line passes
    // through 250 at that height.
    EXPECT_EQ(lines.pixel(250, 50), QColor(255, 0, 0));
    EXPECT_EQ(lines.pixel(250, 0), QColor(Qt::white));
    const QPoint cross = lines.at(p->ActiveGather->m_midpointEasting, p->ActiveGather->m_midpointNorthing);
    // Samples 7 pixels to the side of the centre, on the arm of the cross.
    EXPECT_EQ(lines.image.pixelColor(cross + QPoint(7, 0)), QColor(0, 0, 0));
    // A shot with picks: a cyan dot.
    p->confirm_pick_list(small->m_shotId);
    // One pick is enough to have the shot marked. The dot is drawn at the gather's midpoint.
    p->PickLists[small->m_shotId]->add(0, 10, 300);
    Canvas picked(800, 200, 0, -50, 750, -100, 100);
    picked.overlay(marks, 1000);
    EXPECT_EQ(picked.pixel(small->m_midpointEasting, small->m_midpointNorthing), QColor(0, 255, 255));
}

// The layer-model renderables: bounds, staircases, factors, the layer limit and the node curves.
TEST(SwiRenderables, LayerModelProfiles)
{
    // 10 m and 20 m over a half-space, factor 1: depth 0 … -40; the half-space down to -1030.
    auto model = swiModel(2, [](int i) { return 10.0 * (i + 1); }, [](int i) { return 200.0 + 100 * i; }, 2, 2000);
    SWI_IRS_PR irs;
    irs.m_data = model;
    auto x = Bounds::instance(), y = Bounds::instance();
    irs.pri_WorldBounds(x, y, 1000);
    EXPECT_DOUBLE_EQ(y->m_max, 0);
    // The layers add up to 30 and the bounds go 10 further. Horizontally the velocities run from
    // 200 to 400 with a margin of 50 on both sides.
    EXPECT_DOUBLE_EQ(y->m_min, -40);
    EXPECT_DOUBLE_EQ(x->m_min, 150);
    EXPECT_DOUBLE_EQ(x->m_max, 450);
    Canvas c(400, 800, 1, 100, 500, -1100, 50);
    c.base(irs, 1000);
    c.save("Staircase");
    // One sample for each step of the staircase: 200 down to -10, 300 down to -30, then 400 in the
    // half-space. The half-space ends at -1030, so -1080 is already white.
    EXPECT_EQ(c.pixel(200, -5), QColor(255, 0, 0));
    EXPECT_EQ(c.pixel(300, -20), QColor(255, 0, 0));
    EXPECT_EQ(c.pixel(400, -1000), QColor(255, 0, 0));
    EXPECT_EQ(c.pixel(400, -1080), QColor(255, 255, 255));
    // Vp is neither drawn nor bounded while m_show_vp is off.
    EXPECT_EQ(c.pixel(400, -5), QColor(255, 255, 255));
    // Vp is twice Vs in this model, so the largest value becomes 800 and the upper bound 850.
    irs.m_show_vp = true;
    x = Bounds::instance();
    y = Bounds::instance();
    irs.pri_WorldBounds(x, y, 1000);
    EXPECT_DOUBLE_EQ(x->m_max, 850);

    // A feet project: 100 m/s at about 328.08.
    auto slow = swiModel(1, [](int) { return 10.0; }, [](int) { return 100.0; }, 2, 2000);
    SWI_IRS_PR feet;
    feet.m_data = slow;
    feet.m_factor = 3.2808;
    x = Bounds::instance();
    y = Bounds::instance();
    feet.pri_WorldBounds(x, y, 1000);
    // The margin of 50 is taken off after the conversion to feet, so it is not scaled by the
    // factor.
    EXPECT_NEAR(x->m_min, 328.08 - 50, 1e-9);
    Canvas f(400, 400, 1, 250, 400, -100, 10);
    f.base(feet, 1000);
    EXPECT_EQ(f.pixel(328.08, -10), QColor(255, 0, 0));

    // Eleven layers: no bounds, still drawn.
    auto deep = swiModel(11, [](int) { return 5.0; }, [](int i) { return 200.0 + 10 * i; }, 2, 2000);
    SWI_IRS_PR many;
    many.m_data = deep;
    // Fresh bounds start out invalid, so m_valid shows whether the renderable added anything. With
    // bounds left over from above the check would prove nothing.
    x = Bounds::instance();
    y = Bounds::instance();
    many.pri_WorldBounds(x, y, 1000);
    EXPECT_FALSE(x->m_valid);
    EXPECT_FALSE(y->m_valid);
    Canvas m(400, 400, 1, 150, 350, -100, 10);
    m.base(many, 1000);
    EXPECT_EQ(m.pixel(200, -2), QColor(255, 0, 0));

    // The running inversion draws the same way.
    SWI_Inversion inv;
    // The object is filled by hand with the two-layer model, so the staircase must pass through
    // the same point as before. It is declared before the renderable that points to it and is
    // therefore destroyed after it.
    inv.N = 2;
    inv.H = model->H;
    inv.Vs = model->Vs;
    inv.Vp = model->Vp;
    auto running = std::make_shared<SWI_Inversion_PR>();
    // A shared pointer to an object on the stack: released without deleting it.
    running->m_data = std::shared_ptr<SWI_Inversion>(&inv, [](SWI_Inversion*) {});
    Canvas r(400, 800, 1, 100, 500, -1100, 50);
    r.base(*running, 1000);
    EXPECT_EQ(r.pixel(200, -5), QColor(255, 0, 0));

    // Nodes: one draws nothing and bounds nothing; two draw every depth unit, S in its colour.
    E2D_ND_PR nodes;
    nodes.m_data = Elastic2D_NodeDefinition::instance(1);
    x = Bounds::instance();
    y = Bounds::instance();
    nodes.pri_WorldBounds(x, y, 1000);
    EXPECT_FALSE(y->m_valid);
    Canvas n(300, 300, 1, 0, 600, -100, 20);
    n.base(nodes, 1000);
    EXPECT_EQ(n.image.pixelColor(150, 150), QColor(255, 255, 255));
    nodes.m_data = Elastic2D_NodeDefinition::instance(2);
    // The S curve runs from 300 at the surface to 500 at depth 40, which puts 400 at depth 20. The
    // bounds add 10 above the top node and 20 below the last one.
    nodes.m_data->set_simple(300, 500, 40);
    nodes.m_vs_color = QColor(0, 0, 255);
    nodes.pri_WorldBounds(x, y, 1000);
    EXPECT_DOUBLE_EQ(y->m_max, 10);
    EXPECT_DOUBLE_EQ(y->m_min, -60);
    n.base(nodes, 1000);
    EXPECT_EQ(n.pixel(400, -20), QColor(0, 0, 255));
    // The curve goes on 70 below the last node.
    EXPECT_EQ(n.pixel(500, -100), QColor(0, 0, 255));
    // Below the last node the curve stays at 500, so nothing is drawn at 300 there.
    EXPECT_EQ(n.pixel(300, -60), QColor(255, 255, 255));
}

TEST(SwiRenderables, InversionResultMapAndSection)
{
    std::shared_ptr<SWI_Model> project;
    capture([&] { project = std::make_shared<SWI_Model>("X", ""); });
    auto c = std::make_shared<SWI_Inversion_Results_Collection>(1);
    for (int k = 0; k < 3; ++k) {
        auto m = swiModel(1, [](int) { return 10.0; }, [k](int i) { return 200.0 + 200 * i + 10 * k; }, 2, 2000);
        // The layer has velocities 200, 210 and 220 at the three locations, and the half-space
        // 400, 410 and 420. The overall range is therefore 200 to 420.
        m->ShotID = k;
        m->X = 100.0 * k;
        m->Y = 0;
        c->ShotMap[k] = m;
        c->Shots.push_back(m);
    }
    // The collection is put together by hand, so its ranges are too: the locations span 0 to 200
    // by 0, with 50 added on each side. The grids start from these limits.
    c->XRange = Bounds::instance();
    c->YRange = Bounds::instance();
    for (double v : {-50.0, 250.0})
        c->XRange->expand(v);
    for (double v : {-50.0, 50.0})
        c->YRange->expand(v);
    // Nothing before the grids are interpolated.
    EXPECT_FALSE(SWI_InversionCollection_PR(project, c, 0, 0, 0).m_cells);
    c->interpolate_all_grids(50);
    // Type 0 with index N is the half-space; type 1 with index N nothing; another type nothing.
    SWI_InversionCollection_PR half(project, c, 0, 1, 0);
    ASSERT_TRUE(half.m_cells);
    // With 50 between nodes, index 2 is at x = 0 + 50 and index 1 at y = 0, halfway between the
    // locations with 400 and 410. The wide tolerance leaves room for the interpolation method.
    EXPECT_NEAR(half.m_cells->m_values->get(2, 1), 400, 15);
    EXPECT_FALSE(SWI_InversionCollection_PR(project, c, 1, 0, 1).m_cells);
    EXPECT_TRUE(SWI_InversionCollection_PR(project, c, 1, 0, 0).m_cells);
    EXPECT_FALSE(SWI_InversionCollection_PR(project, c, 2, 0, 0).m_cells);
    // Cells centred on nodes: the first cell's corner half a cell below the grid's minimum.
    EXPECT_DOUBLE_EQ(half.m_cells->m_x0, -50);
    auto x = Bounds::instance(), y = Bounds::instance();
    half.pri_WorldBounds(x, y, 1000);
    EXPECT_DOUBLE_EQ(x->m_min, -100);
    Canvas map(400, 200, 0, -100, 300, -60, 60);
    map.colors->setRange(300, 500);
    map.base(half, 1000);
    // An inverted location gets a black dot. The next sample lies away from the dots and shows a
    // coloured cell.
    EXPECT_EQ(map.pixel(100, 0), QColor(0, 0, 0));
    EXPECT_NE(map.pixel(150, 25), QColor(255, 255, 255));

    // The section along a line: columns per sample, the layer over the half-space.
    c->line_interp(std::make_shared<Line>(0, 0, 200, 0), 50);
    SWI_InversionCollectionProfile_PR section(project, c);
    x = Bounds::instance();
    y = Bounds::instance();
    section.pri_WorldBounds(x, y, 1000);
    EXPECT_NEAR(x->m_min, -c->LineSpacing, 1e-9);
    EXPECT_NEAR(y->m_max, 40, 1e-9);
    EXPECT_NEAR(y->m_min, -60, 1e-9);
    auto values = Bounds::instance();
    section.pri_ColorBounds(values, 1000);
    EXPECT_NEAR(values->m_min, 200, 15);
    EXPECT_NEAR(values->m_max, 420, 15);
    // Reuses the section's own horizontal bounds but goes down to -250, so that a good part of the
    // half-space is visible.
    Canvas s(400, 300, 1, x->m_min, x->m_max, -250, 40);
    s.colors->setRange(200, 420);
    s.base(section, 1000);
    s.save("Section");
    // At this position the layer has about 210 down to -10 and the half-space about 410 below it,
    // so the two depths must differ in colour. Above the surface the picture stays white.
    EXPECT_NE(s.pixel(100, -5), s.pixel(100, -100));
    EXPECT_EQ(s.pixel(100, 20), QColor(255, 255, 255));
}
