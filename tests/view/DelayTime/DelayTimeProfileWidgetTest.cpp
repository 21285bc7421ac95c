// The profile windows of the delay-time workbench: the single profile with its header bands, the
// bands themselves, and the three-line profile window, each driven by drags on its map and by
// lines announced through the merge.

#include "DelayTimeWorkbench.h"
#include "Mouse.h"

#include "DelayTime/DelayTimeMultiProfileWidget.h"
#include "DelayTime/DelayTimeProfileWidget.h"
#include "DelayTime/DelayTimeProfile_HeaderWidget.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_DelayTimeProfile.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Interpolator2D.h"

#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The line's model "M" with a first refractor, so that a section can be drawn.
std::shared_ptr<Model_DT> layeredModel(LineWorkbench& w)
{
    std::shared_ptr<Model_DT> model;
    capture([&] {
        model = w.f.merge->delayTime("M", false);
        // Both columns are constant over the whole model, so results can be foreseen: a band
        // showing Velocity_1 has its maximum within 1 of 2000, as the menu test expects.
        model->geom_columnInit("Velocity_1", 2000);
        model->geom_columnInit("Elevation_1", 50);
    });
    return model;
}

// Applies the viewport's scale and offset as they stand at the call, so the window must already
// have its final size. The cast to int drops the fraction of a pixel, which is why tests compare
// line ends read back from a drag with a tolerance.
QPoint mapPixel(RefractionMapWidget* map, double x, double y)
{
    const Viewport2D& v = *map->m_plot->m_viewport;
    return QPoint(int(x * v.m_ScaleX + v.m_OffsetX), int(y * v.m_ScaleY + v.m_OffsetY));
}

// Both points are pixels of the map's inner painter, which receives the events itself. The halfway
// move makes the drag pass through an intermediate position, with the left button reported as
// held, before it reaches its end.
void dragOnMap(RefractionMapWidget* map, const QPoint& from, const QPoint& to)
{
    QWidget* plot = map->m_plot->m_painter;
    press(plot, from);
    move(plot, (from + to) / 2, Qt::LeftButton);
    move(plot, to, Qt::LeftButton);
    release(plot, to);
}

// Compares pointers, not contents: the plot must hold this very renderable in its base layer, so
// an equal copy would not count.
bool hasBase(Painter_CompositeWidget* plot, const std::shared_ptr<PRInterface>& renderable)
{
    for (const auto& w : plot->m_painter->m_ImageWrapper->m_Base)
        if (w->m_Renderable == renderable)
            return true;
    return false;
}

int countColour(const QImage& image, const QRect& rect, const std::function<bool(const QColor&)>& match)
{
    int n = 0;
    // The rectangle is clipped to the image, so one reaching past an edge is counted in part and
    // one wholly outside gives 0. QRect's bottom() and right() are the last pixel inside, hence
    // the inclusive comparisons.
    for (int y = std::max(0, rect.top()); y <= std::min(image.height() - 1, rect.bottom()); ++y)
        for (int x = std::max(0, rect.left()); x <= std::min(image.width() - 1, rect.right()); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The result is in the coordinates of a grab of top, so it can be used directly on the image from
// showAndGrab. mapTo requires top to be a parent of child, directly or further up.
QRect rectIn(QWidget* child, QWidget* top)
{
    return QRect(child->mapTo(top, QPoint(0, 0)), child->size());
}

} // namespace

TEST(DelayTimeProfileWidget, DragDrawsLineSectionAndBandsAndAnnouncesOnce)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    auto model = layeredModel(w);
    std::unique_ptr<DelayTimeProfileWidget> window;
    capture([&] { window = std::make_unique<DelayTimeProfileWidget>(w.f.merge, model, 4, 70); });
    window->resize(1400, 800);
    showAndGrab(window.get(), "ProfileBefore");
    EXPECT_FALSE(hasBase(window->m_plot, window->m_profilePR));
    ASSERT_EQ(window->m_headers.size(), 4u);

    std::vector<std::array<double, 4>> announced;
    // Declared after the vector its lambda writes to, so it is destroyed first and the connection
    // ends before the vector is gone.
    QObject context;
    QObject::connect(w.f.merge.get(), &Program_Merge::ipc_line, &context,
                     [&](double x1, double y1, double x2, double y2) { announced.push_back({x1, y1, x2, y2}); });
    RefractionMapWidget* map = window->m_map;
    const QPoint a = mapPixel(map, 300, 0);
    // A drag of 6 by 5 pixels, about 8 in length, is too short to be a line: nothing is announced
    // and the window keeps no line.
    capture([&] { dragOnMap(map, a, a + QPoint(6, 5)); });
    EXPECT_TRUE(announced.empty());
    EXPECT_FALSE(window->m_line);

    const Captured c = capture([&] { dragOnMap(map, a, mapPixel(map, 2500, 0)); });
    ASSERT_EQ(announced.size(), 1u);
    ASSERT_TRUE(window->m_line);
    ASSERT_EQ(window->m_mapLine->m_lines.size(), 1u);
    // The window's own connection draws the announced line a second time.
    EXPECT_EQ(countLines(c.out, " DelayTimeProfileWidget::ipc_line 3 m_project->name() line"), 1) << c.out;
    ASSERT_TRUE(window->m_sharedLine);
    // Element 2 of an announcement is x2, so the line kept as shared must end exactly where the
    // announced one did.
    EXPECT_EQ(window->m_sharedLine->m_x2, announced[0][2]);
    EXPECT_TRUE(hasBase(window->m_plot, window->m_profilePR));
    for (auto* band : window->m_headers)
        EXPECT_TRUE(band->m_computed && band->m_range->m_valid);

    const QImage image = showAndGrab(window.get(), "ProfileSection");
    DelayTimeProfile_HeaderWidget* band = window->m_headers.front();
    const QRect r = rectIn(band, window.get());
    // Only the curve's area: it starts 2 pixels right of the band's left margin and, with 4 taken
    // off the width, stops 2 pixels short of the right edge, so red in the margin is not counted.
    const QRect curve(r.left() + band->m_plotLeft + 2, r.top(), r.width() - band->m_plotLeft - 4, r.height());
    EXPECT_GT(countColour(image, curve, [](const QColor& q) { return q.red() > 200 && q.green() < 60 && q.blue() < 60; }),
              50);
    // The outer quarter of the margin, at least 1 pixel wide and 2 pixels short at top and bottom.
    // With a margin of 40 it is 10 pixels wide. One pixel that is not pure white fails the check.
    const QRect strip(r.left(), r.top() + 2, std::max(1, band->m_plotLeft / 4), r.height() - 4);
    EXPECT_EQ(countColour(image, strip, [](const QColor& q) { return q != QColor(255, 255, 255); }), 0);
    const QRect plot = rectIn(window->m_plot->m_painter, window.get());
    EXPECT_GT(countColour(image, plot, [](const QColor& q) { return q != QColor(255, 255, 255); }), 1000);
}

TEST(DelayTimeProfileWidget, SharedLinesAndTheGlobalBox)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    auto model = layeredModel(w);
    std::unique_ptr<DelayTimeProfileWidget> window;
    capture([&] { window = std::make_unique<DelayTimeProfileWidget>(w.f.merge, model, 0, 70); });
    EXPECT_TRUE(window->m_headers.empty());
    EXPECT_TRUE(window->m_plot->m_headers.empty());
    ASSERT_FALSE(window->m_useGlobal->isChecked());

    // From another window: drawn although the box is unchecked.
    capture([&] { emit w.f.merge->ipc_line(100, 0, 2000, 0); });
    ASSERT_TRUE(window->m_line);
    EXPECT_EQ(window->m_line->m_x2, 2000);
    EXPECT_TRUE(hasBase(window->m_plot, window->m_profilePR));

    // The unconnected slots only record while the box is unchecked.
    capture([&] { window->handleLineSegmentChanged(0, 0, 500, 0); });
    EXPECT_EQ(window->m_line->m_x2, 2000);
    EXPECT_EQ(window->m_sharedLine->m_x2, 500);
    // With the box unchecked the recorded line ending at 500 is not taken up, and the drawn one
    // stays at 2000.
    capture([&] { window->handleCheck(); });
    EXPECT_EQ(window->m_line->m_x2, 2000);
    window->m_useGlobal->setChecked(true);
    // Now that the box is checked, the same call takes up the line recorded earlier, so x2 goes
    // from 2000 to 500.
    capture([&] { window->handleCheck(); });
    EXPECT_EQ(window->m_line->m_x2, 500);
    // While the box is checked a new segment is drawn at once, with no further call to
    // handleCheck.
    capture([&] { window->iam_lineSegment(false, std::make_shared<Line>(0, 0, 700, 0)); });
    EXPECT_EQ(window->m_line->m_x2, 700);
    // A null line is ignored: the window keeps the line it had instead of clearing it.
    capture([&] { window->handleLine(nullptr); });
    EXPECT_EQ(window->m_line->m_x2, 700);
}

TEST(DelayTimeProfile_HeaderWidget, HeightSamplesRangeAndMissingData)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    auto model = layeredModel(w);
    struct Height {
        int asked, got;
    };
    // The height asked for is held between 10 and 1000: 5 is raised to 10, 2000 is cut to 1000,
    // and 70 passes unchanged.
    for (auto [asked, got] : std::vector<Height>{{5, 10}, {70, 70}, {2000, 1000}}) {
        DelayTimeProfile_HeaderWidget band(w.f.merge, model, asked);
        EXPECT_EQ(band.m_height, got);
    }

    DelayTimeProfile_HeaderWidget band(w.f.merge, model, 70);
    // Without end points there is nothing to sample, so compute returns with the band still not
    // computed.
    band.compute();
    EXPECT_FALSE(band.m_computed);
    // Setting the end points also computes the band, as no separate call to compute follows before
    // the checks.
    band.setEndPoints(100, -20, 2100, 20);
    // The samples include both ends, so 500 of them make 499 steps. Sample 0 is at (100, -20),
    // sample 499 at (2100, 20), and sample 250 at x = 100 + 250 * 2000 / 499, about 1102.
    for (int i : {0, 1, 250, 499}) {
        EXPECT_DOUBLE_EQ(band.m_x->get(i), 100 + i * 2000.0 / 499);
        EXPECT_DOUBLE_EQ(band.m_y->get(i), -20 + i * 40.0 / 499);
    }
    EXPECT_TRUE(band.m_computed);
    EXPECT_TRUE(band.m_range->m_valid);

    // A constant column: a valid, widened range and a flat curve.
    capture([&] { model->geom_columnInit("Flat", 42); });
    // Setting the field alone recomputes nothing; modelChanged makes the band read the new column.
    band.m_column = "Flat";
    capture([&] { band.modelChanged(); });
    ASSERT_TRUE(band.m_range->m_valid);
    EXPECT_LT(band.m_range->m_min, 42);
    EXPECT_GT(band.m_range->m_max, 42);
    for (int i = 0; i < DelayTimeProfile_HeaderWidget::SampleCount; ++i)
        if (band.m_values->get(i) != DelayTimeProfile_HeaderWidget::NoValue) {
            EXPECT_NEAR(band.m_values->get(i), 42, 1e-9);
        }

    // A column without any point: no sample has data, the range stays invalid.
    band.m_interp = std::make_shared<Interpolator2D>(100, 0);
    band.compute();
    EXPECT_TRUE(band.m_computed);
    EXPECT_FALSE(band.m_range->m_valid);
}

TEST(DelayTimeProfile_HeaderWidget, MenuOffersTheSharedColumnsAndAChoiceRecomputes)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    auto model = layeredModel(w);
    DelayTimeProfile_HeaderWidget band(w.f.merge, model, 70);
    band.resize(600, 70);
    band.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&band));
    band.setEndPoints(100, 0, 2500, 0);
    // Kept from the column the band starts with, to prove later that the menu choice changed the
    // range and not only the column name.
    const double elevationMax = band.m_range->m_max;

    const auto columns = model->geom_columns_intersection();
    QStringList offered;
    {
        ModalDriver driver;
        driver.expect("", [&](QWidget* menu) {
            // The texts are collected in a loop of their own, before a choice is triggered, so the
            // list is complete whatever the choice changes.
            for (QAction* a : menu->actions())
                offered << a->text();
            for (QAction* a : menu->actions())
                if (a->text() == "Velocity_1")
                    a->trigger();
            // Triggering an action from code does not close its menu, so the handler closes it.
            menu->close();
        });
        capture([&] { press(&band, QPoint(300, 30), Qt::RightButton); });
        driver.finish();
    }
    QStringList expected;
    for (const auto& c : columns)
        expected << QString::fromStdString(c);
    // The order counts as well: the menu lists the shared columns exactly as the model returns
    // them.
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(band.m_column, "Velocity_1");
    EXPECT_TRUE(band.m_computed);
    EXPECT_NE(band.m_range->m_max, elevationMax);
    EXPECT_LT(std::fabs(band.m_range->m_max - 2000), 1);
}

TEST(DelayTimeMultiProfileWidget, LinesFillThePlotsInTurn)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    auto model = layeredModel(w);
    std::unique_ptr<DelayTimeMultiProfileWidget> window;
    capture([&] { window = std::make_unique<DelayTimeMultiProfileWidget>(w.f.merge, model); });
    window->resize(1400, 900);
    showAndGrab(window.get(), "MultiBefore");

    // Reloading before a line exists must be harmless and leave the three plots empty.
    capture([&] { window->reload_all(); });
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(window->m_lines[i]);
        EXPECT_TRUE(window->m_plots[i]->m_painter->m_ImageWrapper->m_Base.empty());
    }

    // Three drags: top, middle, bottom; the fourth replaces the top one.
    RefractionMapWidget* map = window->m_map;
    // Start and end x of each drag, all along y = 0. The fourth pair lands in plot 0 again, so
    // that plot ends up starting at 600 instead of 100.
    const double xs[4][2] = {{100, 2900}, {300, 1500}, {1500, 2800}, {600, 2200}};
    for (int k = 0; k < 4; ++k)
        capture([&] { dragOnMap(map, mapPixel(map, xs[k][0], 0), mapPixel(map, xs[k][1], 0)); });
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(window->m_lines[i]) << i;
        EXPECT_TRUE(hasBase(window->m_plots[i], window->m_profiles[i])) << i;
        ASSERT_EQ(window->m_mapLines[i]->m_lines.size(), 1u);
        EXPECT_EQ(window->m_mapLines[i]->m_pen.width(), 4);
    }
    EXPECT_NEAR(window->m_lines[0]->m_x1, 600, 20);
    EXPECT_NEAR(window->m_lines[1]->m_x1, 300, 20);
    EXPECT_NEAR(window->m_lines[2]->m_x1, 1500, 20);
    // Four drags move the target on four times from 0, wrapping after 2: 1, 2, 0, 1.
    EXPECT_EQ(window->m_targetCombo->currentIndex(), 1);

    // A line from another window goes to the combo's plot and moves the combo on.
    window->m_targetCombo->setCurrentIndex(2);
    capture([&] { emit w.f.merge->ipc_line(100, -500, 900, -500); });
    EXPECT_EQ(window->m_lines[2]->m_x2, 900);
    // From the last plot the target wraps to the first, so the next line goes to plot 0.
    EXPECT_EQ(window->m_targetCombo->currentIndex(), 0);

    // The map: the three lines in their colours, with the merge's polygon.
    auto polygon = std::make_shared<Polygon>();
    polygon->add(200, -80);
    polygon->add(2600, -80);
    polygon->add(1400, 90);
    capture([&] {
        w.f.merge->polygon_temp_put(polygon);
        // Goes to plot 0, where the combo now stands. The three lines then lie at y = 500, 0 and
        // -500, so none is painted over another and each colour can be counted on the map.
        emit w.f.merge->ipc_line(600, 500, 2800, 500);
    });
    const QImage image = showAndGrab(window.get(), "MultiProfiles");
    // Limited to the map's painter, so colours in the profile plots cannot satisfy the counts.
    const QRect r = rectIn(map->m_plot->m_painter, window.get());
    auto pure = [](int rr, int g, int b) {
        // Captures by value because the matcher is used after the outer call has returned. Each
        // channel may be off by up to 39, so red down to 216 still counts as 255.
        return [=](const QColor& q) {
            return std::abs(q.red() - rr) < 40 && std::abs(q.green() - g) < 40 && std::abs(q.blue() - b) < 40;
        };
    };
    EXPECT_GT(countColour(image, r, pure(255, 0, 0)), 20);
    EXPECT_GT(countColour(image, r, pure(0, 255, 0)), 20);
    EXPECT_GT(countColour(image, r, pure(0, 0, 255)), 20);
}
