// No model and no statics from delay times that no analysis solved from picks: the model
// shortcuts and Statics -> Shortcut refuse such a model with the reason and the step to run, and
// change nothing; a solved model is let through, until its delay times are copied from the branch
// lines again. Also the small signs of the workbench: the history pane shows its newest entry,
// the geometry correction shows coordinates to the display's precision, and Statics -> Shortcut
// says that it finished.

#include "DelayTimeWorkbench.h"

#include "DelayTime/DTPickQCWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeGeometryAnalysis.h"
#include "DelayTime/DelayTimeGeometryWidget.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ColorLabel.h"
#include "Shared/StaticsButton.h"
#include "Shared/StaticsComputationWidget.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const char* const kStep = "Run Analysis -> \"Standard analysis sequence - gridded velocities not used\" first.";

// The branch dialog's copy of the branch lines' delay times and velocities onto every shot and
// station, saved: delay times, but none solved from picks.
void copiedFromBranchLines(Model_DT& m)
{
    m.m_branch->interpolate(m.m_shotTable);
    m.m_branch->interpolate(m.m_stationTable);
    for (const char* c : {"DelayTime_1", "Velocity_1", "DelayTime_2", "Velocity_2"})
        m.geom_columnSave(c);
}

// What a successful analysis leaves: each row's delay time rests on picks, the solution is clean.
void solvedFromPicks(Model_DT& m)
{
    copiedFromBranchLines(m);
    for (const auto& t : {m.m_shotTable, m.m_stationTable}) {
        const auto c = static_cast<size_t>(t->column_index("Count_1", DataType::Float64));
        for (uint64_t r = 0; r < t->row_count(); ++r)
            t->putDouble(r, c, 12);
    }
    m.geom_columnSave("Count_1");
    m.m_options->value_putBool("SolutionDirty", false);
    m.dataStore_save();
}

struct Shortcut {
    const char* name;
    void (DelayTimeAnalysisWidgets::*slot)();
    const char* title;
};

const std::vector<Shortcut>& shortcuts()
{
    static const std::vector<Shortcut> all = {
        {"assign weathering velocity", &DelayTimeAnalysisWidgets::menu_Model_AssignV0,
         "Cannot assign the weathering velocity"},
        {"percent of refractor velocity", &DelayTimeAnalysisWidgets::menu_Model_AssignPercentV1,
         "Cannot assign the weathering velocity"},
        {"hybrid", &DelayTimeAnalysisWidgets::menu_Model_Hybrid, "Cannot build the hybrid model"},
        {"constant refractor elevation", &DelayTimeAnalysisWidgets::menu_Model_AssignConstantZ1,
         "Cannot set the refractor elevation"},
        {"refractor from surface", &DelayTimeAnalysisWidgets::menu_Model_AssignZ1,
         "Cannot set the refractor elevation"},
    };
    return all;
}

// The refusal box as the user meets it: its title and its whole text.
struct Refusal {
    QString title, text;
};

ModalDriver::Action readRefusal(Refusal& seen, const std::string& grab = "")
{
    return [&seen, grab](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_TRUE(box);
        seen.title = box->windowTitle();
        seen.text = box->text();
        if (!grab.empty())
            showAndGrab(box, grab);
        ModalDriver::clickButton(box, "OK");
    };
}

} // namespace

TEST(DelayTimeNoModelFromNoPicks, ShortcutsAndStaticsRefuseDelayTimesNotSolvedFromPicks)
{
    struct State {
        const char* name;
        std::function<void(Model_DT&)> prepare;
        std::string reason;
    };
    const std::vector<State> states = {
        // A user's walk that ended without a model: branches dragged, their delay times copied, the analysis failed.
        {"branch dialog, analysis failed",
         [](Model_DT& m) {
             copiedFromBranchLines(m);
             m.m_options->value_putBool("SolutionDirty", true);
             m.dataStore_save();
         },
         "has no delay time solution from its picks: its branches or delay times changed since the last "
         "analysis that succeeded"},
        {"delay times from the branch lines, never analysed", copiedFromBranchLines,
         "has no delay time solution from picks: no shot or station has a delay time solved from picks"},
    };
    for (const State& s : states) {
        SCOPED_TRACE(s.name);
        BarWorkbench b(s.prepare);
        ASSERT_TRUE(b.bar) << b.w.f.built.out;
        QSignalSpy reloads(b.bar.get(), &DelayTimeAnalysisWidgets::reloadAll);
        const auto before = b.w.snapshot();
        for (const Shortcut& k : shortcuts()) {
            SCOPED_TRACE(k.name);
            Refusal seen;
            ModalDriver driver;
            driver.expect(k.title, readRefusal(seen, k.slot == shortcuts()[0].slot ? "NoModelFromNoPicks" : ""));
            capture([&] { (b.bar.get()->*k.slot)(); });
            driver.finish();
            EXPECT_EQ(seen.title, k.title);
            EXPECT_TRUE(seen.text.startsWith(QString(k.title) + ": the delay time model \"M\" ")) << seen.text.toStdString();
            EXPECT_TRUE(seen.text.contains(QString::fromStdString(s.reason))) << seen.text.toStdString();
            EXPECT_TRUE(seen.text.endsWith(kStep)) << seen.text.toStdString();
        }
        // Statics -> Shortcut says the same before its form.
        Refusal statics;
        ModalDriver driver;
        driver.expect("Cannot compute statics", readRefusal(statics, "NoStaticsFromNoPicks"));
        capture([&] { b.bar->m_staticsButton->statics_do_all(); });
        driver.finish();
        EXPECT_TRUE(statics.text.contains(QString::fromStdString(s.reason))) << statics.text.toStdString();
        EXPECT_TRUE(statics.text.endsWith(kStep)) << statics.text.toStdString();

        EXPECT_EQ(reloads.count(), 0);
        EXPECT_TRUE(b.w.snapshot() == before);
        EXPECT_FALSE(b.model->m_shotTable->column_exists("Elevation_1"));
    }
}

// A solved model builds its layers; copying the branch lines' delay times over it again makes it
// wait for the next analysis.
TEST(DelayTimeNoModelFromNoPicks, ASolvedModelPassesUntilItsDelayTimesAreCopiedFromTheBranches)
{
    BarWorkbench b(solvedFromPicks);
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    {
        ModalDriver driver;
        driver.press("Set weathering velocity", "OK");
        capture([&] { b.bar->menu_Model_AssignV0(); });
        driver.finish();
    }
    EXPECT_TRUE(b.model->m_shotTable->column_exists("Elevation_1"));
    EXPECT_TRUE(b.model->m_shotTable->column_exists("Velocity_0"));

    capture([&] { b.bar->branch_CopyShotStation(); });
    Refusal seen;
    ModalDriver driver;
    driver.expect("Cannot assign the weathering velocity", readRefusal(seen));
    capture([&] { b.bar->menu_Model_AssignV0(); });
    driver.finish();
    EXPECT_TRUE(seen.text.contains("has no delay time solution from its picks")) << seen.text.toStdString();
    auto description = QuandorFileSystem::singleton().dataStore_read(b.w.modelPath() + "/Description.file");
    EXPECT_TRUE(description->value_getBool("SolutionDirty", false));
}

// Statics -> Shortcut on a solved model ends with a message that names the column it made.
TEST(DelayTimeNoModelFromNoPicks, StaticsShortcutSaysItFinished)
{
    BarWorkbench b(solvedFromPicks);
    ASSERT_TRUE(b.bar) << b.w.f.built.out;
    {
        ModalDriver driver;
        driver.press("Set weathering velocity", "OK");
        capture([&] { b.bar->menu_Model_AssignV0(); });
        driver.finish();
    }
    QString said;
    ModalDriver driver;
    driver.expect("Compute statics", [](QWidget* w) {
        auto* form = w->findChild<StaticsComputationWidget*>();
        ASSERT_NE(form, nullptr);
        form->m_name->setText("Done");
        ModalDriver::clickButton(w, "OK");
    });
    driver.expect("Statics computed", [&](QWidget* w) {
        said = qobject_cast<QMessageBox*>(w)->text();
        showAndGrab(w, "StaticsComputed");
        ModalDriver::clickButton(w, "OK");
    });
    capture([&] { b.bar->m_staticsButton->statics_do_all(); });
    driver.finish();
    const QString expected = QString("Statics \"Statics_Done\" computed for %1 shots and %2 stations of model \"M\".")
                                 .arg(b.model->m_shotTable->row_count())
                                 .arg(b.model->m_stationTable->row_count());
    EXPECT_EQ(said, expected);
    EXPECT_TRUE(b.model->m_stationTable->column_exists("Statics_Done"));
}

// The history pane of the map view shows its newest entry after every reload.
TEST(DelayTimeWorkbenchSigns, HistoryPaneScrollsToItsNewestEntry)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkbenchHost host(w.f.merge);
    QuandorAppData::singleton().suggestions_set(false);
    DelayTimeWidget* window = nullptr;
    capture([&] { window = host.add_delaytime("M"); });
    ASSERT_TRUE(window && window->m_dt);
    host.tabs.resize(1300, 850);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    capture([&] {
        for (int i = 0; i < 120; ++i)
            window->m_dt->history_add("Entry " + std::to_string(i), false, false, i == 119);
        window->m_mapWidget->reloadHistory();
    });
    QListWidget* list = window->m_mapWidget->m_historyList;
    QApplication::processEvents();
    ASSERT_GT(list->count(), 120);
    EXPECT_EQ(list->item(list->count() - 1)->text(), "Entry 119");
    QScrollBar* bar = list->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the pane holds more than it shows";
    EXPECT_EQ(bar->value(), bar->maximum());
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    EXPECT_TRUE(list->viewport()->rect().contains(last.center())) << last.y();
    const QImage picture = showAndGrab(&host.tabs, "HistoryNewest");
    expectDrawn(picture, QRect(list->mapTo(&host.tabs, QPoint(0, 0)), list->size()), QColor(255, 255, 255));
}

// A change of a few femtometres reads as no change; every figure shows hundredths.
TEST(DelayTimeWorkbenchSigns, GeometryCorrectionShowsTheDisplaysPrecision)
{
    LineWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::shared_ptr<Model_DT> model;
    capture([&] {
        model = w.f.merge->delayTime("M", false);
        interpolateBranches(model);
    });
    DelayTimeGeometryWidget geometry(w.f.merge);
    auto gather = Gather::instance();
    capture([&] {
        geometry.setModel(model);
        w.f.merge->gather(gather, 1009, false, "Shot");
        model->m_shotTable->updateGather(gather, true, false, false);
        model->m_stationTable->updateGather(gather, true, false, false);
        model->m_branch->setBranch(gather);
        gather->filter("Trace", "Branch", 0.5, 10000);
        // Moved and moved back: what is left of the way there and back is rounding.
        const int32_t x = gather->m_dictionary->index("Shot", "Easting", DataType::Float64);
        const int32_t x0 = gather->m_dictionary->index("Shot", "Easting_Initial", DataType::Float64);
        for (int i = 0; i < gather->traceCount(); ++i) {
            auto t = gather->getTrace(i, false);
            const double initial = t->getHeader_Double(x0);
            t->putHeader_Double(x, initial + std::max(1.0, std::fabs(initial)) * 1e-12);
        }
        geometry.setGather(gather);
    });
    ASSERT_TRUE(geometry.m_update->m_valid) << geometry.m_update->m_message;
    ASSERT_NE(geometry.m_update->m_movedX, 0.0);
    ASSERT_LT(std::fabs(geometry.m_update->m_movedX), 1e-6);
    EXPECT_EQ(geometry.m_currentEasting->text(), "<font color=blue>0.00</font>");
    EXPECT_EQ(geometry.m_currentNorthing->text(), "<font color=blue>0.00</font>");
    const auto hundredths = [](double v) {
        const QString s = QString::asprintf("%.2f", v);
        return s == "-0.00" ? QString("0.00") : s;
    };
    EXPECT_EQ(geometry.m_predictedEasting->text(), hundredths(geometry.m_update->m_shiftX));
    EXPECT_EQ(geometry.m_predictedNorthing->text(), hundredths(geometry.m_update->m_shiftY));
    geometry.resize(420, 700);
    showAndGrab(&geometry, "GeometryPrecision");
}
