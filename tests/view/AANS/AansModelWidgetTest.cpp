// The AANS model window: how it opens, the five display types of its map with their capture
// names, the vertical profile, and the drawing tools shared through the merge.

#include "AansWorkbench.h"
#include "Mouse.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_ProfileWidget.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include <set>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Adds to OpenAans the step from map coordinates to pixels, in two frames. painterPixel is
// relative to the painter widget and serves for mouse events sent to it; pixelOf is relative to
// host.tabs and serves for reading pictures grabbed from the tabs. Using one for the other shifts
// the point by the painter's offset inside the tabs.
struct Map : OpenAans {
    using OpenAans::OpenAans;
    QPoint painterPixel(double x, double y) const
    {
        // The viewport is read afresh at each call, so a pixel holds only for the view as it
        // stands then. Work pixels out after the show or reload that settles the view, not before.
        const Viewport2D& v = *window->m_plot->m_viewport;
        return QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, y));
    }
    QPoint pixelOf(double x, double y) const
    {
        return window->m_plot->m_painter->mapTo(&host.tabs, painterPixel(x, y));
    }
    void reload() { capture([&] { window->reload(); }); }
};

// Keeps the combo's order. An empty combo gives an empty vector, so a caller that takes front()
// relies on the combo being filled already.
std::vector<std::string> items(QComboBox* combo)
{
    std::vector<std::string> list;
    for (int i = 0; i < combo->count(); ++i)
        list.push_back(combo->itemText(i).toStdString());
    return list;
}

// The distinct colours of the picture inside the rectangle.
std::set<QRgb> colours(const QImage& image, const QRect& rect)
{
    // Both edges are included, because QRect's bottom() and right() name the last row and column
    // inside it. A rectangle with its corners swapped would run no loop and give an empty set, so
    // callers normalize it first. A size of 1 means one flat colour.
    std::set<QRgb> seen;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            seen.insert(image.pixel(x, y));
    return seen;
}

} // namespace

TEST(AANS_ModelWidget, OpensWithTitleTabsProfileCollectionAndOneReload)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* window = o.window;
    // Making the model and opening it report nothing.
    EXPECT_EQ(o.w.made.reports, 0) << o.w.made.out;
    EXPECT_EQ(o.opened.reports, 0) << o.opened.out;
    EXPECT_TRUE(window->m_title->text().contains(" ----- AANS ------"));
    EXPECT_TRUE(window->m_title->text().contains("<font color=blue>"));
    std::vector<std::string> tabs;
    for (int i = 0; i < window->m_tabs->count(); ++i)
        tabs.push_back(window->m_tabs->tabText(i).toStdString());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Map", "Profile", "Pick QC", "Column difference", "Crossplots"}));
    // Opening has to leave the H500 profiles on disk and must not have created CurrentProfiles.
    EXPECT_TRUE(std::filesystem::exists(o.w.modelPath() + "/VerticalProfiles/H500"));
    EXPECT_FALSE(std::filesystem::exists(o.w.modelPath() + "/VerticalProfiles/CurrentProfiles"));
    // One map reload, after the combos were filled: the volumes and levels are there.
    EXPECT_EQ(window->m_reloads, 1);
    EXPECT_EQ(items(window->m_comboDepthVolume).front(), "Velocity");
    // The count agrees with the new-model dialog's sum for elevations 100 to 300, depth 2000 and
    // spacing 40: (300 - (100 - 2000)) / 40 + 2 = 57. Level indices therefore run from 0 to 56,
    // with the highest elevation first.
    EXPECT_EQ(window->m_comboElevation->count(), 57);
    EXPECT_EQ(window->m_comboElevation->itemText(0), "320.000000");
    // The type controls got their state from that reload.
    EXPECT_TRUE(window->m_combo2D->isEnabled());
    EXPECT_FALSE(window->m_depth->isEnabled());
    EXPECT_FALSE(window->m_comboFirst->isEnabled());
    // Checks an absence: findChildren walks all descendants, so a button on a tab that is not
    // showing would be found too.
    for (auto* button : window->findChildren<QPushButton*>())
        EXPECT_NE(button->text(), "Clear profile line");
    for (auto* group : window->findChildren<QGroupBox*>())
        EXPECT_NE(group->title(), "HTI overlay");
    EXPECT_EQ(window->screenCapper()->OutputDirectory, o.w.f.merge->path_sub("ScreenCaps"));
    EXPECT_EQ(window->m_plot->screenCapper()->OutputDirectory, o.w.f.merge->path_sub("ScreenCaps"));

    // Switching tabs leaves the window's capture prefix as the last reload set it.
    const std::string prefix = window->screenCapper()->ImageName;
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the name
    // starts with this text.
    EXPECT_EQ(prefix.rfind("AANS_FULLSCREEN_AANS_", 0), 0u) << prefix;
    for (int i = 0; i < window->m_tabs->count(); ++i) {
        window->m_tabs->setCurrentIndex(i);
        EXPECT_EQ(window->screenCapper()->ImageName, prefix);
    }
    // Still the one reload from opening: walking through the tabs must not cost another.
    EXPECT_EQ(window->m_reloads, 1);
}

TEST(AANS_ModelWidget, AModelThatCannotBeOpenedLeavesAPlaceholder)
{
    Map o("Missing");
    // Only the window is required here, since it has to exist even though its model does not;
    // model() is then expected to be null.
    ASSERT_TRUE(o.window) << o.w.f.built.out << o.w.made.out;
    EXPECT_FALSE(o.window->model());
    bool said = false;
    for (auto* label : o.window->findChildren<ColorLabel*>())
        said = said || label->text().contains("AANS model Missing could not be opened");
    EXPECT_TRUE(said);
    // The slots stay idle.
    capture([&] {
        // No expectation follows these calls. The test passes if each one returns without using
        // the null model.
        o.window->reload();
        o.window->reloadCombos();
        o.window->ipc_line(0, 0, 1, 1);
    });
}

TEST(AANS_ModelWidget, DepthSliceIsClampedAndNamedByTheShownDepth)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    capture([&] { window->m_radDepth->click(); });
    EXPECT_TRUE(window->m_depth->isEnabled());
    EXPECT_FALSE(window->m_combo2D->isEnabled());
    // Typed depths are held to the range 0 to 20000, and text that is no number counts as 0. The
    // row with 250 must stay last, because the picture and the slice checked after the loop are
    // those of depth 250.
    const struct {
        const char* typed;
        const char* shown;
    } cases[] = {{"-5", "0"}, {"25000", "20000"}, {"abc", "0"}, {"250", "250"}};
    for (const auto& c : cases) {
        // setText alone applies nothing; the Return key that follows is what makes the window
        // read, clamp and rewrite the field.
        window->m_depth->setText(c.typed);
        capture([&] { QTest::keyClick(window->m_depth, Qt::Key_Return); });
        EXPECT_EQ(window->m_depth->text(), c.shown) << c.typed;
        // The capture name is built from the corrected depth, so typing 25000 gives a name for
        // 20000. The window's own name is the plot's name with a further prefix.
        EXPECT_EQ(window->m_plot->screenCapper()->ImageName,
                  "AANS_" + Tools_Strings::removeCrap_File(std::string("DEPTH_Velocity_") + c.shown));
        EXPECT_EQ(window->screenCapper()->ImageName, "AANS_FULLSCREEN_" + window->m_plot->screenCapper()->ImageName);
    }

    // The slice at 250 below the surface: velocity grows with depth and the surface rises east,
    // so at equal depth the colour is the same along a line of equal node depth; the map is drawn
    // in colours of the velocity range, not blank.
    const QImage picture = showAndGrab(&o.host.tabs, "DepthSlice");
    // Two opposite corners in map coordinates. Which one ends up higher on the screen depends on
    // the direction of the y axis, hence the normalized() below.
    const QRect cells(o.pixelOf(300, 1500), o.pixelOf(2100, 900));
    EXPECT_GT(colours(picture, cells.normalized()).size(), 1u);
    auto slice = window->model()->slice("Velocity", 250);
    ASSERT_TRUE(slice);
    const auto& grid = *window->model()->m_modelGrid;
    // setNearestIndices leaves its result in the grid itself, and grid refers to that same object.
    // The indices are copied into i and j right after, so a later search cannot change them.
    ASSERT_TRUE(window->model()->m_modelGrid->setNearestIndices(1200, 1200));
    bool drawn = false;
    const int i = grid.m_nearestIndexX, j = grid.m_nearestIndexY;
    // The drawn value is the slice smoothed with half-width 2.
    slice->smooth(2);
    QBrush* brush = window->m_plot->m_colorArray->brush(slice->get(i, j), &drawn);
    ASSERT_TRUE(brush && drawn);
    // The probe is the node's own position, not (1200, 1200), because the nearest node may lie a
    // little off the point asked for.
    const QPoint node = o.pixelOf(grid.nodeX(i, j), grid.nodeY(i, j));
    expectColor(picture, node, brush->color());
}

TEST(AANS_ModelWidget, LevelAndDifferenceMapsAreNamedByTheirLevels)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    capture([&] { window->m_radElevation->click(); });
    window->m_comboElevationVolume->tryToSelect("Velocity");
    // The combos are set while no reload is counted on; the explicit reload afterwards makes the
    // map and its capture name follow the selection.
    window->m_comboElevation->setCurrentIndex(10);
    o.reload();
    const std::string level = window->m_comboElevation->itemText(10).toStdString();
    EXPECT_EQ(window->m_plot->screenCapper()->ImageName, "AANS_" + Tools_Strings::removeCrap_File("THREED_Velocity_" + level));

    // The same level twice: a plane of zeros, one colour over every covered node.
    capture([&] { window->m_radDifference->click(); });
    window->m_comboDifferenceVolume->tryToSelect("Velocity");
    window->m_comboFirst->setCurrentIndex(10);
    window->m_comboSecond->setCurrentIndex(10);
    o.reload();
    EXPECT_EQ(window->m_plot->screenCapper()->ImageName,
              "AANS_" + Tools_Strings::removeCrap_File("DIFF_Velocity_" + level + "_MINUS_" + level));
    QImage picture = showAndGrab(&o.host.tabs, "DifferenceZero");
    // The rectangle has to stay within covered nodes, since background showing in it would add a
    // second colour and break the count of one.
    const QRect inner = QRect(o.pixelOf(400, 2000), o.pixelOf(1000, 1700)).normalized();
    const auto zero = colours(picture, inner);
    EXPECT_EQ(zero.size(), 1u);
    bool drawn = false;
    // Asks the colour scale for the brush of exactly 0, so the flat colour is shown to mean zero
    // and not just some constant value.
    QBrush* brush = window->m_plot->m_colorArray->brush(0.0, &drawn);
    ASSERT_TRUE(brush && drawn);
    EXPECT_EQ(*zero.begin(), brush->color().rgb());

    // First against last level: the full change of the volume, not zero.
    window->m_comboSecond->setCurrentIndex(window->m_comboSecond->count() - 1);
    o.reload();
    picture = showAndGrab(&o.host.tabs, "DifferenceFull");
    auto plane = window->model()->threeD_Get("Velocity");
    ASSERT_TRUE(plane->plane3_prep(10));
    // m_plane3 is filled again for level 56 below, so level 10 is cloned first. Adding the second
    // plane with factor -1 then gives first minus second, the order in the capture name.
    auto first = plane->m_plane3->clone();
    ASSERT_TRUE(plane->plane3_prep(56));
    first->add(plane->m_plane3, -1);
    const auto& grid = *window->model()->m_modelGrid;
    ASSERT_TRUE(window->model()->m_modelGrid->setNearestIndices(700, 1850));
    const int i = grid.m_nearestIndexX, j = grid.m_nearestIndexY;
    // If slowness falls linearly from 1000/3000 to 1000/19000 over 56 steps, level 10 has about
    // 0.2832, a velocity near 3531, and level 56 has 19000. The difference is then near -15469,
    // far below the bound.
    EXPECT_LT(first->get(i, j), -1000);
    // The raw difference is looked up here, without the smoothing that the depth slice needs.
    brush = window->m_plot->m_colorArray->brush(first->get(i, j), &drawn);
    ASSERT_TRUE(brush && drawn);
    expectColor(picture, o.pixelOf(grid.nodeX(i, j), grid.nodeY(i, j)), brush->color());
}

TEST(AANS_ModelWidget, AnalysisLocationsAreDrawnOnEveryDisplayType)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    capture([&] { o.w.f.merge->location_add(600, 1800, "L1"); });
    // The window opens on the 2D type, so starting with the tables makes every click in this list
    // a real change of type.
    for (QRadioButton* type : {window->m_radTables, window->m_rad2D, window->m_radDepth}) {
        capture([&] { type->click(); });
        const QImage picture = showAndGrab(&o.host.tabs, "Location_" + std::to_string(window->m_reloads));
        // The location's square is black at its centre.
        expectColor(picture, o.pixelOf(600, 1800) + QPoint(4, 0), QColor(0, 0, 0));
    }
}

TEST(AANS_ModelWidget, VerticalProfileHasTwoHundredPointsInsideTheGridAndNoneOutside)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    window->m_trackMouse->setChecked(true);
    capture([&] { window->vertProfile(1200, 1200); });
    // Stops the test on a wrong count, so that front() and back() below are never called on an
    // empty list.
    ASSERT_EQ(window->m_profilePoints->m_points.size(), 200u);
    // Velocities from 3000 at the top to 19000 at the bottom, elevations falling.
    const auto& points = window->m_profilePoints->m_points;
    // Each point holds velocity first and elevation second. The bounds on velocity leave one unit
    // of slack at either end for rounding.
    EXPECT_GT(points.front().second, points.back().second);
    for (const auto& p : points) {
        EXPECT_GE(p.first, 2999);
        EXPECT_LE(p.first, 19001);
    }
    const QImage picture = showAndGrab(&o.host.tabs, "VerticalProfile");
    const QRect plot(window->m_profilePlot->m_painter->mapTo(&o.host.tabs, QPoint(0, 0)),
                     window->m_profilePlot->m_painter->size());
    // The background colour is sampled one pixel inside the plot's corner, and something in the
    // plot has to differ from it.
    expectDrawn(picture, plot, picture.pixelColor(plot.topLeft() + QPoint(1, 1)));

    // Runs on the window that still holds the 200 points, so it also shows that a point outside
    // the grid clears the old profile.
    capture([&] { window->vertProfile(-5000, -5000); });
    EXPECT_TRUE(window->m_profilePoints->m_points.empty());
}

TEST(AANS_ModelWidget, DraggedLineShowsItsLengthOnlyAfterTheRelease)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    // The window is shown and reloaded before pixels are worked out, because the layout settles
    // the painter's size and with it the viewport.
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    o.reload();
    // The spy listens from before the press, so the count of 1 after the release covers the whole
    // drag: the moves must not send the line.
    QSignalSpy lines(o.w.f.merge.get(), &Program_Merge::ipc_line);
    QWidget* painter = window->m_plot->m_painter;
    const QPoint from = o.painterPixel(200, 1200), to = o.painterPixel(2200, 1200);
    capture([&] {
        press(painter, from);
        move(painter, (from + to) / 2, Qt::LeftButton);
    });
    EXPECT_EQ(window->m_profileLength->text(), "");
    capture([&] {
        move(painter, to, Qt::LeftButton);
        release(painter, to);
    });
    ASSERT_EQ(lines.count(), 1);
    ASSERT_TRUE(window->m_line);
    EXPECT_TRUE(window->m_profileLength->text().startsWith("<font color=blue>"));
    EXPECT_TRUE(window->m_profileLength->text().contains(QString::number(window->m_line->m_length, 'f', 6)));
    // The ends pass through whole pixels, so the length in x is near 2200 - 200 = 2000 and not
    // exact; 60 is the allowance for that.
    EXPECT_NEAR(window->m_line->m_x2 - window->m_line->m_x1, 2000, 60);
}

TEST(AANS_ModelWidget, TwoVertexPolygonIsStoredButDrawnNowhere)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    QSignalSpy changed(o.w.f.merge.get(), &Program_Merge::ipc_polygon_changed);
    // The vertices are put straight into the handler and it is marked inactive before the window
    // is told, in place of drawing with the mouse.
    window->m_uihPolygon->m_Points = {{100, 100}, {2000, 2000}};
    window->m_uihPolygon->m_Active = false;
    capture([&] { window->handleUIH_Polygon(window->m_uihPolygon.get()); });
    EXPECT_EQ(changed.count(), 1);
    // The file holds both vertices; what the windows read back of it is no polygon to draw (a
    // polygon file of fewer than three lines reads as empty).
    const std::string csv = readFile(o.w.f.merge->path() + "/polygon.csv");
    // One line per vertex, each ended by a newline, so two newlines mean that both vertices were
    // written.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 2) << csv;
    ASSERT_TRUE(o.w.f.merge->polygon_temp_get());
    EXPECT_LT(o.w.f.merge->polygon_temp_get()->size(), 3);
    const QImage picture = showAndGrab(&o.host.tabs, "TwoVertexPolygon");
    // No polygon edge on the map: the middle of the diagonal is the colour of the map beside it.
    EXPECT_EQ(picture.pixelColor(o.pixelOf(1050, 1050)), picture.pixelColor(o.pixelOf(1050, 1050) + QPoint(0, 1)));
}

TEST(AANS_ModelWidget, LineEditsMoveTheLineInEveryWindowOfTheProcess)
{
    Map o;
    ASSERT_TRUE(o.ok()) << o.opened.out;
    AANS_ModelWidget* window = o.window;
    // A second window on the same model and merge; the fields are edited only in the first.
    AANS_ModelWidget* second = nullptr;
    capture([&] { second = o.host.add_aans("Area1"); });
    auto* tab = window->findChild<QTabWidget*>();
    ASSERT_TRUE(tab);
    // Filling the four fields does not apply them. The single Return in the last one takes them
    // together, so the line moves once from complete values.
    window->m_x1->setText("300");
    window->m_y1->setText("1000");
    window->m_x2->setText("2100");
    window->m_y2->setText("1400");
    capture([&] { QTest::keyClick(window->m_y2, Qt::Key_Return); });
    for (AANS_ModelWidget* w : {window, second}) {
        ASSERT_TRUE(w->m_line);
        EXPECT_EQ(w->m_line->m_x1, 300);
        EXPECT_EQ(w->m_line->m_y2, 1400);
        // The profile tab has its own m_line, so it is checked apart from the window's, and for
        // null before it is read.
        ASSERT_TRUE(w->m_profileWidget->m_line);
        EXPECT_EQ(w->m_profileWidget->m_line->m_x2, 2100);
    }
}
