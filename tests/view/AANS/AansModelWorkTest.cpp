// Every AANS window of a model waits while an import or a reload of that model runs, whichever
// window started it: its controls greyed and its row saying what it waits for, and an edit asked
// for meanwhile refused with that reason, so that no edit writes the arrays the import's worker
// reads, nor is dropped when the model takes the import. (Run under ThreadSanitizer too.)

#include "AansWorkbench.h"
#include "ModelWorksEnded.h"
#include "NoEditRefusal.h"
#include "WorkerLatch.h"
#include "../TomoWindows.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelWork.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QApplication>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(AansModelWork, AnEditInASecondWindowDuringAnImportIsRefusedWithTheReasonAndMadeAfterIt)
{
    // Two windows of one model, as two project windows of one process open them: A imports text
    // points (velocity 4000 everywhere, slowness 0.25); while A's worker interpolates, B waits,
    // and B's layer edit (level 0 to 5000, slowness 0.2) is refused with the reason; made again
    // once the import is in, the model holds both.
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    const auto [a, b] = openTabs(host, "Area1", "Area1");
    ASSERT_TRUE(a->model());
    ASSERT_EQ(b->model(), a->model());
    const auto model = a->model();
    const float top = middleSlowness(*model, 0);
    ASSERT_GT(std::fabs(top - 0.25f), 1e-2f);
    ASSERT_GT(std::fabs(top - 1000.0f / 5000), 1e-3f);
    const std::string file = w.f.root + "/points.csv";
    writeLatticePoints(file, 100, 100);

    // The import's second worker, the interpolation, is held until B has tried its edit.
    WorkerLatch latch(2);
    ModalDriver driver;
    answerTextImport(driver, file);
    QString refusal;
    QImage waiting;
    const auto toFiveThousand = [](QWidget* d) {
        writeInPlace(d);
        setField(d, "Velocity at top", "5000");
    };
    driver.press("Modify velocity of selected layers", "OK", toFiveThousand);
    driver.press("The model is busy", "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
    driver.press("into model Area1.", "OK");
    driver.press("Modify velocity of selected layers", "OK", toFiveThousand);
    AANS_AnalysisWidget* rowA = a->m_analysisWidget;
    AANS_AnalysisWidget* rowB = b->m_analysisWidget;
    capture([&] { rowA->menu_Import_Vel_ASCII(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 2; }, 20000));

    // B waits, greyed, and says for what.
    host.tabs.setCurrentWidget(b);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    EXPECT_FALSE(rowB->isEnabled());
    EXPECT_FALSE(b->m_tabs->isEnabled());
    EXPECT_FALSE(rowB->m_progress->isHidden());
    EXPECT_EQ(rowB->m_progress->text(), "Waiting for the import into Area1");
    waiting = showAndGrab(&host.tabs, "SecondWindowWaitsForTheImport");
    EXPECT_FALSE(waiting.isNull());
    // As its user meets it: the row's menu does not open.
    expectNoMenuOpens(button(rowB, "Modifications"));
    // Asked for all the same: refused with the reason, nothing written.
    capture([&] { rowB->menu_Modify_SetLayerVelocity(); });
    EXPECT_TRUE(refusal.contains("The model is busy with the import into Area1.")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("The edit is not made: try again once it has ended.")) << refusal.toStdString();
    EXPECT_FLOAT_EQ(middleSlowness(*model, 0), top);

    latch.open();
    capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !rowA->importing(); }, 60000)); });
    EXPECT_TRUE(rowB->isEnabled());
    EXPECT_TRUE(b->m_tabs->isEnabled());
    EXPECT_TRUE(rowB->m_progress->isHidden());
    EXPECT_NEAR(middleSlowness(*model, 20), 0.25f, 1e-3f);

    // The edit made now: the model holds the import and the edit, in memory and on disk.
    capture([&] {
        rowB->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
    latch.close();
    EXPECT_NEAR(middleSlowness(*model, 0), 1000.0f / 5000, 1e-4f);
    EXPECT_NEAR(middleSlowness(*model, 20), 0.25f, 1e-3f);
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = w.read(); });
    EXPECT_NEAR(middleSlowness(*reread, 0), 1000.0f / 5000, 1e-4f);
    EXPECT_NEAR(middleSlowness(*reread, 20), 0.25f, 1e-3f);
    expectWorkersEnded();
}

TEST(AansModelWork, EveryWindowOfTheModelWaitsWhileOneReadsItAgain)
{
    // B's "Reload all data" held on its worker: A, another window of the model, waits greyed with
    // the reason until the read is in; a window of another model does not.
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    ASSERT_TRUE(w.createModel("Area2"));
    AansHost host(w.f.merge);
    const auto [a, b, other] = openTabs(host, "Area1", "Area1", "Area2");
    ASSERT_TRUE(a->model() && b->model() && other->model());
    WorkerLatch latch;
    capture([&] { button(b, "Reload all data")->click(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    EXPECT_TRUE(b->reading());
    EXPECT_FALSE(a->m_analysisWidget->isEnabled());
    EXPECT_EQ(a->m_analysisWidget->m_progress->text(),
              "Waiting for the reading of Area1 again");
    EXPECT_TRUE(other->m_analysisWidget->isEnabled());
    EXPECT_TRUE(other->m_analysisWidget->m_progress->isHidden());
    latch.open();
    capture([&] { EXPECT_TRUE(QTest::qWaitFor([&] { return !b->reading(); }, 60000)); });
    EXPECT_TRUE(a->m_analysisWidget->isEnabled());
    EXPECT_TRUE(a->m_analysisWidget->m_progress->isHidden());
    EXPECT_TRUE(b->m_analysisWidget->isEnabled());
    EXPECT_TRUE(b->isEnabled());
    latch.close();
    expectWorkersEnded();
}

TEST(AansModelWork, AnEditConfirmedWhileAnotherWindowReadsTheModelAgainWaitsForTheReadingAndIsMade)
{
    // A's layer edit (level 0 to 5000, slowness 0.2) is confirmed while B's "Reload all data" is
    // held on its worker, started while A's dialog was up: the edit is not refused for a reading,
    // it waits for it, and once the reading is in it is made, in the model both windows draw and
    // in its folder.
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    const auto [a, b] = openTabs(host, "Area1", "Area1");
    ASSERT_TRUE(a->model() && b->model());
    ASSERT_GT(std::fabs(middleSlowness(*a->model(), 0) - 1000.0f / 5000), 1e-3f);
    WorkerLatch latch;
    NoRefusal busy("The model is busy");
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK", [&](QWidget* d) {
        writeInPlace(d);
        setField(d, "Velocity at top", "5000");
        button(b, "Reload all data")->click();
        EXPECT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    });
    AANS_AnalysisWidget* rowA = a->m_analysisWidget;
    capture([&] { rowA->menu_Modify_SetLayerVelocity(); });
    EXPECT_TRUE(b->reading());
    EXPECT_TRUE(ModelWork::working(a->model()->m_path)) << "the edit was not started";

    latch.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    driver.finish();
    latch.close();
    EXPECT_TRUE(busy.met.empty()) << busy.met.front().toStdString();
    EXPECT_FALSE(b->reading());
    ASSERT_EQ(a->model(), b->model());
    EXPECT_NEAR(middleSlowness(*a->model(), 0), 1000.0f / 5000, 1e-4f);
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = w.read(); });
    EXPECT_NEAR(middleSlowness(*reread, 0), 1000.0f / 5000, 1e-4f);
    EXPECT_TRUE(rowA->isEnabled());
    expectWorkersEnded();
}
