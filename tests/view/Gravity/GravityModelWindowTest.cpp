// The gravity model window on a small model: grid choices, smoothing, comparisons, volume slices,
// grid deletion, density imports, the inversion launch and the grid profiles.

#include "GravityViewFixture.h"
#include "../../core/Gravity/GravityFixture.h"

#include "Mouse.h"

#include "Gravity/GravityGridProfileWidgets.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/PR_GravityModel_GridCrossPlot.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/FileSelectorWidget_Grid.h"
#include "Shared/Geometry/Line.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QProgressBar>
#include <QApplication>
#include <QRadioButton>
#include <QTabWidget>

#include <cstdio>

using namespace Velmora;
using namespace GravityViewTest;

namespace {

// A project "P" with a 12 × 10 model "M" (spacing 100 from (0, 0)) whose grids are ramps:
// value = scale × x + offset at every node, all valid.
struct SmallModel {
    // Declared first and so destroyed last, after the project and model that use the folder.
    TempDir dir;
    std::shared_ptr<GravityProject> project;
    std::shared_ptr<GravityModel> model;

    // Builds the model in a local object and saves it, so that windows and tests get it back
    // through the project by its name "M".
    explicit SmallModel(const std::vector<std::string>& grids)
    {
        colourScales();
        capture([&] {
            project = std::make_shared<GravityProject>(dir.str(), "P");
            const auto surface = GravityTest::points({{500, 500, 1000}});
            GravityModel created("M", project->model_path("M"), 0, 0, 100, 12, 10, 4, 0, 3, 10, surface, 1, false);
            for (size_t k = 0; k < grids.size(); ++k) {
                // Asking for a name the model does not have yet makes that grid, which is how the
                // listed names come into being.
                auto g = created.grid_get(grids[k]);
                for (int i = 0; i < 12; ++i)
                    for (int j = 0; j < 10; ++j) {
                        // Grid number k rises by (k + 1) × 100 per column, and j tells the rows
                        // apart: node (3, 5) holds 305 in the first grid and 605 in the second.
                        g->m_values->m_data[i][j] = (k + 1) * 100.0 * i + j;
                        g->m_valid->m_data[i][j] = true;
                    }
            }
            created.grid_save();
        });
    }

    std::unique_ptr<GravityModelWidget> window()
    {
        // The window is handed out only after whenOpened has returned, so the tests never look at
        // m_model before that.
        std::unique_ptr<GravityModelWidget> w;
        capture([&] { w = std::make_unique<GravityModelWidget>(project, "M"); });
        whenOpened(w.get());
        return w;
    }
};

// Collects the point curves of a plot in drawing order. Drawables of other types are skipped, so
// the size of the result counts curves alone.
std::vector<std::shared_ptr<PR_Points>> curves(Painter_CompositeWidget* plot)
{
    std::vector<std::shared_ptr<PR_Points>> out;
    for (const auto& w : plot->m_painter->m_ImageWrapper->m_Base)
        if (auto p = std::dynamic_pointer_cast<PR_Points>(w->m_Renderable))
            out.push_back(p);
    return out;
}

} // namespace

TEST(GravityModelWindow, GridChoicesSmoothingAndComparisons)
{
    // "C_fwd" and "D_x" are there for the deletion at the end, which goes by the underscore.
    SmallModel f({"A", "B", "C", "C_fwd", "D_x"});
    auto w = f.window();
    ASSERT_NE(w->m_model, nullptr);
    // All combos start on C, the third name.
    for (ComboStringList* combo : w->m_gridCombos)
        EXPECT_EQ(combo->currentText(), "C");
    EXPECT_TRUE(w->m_showGrid1->isChecked());
    EXPECT_EQ(w->m_title, "C");
    // The cross plots start around the grid centre: 15 × 15 nodes at most.
    EXPECT_DOUBLE_EQ(w->m_mapClickX, 550);

    struct Smoothing {
        QString typed, shown, title;
    };
    // Too large a radius is cut to 20, text that is no number falls back to 2, and 0 is kept but
    // means no smoothing, so the title drops its suffix.
    for (const Smoothing& s : {Smoothing{"25", "20", "C (smoothed 20)"}, Smoothing{"abc", "2", "C (smoothed 2)"},
                               Smoothing{"0", "0", "C"}}) {
        w->m_smooth1->setText(s.typed);
        capture([&] { w->reloadPlot(); });
        EXPECT_EQ(w->m_smooth1->text(), s.shown);
        EXPECT_EQ(w->m_title, s.title);
    }

    w->m_difference->setChecked(true);
    capture([&] { w->reloadPlot(); });
    // Both combos still name C, so the difference of the grid with itself is exactly zero.
    EXPECT_EQ(w->m_statDifference->text(), "<font color=blue>0.000000</font>");
    EXPECT_EQ(w->m_title, "Grid difference, C - C");

    // A click on a map moves every cross plot; a layer the volume lacks draws nothing.
    w->m_volumeLayer->setChecked(true);
    w->m_comboVolume->tryToSelect("Density");
    w->m_comboLayer->setCurrentIndex(0);
    capture([&] { w->reloadPlot(); });
    EXPECT_EQ(w->m_title, "Horizontal slice from Density, layer = 0");
    EXPECT_EQ(w->m_plotRight->m_painter->m_ImageWrapper->m_Base.size(), 2u);

    // Deletion takes exactly the names holding "_"; combos that named one fall back.
    w->m_comboGrid2->tryToSelect("C_fwd");
    capture([&] {
        w->grid_delete_all_suffix();
        // Waiting inside the capture keeps the background work's output in it, and ensures the
        // deletion is over before the grid list is checked.
        EXPECT_TRUE(worksEnded());
    });
    EXPECT_EQ(w->m_model->grid_list(), (std::vector<std::string>{"A", "B", "C", "Surface"}));
    EXPECT_EQ(w->m_comboGrid2->currentText(), "A");
    EXPECT_EQ(w->m_workLine->text(), "Deleted 2 computed grids");
    std::shared_ptr<GravityModel> stored;
    // The model is fetched from the project again to show that the deletion reached the stored
    // copy and not just the window's own.
    capture([&] { stored = f.project->model_get("M"); });
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->grid_list(), (std::vector<std::string>{"A", "B", "C", "Surface"}));
}

TEST(GravityModelWindow, FewGridsLeaveTheCombosEmpty)
{
    SmallModel f({});
    auto w = f.window();
    ASSERT_NE(w->m_model, nullptr);
    // The only grid is Surface, and the combos do not fall back to it: they stay without a
    // selection.
    for (ComboStringList* combo : w->m_gridCombos)
        EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(w->m_model->grid_list(), std::vector<std::string>{"Surface"});
}

TEST(GravityModelImports, LinesOfBothLayouts)
{
    struct Case {
        std::string line;
        bool newFormat;
        bool taken;
    };
    // The short layout has the height in column 4 and the value in column 5; the long one has them
    // in columns 5 and 7. A line is refused when a column is absent, when the value is not a
    // number, or, as with 0.2, when the value is too low to be taken.
    for (const Case& c : {Case{"100 200 7 -50 2.35", false, true}, Case{"100 200 7 -50 0.2", false, false},
                          Case{"100 200 7 -50", false, false}, Case{"100 200 1 2 -50 3", true, false},
                          Case{"100 200 1 2 -50 3 2.35", true, true}, Case{"100 200 1 2 -50 3 x", true, false}}) {
        // Reset for each case, so values from an earlier line cannot satisfy the checks of a later
        // one. They are looked at only when the line was taken.
        double x = 0, y = 0, z = 0, v = 0;
        EXPECT_EQ(GravityModelWidget::parsePointLine(c.line, c.newFormat, x, y, z, v), c.taken) << c.line;
        if (c.taken) {
            EXPECT_DOUBLE_EQ(x, 100);
            EXPECT_DOUBLE_EQ(y, 200);
            EXPECT_DOUBLE_EQ(z, -50);
            EXPECT_DOUBLE_EQ(v, 2.35);
        }
    }
}

TEST(GravityModelImports, MultiFileHistoryRefusalsAndTheInversionLaunch)
{
    SmallModel f({"A", "B", "C"});
    auto w = f.window();
    const std::string one = (f.dir / "one.txt").string(), two = (f.dir / "two.txt").string();
    const std::string empty = (f.dir / "empty.txt").string();
    // Lines in the long layout: heights 900 and 800 with values 2.5 and 2.6. The file "empty" has
    // a line too, but its three columns give no point.
    writeText(one, "500 500 1 2 900 3 2.5\n500 500 1 2 800 3 2.6\n");
    writeText(two, "600 500 1 2 900 3 2.7\n");
    writeText(empty, "1 2 3\n");
    const size_t before = w->m_model->m_history.size();

    ModalDriver driver;
    // A run that takes no point adds no history line.
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        d->findChild<MultiFileSelectionWidget*>()->addFile(QString::fromStdString(empty));
    });
    capture([&] {
        w->import_MultiASCII();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    EXPECT_EQ(w->m_model->m_history.size(), before);

    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        auto* files = d->findChild<MultiFileSelectionWidget*>();
        files->addFile(QString::fromStdString(one));
        files->addFile(QString::fromStdString(two));
    });
    capture([&] {
        w->import_MultiASCII();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    const auto& h = w->m_model->m_history;
    // One run adds one line for the attribute and one for each file, in the order the files were
    // added, so the last three entries are compared from the end.
    ASSERT_GE(h.size(), before + 3);
    EXPECT_EQ(h[h.size() - 3], "Attribute name: Density");
    EXPECT_EQ(h[h.size() - 2], "File name: " + one);
    EXPECT_EQ(h[h.size() - 1], "File name: " + two);

    // A bad attribute name is refused before any file is read.
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) {
        // As a folder name this would climb out of its parent. Two answers are queued: one closes
        // the import dialog and one the refusal that follows it.
        d->findChild<ComboStringList*>()->setEditText("../up");
    });
    driver.press("Name must be a single folder name", "OK");
    capture([&] { w->import_ASCII(); });
    driver.finish();
    EXPECT_FALSE(std::filesystem::exists(f.dir / "up"));

    // The inversion test: one recorded start whose store holds the dialog's texts.
    RecordingStarter starter;
    driver.press("Inversion test", "Cancel");
    w->testInversion();
    driver.finish();
    // Cancel must not start anything; the single start counted further down therefore belongs to
    // the OK.
    EXPECT_TRUE(starter.starts().empty());
    driver.press("Inversion test", "OK");
    capture([&] { w->testInversion(); });
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    // Reads back the store written for the job, which carries the dialog's texts along with the
    // project, model, data path and class name the job needs.
    auto job = QuandorAppData::singleton().executionData_Read();
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->value_get("leInversionRadius"), "20");
    EXPECT_EQ(job->value_get("leInversionIter"), "2");
    EXPECT_EQ(job->value_get("leInversionSmoothRadius"), "4");
    EXPECT_EQ(job->value_get("comboInversionDensityIn"), "Density");
    EXPECT_EQ(job->value_get("comboInversionDensityOut"), "Density");
    // The fallback is -1, so a result of 0 shows that the key was really stored.
    EXPECT_EQ(job->value_getInt32("comboInversionMaxLayer", -1), 0);
    EXPECT_EQ(job->value_get(WG::GravityProject), "P");
    EXPECT_EQ(job->value_get(WG::QuandorPath), f.dir.str());
    EXPECT_EQ(job->value_get(WG::GravityModel), "M");
    EXPECT_EQ(job->value_get(WG::ClassName), "GravityInversion_GaussSeidel");

    driver.press("Importing density from refraction models is not available in this version.", "OK");
    w->import_Model();
    driver.finish();

    // The radius is written back clamped.
    w->m_editRadius->setText("500");
    w->m_editSuffix->setText("");
    capture([&] {
        w->forwardCompute();
        EXPECT_TRUE(worksEnded());
    });
    EXPECT_EQ(w->m_editRadius->text(), "200");
    // An empty suffix writes the bare component names.
    const auto names = w->m_model->grid_list();
    // Whole names are compared, so a component stored with a leftover suffix would not count as
    // found.
    for (const char* component : {"Tz", "Tx", "Ty", "Txx", "Tyy", "Tzz", "Txy", "Txz", "Tyz"})
        EXPECT_NE(std::find(names.begin(), names.end(), component), names.end()) << component;
}

TEST(GravityGridProfiles, LinesTiesVisibilityAndColours)
{
    SmallModel f({"A", "B", "C"});
    std::shared_ptr<GravityModel> model;
    capture([&] { model = f.project->model_get("M"); });
    GravityGridProfileWidgets profiles(f.project, model, 4, 4);
    // With A, B, C and Surface present the combos start on the second name, B.
    for (ComboStringList* combo : profiles.m_combos)
        EXPECT_EQ(combo->currentText(), "B");
    EXPECT_EQ(profiles.m_basemapCombo->currentText(), "B");
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(profiles.m_colors[size_t(s)]->m_color, GravityGridProfileWidgets::slotColor(s));
    EXPECT_EQ(GravityGridProfileWidgets::slotColor(2), QColor(255, 0, 255));

    for (QCheckBox* box : profiles.m_visible)
        box->setChecked(true);
    // Indexes 0 to 3 of the boxes and combos belong to the first plot. Hiding index 2 leaves it
    // three curves, while the second plot, the tied one, keeps all four.
    profiles.m_tie[1]->setChecked(true);
    profiles.m_visible[2]->setChecked(false);
    profiles.m_combos[0]->tryToSelect("A");
    profiles.m_combos[2]->tryToSelect("C");
    profiles.m_combos[3]->tryToSelect("C");
    // East to west along row 5: A's value is 100 × i + 5.
    profiles.ipc_line(1000, 500, 200, 500);
    auto first = curves(profiles.m_plots[0]);
    ASSERT_EQ(first.size(), 3u);
    ASSERT_EQ(first[0]->m_points.size(), 1000u);
    EXPECT_DOUBLE_EQ(first[0]->m_points.front().first, 0);
    EXPECT_NEAR(first[0]->m_points.front().second, 1005, 1e-9);
    EXPECT_NEAR(first[0]->m_points.back().first, 800, 1e-9);
    EXPECT_NEAR(first[0]->m_points.back().second, 205, 1e-9);
    EXPECT_NEAR(first[1]->m_points.front().second, 2005, 1e-9);
    auto tied = curves(profiles.m_plots[1]);
    ASSERT_EQ(tied.size(), 4u);
    // Tying shifts a curve to a mean of zero. Untied, this one shows B, whose mean along the line
    // would be 200 × 6 + 5 = 1205.
    double mean = 0;
    for (const auto& p : tied[0]->m_points)
        mean += p.second;
    EXPECT_NEAR(mean / 1000, 0, 1e-6);

    profiles.resize(1200, 800);
    const QImage picture = showAndGrab(&profiles, "profiles");
    // Profile 1: A in black, B in blue, C hidden (magenta), C in cyan.
    const QRect plot(profiles.m_plots[0]->m_painter->mapTo(&profiles, QPoint(0, 0)),
                     profiles.m_plots[0]->m_painter->size());
    // Counts exact colour matches, so blended edge pixels are left out; the limit of 20 asks only
    // that a curve is plainly there. Magenta is the colour of slot 2, which is hidden, and so must
    // not occur at all.
    int black = 0, blue = 0, magenta = 0, cyan = 0;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        for (int x = plot.left(); x <= plot.right(); ++x) {
            const QRgb c = picture.pixel(x, y);
            black += c == QColor(0, 0, 0).rgb();
            blue += c == QColor(0, 0, 255).rgb();
            magenta += c == QColor(255, 0, 255).rgb();
            cyan += c == QColor(0, 255, 255).rgb();
        }
    EXPECT_GT(black, 20);
    EXPECT_GT(blue, 20);
    EXPECT_GT(cyan, 20);
    EXPECT_EQ(magenta, 0);
}

TEST(GravityGridProfiles, ALineDraggedOnTheBasemapWithFewGrids)
{
    // Two grids, A and Surface: every combo shows the first.
    SmallModel f({"A"});
    std::shared_ptr<GravityModel> model;
    capture([&] { model = f.project->model_get("M"); });
    GravityGridProfileWidgets profiles(f.project, model, 4, 4);
    for (ComboStringList* combo : profiles.m_combos)
        EXPECT_EQ(combo->currentText(), "A");
    EXPECT_EQ(profiles.m_basemapCombo->currentText(), "A");
    profiles.m_visible[0]->setChecked(true);
    profiles.resize(1200, 800);
    profiles.show();
    // The viewport's scale and offset are needed to turn world positions into pixels, so the
    // window has to be on screen and its events handled first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&profiles));
    QApplication::processEvents();

    // Dragged from east to west along y = 500: A's value at (x, y) is x + y / 100.
    Painter_Widget* basemap = profiles.m_basemap->m_painter;
    const auto& v = *profiles.m_basemap->m_viewport;
    ASSERT_TRUE(v.m_Valid);
    // World to pixel with the viewport's own scale and offset. The result is cut to whole pixels,
    // so a position may be off by up to one pixel.
    auto pixel = [&](double x, double y) { return QPoint(int(v.m_ScaleX * x + v.m_OffsetX), int(v.m_ScaleY * y + v.m_OffsetY)); };
    const int lineRow = pixel(600, 500).y();
    // Counts pure black pixels on the line's row between x = 300 and 900. The range stays inside
    // the dragged 200 to 1000, so the ends of the line do not matter.
    auto blackOnTheLine = [&](const QImage& image) {
        int n = 0;
        for (int x = pixel(300, 500).x(); x <= pixel(900, 500).x(); ++x)
            n += image.pixelColor(basemap->mapTo(&profiles, QPoint(x, lineRow))) == QColor(Qt::black);
        return n;
    };
    // The count before the drag shows that the black found afterwards comes from the line and not
    // from the map.
    EXPECT_LT(blackOnTheLine(showAndGrab(&profiles, "profiles-before-line")), 5);
    drag(basemap, pixel(1000, 500), pixel(200, 500), Qt::LeftButton);
    ASSERT_TRUE(profiles.m_line);
    // 1 / m_ScaleX is the width of one pixel in world units, the error that rounding to pixels can
    // cause.
    EXPECT_NEAR(profiles.m_line->m_x1, 1000, 1 / v.m_ScaleX);
    EXPECT_NEAR(profiles.m_line->m_x2, 200, 1 / v.m_ScaleX);
    const auto curve = curves(profiles.m_plots[0]);
    ASSERT_EQ(curve.size(), 1u);
    ASSERT_EQ(curve[0]->m_points.size(), 1000u);
    EXPECT_DOUBLE_EQ(curve[0]->m_points.front().first, 0);
    // The expected value is taken from the line as it was really drawn, not from the intended 1000
    // and 500, which would give 1005.
    EXPECT_NEAR(curve[0]->m_points.front().second, profiles.m_line->m_x1 + profiles.m_line->m_y1 / 100, 1e-6) << "the start value first";
    EXPECT_GT(blackOnTheLine(showAndGrab(&profiles, "profiles-dragged-line")), 20) << "the line on the basemap";

    // The profile widget reads the model's grids and adds none, not even for an empty combo.
    EXPECT_EQ(model->grid_list(), (std::vector<std::string>{"A", "Surface"}));
    // With the grids gone from memory the combos have no name to offer. Drawing a profile must
    // then not ask the model for a grid, as that would add one.
    model->m_grids.clear();
    GravityGridProfileWidgets none(f.project, model, 1, 1);
    none.m_visible[0]->setChecked(true);
    none.ipc_line(0, 0, 500, 500);
    EXPECT_TRUE(model->grid_list().empty());
}

TEST(GravityModelWindow, ClicksWindowSizesAndMissingLayers)
{
    SmallModel f({"A", "B", "C"});
    // B is A with a pattern, so the window size changes the correlation.
    {
        auto b = f.project->model_get("M");
        auto grid = b->grid_get("B");
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 10; ++j)
                grid->m_values->m_data[i][j] = 100.0 * i + ((i * 7 + j * 3) % 5) * 40.0;
        // Saved before the window is made, so that the window loads the changed B.
        b->grid_save();
    }
    auto w = f.window();
    w->m_comboGrid1->tryToSelect("A");
    w->m_comboGrid2->tryToSelect("B");
    w->m_crossCorr->setChecked(true);
    w->m_comboWindow->setCurrentIndex(6);
    EXPECT_EQ(w->m_comboWindow->currentText(), "15 x 15");
    capture([&] { w->reloadPlot(); });
    // The last argument is the half width: 7 on each side of the node gives 2 × 7 + 1 = 15.
    auto expected = GravityModel_Grid::crossCorr(w->m_model->grid_get("A"), w->m_model->grid_get("B"), 7);
    char text[64];
    // %f prints six decimals, the same form as the label's text.
    std::snprintf(text, sizeof text, "%f", expected->m_average);
    EXPECT_EQ(w->m_statCrossCorr->text(), QString("<font color=blue>%1</font>").arg(text));
    // A 3 x 3 window has to give another average; otherwise the check above would pass with any
    // window size.
    auto narrow = GravityModel_Grid::crossCorr(w->m_model->grid_get("A"), w->m_model->grid_get("B"), 1);
    EXPECT_NE(narrow->m_average, expected->m_average);

    // A click on the left map moves all three cross plots.
    w->resize(1200, 800);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // A page of a QTabWidget sits in an inner stacked widget, so the tab widget is two parents up.
    auto* leftTabs = qobject_cast<QTabWidget*>(w->m_plotLeft->parentWidget()->parentWidget());
    ASSERT_NE(leftTabs, nullptr);
    // The left map has to be the page in front before it is redrawn and clicked; only then does it
    // have its final size and viewport.
    leftTabs->setCurrentWidget(w->m_plotLeft);
    capture([&] { w->reloadPlot(); });
    QApplication::processEvents();
    const auto& v = *w->m_plotLeft->m_viewport;
    ASSERT_TRUE(v.m_Valid);
    const QPoint at(int(200 * v.m_ScaleX + v.m_OffsetX), int(300 * v.m_ScaleY + v.m_OffsetY));
    capture([&] { QTest::mouseClick(w->m_plotLeft->m_painter, Qt::LeftButton, {}, at); });
    EXPECT_NEAR(w->m_mapClickX, 200, 2 / v.m_ScaleX);
    // The vertical scale may be negative, as pixel rows count downwards; without abs the tolerance
    // would be negative too.
    EXPECT_NEAR(w->m_mapClickY, 300, 2 / std::abs(v.m_ScaleY));
    for (Painter_CompositeWidget* plot : w->m_crossPlots) {
        ASSERT_FALSE(plot->m_painter->m_ImageWrapper->m_Base.empty());
        auto cross = std::dynamic_pointer_cast<PR_GravityModel_GridCrossPlot>(
            plot->m_painter->m_ImageWrapper->m_Base[0]->m_Renderable);
        ASSERT_NE(cross, nullptr);
        // The click at (200, 300) falls on column 200 / 100 = 2 and row 300 / 100 = 3.
        EXPECT_EQ(cross->m_centreColumn, 2);
        EXPECT_EQ(cross->m_centreRow, 3);
    }

    // A layer the volume lacks (here: no layer chosen) draws nothing and is reported once, not
    // once per node.
    w->m_volumeLayer->setChecked(true);
    w->m_comboVolume->tryToSelect("Density");
    // Emptying the combo leaves no selection, which reaches the volume as layer -1, the number in
    // the message below.
    w->m_comboLayer->clearList();
    const Captured out = capture([&] { w->reloadPlot(); });
    EXPECT_TRUE(w->m_plotRight->m_painter->m_ImageWrapper->m_Base.empty());
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(out.out.find("Bad index"), std::string::npos);
    EXPECT_NE(out.out.find("no layer -1 in volume Density"), std::string::npos) << out.out;
}

TEST(GravityModelWindow, AMissingModelGivesAnEmptyWindow)
{
    SmallModel f({});
    std::unique_ptr<GravityModelWidget> w;
    capture([&] { w = std::make_unique<GravityModelWidget>(f.project, "Nope"); });
    whenOpened(w.get());
    EXPECT_EQ(w->m_model, nullptr);
    EXPECT_NE(w->m_header->text().indexOf("cannot be opened"), -1);
    // These calls run with m_model null and have to return early. No dialog driver is set up here,
    // so an inversion dialog would have nobody to close it.
    w->reloadPlot();
    w->forwardCompute();
    w->testInversion();
    // Asking for "Nope" must not have created a model of that name.
    EXPECT_EQ(f.project->model_list(), std::vector<std::string>{"M"});
}
