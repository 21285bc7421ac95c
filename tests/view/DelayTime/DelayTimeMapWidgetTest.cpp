// The delay-time map: what "Select attribute" offers, the geometry and grid views, anisotropy
// sticks, the cursor read-out on a rotated grid, profile-line drags, the shared polygon, clearing
// the line, and turning a column into a grid.

#include "DelayTimeWorkbench.h"
#include "Mouse.h"

#include "DelayTime/DelayTimeMapWidget.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/Viewport2D.h"
#include "Graphics/ScreenCapper.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Builds a delay-time map on a model of the test line and drives it as a user would, through its
// boxes, combos, text fields and mouse events. The results are read back from labels, the screen
// capper's image name, the renderables in the painter and the pixels of a grabbed picture. Control
// changes are followed by a reload where the test needs the new state on the plot. The merge is
// the shared state: it holds the profile line and the polygon, so two maps on one merge can affect
// each other.
struct Map {
    std::shared_ptr<Model_DT> model;
    std::unique_ptr<DelayTimeMapWidget> map;
    Captured built;
    // Loading the model and building the widget both run inside capture, so built holds the output
    // and the report count of the whole start. The fixed size keeps the plot's layout the same
    // from test to test.
    Map(const std::shared_ptr<Program_Merge>& merge, const std::string& name = "M")
    {
        built = capture([&] {
            model = merge->delayTime(name, false);
            map = std::make_unique<DelayTimeMapWidget>(merge, model);
        });
        map->resize(1100, 600);
    }
    // Mouse events go to this painter and not to the map around it, so their positions are in the
    // painter's own coordinates.
    QWidget* plot() const { return map->m_plot->m_painter; }
    const Viewport2D& v() const { return *map->m_plot->m_viewport; }
    // Turns a world position into a painter pixel with the viewport's present scale and offset.
    // The tests call it after showAndGrab, since showing the widget can still change the layout.
    // The cast drops the fraction, so going back to world coordinates gives a point up to one
    // pixel away from x and y.
    QPoint pixel(double x, double y) const
    {
        return QPoint(int(x * v().m_ScaleX + v().m_OffsetX), int(y * v().m_ScaleY + v().m_OffsetY));
    }
};

std::vector<std::string> comboItems(const QComboBox* combo)
{
    std::vector<std::string> items;
    for (int i = 0; i < combo->count(); ++i)
        items.push_back(combo->itemText(i).toStdString());
    return items;
}

std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// Pixels that are neither grey nor white: the coloured markers of the colour table.
int colouredPixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The spread between the strongest and weakest channel measures colour: (200, 120,
            // 130) gives 80 and counts, while any grey, black or white gives 0. The margin of 60
            // keeps faint tints out.
            n += (std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60) ? 1 : 0;
        }
    return n;
}

// Counts exact black only, so the blended edge pixels of a smoothed line are left out.
int blackPixels(const QImage& image, const QRect& rect)
{
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            n += image.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
    return n;
}

QRect plotRect(const Map& m)
{
    // The grabbed picture shows the whole map widget, so the painter's corner is first mapped into
    // it. Two pixels are taken off each side to keep the frame out of the counts.
    return QRect(m.plot()->mapTo(m.map.get(), QPoint(0, 0)), m.plot()->size()).adjusted(2, 2, -2, -2);
}

} // namespace

TEST(DelayTimeMapWidget, AttributeListFollowsTheTwoBoxes)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    EXPECT_EQ(m.built.reports, 0) << m.built.out;
    const auto shots = m.model->m_shotTable->column_names();
    const auto stations = m.model->m_stationTable->column_names();
    struct Case {
        bool shots, stations;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {true, true, m.model->geom_columns_union()},
        {true, false, shots},
        {false, true, stations},
        {false, false, {}},
    };
    // The union really differs from either table, so the cases tell them apart.
    ASSERT_NE(sorted(shots), sorted(stations));
    for (const auto& k : cases) {
        capture([&] {
            m.map->m_showShots->setChecked(k.shots);
            m.map->m_showStations->setChecked(k.stations);
            m.map->reloadGeomCombo();
        });
        // Both sides are sorted because the test is about which columns are offered, not about
        // their order.
        EXPECT_EQ(sorted(comboItems(m.map->m_attributeCombo)), sorted(k.expected)) << k.shots << k.stations;
    }

    // Neither box: no points, yet the cross-hair machinery, the profile line and the polygon stay.
    w.f.merge->m_tempLine = std::make_shared<Line>(100, 0, 2000, 0);
    auto polygon = std::make_shared<Polygon>();
    polygon->add(0, -50);
    polygon->add(1000, -50);
    polygon->add(500, 50);
    // The last case above left both boxes unticked, and this part depends on that.
    capture([&] {
        w.f.merge->polygon_temp_put(polygon);
        m.map->reloadPlot();
    });
    EXPECT_FALSE(m.map->m_profileLength->text().isEmpty());
    const QImage image = showAndGrab(m.map.get(), "MapNothingShown");
    EXPECT_EQ(colouredPixels(image, plotRect(m)), 0);
}

// The map as its user first meets it: every shot and station as a coloured square.
TEST(DelayTimeMapWidget, ThePictureAUserSees)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    capture([&] {
        m.map->m_attributeCombo->tryToSelect("Elevation");
        m.map->m_symbolSize->setText("9");
        m.map->reloadPlot();
    });
    // The image name carries the view and the attribute, so it tells which view the reload really
    // drew. Later tests use it in the same way.
    EXPECT_EQ(m.map->m_plot->screenCapper()->ImageName, "GEOMETRY_Elevation_");
    EXPECT_EQ(m.map->m_plot->screenCapper()->OutputDirectory, w.f.merge->path_screenCaps());
    const QImage image = showAndGrab(m.map.get(), "MapGeometry");
    EXPECT_GT(colouredPixels(image, plotRect(m)), 200);
    // History list: one item per history line.
    EXPECT_EQ(m.map->m_historyList->count(), int(m.model->m_history.size()));

    // Size out of range is clamped and written back.
    capture([&] {
        m.map->m_symbolSize->setText("99");
        m.map->reloadPlot();
    });
    EXPECT_EQ(m.map->m_symbolSize->text(), "21");
}

TEST(DelayTimeMapWidget, GridPageFallsBackAndConvertsAColumn)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    const std::string column = DT_Strings::singleton().name(DT_Key::Velocity, 1);
    // Gives the column one constant value, so there is something to convert whether or not the
    // model already had velocities.
    capture([&] { m.model->geom_columnInit(column, 2000); });

    // No grid chosen: the geometry view.
    m.map->m_gridCombo->clearList();
    capture([&] { m.map->m_controlTabs->setCurrentIndex(1); });
    // rfind with start position 0 can match only at the very beginning, so the result 0 means the
    // name starts with "GEOMETRY_".
    EXPECT_EQ(m.map->m_plot->screenCapper()->ImageName.rfind("GEOMETRY_", 0), 0u);

    // The geometry page has to come back first and its list has to be reloaded, because the column
    // was created after the map was built. Only then can it be selected as the source of the
    // conversion.
    capture([&] {
        m.map->m_controlTabs->setCurrentIndex(0);
        m.map->reloadGeomCombo();
        m.map->m_attributeCombo->tryToSelect(QString::fromStdString(column));
        m.map->convertToGrid();
    });
    EXPECT_EQ(m.map->m_controlTabs->currentIndex(), 1);
    EXPECT_EQ(m.map->m_gridCombo->currentText().toStdString(), column);
    EXPECT_EQ(m.map->m_plot->screenCapper()->ImageName, "GRID_" + column + "_");
    // Saved: a fresh model reads the grid back.
    std::shared_ptr<Model_DT> again;
    capture([&] { again = w.f.merge->delayTime("M", false); });
    ASSERT_TRUE(again);
    const auto grids = again->grid_list();
    EXPECT_NE(std::find(grids.begin(), grids.end(), column), grids.end());

    // Covered cells show their colour, uncovered ones the background.
    auto coverage = m.model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    // Only the half with the lower i is marked as covered, so one picture holds both kinds of
    // cell.
    for (int i = 0; i < m.model->m_modelGrid->m_nodeCountX / 2; ++i)
        for (int j = 0; j < m.model->m_modelGrid->m_nodeCountY; ++j)
            coverage->put(i, j, true);
    // The coverage was changed directly in the model's array, so the map has to be told to draw
    // again.
    capture([&] { m.map->reloadPlot(); });
    const QImage image = showAndGrab(m.map.get(), "MapGrid");
    const ModelGrid& g = *m.model->m_modelGrid;
    const QPoint origin = m.plot()->mapTo(m.map.get(), QPoint(0, 0));
    // The two sample nodes are at i = 3 and i = m_nodeCountX - 4, well away from the dividing line
    // in the middle and from the outer edges. The origin is added because pixel() counts from the
    // painter while the picture counts from the map.
    const QPoint covered = m.pixel(g.nodeX(3, 2), g.nodeY(3, 2)) + origin;
    const QPoint uncovered = m.pixel(g.nodeX(g.m_nodeCountX - 4, 2), g.nodeY(g.m_nodeCountX - 4, 2)) + origin;
    // A patch of 3 by 3 pixels allows for the fraction lost in pixel().
    EXPECT_GT(colouredPixels(image, QRect(covered, QSize(3, 3))), 0);
    EXPECT_EQ(colouredPixels(image, QRect(uncovered, QSize(3, 3))), 0);
}

TEST(DelayTimeMapWidget, AnisotropySticksOnlyForAValidBranchWithGrids)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    const auto& names = DT_Strings::singleton();
    const std::string velocity = names.name(DT_Key::Velocity, 1);
    auto& g = *m.model->m_modelGrid;
    auto coverage = g.arrayBool2D_get("RayPath_Coverage", false);
    auto azimuth = std::make_shared<Array_Float_2D>(g.m_nodeCountX, g.m_nodeCountY);
    auto percent = std::make_shared<Array_Float_2D>(g.m_nodeCountX, g.m_nodeCountY);
    auto values = std::make_shared<Array_Float_2D>(g.m_nodeCountX, g.m_nodeCountY);
    for (int i = 0; i < g.m_nodeCountX; ++i)
        for (int j = 0; j < g.m_nodeCountY; ++j) {
            coverage->put(i, j, true);
            azimuth->put(i, j, 0.0f);
            // Only the lower half in i has a magnitude, so sticks are due on that half alone.
            percent->put(i, j, i < g.m_nodeCountX / 2 ? 5.0f : 0.0f);
            // The values rise with i, so the grid has a real range to colour and not a single
            // constant.
            values->put(i, j, 1000.0f + i);
        }
    m.model->grid_put(velocity, values);
    // Both branches share the same two arrays, which is enough here because the cases ask whether
    // sticks are drawn and not which ones.
    for (int b : {1, 2}) {
        m.model->grid_put(names.name(DT_Key::Anisotropy_Azimuth, b), azimuth);
        m.model->grid_put(names.name(DT_Key::Anisotropy_Percent, b), percent);
    }
    // The grid list reads the grids back from the model folder.
    capture([&] { m.model->grid_save(); });
    ASSERT_TRUE(m.model->m_branch);
    // The cases below rest on this number: combo index 0 and 1 are valid branches, and index 2,
    // which is branch 3, lies above the maximum.
    ASSERT_EQ(m.model->m_branch->maxValidBranch(), 2);
    ASSERT_TRUE(m.model->grid_exists(names.name(DT_Key::Anisotropy_Azimuth, 1)));
    capture([&] {
        m.map->reloadGrids();
        m.map->m_gridCombo->tryToSelect(QString::fromStdString(velocity));
        m.map->m_controlTabs->setCurrentIndex(1);
    });
    // Reloads before it searches, so the returned renderable reflects the controls as they are
    // now. It has to be called again after each change, even where the result is not used, as
    // before the grabs below. It returns null when the plot holds no grid.
    auto gridRenderable = [&]() -> std::shared_ptr<PR_SimpleGrid> {
        // The grid view draws no shots or stations here, so the grid is the only base renderable.
        capture([&] { m.map->reloadPlot(); });
        for (const auto& r : m.map->m_plot->m_painter->m_ImageWrapper->m_Base)
            if (auto grid = std::dynamic_pointer_cast<PR_SimpleGrid>(r->m_Renderable))
                return grid;
        return nullptr;
    };
    struct Case {
        const char* name;
        bool ticked;
        int comboIndex;
        bool sticks;
    };
    const std::vector<Case> cases = {
        {"unticked", false, 0, false},
        {"branch 1", true, 0, true},
        {"branch 2", true, 1, true},
        {"branch 3 above the valid ones", true, 2, false},
    };
    for (const auto& k : cases) {
        m.map->m_showAnisotropy->setChecked(k.ticked);
        m.map->m_branchCombo->setCurrentIndex(k.comboIndex);
        auto grid = gridRenderable();
        ASSERT_TRUE(grid) << k.name;
        // The flag is checked on the renderable itself, so these cases do not depend on how the
        // sticks look on screen.
        EXPECT_EQ(grid->m_drawVectors, k.sticks) << k.name;
    }

    // The sticks in the picture: black pixels over the nodes with a magnitude, none elsewhere.
    m.map->m_showAnisotropy->setChecked(true);
    m.map->m_branchCombo->setCurrentIndex(0);
    gridRenderable();
    QImage with = showAndGrab(m.map.get(), "MapAnisotropy");
    m.map->m_showAnisotropy->setChecked(false);
    gridRenderable();
    QImage without = showAndGrab(m.map.get(), "MapNoAnisotropy");
    const QRect r = plotRect(m);
    // Text and frames may be black too, so the same view without sticks serves as the baseline.
    // The extra 20 pixels keep small drawing differences from passing as sticks.
    EXPECT_GT(blackPixels(with, r), blackPixels(without, r) + 20);

    // Stick length read, clamped and written back.
    for (auto [text, expected] : std::vector<std::pair<QString, QString>>{{"x", "21"}, {"5", "11"}, {"200", "101"}}) {
        // Text that is not a number falls back to 21, while 5 is raised to 11 and 200 is lowered
        // to 101. The renderable is checked as well as the field, so a corrected text with the old
        // length still in use would fail.
        m.map->m_showAnisotropy->setChecked(true);
        m.map->m_stickLength->setText(text);
        auto grid = gridRenderable();
        EXPECT_EQ(m.map->m_stickLength->text(), expected);
        EXPECT_EQ(grid->m_vectorLength, expected.toDouble());
    }
}

TEST(DelayTimeMapWidget, ReadOutOnARotatedGrid)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    const double angle = 30 * 3.1415926 / 180;
    // The origin is (-200, -300) and the node spacing 25, the same numbers that the expected
    // indices below are worked out from.
    m.model->m_modelGrid->set(-200, -300, 25, angle, 200, 40);
    showAndGrab(m.map.get(), "MapReadOut");
    const QPoint at = m.pixel(1234.6, 56.7);
    capture([&] { move(m.plot(), at); });
    // The expected position is computed from the pixel and not from 1234.6 and 56.7, because
    // pixel() has already dropped a fraction. The read-out then shows whole units, cut toward
    // zero.
    const double x = std::trunc(m.v().getWorldX(at.x())), y = std::trunc(m.v().getWorldY(at.y()));
    EXPECT_EQ(m.map->m_worldLabel->text(), QString("%1  %2").arg(int(x)).arg(int(y)));
    // Dividing the cosine and sine by the spacing lets one step both rotate into the grid's axes
    // and scale to node units. For x = 1234 and y = 56, i is 1434 * 0.03464 + 356 * 0.02 + 0.5,
    // about 57.3, so node 57.
    const double c = std::cos(angle) / 25, s = std::sin(angle) / 25;
    const int i = int((x + 200) * c + (y + 300) * s + 0.5);
    const int j = int((y + 300) * c - (x + 200) * s + 0.5);
    EXPECT_EQ(m.map->m_gridLabel->text(), QString("%1  %2").arg(i).arg(j));
}

TEST(DelayTimeMapWidget, ProfileDragAnnouncesTheLineOnce)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    showAndGrab(m.map.get(), "MapDrag");
    std::vector<std::array<double, 4>> lines;
    // Serves as the connection's context and is declared after lines, so it is destroyed first and
    // cuts the connection before the vector it fills is gone.
    QObject context;
    QObject::connect(w.f.merge.get(), &Program_Merge::ipc_line, &context,
                     [&](double x1, double y1, double x2, double y2) { lines.push_back({x1, y1, x2, y2}); });
    const QPoint a = m.pixel(500, 0);
    // A drag of six pixels each way is too short to count as a line, so nothing is announced.
    capture([&] {
        press(m.plot(), a);
        move(m.plot(), a + QPoint(6, 6), Qt::LeftButton);
        release(m.plot(), a + QPoint(6, 6));
    });
    EXPECT_TRUE(lines.empty());

    QString whileDragging;
    capture([&] {
        press(m.plot(), a);
        move(m.plot(), a + QPoint(100, 3), Qt::LeftButton);
        // The length has to be read in the middle of the drag, since the label is empty again once
        // the button is released.
        whileDragging = m.map->m_profileLength->text();
        release(m.plot(), a + QPoint(200, 3));
    });
    EXPECT_TRUE(whileDragging.startsWith("<font color=blue>")) << whileDragging.toStdString();
    EXPECT_TRUE(m.map->m_profileLength->text().isEmpty());
    ASSERT_EQ(lines.size(), 1u);
    // The line starts at the exact world position of the pressed pixel, hence the narrow
    // tolerance. For the end, the test asks only that it lies to the right of the start.
    EXPECT_NEAR(lines[0][0], m.v().getWorldX(a.x()), 1e-6);
    EXPECT_LT(lines[0][0], lines[0][2]);
}

TEST(DelayTimeMapWidget, PolygonIsSharedThroughTheMerge)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    // A second map on the same merge, never drawn on, shows whether a polygon reaches the others.
    Map other(w.f.merge);
    m.map->m_mouseCombo->setCurrentIndex(1);
    showAndGrab(m.map.get(), "MapPolygon");
    const std::string csv = w.f.merge->path_sub("polygon.csv");
    // A file left from an earlier run would make both existence checks below meaningless.
    fs::remove(csv);
    // Sends the points as mouse clicks and returns the output captured on the way. For three
    // points that is two clicks and one double click, and the double click ends the polygon.
    auto draw = [&](const std::vector<std::pair<double, double>>& points) {
        return capture([&] {
            // Each click adds a vertex; the closing double click adds the last one.
            for (size_t k = 0; k < points.size(); ++k) {
                const QPoint p = m.pixel(points[k].first, points[k].second);
                if (k + 1 < points.size())
                    click(m.plot(), p);
                else
                    mouseSend(m.plot(), QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
            }
        });
    };
    // Two points enclose no area, so the polygon is not accepted and no file is written.
    draw({{200, -50}, {1500, -50}});
    EXPECT_FALSE(fs::exists(csv));

    const Captured c = draw({{200, -50}, {1500, -50}, {800, 60}});
    ASSERT_TRUE(fs::exists(csv));
    std::ifstream in(csv);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        double x = 0, y = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &x, &y), 2) << line;
        ++lines;
    }
    // At least three and not exactly three, so that a file which repeats the first vertex to close
    // the polygon also passes.
    EXPECT_GE(lines, 3);
    EXPECT_EQ(countLines(c.out, "DelayTimeMapWidget::reloadPlot()"), 2 + 1) << c.out; // both maps, and this one's own
    EXPECT_GE(countLines(c.out, "DelayTimeMapWidget::loadPlot poly "), 2);

    // A polygon change announced under another name concerns neither map, so neither of them may
    // reload.
    const Captured foreign = capture([&] { emit w.f.merge->ipc_polygon_changed("another"); });
    EXPECT_EQ(countLines(foreign.out, "DelayTimeMapWidget::reloadPlot()"), 0);
}

TEST(DelayTimeMapWidget, ClearProfileLineForgetsTheMergesLine)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    Map m(w.f.merge);
    // The application-wide line starts with values different from the 0, 0, 1, 1 expected at the
    // end, so the test can tell a reset from a line that was never touched.
    QuandorAppData::singleton().line_putTemp(std::make_shared<Line>(5, 5, 6, 6));
    w.f.merge->m_tempLine = std::make_shared<Line>(100, 0, 2000, 0);
    // Only the presence of this buffer matters here, not its content: clearing has to remove the
    // stored line together with the one in memory.
    w.f.merge->m_description->buffer_put("ProfileLine", std::make_shared<Buffer>(8));
    capture([&] { m.map->reloadPlot(); });
    // The line runs from x = 100 to x = 2000 at y = 0, so its length is 1900. Seeing it first
    // proves that the label was filled before clearProfile emptied it.
    EXPECT_EQ(m.map->m_profileLength->text(), "<font color=blue>1900.000000</font>");
    capture([&] { m.map->clearProfile(); });
    EXPECT_FALSE(w.f.merge->m_tempLine);
    EXPECT_FALSE(w.f.merge->m_description->buffer_exists("ProfileLine"));
    EXPECT_TRUE(m.map->m_profileLength->text().isEmpty());
    const auto back = QuandorAppData::singleton().line_getTemp();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->m_x1, 0);
    EXPECT_EQ(back->m_y1, 0);
    EXPECT_EQ(back->m_x2, 1);
    EXPECT_EQ(back->m_y2, 1);
}
