// The refraction road on the reference line (pyrefra-profile5) with the picking service's picks
// instead of the person's: the line imported through the import dialog with a header map file,
// the stand-in service's picks made by its item in the picking window's stream and a batch run
// through the built runner, one branch drawn over 4-29.5 m in the branch dialog where the pick
// version is chosen (the only place it is chosen), the standard analysis at the dialog's
// defaults, a weathering velocity, statics and their export. The analysis is held against
// numpy's least squares of its own equation, t = Ds + Dr + x / V, on the picks the job used,
// reweighted as the analysis weighs them (its velocity) and plain (its misfit).

#include "JobTestSupport.h"
#include "ModalSteps.h"
#include "ReferenceLine.h"
#include "ShippedStandIn.h"
#include "ReferenceLineLeastSquares.h"
#include "Mouse.h"
#include "FileDialogAnswers.h"
#include "GridFields.h"
#include "RefractionTestSupport.h"
#include "ReferenceLineRoadSupport.h"

#include "DelayTime/BranchLocation.h"
#include "DelayTime/BranchWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/NewDTModelWidget.h"
#include "DelayTime/NewModelDialogs.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/PR_Wiggles_PickEntry.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Project/BasicQuandorAppWidget.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/ComboStringList.h"
#include "Shared/MultiFileSelectionWidget.h"
#include "Shared/StaticsButton.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI_Sorvane_Block.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#if defined(QUANDOR_RUNNER) && defined(QUANDOR_SORVANE_STANDIN)
namespace {

// Finds a button by its exact text among all descendants of the form, since findChildren searches
// recursively. The first match wins and null comes back when none matches, so the caller must
// check the result before clicking it.
QPushButton* buttonOf(QWidget* form, const QString& text)
{
    for (QPushButton* b : form->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

// The steps build on each other through the project stored under root: import, picking batch,
// branch and analysis, weathering velocity, statics, export. Fatal checks guard what the next step
// needs. The number of recorded job starts rises from 1 to 2 to 3 and shows that each dialog
// launched exactly one job, which the test then runs itself with runSavedJob.
TEST(ReferenceLineServiceRoad, ServicePicksBranchAnalysisStaticsAndExport)
{
    const std::string line = referenceLine();
    if (line.empty())
        GTEST_SKIP() << "reference data pyrefra-profile5 not found beside the project";
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    QuandorAppData::singleton().path_SetQuandorData(root);
    QuandorAppData::singleton().quandorPathList_set({root});
    // Suggestions stay off through import and picking and are switched on once the delay time
    // model exists. From there the "Suggested next step" boxes lead the test from branch to
    // analysis to weathering velocity.
    QuandorAppData::singleton().suggestions_set(false);
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    RecordingStarter starter;

    // ---- 1. the import dialog with a header map file -----------------------------------------
    const std::vector<std::string> files = referenceLineShotFiles(line);
    // The line's shot point and receiver number words (bytes 17 and 13), lag time A for the
    // first-sample time.
    const std::string mapFile = root + "/service5.segy_csv";
    {
        auto map = SegyDictionary::instance();
        map->addPrestack();
        // The map counts offsets from zero while the header bytes are counted from one, so byte 17
        // is entered as 16 and byte 13 as 12.
        map->add(WG::Shot, WG::PointNumber, 16, DataType::Int32, DataType::Int32, 0, SegyTraceHeaderOperations::None);
        map->add(WG::Station, WG::PointNumber, 12, DataType::Int32, DataType::Int32, 0, SegyTraceHeaderOperations::None);
        map->addLagTimeA();
        ASSERT_TRUE(map->saveCSV(mapFile));
    }
    {
        BasicQuandorAppWidget project;
        project.resize(1100, 700);
        ModalDriver driver;
        // The answer has to be registered before new_import_segy is called: a modal dialog holds
        // the calling code until it is closed, so nothing written after the call could fill it in.
        driver.expect("SEGY import", pressLater("OK", [&](QWidget* dialog) {
            auto* list = dialog->findChild<MultiFileSelectionWidget*>();
            for (const auto& f : files)
                list->addFile(QString::fromStdString(f));
            field<QLineEdit>(dialog, "Project name")->setText("Service5");
            auto* units = field<QComboBox>(dialog, "Units");
            units->setCurrentIndex(units->findText("Meters"));
            field<QComboBox>(dialog, "Dataset generation")->setCurrentIndex(1);
            field<QLineEdit>(dialog, "Header map")->setText(QString::fromStdString(mapFile));
        }));
        const Captured shown = capture([&] { project.new_import_segy(); });
        driver.finish();
        printOnFailure(shown);
    }
    ASSERT_EQ(starter.starts().size(), 1u);
    ASSERT_TRUE(runSavedJob(root, reader, "import", false));
    std::shared_ptr<Program_Merge> merge;
    watched([&] { merge = Program_Merge_Collection::singleton().merge("Service5", root); });
    ASSERT_TRUE(merge && merge->valid());
    auto shots = merge->geometry_Shot();
    ASSERT_EQ(shots->row_count(), 31u);
    ASSERT_EQ(merge->geometry_Station()->row_count(), 60u);
    // The table cells are read as doubles, hence the rounding to whole numbers. Shot points must
    // be distinct: a repeated one would overwrite its entry, fewer than 31 gathers would be read
    // below, and the check for 31 * 60 traces would fail.
    std::map<int, int64_t> shotID; // shot point -> ID
    for (uint64_t r = 0; r < shots->row_count(); ++r)
        shotID[int(std::lround(cell(shots, r, "PointNumber")))] = std::llround(cell(shots, r, "ShotID"));

    // ---- 2. the service's picks: its item in the picking window's stream, and a batch ---------
    ShippedStandIn service;
    ASSERT_FALSE(service.broker().empty());
    TabbedWindow window([&] {
        auto o = DataStore::instance();
        o->value_put("Merge_Name", "Service5");
        o->value_put("QuandorPath", root);
        return o;
    }(), false);
    window.resize(1300, 900);
    window.show();
    RefractionSeismicWidget* picker = nullptr;
    // openPicker can fail fatally inside its own body, which would not stop this test by itself.
    // The wrapper stops it here, before the pointer is dereferenced on the next line.
    ASSERT_NO_FATAL_FAILURE(openPicker(window, picker));
    RefractionSeismicWidget& p = *picker;
    window.m_tabsMain->setCurrentWidget(&p);
    p.m_streamEditor->add("StreamItem_UI_Sorvane_Block", true);
    ASSERT_EQ(p.m_streamEditor->m_sequence->count(), 1);
    auto item = std::dynamic_pointer_cast<StreamItem_UI_Sorvane_Block>(p.m_streamEditor->m_sequence->m_items.back());
    ASSERT_TRUE(item);
    {
        // The editor as the user fills it: the service's address typed, its models and GPUs
        // reloaded, the first model and every GPU chosen.
        item->editorWidget();
        // Key clicks insert into whatever text the field already holds, so it is emptied first;
        // otherwise the typed address would be mixed with the old one.
        item->m_leIP->clear();
        QTest::keyClicks(item->m_leIP, QString::fromStdString(service.broker()));
        QPushButton* reload = buttonOf(item->m_editorWidget, "Reload models and GPU information");
        ASSERT_TRUE(reload);
        watched([&] { QTest::mouseClick(reload, Qt::LeftButton); });
        // A filled model list shows that the reload got an answer. Without this check, choosing
        // index 0 in an empty combo box would do nothing and the trouble would only surface later
        // in the batch.
        ASSERT_GT(item->m_cmbModel->count(), 0);
        item->m_cmbModel->setCurrentIndex(0);
        item->m_listGPUs->selectAll();
        item->applyOptions();
    }
    {
        ModalDriver driver;
        driver.press("Run batch job", "OK");
        watched([&] { p.launchBatch(); });
        driver.finish();
    }
    ASSERT_EQ(starter.starts().size(), 2u);
    EXPECT_EQ(lastJobRequest()->value_get("ClassName", ""), "ExecuteFlow_Shot");
    auto batch = runSavedJob(root, reader, "picking batch", false);
    ASSERT_TRUE(batch);
    // The job was run by the test, so its update signal is sent by hand with the returned job.
    // This comes while the picker is open and before shot point 8 is loaded into it, where the new
    // pick version is expected to show.
    watched([&] { emit IPC_Controller::singleton().ipc_jobupdate(batch); });

    // What the batch stored, read by a merge of its own: a service pick on nearly every trace.
    const std::string version = "Pick_NN";
    // The two lists do not overlap: exactly 4 m goes to refracted only, and traces at 0.5 m or
    // less or beyond 29.5 m go to neither although their picks are counted. Offsets are signed, so
    // a trace at -12 m enters refracted as 12. The refracted range is the one the branch is later
    // drawn over.
    std::vector<std::pair<double, double>> refracted, direct; // (|offset|, pick)
    int servicePicks = 0, traces = 0;
    watched([&] {
        auto other = std::make_shared<Program_Merge>("Service5", root);
        for (const auto& [point, id] : shotID) {
            auto g = Gather::instance();
            other->gather(g, static_cast<long>(id), true, "Shot");
            const int32_t slot = g->m_dictionary->index_if_exists("Trace", version);
            const int32_t offsetSlot = g->m_dictionary->index_if_exists("Trace", "Offset");
            for (int i = 0; i < g->traceCount(); ++i) {
                ++traces;
                // The value -9999 marks a trace without a pick. When the gather has no column for
                // the version at all, every trace takes that value too, so a batch that stored
                // nothing ends as a count of zero and not as a read from a negative slot.
                const double pick = slot >= 0 ? g->getTrace(i, false)->getHeader_Double(slot) : -9999;
                if (pick == -9999)
                    continue;
                ++servicePicks;
                const double x = std::fabs(g->getTrace(i, false)->getHeader_Double(offsetSlot));
                if (x >= 4 && x <= 29.5)
                    refracted.push_back({x, pick});
                if (x > 0.5 && x < 4)
                    direct.push_back({x, pick});
            }
        }
    });
    std::cout << "ROAD NOTE service picks stored: " << servicePicks << " of " << traces << " traces" << std::endl;
    ASSERT_EQ(traces, 31 * 60);
    // Nine tenths in whole numbers: 1860 * 9 / 10 = 1674 picks. Multiplying before dividing keeps
    // the integer division from losing anything here.
    EXPECT_GE(servicePicks, traces * 9 / 10);
    ASSERT_GT(refracted.size(), 100u);
    ASSERT_GT(direct.size(), 10u);

    // The open picker shows the batch's picks: shot point 8 grabbed.
    watched([&] { loadID(p, QString::number(shotID[8])); });
    ASSERT_TRUE(p.m_gather);
    EXPECT_TRUE(QTest::qWaitFor([&] { return drawnOrder(p.m_gather).size() == 60; }, 10000));
    {
        // The slot is looked up again because it belongs to this gather's own dictionary; the
        // slots used above came from gathers read by another merge. The floor of 54 below is the
        // same nine tenths, taken of 60 traces.
        const int32_t slot = p.m_gather->m_dictionary->index_if_exists("Trace", version);
        ASSERT_GE(slot, 0) << "the picker does not show the batch's pick version";
        int shown = 0;
        for (int i = 0; i < p.m_gather->traceCount(); ++i)
            shown += p.m_gather->getTrace(i, false)->getHeader_Double(slot) != -9999 ? 1 : 0;
        EXPECT_GE(shown, 54);
    }
    {
        // The picture: the pick colour of the service's version where its picks lie.
        const QImage plot = showAndGrab(&window, "2_PickerAfterServiceBatch");
        // A default QColor is invalid, so the check after the loop fails unless some pick entry
        // really carries the service's version.
        QColor pickColour;
        for (const auto& entry : p.m_wiggles->m_pickEntries)
            if (entry->m_column == version)
                pickColour = entry->m_color;
        ASSERT_TRUE(pickColour.isValid()) << "no pick entry drawn for " << version;
        const int32_t slot = p.m_gather->m_dictionary->index_if_exists("Trace", version);
        // pixelOf answers in the coordinates of the drawing surface, but the picture is of the
        // whole window. This is the shift between the two; without it the search would look in the
        // wrong place.
        const QPoint inPlot = surface(p)->mapTo(&window, QPoint(0, 0));
        int marked = 0, picked = 0;
        for (int t : drawnOrder(p.m_gather)) {
            const double pick = p.m_gather->getTrace(t, false)->getHeader_Double(slot);
            if (pick == -9999)
                continue;
            ++picked;
            const QPoint at = pixelOf(p, p.m_gather->getTrace(t, false)->m_worldX, pick) + inPlot;
            bool found = false;
            // A pick is drawn as a ring around its place.
            for (int dx = -6; dx <= 6 && !found; ++dx)
                for (int dy = -6; dy <= 6 && !found; ++dy)
                    if (plot.rect().contains(at + QPoint(dx, dy))) {
                        // Its edge is smoothed: near the colour is the colour.
                        const QColor c = plot.pixelColor(at + QPoint(dx, dy));
                        // The differences of the three channels are summed: 25 off in each gives
                        // 75 and counts as the pick colour, 30 off in each gives 90 and does not.
                        // The search covers a square of 13 by 13 pixels around the pick and ends
                        // at the first match.
                        found = std::abs(c.red() - pickColour.red()) + std::abs(c.green() - pickColour.green()) +
                                    std::abs(c.blue() - pickColour.blue()) < 90;
                    }
            marked += found ? 1 : 0;
        }
        // Zero marked of zero picked would also be equal; the earlier demand for at least 54 shown
        // picks in this same gather keeps that case from passing unnoticed.
        EXPECT_EQ(marked, picked) << "pick colour " << pickColour.name().toStdString();
    }

    // ---- 3. a model, one branch over 4-29.5 m, the pick version chosen there ----------------
    const auto [slope, intercept] = fitLine(refracted);
    // Times are in ms and offsets in m, so a slope in ms/m becomes a velocity as 1000 / slope. The
    // result is rounded to the nearest 10 m/s: a slope of 2.9 gives 344.8, then 34.48, then 34,
    // and so 340. This value is typed as the weathering velocity in step 5.
    const double v0 = std::round(1000 / fitLine(direct).first / 10) * 10;
    std::cout << "ROAD NOTE service picks: refractor line " << 1000 / slope << " m/s over 4-29.5 m, intercept "
              << intercept << " ms; direct wave " << v0 << " m/s" << std::endl;
    std::string model;
    {
        ModalDriver driver;
        driver.expect("Create new delay time model", [](QWidget* dialog) {
            auto* form = dialog->findChild<NewDTModelWidget*>();
            form->m_name->setText("Road");
            form->m_spacing->setText("2");
            QTest::keyClick(form->m_spacing, Qt::Key_Return);
            ModalDriver::clickButton(dialog, "OK");
        });
        watched([&] { model = NewModelDialogs::create_delaytime(nullptr, merge); });
        driver.finish();
    }
    ASSERT_EQ(model, "Road");

    QuandorAppData::singleton().suggestions_set(true);
    DelayTimeWidget* dt = nullptr;
    QString analysisVersion;
    {
        // All answers for the chain of boxes are lined up here before add_delaytime sets it off:
        // placement, branch suggestion, branch dialog, interpolation, analysis suggestion,
        // analysis dialog. "Suggested next step" appears twice and each time a different button is
        // wanted, so the order of these entries matters.
        ModalDriver driver;
        answerPlacement(driver, InTab);
        driver.press("Suggested next step", "No branches assigned - open branch assignment dialog");
        driver.expect("Branch Assignment", [&](QWidget* dialog) {
            auto* editor = dialog->findChild<BranchWidget*>();
            dialog->resize(1400, 900);
            // The pick version the batch wrote, chosen once, here.
            ASSERT_GE(editor->m_pickCombo->findText(QString::fromStdString(version)), 0);
            editor->m_pickCombo->setCurrentIndex(editor->m_pickCombo->findText(QString::fromStdString(version)));
            RefractionMapWidget* map = editor->m_map;
            showAndGrab(dialog, "3_ServiceBranchOpened");
            click(map->m_plot->m_painter, mapPixel(map, 30, 0));
            EXPECT_TRUE(editor->m_location);
            editor->m_plotKeyUIH->m_Key = Qt::Key_1;
            editor->handlePlotKey(editor->m_plotKeyUIH.get());
            auto& drag = *editor->m_plotLineUIH;
            // Both ends are put on the line fitted to the service's own picks. With a slope of 0.3
            // ms/m and an intercept of 10 ms the drag would run from 4 m at 11.2 ms to 29.5 m at
            // 18.85 ms. The fields are set directly and the handler called by hand, so no mouse
            // events are involved.
            drag.m_StartX = 4, drag.m_StartY = intercept + 4 * slope;
            drag.m_EndX = 29.5, drag.m_EndY = intercept + 29.5 * slope;
            drag.m_Dragging = false;
            editor->handlePlotLine(&drag);
            const QImage shown = showAndGrab(dialog, "3_ServiceBranch");
            // The branch is drawn as a band over its offsets.
            QWidget* plot = editor->m_plot->m_painter;
            const QRect r(plot->mapTo(dialog, QPoint(0, 0)), plot->size());
            int band = 0;
            for (int y = r.top(); y <= r.bottom(); y += 2)
                for (int x = r.left(); x <= r.right(); x += 2) {
                    const QColor c = shown.pixelColor(x, y);
                    band += c.red() > 200 && c.green() < 160 && c.blue() < 160 ? 1 : 0;
                }
            // The loops look at every second pixel in both directions, a quarter of the area, and
            // one fortieth of those samples must be red. A plot of 800 by 400 pixels gives 80000
            // samples and needs more than 2000.
            EXPECT_GT(band, r.width() * r.height() / 4 / 40) << "no branch band drawn";
            // The band covers 4-29.5 m and no more: red down the columns inside, none outside.
            auto redShare = [&](double offset) {
                // Only the x of this point is used. The share is taken over the full plot height
                // and three neighbouring columns, so one stray pixel column cannot decide the
                // result.
                const QPoint at = pixelAt(editor->m_plot, offset, 0) + r.topLeft();
                int red = 0, all = 0;
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const QColor c = shown.pixelColor(at.x() + dx, y);
                        red += c.red() > 200 && c.green() < 160 && c.blue() < 160 ? 1 : 0;
                        ++all;
                    }
                return double(red) / all;
            };
            for (double inside : {5.0, 15.0, 28.5})
                EXPECT_GT(redShare(inside), 0.3) << inside << " m";
            // The probe offsets keep clear of the band's edges, 1 m inside at 5 and 28.5 m and 1 m
            // and 0.7 m outside at 3 and 30.2 m, so smoothing or rounding at the edge does not
            // count. The small allowance leaves room for a few red pixels of other drawing.
            for (double outside : {3.0, 30.2})
                EXPECT_LT(redShare(outside), 0.02) << outside << " m";
            ModalDriver::clickButton(dialog, "OK");
        });
        driver.press("Interpolate delay times/velocities to shots/stations?", "Yes");
        driver.press("Suggested next step", "Perform standard delay time analysis");
        driver.expect("Delay time analysis", [&](QWidget* dialog) {
            // The window's defaults, the pick version untouched.
            for (auto* combo : dialog->findChildren<QComboBox*>())
                if (combo->findText(QString::fromStdString(version)) >= 0)
                    analysisVersion = combo->currentText();
            showAndGrab(dialog, "4_ServiceAnalysisDialog");
            ModalDriver::clickButton(dialog, "OK");
        });
        watched([&] { window.add_delaytime(model); });
        auto found = window.findChildren<DelayTimeWidget*>();
        ASSERT_EQ(found.size(), 1);
        dt = found[0];
        window.m_tabsMain->setCurrentWidget(dt);
        // The third job start may come only after add_delaytime has returned, so events are
        // processed for up to 30 seconds until it is recorded. A timeout is a non-fatal failure,
        // which lets the driver finish and the captured output be printed.
        const Captured dialogs =
            capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return starter.starts().size() >= 3; }, 30000)); });
        driver.finish();
        printOnFailure(dialogs);
    }
    EXPECT_EQ(analysisVersion.toStdString(), version) << "the analysis dialog does not start at the chosen version";
    ASSERT_EQ(starter.starts().size(), 3u);
    const auto request = lastJobRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->value_get("ClassName", ""), "DelayTimeJob_BigData");
    EXPECT_EQ(request->value_get(WG::Pick_Name, ""), version);

    // ---- 4. the standard analysis through the runner, beside numpy's least squares ----------
    auto solved = runSavedJob(root, reader, "delay-time analysis");
    ASSERT_TRUE(solved);
    double velocity = 0, rms = 0, lsVelocity = 0, lsRms = 0, robustVelocity = 0;
    size_t used = 0;
    {
        std::shared_ptr<Model_DT> solvedModel;
        std::vector<UsedPick> picks;
        std::shared_ptr<Program_Merge> other;
        watched([&] {
            other = std::make_shared<Program_Merge>("Service5", root);
            solvedModel = other->delayTime(model, true);
        });
        ASSERT_TRUE(solvedModel);
        // The same list of picks goes into both numpy fits and into the model's misfit, so the
        // figures compared below differ by the solution and not by the choice of data.
        picks = usedPicks(other, solvedModel, request, version);
        used = picks.size();
        ASSERT_GT(used, 300u);
        const LeastSquaresFit ls = leastSquaresOneVelocity(picks, (fs::path(root) / "service_road_picks.txt").string());
        ASSERT_EQ(ls.status, 0) << ls.out;
        lsVelocity = ls.velocity;
        lsRms = ls.rms;
        // The analysis weighs machine picks far off the fit down: its velocity is that of the
        // reweighted fit; its misfit stays near the plain fit's.
        const LeastSquaresFit robust =
            leastSquaresOneVelocityRobust(picks, (fs::path(root) / "service_road_picks_robust.txt").string());
        ASSERT_EQ(robust.status, 0) << robust.out;
        robustVelocity = robust.velocity;
        // Guards the comparison: the external fit must report as many picks as it was handed, or
        // its velocity and misfit would describe another data set.
        ASSERT_EQ(ls.picks, used);
        // The solved model's figures: the mean refractor velocity over the shots and stations the
        // picks touch, and the picks' RMS misfit under the model's own equation.
        const ModelMisfit solvedFit = modelMisfit(*solvedModel, picks);
        velocity = solvedFit.velocity;
        rms = solvedFit.rms;
    }
    std::cout << "ROAD NOTE standard analysis on the service picks: refractor velocity " << velocity
              << " m/s, pick RMS " << rms << " ms; numpy least squares " << lsVelocity << " m/s, RMS " << lsRms
              << " ms, reweighted " << robustVelocity << " m/s; " << used << " picks used" << std::endl;
    RecordProperty("RefractorVelocity", std::to_string(velocity));
    RecordProperty("LeastSquaresVelocity", std::to_string(lsVelocity));
    EXPECT_NEAR(velocity, robustVelocity, 0.03 * robustVelocity);
    // The misfit is bounded from above only, since a smaller one is no failure: a plain fit of 1.0
    // ms allows up to 1.1 ms. The velocity check is two-sided: a reweighted 2000 m/s allows 1940
    // to 2060.
    EXPECT_LE(rms, 1.1 * lsRms);

    // ---- 5. the weathering velocity ----------------------------------------------------------
    {
        ModalDriver driver;
        driver.press("Suggested next step", "Compute model by selecting weathering velocity");
        driver.expect("Set weathering velocity", [&](QWidget* dialog) {
            field<QLineEdit>(dialog, "Weathering velocity")->setText(QString::number(v0));
            field<QLineEdit>(dialog, "Refractor surface smoothing radius")->setText("100");
            ModalDriver::clickButton(dialog, "OK");
        });
        // Reporting the solved job to the open window brings up the next suggestion box, so the
        // answers above have to be registered first. The earlier figures came from a separately
        // opened model and did not depend on this signal.
        watched([&] { emit IPC_Controller::singleton().ipc_jobupdate(solved); });
        driver.finish();
    }
    auto& m = *dt->m_dt;
    // After the refractor surface is smoothed the cover's velocity is what its thickness and the
    // delay time give, t = h sqrt(1/V0^2 - 1/V1^2), kept within 0.1 to 0.9 of the refractor's.
    std::vector<double> v0s;
    int related = 0;
    for (const auto& t : {m.m_shotTable, m.m_stationTable}) {
        ASSERT_TRUE(t->column_exists("Velocity_0")) << t->name();
        ASSERT_TRUE(t->column_exists("Elevation_1")) << t->name();
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double w = cell(t, r, "Velocity_0"), v = cell(t, r, "Velocity_1");
            const double h = cell(t, r, "Elevation") - cell(t, r, "Elevation_1");
            const double delay = cell(t, r, "DelayTime_1");
            v0s.push_back(w);
            EXPECT_GE(w, 0.1 * v - 0.01) << t->name() << " " << r;
            EXPECT_LE(w, 0.9 * v + 0.01) << t->name() << " " << r;
            // Rows with a cover under 1 m or a delay under 1 ms are left out, as are rows held at
            // either velocity limit, where the relation no longer fixes the velocity. Delay is in
            // ms, hence the 1000: h = 5 m, 500 m/s over 2500 m/s gives 1000 * 5 * 0.00196 = 9.8
            // ms.
            if (h >= 1 && delay >= 1 && w > 0.1 * v + 0.01 && w < 0.9 * v - 0.01) {
                ++related;
                EXPECT_NEAR(1000 * h * std::sqrt(1 / (w * w) - 1 / (v * v)), delay, 0.01) << t->name() << " " << r;
            }
        }
    }
    // There are 31 + 60 = 91 rows, so more than half must have gone through the relation above.
    // Otherwise the check could pass with nearly every row skipped.
    EXPECT_GT(related, 45);

    // ---- 6. statics and their export ---------------------------------------------------------
    StaticsButton* statics = dt->m_analysisWidget->m_staticsButton;
    ASSERT_TRUE(statics);
    // Runs a menu entry by its exact text. Any box the entry opens must have its answer registered
    // beforehand. A fatal check in here leaves only the lambda, not the test.
    auto trigger = [&](const QString& text) {
        QAction* found = nullptr;
        for (QAction* a : statics->menu()->actions())
            if (a->text() == text)
                found = a;
        ASSERT_TRUE(found) << text.toStdString();
        watched([&] { found->trigger(); });
    };
    {
        ModalDriver driver;
        driver.expect("Compute statics", [](QWidget* w) {
            auto* form = w->findChild<StaticsComputationWidget*>();
            ASSERT_NE(form, nullptr);
            form->m_name->setText("Road");
            form->m_repVel->setText("3500");
            form->m_intermediate->setText("-10");
            form->m_final->setText("0");
            // The hand calculation below has no term for a tie, so tying is switched off. The
            // three numbers typed above, 3500, -10 and 0, return in that calculation as constants
            // and must be changed together with it.
            form->m_tieOptions->setCurrentIndex(form->m_tieOptions->findText("Do not tie"));
            ModalDriver::clickButton(w, "OK");
        });
        driver.press("Statics computed", "OK");
        trigger("Shortcut");
        driver.finish();
    }
    // Each row's static, worked from its layers as the textbook does: the time from the surface
    // down to the intermediate datum through the cover and the refractor taken away, the time from
    // there up to the final datum at the replacement velocity added.
    std::map<std::string, std::map<int64_t, double>> staticOf; // kind -> ID -> static
    for (const auto& t : {m.m_shotTable, m.m_stationTable}) {
        ASSERT_TRUE(t->column_exists("Statics_Road")) << t->name();
        const bool isShot = t == m.m_shotTable;
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            // The source depth lowers the starting point. A negative depth, such as the marker
            // -9999, counts as zero and leaves the start at the surface.
            const double surfaceZ = cell(t, r, "Elevation") - std::max(0.0, cell(t, r, "Depth"));
            const double z1 = cell(t, r, "Elevation_1");
            const double down = (surfaceZ - z1) / cell(t, r, "Velocity_0") + (z1 - -10.0) / cell(t, r, "Velocity_1");
            // Worked example: start at 2 m, refractor at -3 m, velocities 500 and 2500 m/s. Down
            // takes 5 / 500 + 7 / 2500 = 0.0128 s, the way back up 10 / 3500 s, so the static is
            // -12.8 + 2.86 = -9.94 ms.
            EXPECT_NEAR(cell(t, r, "Statics_Road"), -1000 * down + 1000 * (0.0 - -10.0) / 3500, 0.01)
                << t->name() << " " << r;
            staticOf[isShot ? "shot" : "station"][std::llround(cell(t, r, isShot ? "ShotID" : "StationID"))] =
                cell(t, r, "Statics_Road");
        }
    }
    // Fixes the stamp that names the export folder, so its path is known beforehand both for
    // recognising the closing box and for opening the files.
    Program_Merge::s_staticsStampHook = [] { return std::string("Service_export"); };
    UrlRecorder urls;
    const std::string folder = merge->path_sub("StaticsExport") + "/Service_export";
    {
        ModalDriver driver;
        driver.press(QString::fromStdString(folder), "OK");
        trigger("Export statics - one statics field per file");
        // The export runs on a worker; its box comes at its end.
        EXPECT_TRUE(QTest::qWaitFor([&] { return driver.answered() >= 1; }, 60000));
        driver.finish();
    }
    // The hook is static and would outlast this test, so it is taken away again, but only after
    // the wait for the export's end, as the worker may still need it until then.
    Program_Merge::s_staticsStampHook = nullptr;
    size_t exportedRows = 0;
    for (const auto& [kind, count] : {std::pair<std::string, size_t>{"shot", 31}, {"station", 60}}) {
        // The model and the statics are both named Road, which is why the name appears twice in
        // the file name.
        const std::string file = folder + "/DelayTime___Road___Road___" + kind + ".csv";
        std::ifstream in(file);
        ASSERT_TRUE(in) << file;
        std::string header;
        std::getline(in, header);
        std::vector<std::string> names;
        {
            std::stringstream s(header);
            for (std::string f; std::getline(s, f, ',');)
                names.push_back(f);
        }
        // Columns are found by their header name, so their order in the file is free. A missing
        // name gives an index equal to names.size(), which the checks below catch before any row
        // is read.
        const auto column = size_t(std::find(names.begin(), names.end(), "Statics_Road") - names.begin());
        const auto idColumn =
            size_t(std::find(names.begin(), names.end(), kind == "shot" ? "ShotID" : "StationID") - names.begin());
        ASSERT_LT(column, names.size()) << header;
        ASSERT_LT(idColumn, names.size()) << header;
        size_t rows = 0;
        for (std::string l; std::getline(in, l);) {
            if (l.empty())
                continue;
            std::vector<std::string> f;
            std::stringstream s(l);
            for (std::string x; std::getline(s, x, ',');)
                f.push_back(x);
            ASSERT_GT(f.size(), std::max(column, idColumn)) << l;
            const double v = std::stod(f[column]);
            EXPECT_TRUE(std::isfinite(v) && v != -9999) << kind << ": " << l;
            const int64_t id = std::stoll(f[idColumn]);
            // Presence is checked first because operator[] on a map would quietly add an unknown
            // ID with a static of 0 and compare against that.
            ASSERT_TRUE(staticOf[kind].count(id)) << kind << ": " << l;
            EXPECT_NEAR(v, staticOf[kind][id], 0.001) << kind << ": " << l;
            ++rows;
        }
        EXPECT_EQ(rows, count) << file;
        exportedRows += rows;
    }
    std::cout << "ROAD NOTE weathering velocity median " << median(v0s) << " m/s (typed " << v0
              << "); statics export rows " << exportedRows << " (31 shots, 60 stations)" << std::endl;
    showAndGrab(&window, "6_ServiceAfterStatics");
    // The setting lives in a singleton that outlasts the test, so it is switched off again as it
    // was during the first steps.
    QuandorAppData::singleton().suggestions_set(false);
}
#endif
