// The path through the AANS workbench as a user walks it: open the model's tab, import velocities
// in place, launch the model update, drag a profile line, and check a shot's picks against the
// second-order 3-D prediction; no step stalls the interface thread over 200 ms.

#include "AansWorkbench.h"
#include "Mouse.h"
#include "WorkerLatch.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_PickQCWidget.h"
#include "AANS/AANS_Profile.h"
#include "AANS/AANS_ProfileWidget.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/WorkerRun.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QWizard>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace Velmora;
using namespace QuandorTest;

namespace {

QAction* menuEntry(QWidget* bar, const QString& button, const QString& text)
{
    for (auto* b : bar->findChildren<QPushButton*>())
        if (b->text() == button && b->menu())
            for (QAction* a : b->menu()->actions())
                if (a->text() == text)
                    return a;
    ADD_FAILURE() << text.toStdString();
    return nullptr;
}

int countColour(const QImage& image, const QRect& rect, const QColor& colour)
{
    int n = 0;
    const QRect area = rect.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    return n;
}

} // namespace

TEST(AansWorkbenchPath, ImportUpdateLineAndPickCheck)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    StallMeter meter;
    AANS_ModelWidget* window = nullptr;
    qint64 stall = meter.measure([&] { capture([&] { window = host.add_aans("Area1"); }); });
    ASSERT_TRUE(window && window->model());
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));

    // Import velocities in place: the model changes, combos and profile window are refreshed,
    // the map waits for "Reload plot".
    const std::string file = w.f.root + "/points.csv";
    writeLatticePoints(file, 300, 200);
    const int reloads = window->m_reloads;
    QSignalSpy profiles(window->m_profileWidget, &AANS_ProfileWidget::profileChanged);
    const auto before = w.snapshot();
    ModalDriver driver;
    answerTextImport(driver, file);
    QAction* import = menuEntry(window->m_analysisWidget, "Import", "Import velocity from ASCII");
    ASSERT_TRUE(import);
    driver.press("into model Area1", "OK");
    stall = std::max(stall, meter.measure([&] { capture([&] { import->trigger(); }); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->m_analysisWidget->importing(); }, 60000));
    driver.finish();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_NE(w.snapshot(), before);
    EXPECT_FALSE(std::filesystem::exists(w.modelPath("Area1_ASCII")));
    EXPECT_EQ(window->m_reloads, reloads);
    EXPECT_EQ(profiles.count(), 1);
    ASSERT_TRUE(window->model()->m_modelGrid->setNearestIndices(1200, 1200));
    const int i = window->model()->m_modelGrid->m_nearestIndexX, j = window->model()->m_modelGrid->m_nearestIndexY;
    EXPECT_NEAR(window->model()->threeD_Get("Slowness")->get(i, j, 20), 0.25, 1e-3);
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == "Reload plot")
            capture([&] { b->click(); });
    EXPECT_EQ(window->m_reloads, reloads + 1);

    // The model update: one start of the AANS job.
    RecordingStarter starter;
    driver.expect("AANS model update", [](QWidget* wizard) { qobject_cast<QWizard*>(wizard)->accept(); });
    QAction* update = menuEntry(window->m_analysisWidget, "Analysis", "Batch job: Launch model update");
    ASSERT_TRUE(update);
    stall = std::max(stall, meter.measure([&] { capture([&] { update->trigger(); }); }));
    driver.finish();
    ASSERT_EQ(starter.starts().size(), 1u);
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(w.f.root + "/execution.data")->value_get("ClassName"),
              "AANS_Job_CPU");

    // A dragged line: the profile tab reloads twice (the merge's signal and the direct call).
    QWidget* painter = window->m_plot->m_painter;
    const Viewport2D& v = *window->m_plot->m_viewport;
    const QPoint from(PR_Pixels::x(v, 300), PR_Pixels::y(v, 1200)), to(PR_Pixels::x(v, 2100), PR_Pixels::y(v, 1300));
    profiles.clear();
    stall = std::max(stall, meter.measure([&] { capture([&] { drag(painter, from, to, Qt::LeftButton); }); }));
    EXPECT_EQ(profiles.count(), 2);
    ASSERT_TRUE(window->m_profileWidget->m_line);
    EXPECT_TRUE(window->m_profileWidget->m_profile->Valid);
    EXPECT_EQ(window->m_profileWidget->m_attributes[2]->currentText(), "Time");
    window->m_tabs->setCurrentIndex(1);
    showAndGrab(&host.tabs, "PathProfile");

    // Pick QC: the second-order prediction and a shot clicked on its map.
    window->m_tabs->setCurrentIndex(2);
    AANS_PickQCWidget* qc = window->m_pickQCWidget;
    QTest::qWait(0);
    capture([&] { qc->m_secondOrder->click(); });
    RefractionMapWidget* map = qc->m_map;
    capture([&] { map->reloadPlot(); });
    const Viewport2D& mv = *map->m_plot->m_viewport;
    stall = std::max(stall, meter.measure([&] {
        capture([&] { click(map->m_plot->m_painter, QPoint(PR_Pixels::x(mv, 1050), PR_Pixels::y(mv, 1050))); });
    }));
    ASSERT_TRUE(qc->m_displayGather);
    EXPECT_EQ(qc->m_predictions3D_2, 1);
    const QImage picture = showAndGrab(&host.tabs, "PathPickQC");
    const QRect gather(qc->m_gatherPlot->m_painter->mapTo(&host.tabs, QPoint(0, 0)), qc->m_gatherPlot->m_painter->size());
    EXPECT_GT(countColour(picture, gather, QColor(255, 0, 255)), 0);
    EXPECT_GT(countColour(picture, gather, QColor(255, 0, 0)), 0);
    EXPECT_GT(countColour(picture, gather, QColor(0, 0, 255)), 0);
    EXPECT_LE(stall, 200);
}

// While the text import's workers run, the AANS window is disabled (no menu of it opens to a
// click) and its progress bar says what runs; closing and deleting the window meanwhile ends
// nothing, and the import still reaches the model's files whole.
TEST(AansWorkbenchPath, TextImportHoldsTheWindowAndOutlivesItsDeletion)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    AANS_ModelWidget* window = nullptr;
    capture([&] { window = host.add_aans("Area1"); });
    ASSERT_TRUE(window && window->model());
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));

    const std::string file = w.f.root + "/points.csv";
    writeLatticePoints(file, 300, 200);
    const auto before = w.snapshot();

    // The interpolation's worker (the import's second) waits on this latch, which the test
    // opens once it has looked at the window and deleted it.
    WorkerLatch hold(2);
    QPointer<AANS_ModelWidget> alive(window);
    AANS_AnalysisWidget* bar = window->m_analysisWidget;
    QPushButton* modifications = nullptr;
    for (auto* b : bar->findChildren<QPushButton*>())
        if (b->text() == "Modifications")
            modifications = b;
    ASSERT_TRUE(modifications);
    bool seen = false, windowEnabled = true, buttonEnabled = true, menuOpened = true;
    QString format;
    QImage picture;
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (seen)
            return;
        if (!bar->m_progress->isHidden() && bar->m_progress->format().startsWith("Interpolating")) {
            seen = true;
            windowEnabled = window->isEnabled();
            buttonEnabled = modifications->isEnabled();
            QTest::mouseClick(modifications, Qt::LeftButton);
            menuOpened = QApplication::activePopupWidget() != nullptr;
            format = bar->m_progress->format();
            picture = showAndGrab(&host.tabs, "ImportRunning");
            host.tabs.close();
            delete window;
            hold.open();
        } else if (waited.elapsed() > 60000) {
            // Never seen: let the workers go so that the test ends and fails.
            seen = true;
            hold.open();
        }
    });
    poll.start(5);
    ModalDriver driver;
    answerTextImport(driver, file);
    QAction* import = menuEntry(bar, "Import", "Import velocity from ASCII");
    ASSERT_TRUE(import);
    capture([&] { import->trigger(); });
    // The window is gone before the interpolation ends; its end reaches only the model's files.
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen && WorkerRun::running() == 0; }, 120000));
    driver.finish();
    poll.stop();
    hold.close();

    ASSERT_TRUE(seen);
    EXPECT_FALSE(alive);
    EXPECT_FALSE(windowEnabled);
    EXPECT_FALSE(buttonEnabled);
    EXPECT_FALSE(menuOpened);
    // Held before the columns are counted.
    EXPECT_EQ(format, "Interpolating columns");
    EXPECT_FALSE(picture.isNull());
    // What the workers wrote is on disk, read back by a model of its own.
    EXPECT_NE(w.snapshot(), before);
    AANS_Model reread(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
    ASSERT_TRUE(reread.m_modelGrid->setNearestIndices(1200, 1200));
    const int i = reread.m_modelGrid->m_nearestIndexX, j = reread.m_modelGrid->m_nearestIndexY;
    EXPECT_NEAR(reread.threeD_Get("Slowness")->get(i, j, 20), 0.25, 1e-3);
    // The model the merge hands out took the import too, though its window went before the end.
    QCoreApplication::processEvents();
    const auto held = w.f.merge->aans_get("Area1", false);
    ASSERT_TRUE(held);
    EXPECT_NEAR(held->threeD_Get("Slowness")->get(i, j, 20), 0.25, 1e-3);
}

// While an import's worker is held (on a latch the test opens only once the click was taken), the
// AANS window is greyed with its progress and another window of the program takes a click: the
// import holds no event loop of its own. Then the import ends with its message and the window
// is usable again.
TEST(AansWorkbenchPath, AnotherWindowTakesAClickWhileAnImportRuns)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    AANS_ModelWidget* window = nullptr;
    capture([&] { window = host.add_aans("Area1"); });
    ASSERT_TRUE(window && window->model());
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    QWidget other;
    other.setWindowTitle("Other window");
    auto* button = new QPushButton("Take a click", &other);
    button->resize(200, 60);
    other.resize(240, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    const std::string file = w.f.root + "/points.csv";
    writeLatticePoints(file, 300, 0);

    WorkerLatch latch;

    bool clickedWhileHeld = false;
    QObject::connect(button, &QPushButton::clicked, [&] {
        clickedWhileHeld = latch.entered() > 0 && !latch.isOpen();
    });
    ModalDriver driver;
    answerTextImport(driver, file);
    driver.press("Read 81 points of points.csv into model Area1.", "OK");
    AANS_AnalysisWidget* bar = window->m_analysisWidget;
    QAction* import = menuEntry(bar, "Import", "Import velocity from ASCII");
    ASSERT_TRUE(import);
    capture([&] { import->trigger(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() > 0; }, 20000));
    EXPECT_TRUE(bar->importing());
    EXPECT_FALSE(window->isEnabled());
    EXPECT_TRUE(bar->m_progress->isVisible());
    EXPECT_EQ(bar->m_progress->format(), "Reading points");
    const QImage greyed = showAndGrab(&host.tabs, "ImportGreyed");
    // The click as the window system gives it, to the other window's own surface.
    const QPoint at = button->mapTo(&other, button->rect().center());
    QTest::mouseClick(other.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
    const bool taken = QTest::qWaitFor([&] { return clickedWhileHeld; }, 20000);
    latch.open();
    EXPECT_TRUE(taken);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar->importing(); }, 60000));
    driver.finish();
    latch.close();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(bar->m_progress->isVisible());
    // The greyed window: its menu buttons' text light grey while the import ran, dark after.
    QPushButton* importButton = nullptr;
    for (auto* b : bar->findChildren<QPushButton*>())
        if (b->text() == "Import")
            importButton = b;
    ASSERT_TRUE(importButton);
    const QRect face(importButton->mapTo(&host.tabs, QPoint(0, 0)), importButton->size());
    const QImage enabled = showAndGrab(&host.tabs, "ImportEnded");
    EXPECT_EQ(countDark(greyed, face), 0);
    EXPECT_GT(countDark(enabled, face), 0);
}
