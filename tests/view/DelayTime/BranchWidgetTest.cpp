// The branch editor: line fits stored for the chosen branch, the keys, locations picked, created
// and deleted on the map, the picks drawn for a merge without seismic, and the bar's dialog around
// the editor.

#include "DelayTimeWorkbench.h"

#include "Mouse.h"
#include "PickWriteHolder.h"
#include "PlotHarness.h"
#include "SteppedChild.h"

#include "DelayTime/BranchWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "Gather/Gather.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/PR_HeaderCrossplot.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Viewport2D.h"
#include "Graphics/Painter_Widget.h"
#include "Gather/Trace.h"
#include "Stream/StreamEditorWidget.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/AxisLockWidgetXY.h"
#include "Shared/ColorLabel.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Editor {
    LineWorkbench w;
    std::shared_ptr<Model_DT> model;
    std::unique_ptr<BranchWidget> editor;
    Editor()
    {
        if (!w.ok())
            return;
        capture([&] {
            model = w.f.merge->delayTime("M", false);
            editor = std::make_unique<BranchWidget>(w.f.merge, model);
        });
        editor->resize(1400, 900);
    }
    void key(const std::shared_ptr<KeyClickUIH>& handler, int key, void (BranchWidget::*slot)(UIH*))
    {
        handler->m_Key = key;
        capture([&] { (editor.get()->*slot)(handler.get()); });
    }
    // A finished drag on the gather plot from (x1, t1) to (x2, t2).
    void line(double x1, double t1, double x2, double t2)
    {
        auto& h = *editor->m_plotLineUIH;
        h.m_StartX = x1, h.m_StartY = t1, h.m_EndX = x2, h.m_EndY = t2;
        h.m_Dragging = false;
        capture([&] { editor->handlePlotLine(&h); });
    }
};

} // namespace

TEST(BranchWidget, LineFitsAndKeys)
{
    Editor e;
    ASSERT_TRUE(e.editor) << e.w.f.built.out;
    // The separation follows the merge's units; a missing "Units" counts as feet.
    for (auto [units, separation] : std::vector<std::pair<const char*, const char*>>{{"Meters", "1000"}, {"Feet", "5000"}}) {
        e.w.f.merge->m_description->value_put("Units", units);
        std::unique_ptr<BranchWidget> other;
        capture([&] { other = std::make_unique<BranchWidget>(e.w.f.merge, e.model); });
        EXPECT_EQ(other->m_separation->text(), separation) << units;
    }
    e.editor->m_location = std::make_shared<BranchLocation>(500, 0);
    e.key(e.editor->m_plotKeyUIH, Qt::Key_2, &BranchWidget::handlePlotKey);
    EXPECT_EQ(e.editor->m_status->text(), "Defining branch #2");
    e.key(e.editor->m_plotKeyUIH, Qt::Key_6, &BranchWidget::handlePlotKey);
    EXPECT_EQ(e.editor->m_branchNumber, 2);

    struct Case {
        const char* name;
        double x1, t1, x2, t2;
        bool moveout;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"forward", 1000, 300, 2000, 500, false, true},
        {"reversed", 2000, 500, 1000, 300, false, true},
        {"on the reduced display", 1000, 300 - 250, 2000, 500 - 500, true, true},
        {"short", 1000, 300, 1009, 500, false, false},
        {"flat", 1000, 300, 2000, 300.0005, false, false},
        {"later at the smaller offset", 1000, 500, 2000, 300, false, false},
    };
    for (const auto& k : cases) {
        auto& loc = *e.editor->m_location;
        loc.m_enabled->put(2, false);
        loc.m_minOffsets->put(uint64_t{2}, 0.0f);
        loc.m_velocities->put(uint64_t{2}, 0.0f);
        e.editor->m_lmoApplied = k.moveout;
        e.editor->m_lmoVelocity = 4000;
        e.line(k.x1, k.t1, k.x2, k.t2);
        EXPECT_EQ(loc.m_enabled->get(2), k.stored) << k.name;
        if (!k.stored)
            continue;
        EXPECT_FLOAT_EQ(loc.m_minOffsets->get(uint64_t{2}), 1000) << k.name;
        EXPECT_FLOAT_EQ(loc.m_maxOffsets->get(uint64_t{2}), 2000) << k.name;
        EXPECT_FLOAT_EQ(loc.m_velocities->get(uint64_t{2}), 5000) << k.name;
        EXPECT_FLOAT_EQ(loc.m_delayTimes->get(uint64_t{2}), 50) << k.name;
    }
}

TEST(BranchWidget, LocationsOnTheMapAndThePicksOfTheirGather)
{
    Editor e;
    ASSERT_TRUE(e.editor) << e.w.f.built.out;
    showAndGrab(e.editor.get(), "BranchEditorEmpty");
    const size_t before = e.editor->m_branch->m_list.size();
    // Far from the model's location at 1500: a new one, filled from the others.
    capture([&] { e.editor->handleMapLeftClick(-6000, 0); });
    ASSERT_TRUE(e.editor->m_location);
    EXPECT_EQ(e.editor->m_branch->m_list.size(), before + 1);
    EXPECT_TRUE(e.editor->m_location->m_enabled->get(1));
    // Within the separation: the same location again.
    auto created = e.editor->m_location;
    capture([&] { e.editor->handleMapLeftClick(-5500, 0); });
    EXPECT_EQ(e.editor->m_location, created);
    // Near the model's location: that one, with its gather drawn as black picks.
    capture([&] { e.editor->handleMapLeftClick(1450, 0); });
    ASSERT_TRUE(e.editor->m_processedGather);
    EXPECT_GT(e.editor->m_processedGather->traceCount(), 10);
    // Without seismic: no display or stream tab.
    EXPECT_EQ(e.editor->findChild<QTabWidget*>()->count(), 2);
    const QImage image = showAndGrab(e.editor.get(), "BranchEditor");
    QWidget* plot = e.editor->m_plot->m_painter;
    const QRect r(plot->mapTo(e.editor.get(), QPoint(0, 0)), plot->size());
    int black = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            black += image.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
    EXPECT_GT(black, 100);

    // "D" deletes the nearest location and empties the plot; "6" on the map does nothing.
    const size_t count = e.editor->m_branch->m_list.size();
    e.editor->m_mapKeyUIH->m_WorldX = 1450;
    e.editor->m_mapKeyUIH->m_WorldY = 0;
    e.key(e.editor->m_mapKeyUIH, Qt::Key_6, &BranchWidget::handleMapKey);
    EXPECT_EQ(e.editor->m_branch->m_list.size(), count);
    e.key(e.editor->m_mapKeyUIH, Qt::Key_D, &BranchWidget::handleMapKey);
    EXPECT_EQ(e.editor->m_branch->m_list.size(), count - 1);
    EXPECT_FALSE(e.editor->m_location);
    EXPECT_TRUE(e.editor->m_plot->m_painter->m_UIHs.size() <= 3);
    // The model's own definition is untouched.
    EXPECT_EQ(e.model->m_branch->m_list.size(), before);
}

TEST(BranchWidget, AxisLockFixesTheRangesAndTrackingFollowsTheMouse)
{
    Editor e;
    ASSERT_TRUE(e.editor) << e.w.f.built.out;
    BranchWidget& b = *e.editor;
    showAndGrab(&b, "BranchEditorEmpty");
    capture([&] { b.handleMapLeftClick(1450, 0); });
    ASSERT_TRUE(b.m_processedGather);
    showAndGrab(&b, "BranchEditorUnlocked");
    const Viewport2D& v = *b.m_plot->m_viewport;

    // Unlocked, every paint copies the visible ranges into the lock's fields.
    auto field = [](QLineEdit* edit) { return edit->text().toDouble(); };
    const double tolX = 1e-5 * std::max(1.0, std::fabs(v.m_ViewXMax - v.m_ViewXMin));
    EXPECT_NEAR(field(b.m_axisLock->m_minX), v.m_ViewXMin, tolX);
    EXPECT_NEAR(field(b.m_axisLock->m_maxX), v.m_ViewXMax, tolX);
    EXPECT_NEAR(field(b.m_axisLock->m_minY), v.m_ViewYMin, 1e-3);
    EXPECT_NEAR(field(b.m_axisLock->m_maxY), v.m_ViewYMax, 1e-3);
    const double fittedMaxX = v.m_ViewXMax;

    // Locked: the fields give the ranges, times in increasing order; a paint leaves them alone.
    b.m_axisLock->m_minX->setText("100");
    b.m_axisLock->m_maxX->setText("900");
    b.m_axisLock->m_minY->setText("300");
    b.m_axisLock->m_maxY->setText("-50");
    capture([&] { b.m_axisLock->m_lock->click(); });
    ASSERT_TRUE(b.m_axisLock->m_lock->isChecked());
    showAndGrab(&b, "BranchEditorLocked");
    EXPECT_DOUBLE_EQ(v.m_ViewXMin, 100);
    EXPECT_DOUBLE_EQ(v.m_ViewXMax, 900);
    EXPECT_DOUBLE_EQ(v.m_ViewYMin, -50);
    EXPECT_DOUBLE_EQ(v.m_ViewYMax, 300);
    EXPECT_EQ(b.m_axisLock->m_maxY->text(), "-50");

    // A maximum offset below the minimum gives the smallest range above it; junk reads 0.
    b.m_axisLock->m_minX->setText("500");
    b.m_axisLock->m_maxX->setText("400");
    b.m_axisLock->m_minY->setText("x");
    capture([&] { b.reloadPlot(); });
    EXPECT_DOUBLE_EQ(v.m_ViewXMin, 500);
    EXPECT_NEAR(v.m_ViewXMax, 500.0001, 1e-9);
    EXPECT_DOUBLE_EQ(v.m_ViewYMin, -50);
    EXPECT_DOUBLE_EQ(v.m_ViewYMax, 0);

    // Unlocked again: the plot is fitted and the fields follow it.
    capture([&] { b.m_axisLock->m_lock->click(); });
    ASSERT_FALSE(b.m_axisLock->m_lock->isChecked());
    showAndGrab(&b, "BranchEditorReleased");
    EXPECT_DOUBLE_EQ(v.m_ViewXMax, fittedMaxX);
    EXPECT_NEAR(field(b.m_axisLock->m_maxX), fittedMaxX, tolX);

    // Mouse tracking: nothing while the box is off; then the gather under the mouse, in blue.
    ASSERT_FALSE(b.m_trackMouse->isChecked());
    capture([&] { b.handleMapMouseMove(-3000, 0); });
    EXPECT_FALSE(b.m_trackedGather);
    b.m_trackMouse->setChecked(true);
    capture([&] { b.handleMapMouseMove(-3000, 0); });
    ASSERT_TRUE(b.m_trackedGather);
    EXPECT_GT(b.m_trackedGather->traceCount(), 0);
    EXPECT_EQ(b.m_trackedGather, b.m_map->m_tempGather);
    ASSERT_TRUE(b.m_trackedPR);
    EXPECT_EQ(b.m_trackedPR->m_ensemble, b.m_trackedGather);
    EXPECT_EQ(b.m_trackedPR->m_color, QColor(0, 0, 255));
    EXPECT_EQ(b.m_trackedPR->m_xColumn, "Offset");
    // Another position gives another gather.
    const auto first = b.m_trackedGather;
    capture([&] { b.handleMapMouseMove(3000, 0); });
    EXPECT_NE(b.m_trackedGather, first);
}

TEST(BranchWidget, TheBarsDialogInstallsTheEditedDefinition)
{
    Editor e;
    ASSERT_TRUE(e.editor) << e.w.f.built.out;
    e.editor.reset();
    std::unique_ptr<DelayTimeAnalysisWidgets> bar;
    capture([&] { bar = std::make_unique<DelayTimeAnalysisWidgets>(e.w.f.merge, e.model); });
    const std::string branchFile = e.w.modelPath() + "/Branch.csv";
    const std::string csv = readFile(branchFile);

    {
        ModalDriver driver;
        driver.press("Branch Assignment", "Cancel");
        capture([&] { bar->branch_openDialog(); });
        driver.finish();
        EXPECT_EQ(readFile(branchFile), csv);
    }

    QSignalSpy changed(bar.get(), &DelayTimeAnalysisWidgets::branchChanged);
    ModalDriver driver;
    driver.expect("Branch Assignment", [](QWidget* dialog) {
        auto* editor = dialog->findChild<BranchWidget*>();
        editor->m_branch->m_list.resize(0);
        editor->m_branch->m_list.push_back(SyntheticMergeFixture::refractorBranch(1500, 0, 100, 1800)->m_list.front());
        ModalDriver::clickButton(dialog, "OK");
    });
    driver.press("Interpolate delay times/velocities to shots/stations?", "No");
    capture([&] { bar->branch_openDialog(); });
    driver.finish();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(e.model->m_branch->maxValidBranch(), 1);
    EXPECT_NE(readFile(branchFile), csv);
    EXPECT_EQ(e.model->m_options->value_get("SolutionDirty", "0"), "1");
    EXPECT_EQ(e.model->m_history.back(), "Branch assignment");
    EXPECT_EQ(bar->m_statusLabel->text(), "<font color=blue>Single refractor assigned</font>");
}

namespace {

// The line with samples under every trace: a merge read as seismic.
SyntheticSurvey seismicLine()
{
    static const SyntheticRefractionLine line;
    SyntheticSurvey s;
    s.shotCount = static_cast<int>(line.shotX.size());
    s.shotGather = [](int shot) {
        auto g = line.gather(false, shot);
        std::vector<float> samples(100, 0.0f);
        samples[50] = 1.0f;
        for (int i = 0; i < g->traceCount(); ++i) {
            auto t = g->getTrace(i, false);
            t->insertArray(100, samples.data(), true);
            t->m_sampleInterval = 4.0f;
        }
        return g;
    };
    s.branch = SyntheticMergeFixture::lineBranch();
    s.seismic = true;
    return s;
}

} // namespace

TEST(BranchWidget, WithSeismicTheGatherIsDrawnAsWigglesAfterTheStream)
{
    SyntheticMergeFixture f(seismicLine(), false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    ASSERT_EQ(f.merge->m_datasetMethod, "DatasetMethod_Seismic");
    createModel(f, "M", twoRefractorBranch());
    std::shared_ptr<Model_DT> model;
    std::unique_ptr<BranchWidget> editor;
    capture([&] {
        model = f.merge->delayTime("M", false);
        editor = std::make_unique<BranchWidget>(f.merge, model);
    });
    ASSERT_TRUE(editor->m_stream && editor->m_display);
    EXPECT_EQ(editor->findChild<QTabWidget*>()->count(), 4);
    EXPECT_EQ(editor->m_stream->m_fileName, f.merge->path_sub("Streams") + "/BranchAssignment.stream");
    editor->resize(1400, 900);
    showAndGrab(editor.get(), "SeismicEmpty");
    capture([&] { editor->handleMapLeftClick(1450, 0); });
    ASSERT_TRUE(editor->m_wiggles);
    ASSERT_TRUE(editor->m_processedGather);
    EXPECT_GT(editor->m_processedGather->traceCount(), 10);
    EXPECT_EQ(editor->m_wiggles->m_ensemble, editor->m_displayGather);
    EXPECT_EQ(editor->m_wiggles->m_axisColumn, "Offset");
    showAndGrab(editor.get(), "SeismicWiggles");
}

// A location clicked on the editor's map while a pick import writes the picks (a child process
// holding the trace table, as the import's write phase does): its gather is not read then, and
// the map says so. Once the write has ended, the gather under the tracked pointer is read first;
// the clicked location's gather is still drawn whole within 1.5 s of the write's end, without a
// new click, as the gather read alone shows it.
TEST(BranchWidget, ALocationClickedDuringAPickWriteShowsItsGatherOnceTheWriteHasEnded)
{
    Editor e;
    ASSERT_TRUE(e.editor) << e.w.f.built.out;
    BranchWidget& b = *e.editor;
    const std::string table = traceTableBelow(e.w.f.root);
    ASSERT_FALSE(table.empty());
    showAndGrab(&b, "BeforeTheWrite");
    capture([&] { b.m_trackMouse->click(); });
    ASSERT_TRUE(b.m_trackMouse->isChecked());
    QWidget* map = b.m_map->m_plot->m_painter;
    const auto pixel = [&](double x, double y) {
        const Viewport2D& v = *b.m_map->m_plot->m_viewport;
        return QPoint(int(std::lround(x * v.m_ScaleX + v.m_OffsetX)), int(std::lround(y * v.m_ScaleY + v.m_OffsetY)));
    };

    SteppedChild writer(pickWriteHolding(table));
    ASSERT_EQ(writer.next(), 'L');
    capture([&] { click(map, pixel(1450, 0)); });
    ASSERT_TRUE(b.m_location);
    const int64_t id = b.m_map->m_currentID;
    ASSERT_GE(id, 0);
    ASSERT_TRUE(b.m_processedGather);
    EXPECT_EQ(b.m_processedGather->traceCount(), 0);
    EXPECT_TRUE(b.m_map->pickNotice().startsWith("The picks of " + Utf8::toQt(table) + " are being written"))
        << Utf8::toStd(b.m_map->pickNotice());
    capture([&] { move(map, pixel(-3000, 0)); });
    ASSERT_TRUE(b.m_trackedGather);
    EXPECT_EQ(b.m_trackedGather->traceCount(), 0);
    showAndGrab(&b, "DuringTheWrite");

    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "the editor waited for the write on its own thread";
    const auto ended = std::chrono::steady_clock::now();
    capture([&] { move(map, pixel(-3000, 0) + QPoint(1, 0)); });
    EXPECT_GT(b.m_trackedGather->traceCount(), 0);
    // The clicked location's gather as the merge reads it alone.
    auto alone = Gather::instance();
    capture([&] { e.w.f.merge->gather(alone, id, true, e.w.f.merge->m_orderPrimary); });
    const int traces = alone->traceCount();
    ASSERT_GT(traces, 10);
    const auto left = std::chrono::milliseconds(1500)
        - std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - ended);
    capture([&] {
        (void)QTest::qWaitFor([&] { return b.m_processedGather && b.m_processedGather->traceCount() == traces; },
                              std::max(0, int(left.count())));
    });
    ASSERT_TRUE(b.m_processedGather);
    std::cout << "the clicked location's gather within 1.5 s of the write's end: "
              << b.m_processedGather->traceCount() << " of " << traces << " traces" << std::endl;
    EXPECT_EQ(b.m_processedGather->traceCount(), traces);
    ASSERT_TRUE(b.m_rawGather);
    EXPECT_EQ(b.m_rawGather->traceCount(), traces);
    EXPECT_EQ(b.m_map->m_currentID, id);
    EXPECT_TRUE(b.m_map->pickNotice().isEmpty()) << Utf8::toStd(b.m_map->pickNotice());

    // As the user sees it: the location's picks drawn in black on the gather plot.
    const QImage image = showAndGrab(&b, "AfterTheWrite");
    QWidget* plot = b.m_plot->m_painter;
    const QRect r(plot->mapTo(&b, QPoint(0, 0)), plot->size());
    EXPECT_GT(countColour(image, r, QColor(0, 0, 0)), 100);
}
