// The three windows nothing in the suite opens, built as the program builds them: the binning grid
// definition, the location profile panel and the profile plots along a line.

#include "ProjectWindowFixture.h"

#include "Graphics/PRWrapper.h"
#include "Graphics/PR_GridExtents.h"
#include "Graphics/PR_SimpleCurve.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Refraction/DefineGridWidget.h"
#include "Refraction/LocationProfileWidget.h"
#include "Refraction/RefractionProfileWidgets.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Grids/GridExtents.h"
#include "Shared/Tables/Table.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Shots and stations spanning 1000 east-west by 400 north-south: shots at (0, 0) and (500, 400),
// stations at (1000, 0) and (1000, 400).
std::vector<std::shared_ptr<Gather>> spanGathers()
{
    // One run of zero samples serves both traces, since the tests look at positions and not at
    // amplitudes.
    std::vector<float> samples(RefractionFixture::SampleCount, 0.0f);
    std::vector<std::shared_ptr<Gather>> gathers;
    for (int s = 0; s < 2; ++s) {
        auto g = Gather::instance(nullptr, nullptr, 0, RefractionFixture::Interval, RefractionFixture::SampleCount);
        // With s = 0 the shot lies at (0, 0) and with s = 1 at (500, 400). The shots alone span
        // 500 east-west, and the stations at 1000 widen that to 1000.
        RefractionFixture::addTrace(*g, s, 500.0 * s, 400.0 * s, s, 1000, samples, RefractionFixture::Interval);
        gathers.push_back(g);
    }
    return gathers;
}

// Plays a left-button drag as press, two moves and release. The stop halfway gives the surface a
// move with the button held before the end point is reached, as a real drag would.
void drag(QWidget* surface, const QPoint& from, const QPoint& to)
{
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    mouseTo(surface, (from + to) / 2, Qt::LeftButton);
    mouseTo(surface, to, Qt::LeftButton);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
}

} // namespace

TEST(DefineGridWindow, CountsAngleSpacingAndADraggedDirection)
{
    // The fixture is declared before the widget, so it is destroyed after it and the merge's
    // project outlives the window.
    RefractionFixture f("Span", spanGathers());
    ASSERT_TRUE(f.ok()) << f.built.out;
    std::unique_ptr<DefineGridWidget> w;
    capture([&] { w = std::make_unique<DefineGridWidget>(f.merge()); });
    EXPECT_TRUE(w->performBin());
    // The 1000 × 400 span grows by 200 in each direction to 1200 × 600. At 100 between nodes that
    // makes 1200 / 100 + 1 = 13 and 600 / 100 + 1 = 7.
    EXPECT_EQ(w->m_inlineCount->text(), "13");
    EXPECT_EQ(w->m_crosslineCount->text(), "7");
    EXPECT_FALSE(w->m_inlineCount->isEnabled());
    // The reference is read in the next two checks, ahead of the edits below that change the angle
    // and the spacing.
    const GridExtents& grid = *w->m_gridPR->m_extents;
    EXPECT_DOUBLE_EQ(grid.m_u->m_max - grid.m_u->m_min, 1200);
    EXPECT_DOUBLE_EQ(grid.m_v->m_max - grid.m_v->m_min, 600);

    // The size is fixed before the window is shown, because the pixel positions of the drags
    // further down depend on how large the plot is.
    w->resize(900, 600);
    const QImage image = showAndGrab(w.get(), "GridOutline");
    QWidget* surface = w->m_plot->m_painter;
    // The image covers the whole window, so the painter's rectangle is moved into window
    // coordinates first. The grid has 91 nodes; asking for more than 60 red pixels leaves room for
    // some that are hidden or blended.
    const QRect area(surface->mapTo(w.get(), QPoint(0, 0)), surface->size());
    // The grid's 13 × 7 nodes in red.
    EXPECT_GT(pixelsOf(image, area, QColor(255, 0, 0)), 60) << "no red grid";

    // Typed values are clamped and shown as used.
    w->m_angleEdit->setText("1500");
    // Setting the text from code does not count as finished editing in Qt, so the Return key is
    // what hands the value to the window. 1500 comes back as the upper limit 1000.
    QTest::keyClick(w->m_angleEdit, Qt::Key_Return);
    EXPECT_EQ(w->m_angleEdit->text(), "1000");
    // The lower limit of the spacing: 1 comes back as 2.
    w->m_spacingEdit->setText("1");
    QTest::keyClick(w->m_spacingEdit, Qt::Key_Return);
    EXPECT_EQ(w->m_spacingEdit->text(), "2");
    // Back to angle 0 before the drags. An edit that a drag failed to change would still read 0,
    // which neither expected direction equals.
    w->m_spacingEdit->setText("100");
    w->m_angleEdit->setText("0");
    QTest::keyClick(w->m_angleEdit, Qt::Key_Return);

    // A drag gives the direction, counter-clockwise from east.
    drag(surface, pixelAt(w->m_plot, 900, 200), pixelAt(w->m_plot, 100, 200));
    // From (900, 200) to (100, 200) the step is -800 east and 0 north, which points due west: 180.
    EXPECT_EQ(w->m_angleEdit->text(), "180");
    // The angle is reset, so the next result cannot be left over from this drag.
    w->m_angleEdit->setText("0");
    QTest::keyClick(w->m_angleEdit, Qt::Key_Return);
    drag(surface, pixelAt(w->m_plot, 500, 350), pixelAt(w->m_plot, 500, 50));
    // From (500, 350) to (500, 50) the step is 0 east and -300 north. South is reported as -90 and
    // not as 270, so angles are signed.
    EXPECT_EQ(w->m_angleEdit->text(), "-90");
    // A drag of a few pixels changes nothing.
    const QPoint at = pixelAt(w->m_plot, 500, 200);
    // Two pixels each way would point diagonally if they counted as a drag, so an unchanged -90
    // shows that the movement was ignored.
    drag(surface, at, at + QPoint(2, 2));
    EXPECT_EQ(w->m_angleEdit->text(), "-90");
}

TEST(DefineGridWindow, KilledShotsAndStationsAreLeftOut)
{
    RefractionFixture f("Span", spanGathers());
    ASSERT_TRUE(f.ok()) << f.built.out;
    // The shot at (500, 400) and the station at (1000, 400) killed: the points span 1000 × 0.
    capture([&] {
        // Both are killed before the widget is built. The tables and counts below are read
        // straight after construction, without a call of performBin.
        f.merge()->geometry_kill_shot(1001, true);
        f.merge()->geometry_kill_station(1001, true);
    });
    std::unique_ptr<DefineGridWidget> w;
    capture([&] { w = std::make_unique<DefineGridWidget>(f.merge()); });
    EXPECT_EQ(w->m_shots->row_count(), 1u);
    EXPECT_EQ(w->m_stations->row_count(), 1u);
    // The remaining shot at (0, 0) and station at (1000, 0) still span 1000 east-west, which keeps
    // 13. North-south the span is 0, and the added 200 alone gives 200 / 100 + 1 = 3 nodes.
    EXPECT_EQ(w->m_inlineCount->text(), "13");
    EXPECT_EQ(w->m_crosslineCount->text(), "3");
}

TEST(LocationProfileWindow, RowsListModelsAndThePlotStaysEmpty)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    {
        std::unique_ptr<LocationProfileWidget> none;
        // Zero rows is a valid request: there are no selectors, while the two buttons that belong
        // to the window as a whole remain.
        capture([&] { none = std::make_unique<LocationProfileWidget>(p.merge(), 0); });
        EXPECT_TRUE(none->findChildren<QComboBox*>().empty());
        EXPECT_EQ(none->findChildren<QPushButton*>().size(), 2);
        // Reloading has to cope with empty row lists and must not add a location.
        capture([&] { none->reloadAll(); });
        EXPECT_TRUE(none->m_locations.empty());
        none->resize(600, 400);
        showAndGrab(none.get(), "NoRows");
    }
    std::unique_ptr<LocationProfileWidget> w;
    capture([&] { w = std::make_unique<LocationProfileWidget>(p.merge(), 2); });
    ASSERT_EQ(w->m_typeCombos.size(), 2u);
    EXPECT_EQ(w->m_locations.size(), 2u);
    // "V1" has no model files: no VNS model, so the row's further selectors are emptied.
    EXPECT_EQ(w->m_modelCombos[0]->count(), 0);
    // The lists are filled by hand, because a count of 0 would prove nothing about emptying if
    // they had been empty from the start.
    std::vector<std::string> stale{"old"};
    w->m_secondCombos[0]->insertList(stale);
    w->m_thirdCombos[0]->insertList(stale);
    w->m_secondCombos[1]->insertList(stale);
    // Row 1's type is the one changed, yet row 0's lists are checked as well: the update has to go
    // through the other row too.
    capture([&] { w->m_typeCombos[1]->setCurrentIndex(1); });
    EXPECT_EQ(w->m_secondCombos[0]->count(), 0);
    EXPECT_EQ(w->m_thirdCombos[0]->count(), 0);
    // A "DT" row lists the delay-time models and keeps its further selectors.
    EXPECT_EQ(w->m_modelCombos[1]->count(), 2);
    EXPECT_EQ(w->m_modelCombos[1]->itemText(0), "DT1");
    // The entry put in by hand is still there, so the change to "DT" left this list alone.
    EXPECT_EQ(w->m_secondCombos[1]->count(), 1);
    for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text() == "Reload plot")
            b->click();
    // Reloading adds no base renderable, even though row 1 now has models to choose from.
    EXPECT_TRUE(w->m_plot->m_painter->m_ImageWrapper->m_Base.empty());
}

TEST(ProfilePlotsAlongALine, RowsPlotsColoursAndSampling)
{
    ProjectWindowFixture p;
    ASSERT_TRUE(p.ok()) << p.f.built.out;
    std::unique_ptr<RefractionProfileWidgets> w;
    // Two plots of three lines each give six rows, numbered plot by plot: index 4 is 1 × 3 + 1,
    // the second line of the second plot.
    capture([&] { w = std::make_unique<RefractionProfileWidgets>(p.merge(), 2, 3); });
    ASSERT_EQ(w->m_plots.size(), 2u);
    ASSERT_EQ(w->m_curves.size(), 6u);
    EXPECT_EQ(w->m_colours[4]->m_color, QColor(133, 133, 0));
    EXPECT_EQ(w->m_colours[3]->m_color, QColor(255, 0, 0));
    EXPECT_FALSE(w->m_types[4]->isEnabled());
    EXPECT_EQ(w->m_models[0]->count(), 2); // DT1, DT2
    // The model list is filled on construction, but the column list stays empty, which matters for
    // the recomputation at the end.
    EXPECT_EQ(w->m_columns[0]->count(), 0);
    EXPECT_EQ(w->getGeometryDatabase(0), p.merge()->delayTime_path("DT1") + "/geometry.db");

    // Without a segment nothing is computed; the plots show their grid lines only.
    auto points = Table::instance("Points");
    const int64_t e = points->column_index("Easting", DataType::Float64);
    const int64_t n = points->column_index("Northing", DataType::Float64);
    const int64_t v = points->column_index("Value", DataType::Float64);
    // Forty points 50 apart run from 0 to 1950 east, with values from 10 to 49. That is above the
    // minimum of 30 points tested below.
    for (int i = 0; i < 40; ++i) {
        const int64_t r = points->row_add();
        points->putDouble(size_t(r), size_t(e), 50.0 * i);
        points->putDouble(size_t(r), size_t(n), 0);
        points->putDouble(size_t(r), size_t(v), 10 + i);
    }
    capture([&] { w->populateCurve(w->m_curves[4], points, nullptr, "Value"); });
    EXPECT_FALSE(w->m_curves[4]->m_valid);

    capture([&] { w->iam_lineSegment(false, std::make_shared<Line>(0, 0, 1990, 0)); });
    capture([&] { w->populateCurve(w->m_curves[4], points, nullptr, "Value"); });
    ASSERT_TRUE(w->m_curves[4]->m_valid);
    // The curve has 200 samples, so 199 steps over a length of 1990 give a spacing of 10.
    EXPECT_DOUBLE_EQ(w->m_curves[4]->m_dx, 10);
    // Values grow east as the points do, inside their range.
    const double* values = w->m_curves[4]->m_values->m_data;
    EXPECT_LT(values[0], values[199]);
    EXPECT_GE(values[0], 10);
    // The last sample at 1990 lies 40 beyond the last point at 1950, yet its value may not pass
    // 49. It is interpolated within the points' range and still counts as valid in the mask.
    EXPECT_LE(values[199], 49);
    EXPECT_TRUE(w->m_curves[4]->m_mask->m_data[199]);
    // Fewer than 30 points: no curve.
    auto few = Table::instance("Few");
    // The columns exist and the segment is still set, so the row count of 29 is the reason left
    // for refusing the curve.
    few->column_index("Easting", DataType::Float64);
    few->column_index("Northing", DataType::Float64);
    few->column_index("Value", DataType::Float64);
    for (int i = 0; i < 29; ++i)
        few->row_add();
    capture([&] { w->populateCurve(w->m_curves[0], few, nullptr, "Value"); });
    EXPECT_FALSE(w->m_curves[0]->m_valid);

    // Row 4 is the second line of the second plot and is drawn there in olive.
    capture([&] { w->handleReloadAllPlots(); });
    // Counts the profile curves among a plot's base renderables. The grid lines are of another
    // type, so the cast gives null for them and they add nothing.
    auto inPlot = [&](int plot) {
        int curves = 0;
        for (const auto& wrapper : w->m_plots[size_t(plot)]->m_painter->m_ImageWrapper->m_Base)
            curves += dynamic_cast<PR_SimpleCurve*>(wrapper->m_Renderable.get()) ? 1 : 0;
        return curves;
    };
    EXPECT_EQ(inPlot(0), 0);
    EXPECT_EQ(inPlot(1), 1);
    w->resize(1000, 600);
    const QImage image = showAndGrab(w.get(), "OliveCurve");
    QWidget* second = w->m_plots[1]->m_painter;
    const QRect area(second->mapTo(w.get(), QPoint(0, 0)), second->size());
    EXPECT_GT(pixelsOf(image, area, QColor(133, 133, 0)), 50) << "no olive curve in the second plot";
    QWidget* firstPlot = w->m_plots[0]->m_painter;
    // The olive must be missing from the first plot; otherwise the count in the second could come
    // from something that both plots draw.
    EXPECT_EQ(pixelsOf(image, QRect(firstPlot->mapTo(w.get(), QPoint(0, 0)), firstPlot->size()), QColor(133, 133, 0)), 0);

    // A segment of length 0: spacing 0, every sample at the start point.
    capture([&] { w->iam_lineSegment(false, std::make_shared<Line>(100, 0, 100, 0)); });
    capture([&] { w->populateCurve(w->m_curves[4], points, nullptr, "Value"); });
    EXPECT_DOUBLE_EQ(w->m_curves[4]->m_dx, 0);
    // With every sample at (100, 0) the first and the last value have to agree exactly.
    EXPECT_DOUBLE_EQ(w->m_curves[4]->m_values->m_data[0], w->m_curves[4]->m_values->m_data[199]);
    // Recomputing leaves every curve invalid, as the rows have no columns to read yet.
    capture([&] {
        for (QPushButton* b : w->findChildren<QPushButton*>())
            if (b->text() == "Recompute all profiles")
                b->click();
    });
    for (const auto& curve : w->m_curves)
        EXPECT_FALSE(curve->m_valid);
    // Nothing calls handleReloadAllPlots after the button, so the button itself has to take the
    // old curve off the plot.
    EXPECT_EQ(inPlot(1), 0);
}
