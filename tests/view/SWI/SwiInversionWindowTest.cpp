// The inversion window on the fixture merge: the in-process run on a worker thread on an
// inversion of its own, handed over when it ends, the plot drawing the last one handed over
// meanwhile; its table, misfit and published curves; the batch job's description, the name check and the job run in
// process on what the window wrote; units, pick filter and field limits; the VNS profile.

#include "SwiTestSupport.h"

#include "SWI/SWI_InversionWidget.h"
#include "SWI/SWI_Inversion_PR.h"
#include "SWI/SWI_LayerProfile.h"
#include "SWI/SWI_MDI_DC_FV_Widget.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_Inversion.h"
#include "SWI/SWI_Inversion_Pick_Data.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Graphics/PR_Points.h"
#include "Job/SWI/SWI_InversionBatch.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "HeldFolderClick.h"
#include "Mouse.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "VnsFixture.h"
#include "WorkerLatch.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QComboBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <mutex>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

QPushButton* toolbarButton(SWI_MainWIndow& w, const QString& text)
{
    return buttonNamed(w.m_toolbar, text);
}

QStringList logLines(const SWI_InversionWidget& inv)
{
    QStringList lines;
    for (int i = 0; i < inv.m_log->count(); ++i)
        lines << inv.m_log->item(i)->text();
    return lines;
}

// The inversion window of the main window, opened by its button.
SWI_InversionWidget* openInversion(SwiWindow& win)
{
    capture([&] { toolbarButton(*win.w, "MASW execution")->click(); });
    for (QMdiSubWindow* sub : win.w->m_mdi->subWindowList())
        if (auto* t = qobject_cast<SWI_InversionWidget*>(sub->widget())) {
            sub->resize(700, 900);
            QApplication::processEvents();
            return t;
        }
    return nullptr;
}

// The picks' model is 10 m of 200 m/s over 400 m/s. Picks from 5 Hz (wavelengths up to about
// 75 m) resolve the top layer and the velocity under it down to some 20 m, not what lies below
// the model's second layer: the fit is checked where the picks reach.
void expectTwoLayerTop(const SWI_Inversion& inv)
{
    EXPECT_NEAR(inv.Vs->m_data[0], 200, 20);
    EXPECT_NEAR(inv.H->m_data[0], 10, 2);
    EXPECT_NEAR(inv.Vs->m_data[1], 400, 40);
}

// Waits until the window's run has been handed over (the window no longer runs one).
void waitForHandover(const SWI_InversionWidget& inv)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return !inv.running(); }, 600000));
}

// Starts the window's run as its button does and waits for its handover.
void invert(SWI_InversionWidget& inv)
{
    capture([&] {
        inv.inversion();
        waitForHandover(inv);
    });
}

// The inversion answers quickly: every trial model has the same misfit.
void quick(SWI_InversionWidget& inv)
{
    inv.m_inversion->Evaluator = [](const auto&, const auto&, const auto&) { return 1.0; };
}

// The inversion window opened by its button, shot 3 chosen, and its quick run handed over; null
// when the window did not open.
SWI_InversionWidget* invertShot3(SwiWindow& win)
{
    auto* inv = openInversion(win);
    if (!inv)
        return nullptr;
    win.select(3);
    quick(*inv);
    invert(*inv);
    return inv;
}

// A VNS model 200 m deep under the line, saved in the new folder: slowness 1000 / (300 + depth)
// down to 200 m, and none (0) at its last level below.
void saveDeepVnsModel(const std::string& folder)
{
    fs::create_directories(folder);
    auto vns = vnsModel(folder, 80, 3, {0, 50, 100, 150, 200, 210});
    auto slowness = vns->threeD_Get("Slowness");
    for (int i = 0; i < 80; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 6; ++k)
                slowness->put(i, j, k, k < 5 ? float(1000.0 / (300 + 50 * k)) : 0.0f);
    capture([&] { vns->threeD_save(); });
}

} // namespace

TEST(SwiInversionWindow, InvertsTheActiveGatherOffTheInterfaceThreadAndPublishesItsCurves)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    SwiWindow win(f);
    win.select(3);
    auto* inv = openInversion(win);
    ASSERT_TRUE(inv);
    // A second press brings the same window forward.
    capture([&] { toolbarButton(*win.w, "MASW execution")->click(); });
    ASSERT_EQ(win.w->m_mdi->subWindowList().size(), 1);
    EXPECT_EQ(win.w->m_mdi->subWindowList()[0]->windowTitle(), "MASW inversion test");
    auto* fv = win.open<SWI_MDI_DC_FV_Widget>(&SWI_MainWIndow::open_dc_fv_display);
    ASSERT_TRUE(fv);
    inv->m_inversion->SeedProvider = [] { return 12345u; };
    // The inversion resamples the picks at the dispersion image's frequency step: the
    // fixture's own, 1 Hz (1-s records).
    ASSERT_NEAR(win.w->m_workspace->m_frequencyStep, 1, 0.03);

    MessageSpy spy(win.w->m_project);
    // The buttons are disabled while the run goes on: the window is.
    bool disabledDuringRun = false;
    inv->m_inversion->Evaluator = nullptr;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { disabledDuringRun |= !inv->m_run->isEnabled() || !inv->isEnabled(); });
    probe.start(20);
    StallMeter meter;
    const qint64 stall = meter.measure([&] {
        capture([&] {
            inv->m_run->click();
            waitForHandover(*inv);
        });
    });
    probe.stop();
    EXPECT_LT(stall, 200);
    EXPECT_TRUE(disabledDuringRun);
    EXPECT_TRUE(inv->m_run->isEnabled() && inv->isEnabled());
    ASSERT_TRUE(inv->m_solution);

    QTableWidget* table = inv->m_table;
    ASSERT_EQ(table->columnCount(), 4);
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, (QStringList{"Layer", "V_S", "V_P", "H"}));
    ASSERT_EQ(table->rowCount(), 3);
    EXPECT_EQ(table->item(2, 0)->text(), "Half space");
    double mean = 0;
    for (const auto& [fr, v] : swiTwoLayerPicks5to20())
        mean += v / 25;
    std::cout << "misfit at 1 Hz " << inv->m_inversion->MaximumError << " m/s, bound " << 0.05 * mean << std::endl;
    EXPECT_LT(inv->m_inversion->MaximumError, 0.05 * mean);
    expectTwoLayerTop(*inv->m_inversion);
    EXPECT_EQ(inv->m_error->text(),
              "<font color=blue>" + QString::number(inv->m_inversion->MaximumError, 'g', 6) + " m/s</font>");
    EXPECT_FALSE(logLines(*inv).isEmpty());

    // Modes 0 and 1 published; message 1 reloads the frequency-velocity window with them.
    EXPECT_EQ(spy.codes, std::vector<int>{1});
    ASSERT_EQ(win.w->m_project->PredictedCurvesFV.count(0), 1u);
    ASSERT_FALSE(win.w->m_project->PredictedCurvesFV[0].empty());
    std::shared_ptr<PR_Points> blue;
    for (const auto& c : overlayOf<PR_Points>(fv->m_plot))
        if (c->m_pen.color() == QColor(0, 0, 255) && c->m_pen.width() == 3)
            blue = c;
    ASSERT_TRUE(blue);
    capture([&] { fv->reload_plot(); });
    auto* fvSub = win.w->m_mdi->subWindowList().back();
    const QImage fvImage = showAndGrab(fvSub, "FrequencyVelocityWithPredictedCurve");
    const auto [f0, v0] = blue->m_points[blue->m_points.size() / 2];
    const QPoint p = fv->m_plot->m_painter->mapTo(fvSub, pixelOf(fv->m_plot, f0, v0));
    int bluePixels = 0;
    for (int dx = -3; dx <= 3; ++dx)
        for (int dy = -3; dy <= 3; ++dy) {
            const QColor c = fvImage.pixelColor(p + QPoint(dx, dy));
            bluePixels += c.blue() > 200 && c.red() < 60 && c.green() < 60;
        }
    EXPECT_GT(bluePixels, 3);

    // The red S profile on the velocity plot.
    const QImage image = showAndGrab(inv, "InversionWindow");
    const auto model = baseOf<SWI_Inversion_PR>(inv->m_plot);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_FALSE(model[0]->m_show_vp);
    const QPoint origin = inv->m_plot->m_painter->mapTo(inv, QPoint(0, 0));
    const double vs0 = inv->m_inversion->Vs->m_data[0], h0 = inv->m_inversion->H->m_data[0];
    const QPoint q = origin + pixelOf(inv->m_plot, vs0, -h0 / 2);
    int red = 0;
    for (int dx = -3; dx <= 3; ++dx) {
        const QColor c = image.pixelColor(q + QPoint(dx, 0));
        red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
    }
    EXPECT_GT(red, 0);
}

// The misfit bound holds at the step of a long field record as at the fixture's own.
TEST(SwiInversionWindow, MeetsItsMisfitBoundAtAQuarterHertzStepToo)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    SwiWindow win(f);
    win.select(3);
    auto* inv = openInversion(win);
    ASSERT_TRUE(inv);
    inv->m_inversion->SeedProvider = [] { return 12345u; };
    // A 4-s record's step.
    win.w->m_workspace->m_frequencyStep = 0.25;
    capture([&] {
        inv->m_run->click();
        waitForHandover(*inv);
    });
    ASSERT_TRUE(inv->m_solution);
    EXPECT_EQ(inv->m_inversion->PickData.at(0)->SampleStep, 0.05);
    double mean = 0;
    for (const auto& [fr, v] : swiTwoLayerPicks5to20())
        mean += v / 25;
    std::cout << "misfit at 0.25 Hz " << inv->m_inversion->MaximumError << " m/s, bound " << 0.05 * mean << std::endl;
    EXPECT_LT(inv->m_inversion->MaximumError, 0.05 * mean);
    expectTwoLayerTop(*inv->m_inversion);
}

TEST(SwiInversionWindow, BatchDescriptionNameCheckAndTheJobOnIt)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    SwiWindow win(f);
    auto* inv = openInversion(win);
    ASSERT_TRUE(inv);
    const std::string fixed = f.root + "/execution.data";
    const auto answer = [](const QString& text) {
        return [text](QWidget* dialog) {
            auto* edit = dialog->findChild<QLineEdit*>();
            ASSERT_TRUE(edit);
            edit->setText(text);
            ModalDriver::clickButton(dialog, "OK");
        };
    };
    {
        // Cancel and an empty name start nothing.
        RecordingStarter starter;
        ModalDriver driver;
        driver.press("Batch SWI", "Cancel");
        driver.expect("Batch SWI", answer(""));
        capture([&] { inv->inversion_batch(); });
        capture([&] { inv->inversion_batch(); });
        driver.finish();
        EXPECT_TRUE(starter.starts().empty());
        EXPECT_FALSE(fs::exists(fixed));
    }
    for (const QString& bad : {QString("../x"), QString("a/b"), QString("a") + QChar(1) + "b"}) {
        SCOPED_TRACE(bad.toStdString());
        RecordingStarter starter;
        ModalDriver driver;
        driver.expect("Batch SWI", answer(bad));
        driver.expect("cannot be used", [&](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("The name " + bad.toHtmlEscaped() + " cannot be used"));
            ModalDriver::clickButton(box, "OK");
        });
        capture([&] { inv->inversion_batch(); });
        driver.finish();
        EXPECT_TRUE(starter.starts().empty());
        EXPECT_FALSE(fs::exists(fixed));
    }

    RecordingStarter starter;
    ModalDriver driver;
    driver.expect("Batch SWI", answer("run1"));
    inv->m_edgeWeight->setText("2.5x");
    capture([&] { inv->inversion_batch(); });
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(starter.starts()[0].program, QCoreApplication::applicationDirPath() + "/Quandor_SingleCPU");
    EXPECT_TRUE(starter.starts()[0].arguments.isEmpty());
    std::shared_ptr<DataStore> job;
    capture([&] { job = QuandorAppData::singleton().executionData_Read(); });
    ASSERT_TRUE(job);
    EXPECT_EQ(job->value_get("ClassName", ""), "SWI_InversionBatch");
    EXPECT_EQ(job->value_getInt32("m_combo_layer_count", 0), 2);
    EXPECT_EQ(job->value_getInt32("m_combo_max_mode", -1), 0);
    EXPECT_EQ(job->value_get("m_le_total_thickness", ""), "40");
    EXPECT_TRUE(job->value_getBool("m_chk_allow_thickness_update", false));
    EXPECT_EQ(job->value_get("m_le_edgeweight", ""), "2.5x");
    EXPECT_EQ(job->value_get("m_le_edgedist", ""), "1.0");
    EXPECT_EQ(job->value_get("m_le_minfreq", ""), "4");
    EXPECT_EQ(job->value_get("m_le_maxfreq", ""), "20");
    EXPECT_EQ(job->value_get("m_le_poisson", ""), "0.3");
    EXPECT_EQ(job->value_get("m_le_density", ""), "2");
    EXPECT_EQ(job->value_get("m_le_velstep", ""), "3");
    EXPECT_EQ(job->value_get("analysis_name", ""), "run1");
    EXPECT_EQ(job->value_get("ModelName_SWI", ""), "P");
    EXPECT_EQ(job->value_get("Merge_Name", ""), "M");
    EXPECT_EQ(job->value_get("QuandorPath", ""), f.root);

    // The job, run in process on what the window wrote, writes the run where the windows list it.
    SWI_InversionBatch batch;
    // Counted on the job's worker threads, all at once.
    std::atomic<int> inverted{0};
    batch.m_invert = [&](SWI_Inversion&) { ++inverted; };
    capture([&] { batch.execute(job); });
    EXPECT_GT(inverted.load(), 0);
    EXPECT_TRUE(fs::exists(f.projectPath("P") + "/inversions/run1"));
}

TEST(SwiInversionWindow, UnitsPickFilterAndFieldLimits)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    SwiWindow feetWin(f, "PF");
    auto* ft = openInversion(feetWin);
    ASSERT_TRUE(ft);
    const auto labelOf = [](QWidget* root, QLineEdit* edit) {
        auto* grid = qobject_cast<QGridLayout*>(edit->parentWidget()->layout());
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->itemAtPosition(r, 1) && grid->itemAtPosition(r, 1)->widget() == edit)
                return qobject_cast<QLabel*>(grid->itemAtPosition(r, 0)->widget())->text();
        (void)root;
        return QString();
    };
    EXPECT_EQ(labelOf(ft, ft->m_totalThickness), "Total initial thickness (ft)");
    EXPECT_EQ(ft->m_totalThickness->text(), "200");

    // A feet project: 200 ft over 2 layers is 30.48 m a layer, limits 45.72 and 15.24.
    feetWin.select(3);
    auto& project = *feetWin.w->m_project;
    ASSERT_TRUE(project.ActivePickList);
    for (int i = 0; i < 10; ++i)
        project.ActivePickList->add(0, 5 + i, 3.2808 * (300 + 10 * i));
    quick(*ft);
    invert(*ft);
    const QStringList lines = logLines(*ft);
    EXPECT_TRUE(lines.contains(" n 0 h 30.48 max 45.72 min 15.24")) << lines.join("|").toStdString();
    EXPECT_TRUE(lines.contains(" n 1 h 30.48 max 45.72 min 15.24"));

    SwiWindow win(f, "P");
    auto* inv = openInversion(win);
    ASSERT_TRUE(inv);
    EXPECT_EQ(labelOf(inv, inv->m_totalThickness), "Total initial thickness (m)");
    EXPECT_EQ(inv->m_totalThickness->text(), "40");
    quick(*inv);

    // Without a pick list, and with fewer than 3 picks.
    win.select(3);
    auto& p = *win.w->m_project;
    p.ActivePickList.reset();
    invert(*inv);
    EXPECT_EQ(logLines(*inv), QStringList{"No picks"});
    p.ActivePickList = std::make_shared<SWI_PickList>(p.ActiveID);
    p.ActivePickList->add(0, 5, 300);
    p.ActivePickList->add(0, 6, 300);
    invert(*inv);
    EXPECT_EQ(logLines(*inv), QStringList{"Not enough picks"});

    // The band and the 100 m/s floor: which picks the inversion takes.
    struct Case {
        std::vector<std::pair<double, double>> picks;
        std::vector<double> taken; // frequencies
    };
    const Case cases[] = {
        {{{5, 100}, {6, 300}, {7, 300}}, {6, 7}},
        {{{4, 300}, {20, 300}, {12, 300}}, {4, 12, 20}},
        {{{3.9, 300}, {20.1, 300}, {10, 300}}, {}},
    };
    for (const Case& c : cases) {
        p.ActivePickList->m_picks.clear();
        for (const auto& [fr, v] : c.picks)
            p.ActivePickList->add(0, fr, v);
        inv->m_solution = true;
        invert(*inv);
        std::vector<double> taken;
        if (c.taken.size() > 1) {
            for (const auto& pk : inv->m_inversion->PickList->m_picks)
                taken.push_back(pk->m_frequency);
            EXPECT_EQ(taken, c.taken);
            EXPECT_TRUE(inv->m_solution);
        } else {
            // One pick or none in the band: no run, no message, no solution.
            EXPECT_FALSE(inv->m_solution);
            EXPECT_TRUE(logLines(*inv).isEmpty());
        }
    }

    // Field limits applied as a run starts, the clamped text written back.
    for (int i = 0; i < 10; ++i)
        p.ActivePickList->add(0, 5 + i, 300 + 10 * i);
    inv->m_poisson->setText("0.5");
    inv->m_velocityStep->setText("x");
    inv->m_density->setText("7");
    inv->m_maxMode->setCurrentIndex(2);
    invert(*inv);
    EXPECT_EQ(inv->m_poisson->text(), "0.49999");
    EXPECT_EQ(inv->m_velocityStep->text(), "10");
    EXPECT_EQ(inv->m_density->text(), "5");
    EXPECT_EQ(inv->m_inversion->MaxMode, 2);
    std::vector<int> keys;
    for (const auto& [mode, pts] : p.PredictedCurvesFV)
        keys.push_back(mode);
    EXPECT_EQ(keys, (std::vector<int>{0, 1}));
    keys.clear();
    for (const auto& [mode, pts] : p.PredictedCurvesFK)
        keys.push_back(mode);
    EXPECT_EQ(keys, (std::vector<int>{0, 1}));
    EXPECT_DOUBLE_EQ(inv->m_inversion->Rho->m_data[0], 5000);
}

TEST(SwiInversionWindow, VnsProfileAtTheActiveShot)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    {
        SwiWindow win(f);
        auto* inv = invertShot3(win);
        ASSERT_TRUE(inv);
        ASSERT_TRUE(inv->m_solution);
        // No VNS model in the merge: no profile, and the Vp profile stays hidden.
        inv->m_showVNS->setChecked(true);
        capture([&] { inv->reload_velocity_plot(); });
        EXPECT_EQ(inv->m_vnsModels->count(), 0);
        const auto model = baseOf<SWI_Inversion_PR>(inv->m_plot);
        ASSERT_EQ(model.size(), 1u);
        EXPECT_FALSE(model[0]->m_show_vp);
        EXPECT_TRUE(baseOf<PR_Points>(inv->m_plot).empty());
    }
    saveDeepVnsModel(f.merge()->path_sub("VNS") + "/V");
    SwiWindow win(f);
    auto* inv = invertShot3(win);
    ASSERT_TRUE(inv);
    ASSERT_EQ(inv->m_vnsModels->count(), 1);
    inv->m_showVNS->setChecked(true);
    capture([&] { inv->reload_velocity_plot(); });
    const auto model = baseOf<SWI_Inversion_PR>(inv->m_plot);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_TRUE(model[0]->m_show_vp);
    const auto profile = baseOf<PR_Points>(inv->m_plot);
    ASSERT_EQ(profile.size(), 1u);
    EXPECT_FALSE(profile[0]->m_boundsY);
    // Depths 0 … 200 have slowness; at 210 and below the last level gives 0 and is skipped.
    ASSERT_EQ(profile[0]->m_points.size(), 21u);
    EXPECT_NEAR(profile[0]->m_points[0].first, 300, 1);
    EXPECT_DOUBLE_EQ(profile[0]->m_points[0].second, 0);
    EXPECT_NEAR(profile[0]->m_points[10].first, 400, 1);
    EXPECT_DOUBLE_EQ(profile[0]->m_points[10].second, -100);
}

// "Show VNS" ticked while another run holds the chosen model's folder (a job's opening holds it for
// the job's whole run): the tick is back at once without asking for the lock, the velocity tab
// says who holds the model, and once the holder lets go the model's profile is drawn without a
// new tick.
TEST(SwiInversionWindow, AVnsModelAnotherRunHoldsIsDrawnOnceItHasLetGo)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    const std::string folder = f.merge()->path_sub("VNS") + "/V";
    saveDeepVnsModel(folder);
    SwiWindow win(f);
    auto* inv = invertShot3(win);
    ASSERT_TRUE(inv);
    ASSERT_TRUE(inv->m_solution);
    ASSERT_EQ(inv->m_vnsModels->count(), 1);
    ASSERT_TRUE(inv->m_showVNS->isVisible());

    SteppedChild holder(pickWriteHolding(folder));
    ASSERT_EQ(holder.next(), 'L');
    const HeldClick ticked = clickWhileHeld(inv->m_showVNS);
    ASSERT_TRUE(inv->m_showVNS->isChecked());
    EXPECT_LE(ticked.stall, 200);
    EXPECT_TRUE(baseOf<PR_Points>(inv->m_plot).empty()) << "the profile was drawn while another run held the model";
    EXPECT_EQ(Utf8::toStd(inv->m_vnsOpen->notice()),
              "The model V is being written by another run: it is read once that has ended");
    EXPECT_EQ(ticked.said.reports, 0) << ticked.said.out;
    showAndGrab(inv, "VnsModelBeingWritten");

    // Meanwhile the user zooms the plot with a right-button drag: the window's tries at the
    // model (counted by their lock calls on its folder) keep that zoom.
    QWidget* painter = inv->m_plot->m_painter;
    const QPoint middle(painter->width() / 2, painter->height() / 2);
    drag(painter, middle - QPoint(40, 40), middle + QPoint(40, 40), Qt::RightButton);
    const Viewport2D& view = *inv->m_plot->m_viewport;
    const std::vector<double> zoomed{view.m_ScaleX, view.m_ScaleY, view.m_OffsetX, view.m_OffsetY};
    static std::atomic<int> tries{0};
    tries = 0;
    FolderLock::s_lockCall = [](const std::string& locked, bool) {
        if (locked.size() >= 6 && locked.compare(locked.size() - 6, 6, "/VNS/V") == 0)
            ++tries;
        return -2; // the real lock calls run
    };
    const Captured retried = capture([&] { EXPECT_TRUE(QTest::qWaitFor([] { return tries >= 3; }, 20000)); });
    FolderLock::s_lockCall = nullptr;
    EXPECT_EQ((std::vector<double>{view.m_ScaleX, view.m_ScaleY, view.m_OffsetX, view.m_OffsetY}), zoomed)
        << "a try at the model that still waits threw the user's zoom away";
    EXPECT_NE(Utf8::toStd(inv->m_vnsOpen->notice()), "");
    EXPECT_EQ(retried.reports, 0) << retried.out;
    showAndGrab(inv, "VnsModelBeingWrittenZoomed");

    const AfterLetGo later =
        letGoAndWaitFor(holder, "the tick waited for the model's folder on the interface thread",
                        [&] { return !baseOf<PR_Points>(inv->m_plot).empty() && inv->m_vnsOpen->notice().isEmpty(); });
    ASSERT_TRUE(later.came) << later.said.out;
    EXPECT_EQ(later.said.reports, 0) << later.said.out;
    const auto profile = baseOf<PR_Points>(inv->m_plot);
    ASSERT_EQ(profile.size(), 1u);
    // 300 m/s at the surface, 400 m/s at 100 m: the model's own velocities.
    ASSERT_EQ(profile[0]->m_points.size(), 21u);
    EXPECT_NEAR(profile[0]->m_points[0].first, 300, 1);
    EXPECT_NEAR(profile[0]->m_points[10].first, 400, 1);
    EXPECT_TRUE(baseOf<SWI_Inversion_PR>(inv->m_plot).at(0)->m_show_vp);
    showAndGrab(inv, "VnsModelDrawnAfterTheWrite");
}

// A run works on an inversion of its own: while the worker is held, before its first move and in
// the middle of the moves, the velocity plot draws the model handed over last (its values and its
// pixels), and the run's model only once it is handed over.
TEST(SwiInversionWindow, ThePlotDrawsTheLastHandedOverModelWhileTheNextRuns)
{
    SwiFixture f;
    ASSERT_TRUE(f.ok());
    f.writePicks("P");
    SwiWindow win(f);
    win.select(3);
    auto* inv = openInversion(win);
    ASSERT_TRUE(inv);
    quick(*inv);
    invert(*inv);
    ASSERT_TRUE(inv->m_solution);
    const std::shared_ptr<SWI_Inversion> first = inv->m_inversion;
    ASSERT_EQ(first->N, 2);
    std::vector<double> firstVs, firstH;
    for (int i = 0; i <= 2; ++i)
        firstVs.push_back(first->Vs->m_data[i]);
    for (int i = 0; i < 2; ++i)
        firstH.push_back(first->H->m_data[i]);

    // What the plot draws: its values through the profile's own reader, and red pixels on the S
    // staircase in the middle of the top layer.
    const auto drawn = [&](const std::vector<double>& vs, const std::vector<double>& h, const char* name) {
        const auto model = baseOf<SWI_Inversion_PR>(inv->m_plot);
        ASSERT_EQ(model.size(), 1u);
        ASSERT_TRUE(model[0]->m_data);
        const SWI_Inversion& shown = *model[0]->m_data;
        ASSERT_EQ(shown.N + 1, int(vs.size()));
        for (int i = 0; i < int(vs.size()); ++i)
            EXPECT_EQ(SWI_LayerProfile::at(shown.Vs, i), vs[size_t(i)]) << name << " Vs " << i;
        for (int i = 0; i < int(h.size()); ++i)
            EXPECT_EQ(SWI_LayerProfile::at(shown.H, i), h[size_t(i)]) << name << " H " << i;
        const QImage image = showAndGrab(inv, name);
        const QPoint origin = inv->m_plot->m_painter->mapTo(inv, QPoint(0, 0));
        const QPoint q = origin + pixelOf(inv->m_plot, vs[0], -h[0] / 2);
        int red = 0;
        for (int dx = -3; dx <= 3; ++dx) {
            const QColor c = image.pixelColor(q + QPoint(dx, 0));
            red += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
        EXPECT_GT(red, 0) << name;
    };
    drawn(firstVs, firstH, "InversionFirstHandedOver");

    // The next run: three layers, each of its first 30 trials better than the last (so that the
    // moves change the run's model), none after; held at its 20th misfit.
    struct Hold {
        std::mutex m;
        std::condition_variable cv;
        int calls = 0;
        bool reached = false;
        bool released = false;
    };
    auto hold = std::make_shared<Hold>();
    inv->m_inversion->Evaluator = [hold](const auto&, const auto&, const auto&) {
        std::unique_lock<std::mutex> lock(hold->m);
        const int n = ++hold->calls;
        if (n == 20) {
            hold->reached = true;
            hold->cv.notify_all();
            hold->cv.wait_for(lock, std::chrono::seconds(60), [&] { return hold->released; });
        }
        return 1000.0 / std::min(n, 30);
    };
    const auto release = [hold] {
        std::lock_guard<std::mutex> lock(hold->m);
        hold->released = true;
        hold->cv.notify_all();
    };
    inv->m_layerCount->setCurrentIndex(2);
    {
        WorkerLatch latch;
        capture([&] { inv->m_run->click(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        EXPECT_TRUE(inv->running());
        EXPECT_FALSE(inv->isEnabled());
        EXPECT_EQ(inv->m_inversion, first);
        drawn(firstVs, firstH, "InversionHeldBeforeItsMoves");

        latch.open();
        bool reached = false;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                std::lock_guard<std::mutex> lock(hold->m);
                return reached = hold->reached;
            },
            60000))
            << "the run never reached its 20th misfit";
        EXPECT_TRUE(reached);
        EXPECT_TRUE(inv->running());
        EXPECT_EQ(inv->m_inversion, first);
        drawn(firstVs, firstH, "InversionHeldInItsMoves");
        // The first model is as it was handed over.
        for (int i = 0; i <= 2; ++i)
            EXPECT_EQ(first->Vs->m_data[i], firstVs[size_t(i)]);
        release();
    }
    capture([&] { waitForHandover(*inv); });
    EXPECT_TRUE(inv->isEnabled());
    ASSERT_NE(inv->m_inversion, first);
    const SWI_Inversion& next = *inv->m_inversion;
    ASSERT_EQ(next.N, 3);
    EXPECT_GT(next.ComputeCount, 20);
    std::vector<double> nextVs, nextH;
    for (int i = 0; i <= 3; ++i)
        nextVs.push_back(next.Vs->m_data[i]);
    for (int i = 0; i < 3; ++i)
        nextH.push_back(next.H->m_data[i]);
    drawn(nextVs, nextH, "InversionNextHandedOver");
    EXPECT_EQ(inv->m_table->rowCount(), 4);
}
