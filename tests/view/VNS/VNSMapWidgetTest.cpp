// The VNS map window as its user meets it: what it opens with, what the map shows for each display
// type, the vertical profile, the captures, and the shared line and polygon.

#include "VnsWorkbench.h"

#include "Mouse.h"
#include "WorkerLatch.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/WorkerRun.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Project/QuandorAppData.h"
#include "VNS/VNSAnalysisWidget.h"
#include "VNS/VNSPickQCWidget.h"
#include "VNS/VNSProfileWidget.h"

#include <QCheckBox>
#include <QPointF>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct OpenWorkbench : OpenVns {
    explicit OpenWorkbench(const std::string& name = "Line1") : OpenVns(name, QSize(1300, 800)) {}
    // The window's pixel of a world position on the map.
    QPoint pixelOf(double x, double y) const
    {
        const Viewport2D& v = *window->m_plot->m_viewport;
        return window->m_plot->m_painter->mapTo(&host.tabs, QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, y)));
    }
    QPoint painterPixel(double x, double y) const
    {
        const Viewport2D& v = *window->m_plot->m_viewport;
        return QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, y));
    }
    void showLayer(int depth)
    {
        window->m_rad3D->click();
        window->m_combo3D->tryToSelect("Velocity");
        window->m_comboDepth->setCurrentIndex(depth);
        capture([&] { window->reload(); });
    }
};

std::vector<std::string> items(QComboBox* combo)
{
    std::vector<std::string> list;
    for (int i = 0; i < combo->count(); ++i)
        list.push_back(combo->itemText(i).toStdString());
    return list;
}

} // namespace

TEST(VNSMapWidget, OpensTheModelWithItsTitleTabsAndTwoReloads)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.w.f.built.out << o.opened.out;
    VNSMapWidget* window = o.window;
    EXPECT_EQ(window->m_title->text(), "<font color=blue>line ----- VNS ------Line1</font>");
    std::vector<std::string> tabs;
    for (int i = 0; i < window->m_tabs->count(); ++i)
        tabs.push_back(window->m_tabs->tabText(i).toStdString());
    EXPECT_EQ(tabs, (std::vector<std::string>{"Map", "Pick QC", "Column difference", "Crossplots", "Profile"}));
    EXPECT_EQ(window->m_reloads, 2);
    EXPECT_TRUE(window->m_rad2D->isChecked());
    const auto volumes = items(window->m_combo3D);
    ASSERT_FALSE(volumes.empty());
    EXPECT_EQ(volumes.front(), "Velocity");
    EXPECT_EQ(window->m_comboDepth->count(), window->model()->m_nodeCountZ);
    EXPECT_EQ(items(window->m_comboDepth), window->model()->depth_List());
    // Only the layer controls of the checked type are enabled.
    EXPECT_TRUE(window->m_combo2D->isEnabled());
    EXPECT_FALSE(window->m_combo3D->isEnabled());
    EXPECT_FALSE(window->m_pixelSize->isEnabled());

    // "Reload all data" refills the combos, keeps the selections and does not redraw.
    window->m_rad3D->click();
    window->m_comboDepth->setCurrentIndex(3);
    const int reloads = window->m_reloads;
    capture([&] { window->reloadCombos(); });
    EXPECT_EQ(window->m_comboDepth->currentIndex(), 3);
    EXPECT_EQ(window->m_reloads, reloads);
}

TEST(VNSMapWidget, ANameWithMarkupShowsLiterallyAndAMissingModelGetsAPlaceholder)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    w.createModel("M<b>");
    VnsHost host(w.f.merge);
    VNSMapWidget* window = nullptr;
    capture([&] { window = host.add_vns("M<b>"); });
    ASSERT_TRUE(window->model());
    EXPECT_EQ(window->m_title->text(), "<font color=blue>line ----- VNS ------M&lt;b&gt;</font>");

    VNSMapWidget* missing = nullptr;
    capture([&] { missing = host.add_vns("Nothing"); });
    EXPECT_FALSE(missing->model());
    EXPECT_FALSE(missing->m_analysisWidget);
    bool said = false;
    for (auto* label : missing->findChildren<ColorLabel*>())
        said = said || label->text().contains("VNS model Nothing could not be opened");
    EXPECT_TRUE(said);
    // Every slot is idle.
    capture([&] {
        missing->reload();
        missing->reloadCombos();
        missing->handleDataModified();
        missing->clearProfile();
        missing->ipc_line(0, 0, 1, 1);
    });
    EXPECT_EQ(missing->m_reloads, 0);
}

TEST(VNSMapWidget, LayerFromVolumeShowsTheVelocityOfThePlane)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.w.f.built.out << o.opened.out;
    o.showLayer(0);
    VNSMapWidget* window = o.window;
    const std::string label = window->m_comboDepth->itemText(0).toStdString();
    EXPECT_EQ(window->m_plot->screenCapper()->ImageName, Tools_Strings::removeCrap_File("THREED_Velocity_" + label));
    EXPECT_EQ(window->screenCapper()->ImageName, "VNS_FULLSCREEN_" + window->m_plot->screenCapper()->ImageName);
    EXPECT_EQ(window->m_plot->screenCapper()->OutputDirectory, window->model()->path_sub("ScreenCaps"));

    const QImage picture = showAndGrab(&o.host.tabs, "LayerVelocity");
    // Cells 10 and 50 of row 3 (row 2 lies under the window's cursor line at y = 0): their
    // colours are those of their velocities.
    for (int i : {10, 50}) {
        bool drawn = false;
        QBrush* brush = window->m_plot->m_colorArray->brush(topVelocity(i), &drawn);
        ASSERT_TRUE(brush && drawn) << i;
        expectColor(picture, o.pixelOf(-100 + 50.0 * i, 50), brush->color());
    }
    EXPECT_NE(picture.pixelColor(o.pixelOf(400, 50)), picture.pixelColor(o.pixelOf(2400, 50)));
    // The histogram beside the map is drawn.
    const QRect histogram(window->m_histogram->mapTo(&o.host.tabs, QPoint(0, 0)), window->m_histogram->size());
    expectDrawn(picture, histogram, picture.pixelColor(histogram.topLeft()));
}

TEST(VNSMapWidget, TwoDimensionalArrayWithoutGridsDrawsOnlyOverlays)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    // The model has its "Elevation" grid; without any the map creates none.
    const auto grids = window->model()->grid_list();
    window->m_combo2D->clear();
    capture([&] { window->reload(); });
    EXPECT_EQ(window->model()->grid_list(), grids);
    EXPECT_EQ(window->m_plot->screenCapper()->ImageName, "TWOD_");
}

TEST(VNSMapWidget, PixelSizeIsClampedAndWrittenBack)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    window->m_radTables->click();
    EXPECT_TRUE(window->m_pixelSize->isEnabled());
    EXPECT_FALSE(window->m_combo2D->isEnabled());
    for (const auto& [typed, shown] : std::vector<std::pair<QString, QString>>{{"1", "3"}, {"40", "25"}, {"x", "3"}, {"7", "7"}}) {
        window->m_pixelSize->setText(typed);
        capture([&] { window->reload(); });
        EXPECT_EQ(window->m_pixelSize->text(), shown) << typed.toStdString();
    }
    EXPECT_EQ(window->m_plot->screenCapper()->ImageName,
              Tools_Strings::removeCrap_File("GEOM_" + window->m_comboColumn->currentText().toStdString()));
}

TEST(VNSMapWidget, ConvertToGridAddsSelectsAndShowsTheColumnGrid)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    window->m_radTables->click();
    window->m_comboColumn->tryToSelect("Elevation");
    ASSERT_EQ(window->m_comboColumn->currentText(), "Elevation");
    // A column the model has no grid of yet.
    window->model()->m_grids.erase("Elevation");
    capture([&] { window->convertToGrid(); });
    EXPECT_TRUE(window->m_rad2D->isChecked());
    EXPECT_EQ(window->m_combo2D->currentText(), "Elevation");
    EXPECT_EQ(window->m_plot->screenCapper()->ImageName, "TWOD_Elevation");
    EXPECT_TRUE(window->model()->grid_get("Elevation"));
}

TEST(VNSMapWidget, TabsNameTheWindowCaptures)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    const std::vector<std::string> prefixes = {"", "PickQC", "SHOT", "STATION", "DIFF"};
    for (int i = 1; i < 5; ++i) {
        window->m_tabs->setCurrentIndex(i);
        EXPECT_EQ(window->screenCapper()->ImageName, prefixes[size_t(i)]);
    }
    EXPECT_EQ(window->screenCapper()->OutputDirectory, o.w.f.merge->path_sub("ScreenCaps"));
    capture([&] { window->m_tabs->setCurrentIndex(0); });
    EXPECT_EQ(window->screenCapper()->ImageName, "VNS_FULLSCREEN_" + window->m_plot->screenCapper()->ImageName);
}

TEST(VNSMapWidget, DataModifiedRefreshesCombosProfileThenMap)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    const int reloads = window->m_reloads;
    window->m_profileWidget->m_calls.clear();
    // The model is read again on a worker (held on the latch here): the profile and the map wait
    // for it, the window greyed meanwhile.
    {
        WorkerLatch latch;
        capture([&] { emit window->m_analysisWidget->dataModified(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        EXPECT_TRUE(window->reading());
        EXPECT_FALSE(window->isEnabled());
        EXPECT_TRUE(window->m_profileWidget->m_calls.empty());
        EXPECT_EQ(window->m_reloads, reloads);
        latch.open();
        capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return !window->reading(); }, 60000)); });
    }
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->m_profileWidget->m_calls,
              (std::vector<std::string>{"VNSProfileWidget::reloadCombo()", "VNSProfileWidget::reload()"}));
    EXPECT_EQ(window->m_reloads, reloads + 1);

    capture([&] { emit o.w.f.merge->signal_shot_moved(7); });
    EXPECT_EQ(window->m_pickQCWidget->m_calls, std::vector<std::string>{"VNSPickQCWidget::reload_current_object()"});
}

TEST(VNSMapWidget, VerticalProfileUnderTheCursor)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    auto model = window->model();
    capture([&] { window->vertProfile(400, 0); });
    const auto& points = window->m_profilePoints->m_points;
    ASSERT_EQ(int(points.size()), model->m_nodeCountZ);
    EXPECT_NEAR(points[0].first, topVelocity(10), 0.01);
    EXPECT_NEAR(points[3].first, deepVelocity(3), 0.01);
    EXPECT_GT(points[0].second, points[1].second);

    // Outside the grid: an empty plot.
    capture([&] { window->vertProfile(-5000, -5000); });
    EXPECT_TRUE(window->m_profilePoints->m_points.empty());

    // A node of slowness 0 is left out.
    model->threeD_Get("Slowness")->put(10, 2, 2, 0);
    capture([&] { window->vertProfile(400, 0); });
    EXPECT_EQ(int(window->m_profilePoints->m_points.size()), model->m_nodeCountZ - 1);

    // S over the map draws the profile also with tracking off.
    window->m_trackMouse->setChecked(false);
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    capture([&] { window->reload(); });
    QWidget* painter = window->m_plot->m_painter;
    move(painter, o.painterPixel(1400, 0));
    capture([&] { window->vertProfile(-5000, -5000); });
    ASSERT_TRUE(window->m_profilePoints->m_points.empty());
    capture([&] { QTest::keyClick(painter, Qt::Key_A); });
    EXPECT_TRUE(window->m_profilePoints->m_points.empty());
    capture([&] { QTest::keyClick(painter, Qt::Key_S); });
    ASSERT_EQ(int(window->m_profilePoints->m_points.size()), model->m_nodeCountZ);
    EXPECT_NEAR(window->m_profilePoints->m_points[0].first, topVelocity(30), 0.6 * 20);
    const QImage picture = showAndGrab(&o.host.tabs, "VerticalProfile");
    const QRect plot(window->m_profilePlot->m_painter->mapTo(&o.host.tabs, QPoint(0, 0)),
                     window->m_profilePlot->m_painter->size());
    expectDrawn(picture, plot, Qt::white);
    EXPECT_EQ(window->m_profilePlot->m_hAxis->m_title, "Velocity");
    EXPECT_EQ(window->m_profilePlot->m_vAxis->m_title, "Elevation");
}

TEST(VNSMapWidget, DraggedLineIsSharedAndHandedToTheProfile)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    capture([&] { window->reload(); });
    QSignalSpy lines(o.w.f.merge.get(), &Program_Merge::ipc_line);
    const int reloads = window->m_reloads;
    QWidget* painter = window->m_plot->m_painter;
    const QPoint from = o.painterPixel(0, 0), to = o.painterPixel(2000, 50);
    capture([&] {
        press(painter, from);
        move(painter, (from + to) / 2, Qt::LeftButton);
    });
    EXPECT_TRUE(window->m_profileLength->text().startsWith("<font color=blue>"));
    capture([&] {
        move(painter, to, Qt::LeftButton);
        release(painter, to);
    });
    ASSERT_EQ(lines.count(), 1);
    EXPECT_EQ(window->m_reloads, reloads + 2);
    ASSERT_TRUE(window->m_line);
    ASSERT_TRUE(window->m_profileWidget->m_line);
    EXPECT_EQ(window->m_profileWidget->m_line, window->m_line);
    EXPECT_NEAR(window->m_line->m_x2 - window->m_line->m_x1, 2000, 60);
    EXPECT_EQ(window->m_x1->text(), QString::number(window->m_line->m_x1, 'g', 6));
    const QImage picture = showAndGrab(&o.host.tabs, "ProfileLine");
    // The line is drawn across the map: a pixel on it differs from the cells beside it.
    const QPoint mid = window->m_plot->m_painter->mapTo(&o.host.tabs, (from + to) / 2);
    expectDrawn(picture, QRect(mid - QPoint(2, 2), QSize(5, 5)), picture.pixelColor(mid + QPoint(0, 12)));

    // The line edits: unreadable text counts as 0 and is shared.
    window->m_x1->setText("abc");
    capture([&] { QTest::keyClick(window->m_x1, Qt::Key_Return); });
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(window->m_x1->text(), "0");
    EXPECT_EQ(window->m_line->m_x1, 0);

    // "Clear profile line": no line, an empty label, the default line handed over.
    o.w.f.merge->m_description->buffer_put("ProfileLine", std::make_shared<Buffer>(uint64_t{16}));
    capture([&] { window->clearProfile(); });
    EXPECT_FALSE(window->m_line);
    EXPECT_EQ(window->m_profileLength->text(), "");
    EXPECT_FALSE(o.w.f.merge->m_description->buffer_exists("ProfileLine"));
    auto stored = QuandorAppData::singleton().line_getTemp();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->m_x2, 1);
    EXPECT_EQ(stored->m_y2, 1);
}

TEST(VNSMapWidget, PolygonNeedsThreeVerticesAndReachesEveryWindowOfTheMerge)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    VNSMapWidget* other = nullptr;
    capture([&] { other = o.host.add_vns("Line1"); });
    const std::string file = o.w.f.merge->path() + "/polygon.csv";
    std::filesystem::remove(file);

    window->m_comboMouse->setCurrentIndex(1);
    auto& handler = *window->m_uihPolygon;
    handler.m_Active = false;
    handler.m_Points = {{0, 0}, {1000, 0}};
    capture([&] { window->handleUIH_Polygon(window->m_uihPolygon.get()); });
    EXPECT_FALSE(o.w.f.merge->polygon_temp_valid());

    const int otherReloads = other->m_reloads;
    handler.m_Points = {{0, -100}, {1000, -100}, {1000, 100}};
    capture([&] { window->handleUIH_Polygon(window->m_uihPolygon.get()); });
    EXPECT_TRUE(o.w.f.merge->polygon_temp_valid());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(other->m_reloads, otherReloads + 1);

    // Another merge's change is ignored.
    capture([&] { emit o.w.f.merge->ipc_polygon_changed("elsewhere"); });
    EXPECT_EQ(other->m_reloads, otherReloads + 1);

    o.host.tabs.setCurrentIndex(0);
    const QImage picture = showAndGrab(&o.host.tabs, "Polygon");
    EXPECT_TRUE(picture.width() > 0);

    capture([&] { window->clearPolygon(); });
    EXPECT_FALSE(o.w.f.merge->polygon_temp_valid());
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(VNSMapWidget, HandlersFollowTheMouseMode)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    auto kinds = [&] {
        std::vector<std::string> list;
        for (const auto& h : window->m_plot->m_painter->m_UIHs)
            list.push_back(h->description());
        return std::vector<std::string>(list.end() - 3, list.end());
    };
    EXPECT_EQ(kinds(), (std::vector<std::string>{"LineDragUIH", "KeyClickUIH", "MouseMoveUIH"}));
    window->m_comboMouse->setCurrentIndex(1);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"PolyLineUIH", "KeyClickUIH", "MouseMoveUIH"}));
    window->m_comboMouse->setCurrentIndex(2);
    EXPECT_EQ(kinds(), (std::vector<std::string>{"MouseClickUIH", "KeyClickUIH", "MouseMoveUIH"}));

    // "Select location": a click changes nothing.
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    capture([&] { window->reload(); });
    const int reloads = window->m_reloads;
    QSignalSpy lines(o.w.f.merge.get(), &Program_Merge::ipc_line);
    capture([&] { click(window->m_plot->m_painter, o.painterPixel(400, 0)); });
    EXPECT_EQ(lines.count(), 0);
    EXPECT_EQ(window->m_reloads, reloads);
    EXPECT_FALSE(window->m_line);
}

TEST(VNSMapWidget, HtiVectorsLieAlongTheFastDirectionsOfTheChosenLevel)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.w.f.built.out << o.opened.out;
    VNSMapWidget* window = o.window;
    const double pi = std::acos(-1.0);
    const int level = 3;
    struct Node {
        int i;
        int j;
        double degrees; // from east
        double percent;
    };
    // Two directions, the second at half the strength (so half the length); the row away from the
    // cursor line at y = 0.
    const Node nodes[] = {{30, 3, 30, 6}, {12, 3, 120, 3}};
    const Node otherLevel{50, 3, 0, 6};
    // The anisotropy a finished run saves with the model; the window takes it in as after a run.
    capture([&] {
        auto model = o.w.f.merge->vns_get("Line1", true);
        auto azimuth = model->threeD_Get("Anisotropy_Azimuth");
        auto percent = model->threeD_Get("Anisotropy_Percent");
        azimuth->clear(0);
        percent->clear(0);
        for (const Node& n : nodes) {
            azimuth->put(n.i, n.j, level, float(n.degrees * pi / 180));
            percent->put(n.i, n.j, level, float(n.percent));
        }
        azimuth->put(otherLevel.i, otherLevel.j, level + 1, 0.0f);
        percent->put(otherLevel.i, otherLevel.j, level + 1, float(otherLevel.percent));
        model->threeD_save();
        window->handleDataModified();
        // The window reads the model again before it draws.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->reading(); }, 60000));
    });
    window->m_comboDepth->setCurrentIndex(level);
    capture([&] { window->reload(); });
    EXPECT_FALSE(window->m_vectorLength->isEnabled());
    const QImage without = showAndGrab(&o.host.tabs, "HtiVectorsOff");
    const int reloads = window->m_reloads;
    capture([&] { window->m_showHTI->click(); });
    EXPECT_GT(window->m_reloads, reloads);
    EXPECT_TRUE(window->m_vectorLength->isEnabled());
    const QImage with = showAndGrab(&o.host.tabs, "HtiVectors");

    const Viewport2D& v = *window->m_plot->m_viewport;
    const auto changed = [&](QPointF p) {
        const QPoint at = p.toPoint();
        return with.pixelColor(at) != without.pixelColor(at);
    };
    const double length = window->m_vectorLength->text().toDouble();
    ASSERT_EQ(length, 21);
    for (const Node& n : nodes) {
        SCOPED_TRACE(n.degrees);
        const QPointF centre = o.pixelOf(-100 + 50.0 * n.i, -100 + 50.0 * n.j);
        // The bar's direction on the screen, whatever the map's scales.
        const double a = n.degrees * pi / 180;
        QPointF along(v.m_ScaleX * std::cos(a), v.m_ScaleY * std::sin(a));
        along /= std::hypot(along.x(), along.y());
        const QPointF across(-along.y(), along.x());
        const double half = 0.5 * length * n.percent / 6;
        for (const double sign : {-1.0, 1.0}) {
            for (const double r : {0.3, 0.6, 0.85})
                EXPECT_TRUE(changed(centre + sign * r * half * along)) << sign << " " << r;
            EXPECT_FALSE(changed(centre + sign * (half + 4) * along)) << "beyond the end " << sign;
            for (const double r : {4.0, 7.0})
                EXPECT_FALSE(changed(centre + sign * r * across)) << "across " << sign << " " << r;
        }
    }
    // A node whose anisotropy lies on another level draws nothing on this one.
    const QPointF other = o.pixelOf(-100 + 50.0 * otherLevel.i, -100 + 50.0 * otherLevel.j);
    for (const double r : {0.0, 3.0, 6.0})
        EXPECT_FALSE(changed(other + QPointF(r, 0))) << r;
}

namespace {

// Counts the paint events of some widgets and notes the size each was painted at.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(const std::vector<QWidget*>& watched)
    {
        for (QWidget* w : watched)
            w->installEventFilter(this);
    }
    int paints = 0;
    std::vector<std::pair<QObject*, QSize>> painted;
    std::vector<QSize> sizesOf(QObject* widget) const
    {
        std::vector<QSize> list;
        for (const auto& [w, size] : painted)
            if (w == widget)
                list.push_back(size);
        return list;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted.emplace_back(object, static_cast<QWidget*>(object)->size());
        }
        return false;
    }
};

// Runs the event loop a round at a time until `quiet` rounds in a row painted nothing that the
// counter watches; the rounds it took, or -1 when it did not come to rest within `bound`.
int roundsToRest(PaintCounter& counter, int quiet = 30, int bound = 2000)
{
    int still = 0;
    for (int round = 1; round <= bound; ++round) {
        const int before = counter.paints;
        QCoreApplication::processEvents();
        still = counter.paints == before ? still + 1 : 0;
        if (still >= quiet)
            return round;
    }
    return -1;
}

} // namespace

TEST(VNSMapWidget, ShownTheWindowComesToRestAndTheMapPaintsAtOneSize)
{
    OpenWorkbench o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    VNSMapWidget* window = o.window;
    QWidget* map = window->m_plot->m_painter;
    auto* histogram = window->m_histogram->m_histogram;
    PaintCounter counter({map, histogram});
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    // Nothing changes once it is shown, so the repaints stop: a histogram whose paint laid its
    // label out again every time would repaint the map and itself for as long as it is open.
    ASSERT_GE(roundsToRest(counter), 0) << counter.paints << " paints and going on";
    // The histogram's label (mean and deviation) is in place before the map first paints: the
    // map is not laid out again after that paint, so it draws its layer at one size.
    const std::vector<QSize> sizes = counter.sizesOf(map);
    ASSERT_FALSE(sizes.empty());
    for (const QSize& s : sizes) {
        EXPECT_EQ(s.width(), map->width());
        EXPECT_EQ(s.height(), map->height());
    }
    EXPECT_EQ(window->m_histogram->m_label->text(), histogram->labelText());
    EXPECT_TRUE(window->m_histogram->m_label->text().contains("+/-"));

    // A layer of the volume: the label follows the new values, and the window rests again.
    const QString before = window->m_histogram->m_label->text();
    counter.paints = 0;
    counter.painted.clear();
    o.showLayer(0);
    ASSERT_GE(roundsToRest(counter), 0) << counter.paints << " paints and going on";
    EXPECT_FALSE(counter.sizesOf(map).empty());
    EXPECT_EQ(window->m_histogram->m_label->text(), histogram->labelText());
    EXPECT_NE(window->m_histogram->m_label->text(), before);
}

// The model is read on a worker (held here on a latch the test opens): meanwhile the window
// shows its title and a greyed "Opening model" bar, another window takes a click, and a window
// deleted before the read ends gets nothing although its read's result comes; the one kept is
// built once the read ends.
TEST(VNSMapWidget, TheModelIsReadOffTheInterfaceThreadAndAWindowClosedMeanwhileGetsNothing)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkerResults results;
    WorkerLatch latch;
    QTabWidget tabs;
    tabs.resize(900, 500);
    VNSMapWidget* kept = nullptr;
    QPointer<VNSMapWidget> closed;
    capture([&] {
        kept = new VNSMapWidget(w.f.merge, "Line1");
        tabs.addTab(kept, "VNS - Line1");
        closed = new VNSMapWidget(w.f.merge, "Line1");
    });
    QSignalSpy keptOpened(kept, &VNSMapWidget::opened);
    tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 2; }, 20000));
    EXPECT_TRUE(kept->opening());
    EXPECT_FALSE(kept->isEnabled());
    EXPECT_FALSE(kept->model());
    QProgressBar* bar = kept->findChild<QProgressBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->format(), "Opening model Line1");
    const QImage opening = showAndGrab(&tabs, "Opening");
    EXPECT_GT(countDark(opening, QRect(QPoint(0, 0), QSize(900, 80))), 0);

    QWidget other;
    auto* button = new QPushButton("Take a click", &other);
    button->resize(200, 60);
    other.resize(240, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    bool clickedWhileHeld = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        clickedWhileHeld = !latch.isOpen();
    });
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      button->mapTo(&other, button->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return clickedWhileHeld; }, 20000));
    delete closed.data();
    latch.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !kept->opening() && WorkerRun::running() == 0; }, 60000));
    latch.close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(closed);
    // Both reads came back to the interface thread; the one of the deleted window found none.
    EXPECT_EQ(results.delivered, 1);
    EXPECT_EQ(results.dropped, 1);
    EXPECT_EQ(keptOpened.count(), 1);
    EXPECT_TRUE(kept->isEnabled());
    ASSERT_TRUE(kept->model());
    EXPECT_TRUE(kept->m_analysisWidget);
    EXPECT_EQ(kept->findChildren<QProgressBar*>().size(), kept->m_analysisWidget->findChildren<QProgressBar*>().size());
    EXPECT_EQ(kept->m_reloads, 2);
    const QImage built = showAndGrab(&tabs, "Opened");
    const Viewport2D& v = *kept->m_plot->m_viewport;
    const QPoint centre = kept->m_plot->m_painter->mapTo(&tabs, QPoint(PR_Pixels::x(v, 1200), PR_Pixels::y(v, 0)));
    EXPECT_NE(built.pixelColor(centre), opening.pixelColor(centre));
}
