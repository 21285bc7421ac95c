// The path through the workbench as its user takes it, with the built job runner: the suggestion
// after opening, the analysis dialog, the job, the finished event and the reload it brings.

#include "AnalysisRefusals.h"
#include "DelayTimeWorkbench.h"

#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "Gather/Gather.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Project/IPC_Controller.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Tables/Table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

#ifdef QUANDOR_RUNNER

namespace {

// Printed once per reload of the model data, so its count tells how many reloads took place. The
// trailing blank belongs to it, because countLines compares whole lines.
const std::string kStep1 = "DelayTimeWidget::reloadAllModelData() 1 ";

// Collects the texts of the push buttons at any depth below the dialog. Callers test them with
// contains(), which compares whole strings, so an expected text must match the button letter for
// letter.
QStringList buttonTexts(QWidget* dialog)
{
    QStringList texts;
    for (auto* button : dialog->findChildren<QPushButton*>())
        texts << button->text();
    return texts;
}

// Runs the job the window saved through the built runner; the job data of its finished update.
std::shared_ptr<DataStore> runToFinish(const std::string& root, EventReader& reader)
{
    // The job is read back from the file that the analysis dialog left under the root, so the
    // runner gets exactly what the window saved.
    auto job = QuandorFileSystem::singleton().dataStore_read(root + "/execution.data");
    // The lambda limits the changed home to the run itself; it ends before the results are
    // checked.
    const RunnerResult run = [&] {
        const HomeAt home(root);
        return runRunner(job, reader);
    }();
    // These checks do not stop the test, so the result can still be null after a failed run.
    // Callers assert it before use. The output is cut to 20000 characters to keep a failure
    // message readable.
    EXPECT_EQ(run.status, 0) << run.out.substr(0, 20000);
    EXPECT_EQ(finishedResult(run), "Success");
    auto finished = finishedUpdate(run);
    EXPECT_TRUE(finished);
    return finished;
}

} // namespace

// Follows one analysis around its whole loop: the suggestion opens the dialog, the dialog saves
// the job and asks for a start, the test runs that job itself, and the finished update sent back
// to the window must bring one reload and the next suggestion.
TEST(DelayTimeWorkbenchPath, SuggestedAnalysisRunsAndTheFinishedJobReloads)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    QuandorAppData::singleton().suggestions_set(true);
    // The reader is set up and checked before anything is started, because the runner's events
    // arrive through it.
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    // Records the program and arguments of each start the window asks for; the run itself is made
    // later by runToFinish.
    RecordingStarter starter;
    WorkbenchHost host(w.f.merge);
    StallMeter meter;

    ModalDriver driver;
    // The model "M" already has its branches, so the suggestion is an analysis and not the branch
    // assignment.
    driver.expect("Suggested next step", [](QWidget* dialog) {
        const QStringList buttons = buttonTexts(dialog);
        EXPECT_TRUE(buttons.contains("Perform standard delay time analysis"));
        EXPECT_TRUE(buttons.contains("Perform grid-based delay time analysis - allows anistotropy"));
        ModalDriver::clickButton(dialog, "Perform standard delay time analysis");
    });
    driver.press("Delay time analysis", "OK");
    DelayTimeWidget* window = nullptr;
    capture([&] { window = host.add_delaytime("M"); });
    ASSERT_TRUE(window && window->m_dt);
    host.tabs.resize(1100, 700);
    host.tabs.show();
    qint64 stall = 0;
    const Captured asked = capture([&] {
        // The dialogs open while the event loop runs, so the wait lasts until a start has been
        // recorded. The meter runs around it to show whether the window blocked the loop
        // meanwhile.
        stall = meter.measure([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !starter.starts().empty(); }, 20000)); });
    });
    driver.finish();
    EXPECT_LE(stall, 200) << "the suggestion and analysis dialogs";
    ASSERT_EQ(starter.starts().size(), 1u) << asked.out;
    EXPECT_TRUE(starter.starts()[0].program.endsWith("/Quandor_SingleCPU"));
    // The start carries no arguments: the job is handed over through "execution.data", which is
    // read next.
    EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());
    auto job = QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data");
    EXPECT_EQ(job->value_get("ClassName", ""), "DelayTimeJob_BigData");

    auto finished = runToFinish(w.f.root, reader);
    ASSERT_TRUE(finished);
    // The update names the merge and the model it belongs to.
    EXPECT_EQ(finished->value_get("Merge_Name", ""), "line");
    EXPECT_EQ(finished->value_get("ModelName", ""), "M");

    ModalDriver next;
    // With a solution present, the suggestion must move on from the analysis to building the
    // model. The answer is registered before the update is sent, as the update is what brings the
    // dialog up.
    next.expect("Suggested next step", [](QWidget* dialog) {
        const QStringList buttons = buttonTexts(dialog);
        EXPECT_TRUE(buttons.contains("Compute model by selecting weathering velocity"));
        EXPECT_TRUE(buttons.contains("Compute model by defining first refractor surface"));
        ModalDriver::clickButton(dialog, "Close window");
    });
    const Captured reloaded = capture([&] {
        // Emitting the signal here takes the place of the update's arrival in the running program.
        stall = meter.measure([&] { emit IPC_Controller::singleton().ipc_jobupdate(finished); });
    });
    next.finish();
    EXPECT_LE(stall, 200) << "the reload after the finished job";
    // Exactly one reload: none would leave the old data on show, and a second would repeat the
    // work.
    EXPECT_EQ(countLines(reloaded.out, kStep1), 1);
    EXPECT_EQ(reloaded.reports, 0) << reloaded.out.substr(0, 20000);
    for (const auto& table : {window->m_dt->m_shotTable, window->m_dt->m_stationTable})
        for (const char* column : {"DelayTime_1", "Velocity_1"})
            EXPECT_TRUE(table->column_exists(column)) << table->name() << " " << column;
    // The default is true, so a missing entry fails the check just as a dirty solution does.
    EXPECT_FALSE(window->m_dt->m_options->value_getBool("SolutionDirty", true));
    showAndGrab(&host.tabs, "AfterTheRun");
}

// The gridded run with and without anisotropy on the areal survey.
TEST(DelayTimeWorkbenchPath, GriddedAnisotropicRun)
{
    ArealWorkbench a;
    ASSERT_TRUE(a.ok()) << a.f.built.out;
    // Suggestions are off, so the analysis dialog is the only one the driver has to answer in each
    // pass.
    QuandorAppData::singleton().suggestions_set(false);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    RecordingStarter starter;
    WorkbenchHost host(a.f.merge);
    DelayTimeWidget* window = nullptr;
    capture([&] { window = host.add_delaytime("M"); });
    ASSERT_TRUE(window && window->m_dt);
    DelayTimeAnalysisWidgets* bar = window->m_analysisWidget;

    // The anisotropic run comes first, so the second pass also shows that an isotropic run
    // replaces the anisotropy grids left in the same model.
    for (bool anisotropy : {true, false}) {
        SCOPED_TRACE(anisotropy ? "anisotropy" : "isotropic");
        ModalDriver driver;
        driver.press("Delay time analysis", "OK", [anisotropy](QWidget* dialog) {
            auto* box = dialog->findChild<QCheckBox*>("chkUseAnis");
            ASSERT_TRUE(box);
            // The box must start unticked in the second pass too, although the first pass stored
            // it as ticked.
            EXPECT_FALSE(box->isChecked());
            box->setChecked(anisotropy);
        });
        capture([&] { bar->menu_Analysis_Default_Grid(); });
        driver.finish();
        // The starter keeps its records across the passes, so the second pass expects two starts
        // in total.
        ASSERT_EQ(starter.starts().size(), anisotropy ? 1u : 2u);
        // Read from the file and not from the open model, which proves that the dialog's choices
        // were saved.
        auto stored = QuandorFileSystem::singleton()
                          .dataStore_read(a.f.merge->delayTime_path("M") + "/Description.file")
                          ->tree_get("GriddedAnalysisOptions");
        EXPECT_EQ(stored->value_get("chkUseGrids", ""), "1");
        EXPECT_EQ(stored->value_get("chkUseAnis", ""), anisotropy ? "1" : "0");

        auto finished = runToFinish(a.f.root, reader);
        ASSERT_TRUE(finished);
        const Captured c = capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(finished); });
        EXPECT_EQ(countLines(c.out, kStep1), 1);

        auto& model = *window->m_dt;
        EXPECT_TRUE(model.m_options->value_getBool("Analysis_UseGrid", false));
        // The default is the opposite of the expected value. In the anisotropic pass a missing
        // entry would read as false and fail, and in the isotropic pass it would read as true.
        EXPECT_EQ(model.m_options->value_getBool("Analysis_Anisotropy", !anisotropy), anisotropy);
        for (const char* grid : {"Anisotropy_Azimuth_1", "Anisotropy_Percent_1"})
            ASSERT_TRUE(model.grid_exists(grid)) << grid;
        if (anisotropy) {
            EXPECT_TRUE(model.grid_exists("Anisotropy_Fold_1"));
            auto percent = model.grid_get("Anisotropy_Percent_1");
            // The ranges are computed first, because max() and min() are read from them.
            percent->computeRanges();
            EXPECT_GT(percent->max(), 0.0f);
        } else {
            for (const char* grid : {"Anisotropy_Azimuth_1", "Anisotropy_Percent_1"}) {
                auto g = model.grid_get(grid);
                g->computeRanges();
                // Minimum and maximum both at zero mean that no node holds another value: the
                // isotropic run leaves the grids in place but flat.
                EXPECT_EQ(g->min(), 0.0f) << grid;
                EXPECT_EQ(g->max(), 0.0f) << grid;
            }
        }

        // The map of "Velocity_1": sticks after the anisotropic run only, none for branch 2.
        DelayTimeMapWidget* map = window->m_mapWidget;
        window->m_tabs->setCurrentWidget(map);
        host.tabs.resize(1300, 850);
        // Sets the map's controls, redraws it and returns the number of pure black pixels on the
        // plot; vectors tells whether the grid was asked to draw sticks. The combo index counts
        // from zero, so 0 is branch 1 and 1 is branch 2.
        auto stickPixels = [&](bool ticked, int comboIndex, bool& vectors) {
            map->m_showAnisotropy->setChecked(ticked);
            map->m_branchCombo->setCurrentIndex(comboIndex);
            capture([&] {
                // The grids are reloaded before "Velocity_1" is selected, and the plot is redrawn
                // last so that it shows all the choices made above.
                map->reloadGrids();
                map->m_gridCombo->tryToSelect("Velocity_1");
                map->m_controlTabs->setCurrentIndex(1);
                map->reloadPlot();
            });
            // Reset on each call, since the loop writes it only when it meets a grid; without this
            // the answer of an earlier call could remain.
            vectors = false;
            for (const auto& wrapper : map->m_plot->m_painter->m_ImageWrapper->m_Base)
                if (auto grid = std::dynamic_pointer_cast<PR_SimpleGrid>(wrapper->m_Renderable))
                    vectors = grid->m_drawVectors;
            const QImage image = showAndGrab(&host.tabs, anisotropy ? "ArealSticks" : "ArealNoSticks");
            const QRect r(map->m_plot->m_painter->mapTo(&host.tabs, QPoint(0, 0)), map->m_plot->m_painter->size());
            int black = 0;
            // Two pixels are left out on each side, so a frame around the plot does not enter the
            // count.
            for (int y = r.top() + 2; y < r.bottom() - 2; ++y)
                for (int x = r.left() + 2; x < r.right() - 2; ++x)
                    black += image.pixelColor(x, y) == QColor(0, 0, 0) ? 1 : 0;
            return black;
        };
        ASSERT_TRUE(window->m_dt->grid_exists("Velocity_1"));
        // The survey's model carries no ray coverage: every node is taken as covered, so that the
        // mask hides nothing.
        auto coverage = window->m_dt->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
        for (int i = 0; i < window->m_dt->m_modelGrid->m_nodeCountX; ++i)
            for (int j = 0; j < window->m_dt->m_modelGrid->m_nodeCountY; ++j)
                coverage->put(i, j, true);
        bool vectors = false;
        // Text and other black parts of the plot are counted as well, so only the difference
        // between two counts of the same view says something about sticks.
        const int without = stickPixels(false, 0, vectors);
        EXPECT_FALSE(vectors);
        const int with = stickPixels(true, 0, vectors);
        EXPECT_TRUE(vectors);
        // Sticks are requested in both passes, but with zero percent they have no length. Only the
        // anisotropic run may add black pixels; the isotropic picture must keep exactly the same
        // number.
        if (anisotropy)
            EXPECT_GT(with, without + 20);
        else
            EXPECT_EQ(with, without);
        stickPixels(true, 1, vectors);
        EXPECT_FALSE(vectors);

        // The pick window's anisotropy box changes predictions only on the anisotropic model.
        DTPickQCWidget* qc = window->m_pickQCWidget;
        qc->m_anisotropy->setChecked(false);
        // The shot number is taken from the first row of the shot table, so the test does not
        // depend on how the survey numbers its shots.
        const int64_t shot = a.f.merge->geometry_Shot()->getInt32(0, a.f.merge->geometry_Shot()->column_index("ShotID", DataType::Int32));
        capture([&] { emit a.f.merge->ipc_selectShot(a.f.merge->name(), shot); });
        ASSERT_TRUE(qc->m_filteredGather);
        ASSERT_GT(qc->m_filteredGather->traceCount(), 0);
        // Reads the predictions afresh from the current gather on each call, so the values before
        // and after the click can be compared.
        auto predicted = [&] {
            std::vector<double> v;
            for (int i = 0; i < qc->m_filteredGather->traceCount(); ++i)
                v.push_back(qc->m_filteredGather->headerDouble(i, "Trace", "Predicted"));
            return v;
        };
        const auto isotropic = predicted();
        // click() acts as the user would and emits clicked(), which setChecked() does not.
        capture([&] { qc->m_anisotropy->click(); });
        // The comparison is exact: with zero percent the correction must leave each prediction
        // unchanged to the last bit.
        if (anisotropy)
            EXPECT_NE(predicted(), isotropic);
        else
            EXPECT_EQ(predicted(), isotropic);
        qc->m_anisotropy->setChecked(false);

        // Gridded velocities in use: both partial updates refuse.
        for (bool velocity : {false, true}) {
            // false tries the update of the delay times alone, true that of the velocities alone.
            ModalDriver refusal;
            refusal.press("This option not available for gridded velocity analysis", "OK");
            capture([&] { velocity ? bar->menu_Analysis_JustV() : bar->menu_Analysis_JustDT(); });
            refusal.finish();
        }
        // The number of starts is the same as before the refusals, so neither of them launched a
        // job.
        EXPECT_EQ(starter.starts().size(), anisotropy ? 1u : 2u);
    }
}


// The suggested analysis on picks 3 s late (no velocity fits them, as picks 100 ms late on a short
// line): the job ends "Failed", the model folder stays byte for byte as the analysis dialog left
// it, the window shows the reason with the count of usable picks, and the suggestion offers the
// analysis again instead of the next step.
TEST(DelayTimeWorkbenchPath, FailedAnalysisShowsItsReasonAndTheSuggestionStaysOnIt)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    bool late = false;
    // Only positive picks are moved, for example 1200 to 4200; zero and negative values stay as
    // they are. This happens before the workbench opens, so the window and the job both see the
    // late picks.
    capture([&] { late = rewriteMergePicks(w.f, [](size_t, double p) { return p > 0 ? p + 3000 : p; }) > 0; });
    ASSERT_TRUE(late);
    QuandorAppData::singleton().suggestions_set(true);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    RecordingStarter starter;
    WorkbenchHost host(w.f.merge);

    ModalDriver driver;
    driver.press("Suggested next step", "Perform standard delay time analysis");
    driver.press("Delay time analysis", "OK");
    DelayTimeWidget* window = nullptr;
    capture([&] { window = host.add_delaytime("M"); });
    ASSERT_TRUE(window && window->m_dt);
    host.tabs.resize(1100, 700);
    host.tabs.show();
    capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !starter.starts().empty(); }, 20000)); });
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    // Taken after the dialog and before the run, because the dialog itself writes its options into
    // the model folder.
    const auto before = w.snapshot();

    auto job = QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data");
    // runToFinish is not used here, as it expects status 0 and "Success".
    const RunnerResult run = [&] {
        const HomeAt home(w.f.root);
        return runRunner(job, reader);
    }();
    // A job that ends "Failed" ends its process with status 1.
    EXPECT_EQ(run.status, 1) << run.out.substr(0, 20000);
    EXPECT_EQ(finishedResult(run), "Failed");
    auto finished = finishedUpdate(run);
    ASSERT_TRUE(finished);
    // Compared inside EXPECT_TRUE, so a difference does not print the bytes of whole files.
    EXPECT_TRUE(w.snapshot() == before);

    QString reason;
    QStringList offered;
    ModalDriver next;
    // The reason comes first and the suggestion after it, so the answers are registered in that
    // order.
    next.expect("Delay time analysis failed", [&](QWidget* dialog) {
        // The texts of all labels are joined, since the reason need not sit in a particular one.
        // The startsWith check below still requires that no other text comes before it.
        for (auto* label : dialog->findChildren<QLabel*>())
            reason += label->text();
        showAndGrab(dialog, "FailedAnalysisReason");
        ModalDriver::clickButton(dialog, "OK");
    });
    next.expect("Suggested next step", [&](QWidget* dialog) {
        offered = buttonTexts(dialog);
        ModalDriver::clickButton(dialog, "Close window");
    });
    capture([&] { emit IPC_Controller::singleton().ipc_jobupdate(finished); });
    next.finish();
    EXPECT_TRUE(reason.startsWith("No refractor velocity to start from: ")) << reason.toStdString();
    EXPECT_TRUE(reason.contains(" usable picks of \"Pick_User\"")) << reason.toStdString();
    EXPECT_TRUE(reason.contains("Likely cause: the picks are late or early")) << reason.toStdString();
    EXPECT_TRUE(offered.contains("Perform standard delay time analysis")) << offered.join("|").toStdString();
    EXPECT_FALSE(offered.contains("Compute model by selecting weathering velocity"));
    // Checked again after the update: showing the failure must not write to the model folder
    // either.
    EXPECT_TRUE(w.snapshot() == before);
    // The model in memory must not have gained a solution column from the failed run.
    EXPECT_FALSE(window->m_dt->m_shotTable->column_exists("DelayTime_1"));
    showAndGrab(&host.tabs, "AfterTheFailedRun");
}

#endif
