// The AANS window's layer edits and blending functions leave the interface thread: chosen from
// the menu as a user does, an edit runs on a worker (held on a latch, never timed) with the
// window greyed and its row saying what it does, every other window of the model waiting,
// windows of other models answering and a second work refused with words; its result lands
// after, as an independent computation gives it. A window closed meanwhile gets nothing while the
// folder holds the edit whole; an edit refused at its save, or whose copy cannot be saved, says
// why and leaves the model as it was.

#include "AansWorkbench.h"
#include "FailingSave.h"
#include "SteppedChild.h"
#include "ThreadOverride.h"
#include "WorkerLatch.h"
#include "../TomoWindows.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The entry of one of the row's menus taken as the menu takes it (its action triggered), its
// dialog answered by `answer`.
void choose(ModalDriver& driver, AANS_AnalysisWidget* row, const QString& menu, const QString& entry,
            const std::function<void(ModalDriver&)>& answer)
{
    QPushButton* b = button(row, menu);
    ASSERT_TRUE(b && b->menu());
    QAction* action = nullptr;
    for (QAction* a : b->menu()->actions())
        if (a->text() == entry)
            action = a;
    ASSERT_TRUE(action) << entry.toStdString();
    answer(driver);
    capture([&] { action->trigger(); });
}

// Every level of the attribute at radius 5, written into the window's model.
void smoothEveryLevel(ModalDriver& driver)
{
    driver.press("Smooth selected layers", "OK", [](QWidget* d) {
        writeInPlace(d);
        auto* bottom = field<ComboStringList>(d, "Bottom layer");
        ASSERT_TRUE(bottom);
        bottom->setCurrentIndex(bottom->count() - 1);
    });
}

void topLevelTo5000(ModalDriver& driver)
{
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) {
        writeInPlace(d);
        setField(d, "Velocity at top", "5000");
    });
}

// The window's layer velocities set as the driver answers the dialog, until the work has ended.
void setLayerVelocity(AANS_ModelWidget* window, ModalDriver& driver)
{
    capture([&] {
        window->m_analysisWidget->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(worksEnded());
    });
    driver.finish();
}

// The layer k of an array and whether each column is smoothed (covered and held), as text rows.
void writeLayer(const Partial3D_Float& array, const Array_Bool_2D& covered, int nx, int ny, int k,
                const std::string& values, const std::string& usable)
{
    std::ofstream v(values), u(usable);
    v.precision(9);
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            const bool use = covered.get(i, j) && array.m_pData[i][j];
            v << (use ? array.m_pData[i][j][k] : 0.0f) << (j + 1 < ny ? " " : "\n");
            u << (use ? 1 : 0) << (j + 1 < ny ? " " : "\n");
        }
    }
}

// The smoothing as its formula states it, by NumPy: at each usable node the mean of the usable
// nodes of the square of half-width r around it, weighted 1 / (|di| + |dj| + 1).
std::vector<double> smoothedByNumpy(const std::string& values, const std::string& usable, int r)
{
    const std::string script = "import numpy as np, sys\n"
                               "v = np.loadtxt(sys.argv[1], ndmin=2); u = np.loadtxt(sys.argv[2], ndmin=2) > 0\n"
                               "r = int(sys.argv[3]); nx, ny = v.shape; out = v.copy()\n"
                               "for i in range(nx):\n"
                               "    for j in range(ny):\n"
                               "        if not u[i, j]: continue\n"
                               "        a, b = max(i - r, 0), min(i + r, nx - 1) + 1\n"
                               "        c, d = max(j - r, 0), min(j + r, ny - 1) + 1\n"
                               "        I, J = np.meshgrid(np.arange(a, b), np.arange(c, d), indexing='ij')\n"
                               "        w = u[a:b, c:d] / (np.abs(I - i) + np.abs(J - j) + 1.0)\n"
                               "        out[i, j] = (w * v[a:b, c:d]).sum() / (w.sum() + 1e-12)\n"
                               "print(' '.join(repr(x) for x in out.ravel()))\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, values, usable, std::to_string(r)}, &status);
    EXPECT_EQ(status, 0) << out;
    std::vector<double> numbers;
    std::istringstream in(out);
    for (double x = 0; in >> x;)
        numbers.push_back(x);
    return numbers;
}

} // namespace

TEST(AansEditWork, HorizontalSmoothingRunsOnAWorkerAndGivesTheWeightedMeanOfItsNeighbours)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no /usr/bin/python3";
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    ASSERT_TRUE(w.createModel("Area2"));
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    const auto [a, b, other] = openTabs(host, "Area1", "Area1", "Area2");
    ASSERT_TRUE(a->model() && other->model());
    const auto model = a->model();
    // Slowness that changes from node to node, so that the smoothing shows.
    auto slowness = model->threeD_Get("Slowness");
    const int nx = model->m_modelGrid->m_nodeCountX, ny = model->m_modelGrid->m_nodeCountY;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if (float* c = slowness->m_pData[i][j])
                for (int k = 0; k < slowness->m_length3; ++k)
                    c[k] = 0.2f + 0.03f * ((i * 7 + j * 3 + k) % 11);
    const int level = slowness->m_length3 / 2;
    const auto covered = model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    const std::string values = w.f.root + "/layer.txt", usable = w.f.root + "/usable.txt";
    writeLayer(*slowness, *covered, nx, ny, level, values, usable);
    const std::vector<double> expected = smoothedByNumpy(values, usable, 5);
    ASSERT_EQ(expected.size(), size_t(nx) * ny);

    AANS_AnalysisWidget* rowA = a->m_analysisWidget;
    AANS_AnalysisWidget* rowB = b->m_analysisWidget;
    host.tabs.setCurrentWidget(a);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
    WorkerLatch latch;
    ModalDriver driver;
    choose(driver, rowA, "Modifications", "Horizontal smoothing - any attribute", smoothEveryLevel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    driver.finish();

    // A greyed, its row saying what it does; B waiting, and saying for what.
    EXPECT_TRUE(rowA->editing());
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(rowA->m_progress->isHidden());
    EXPECT_EQ(rowA->m_progress->text(), "Smoothing Velocity horizontally");
    EXPECT_FALSE(rowB->isEnabled());
    EXPECT_EQ(rowB->m_progress->text(), "Waiting for the horizontal smoothing of Area1");
    const QImage greyed = showAndGrab(&host.tabs, "TheWindowGreyedWhileItSmooths");
    const QRect line = inside(&host.tabs, rowA->m_progress);
    EXPECT_GT(countDark(greyed, line), 0) << "the row's line says nothing";
    // The model and what the windows draw are as they were meanwhile.
    EXPECT_EQ(model->threeD_Get("Slowness"), slowness);

    // A window of another model answers a click.
    host.tabs.setCurrentWidget(other);
    ASSERT_TRUE(other->isEnabled());
    QTest::mouseClick(other->m_radDepth, Qt::LeftButton);
    EXPECT_TRUE(other->m_radDepth->isChecked());

    // A second work on the model, asked for all the same, is refused with the reason.
    QString refusal;
    driver.press("Smooth selected layers", "OK", writeInPlace);
    driver.press("The model is busy", "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
    capture([&] { rowB->menu_Modify_SmoothV(); });
    driver.finish();
    EXPECT_TRUE(refusal.contains("The model is busy with the horizontal smoothing of Area1.")) << refusal.toStdString();

    QSignalSpy modified(rowA, &AANS_AnalysisWidget::dataModified);
    latch.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    latch.close();
    EXPECT_FALSE(rowA->editing());
    EXPECT_TRUE(a->isEnabled());
    EXPECT_EQ(rowA->m_progress->text().toStdString(), "The horizontal smoothing is saved in model Area1.");
    EXPECT_TRUE(rowB->isEnabled());
    EXPECT_EQ(modified.count(), 1);
    // The model took an array of its own; every usable node is the weighted mean NumPy gives, in
    // memory and on disk; the array the windows drew meanwhile was not written.
    const auto smoothed = model->threeD_Get("Slowness");
    EXPECT_NE(smoothed, slowness);
    EXPECT_EQ(b->model(), model);
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = w.read(); });
    const auto stored = reread->threeD_Get("Slowness");
    int compared = 0, changed = 0;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            if (!covered->get(i, j) || !smoothed->m_pData[i][j])
                continue;
            ++compared;
            changed += std::fabs(expected[size_t(i) * ny + j] - slowness->m_pData[i][j][level]) > 1e-3;
            EXPECT_NEAR(smoothed->m_pData[i][j][level], expected[size_t(i) * ny + j], 2e-6) << i << " " << j;
            EXPECT_EQ(stored->m_pData[i][j][level], smoothed->m_pData[i][j][level]) << i << " " << j;
            EXPECT_EQ(slowness->m_pData[i][j][level], 0.2f + 0.03f * ((i * 7 + j * 3 + level) % 11)) << i << " " << j;
        }
    EXPECT_GT(compared, 20);
    EXPECT_GT(changed, compared / 2) << "the smoothing changes too little to be seen";
    host.tabs.setCurrentWidget(a);
    showAndGrab(&host.tabs, "TheSmoothingLanded");
    expectWorkersEnded();
}

TEST(AansEditWork, AWindowClosedDuringAnEditGetsNothingAndTheFolderHoldsTheEditWhole)
{
    OpenAans o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out << o.w.made.out;
    AANS_ModelWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const float top = middleSlowness(*a->model(), 0);
    ASSERT_GT(std::fabs(top - 0.2f), 1e-3f);
    WorkerLatch latch;
    ModalDriver driver;
    topLevelTo5000(driver);
    capture([&] { a->m_analysisWidget->menu_Modify_SetLayerVelocity(); });
    driver.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    int delivered = -1;
    WorkerRun::setResultHook([&](bool reached) { delivered = reached; });
    // The tab closed, as its user closes it.
    delete a;
    latch.open();
    const Captured out = capture([&] { EXPECT_TRUE(worksEnded()); });
    WorkerRun::setResultHook({});
    latch.close();
    EXPECT_EQ(delivered, 0) << "the end reached a window that was gone";
    EXPECT_TRUE(out.printed("ModelWork: the layer velocities of Area1 ended after its window was closed: saved"))
        << out.out;
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = o.w.read(); });
    EXPECT_NEAR(middleSlowness(*reread, 0), 1000.0f / 5000, 1e-5f);
    expectWorkersEnded();
}

TEST(AansEditWork, AnEditRefusedAtItsSaveOrWhoseCopyCannotBeSavedSaysWhyAndLeavesTheModelAsItWas)
{
    OpenAans o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out << o.w.made.out;
    AANS_ModelWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const auto model = a->model();
    const float top = middleSlowness(*model, 0);
    const auto original = o.w.snapshot();

    // Another run holds the model's folder: the edit's save is refused at once, and said.
    SteppedChild holder([&](const SteppedChild::Side& side) -> int {
        FolderLock lock(o.w.modelPath());
        side.sayAndStay(lock.locked() ? 'l' : 'x');
    });
    ASSERT_EQ(holder.next(), 'l');
    QString told;
    ModalDriver driver;
    topLevelTo5000(driver);
    driver.press(ModelEditSave::Title, "OK", [&](QWidget* d) { told = ModalDriver::titleOrText(d); });
    setLayerVelocity(a, driver);
    holder.kill();
    EXPECT_TRUE(told.contains("The edit of the model Area1 is not saved: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("The model keeps what it held before the edit.")) << told.toStdString();
    EXPECT_FLOAT_EQ(middleSlowness(*model, 0), top);
    EXPECT_EQ(a->model(), model);
    EXPECT_EQ(o.w.snapshot(), original);

    // A copy that cannot be saved: the copy's own words, nothing of it left, the model as it was.
    const auto folders = folderFiles(o.w.f.merge->path_sub("AANS"));
    {
        FailingSave failing(0);
        driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) { setField(d, "Velocity at top", "5000"); });
        driver.press("Model Area1_SetLayer could not be saved", "OK", [](QWidget* box) {
            EXPECT_TRUE(ModalDriver::titleOrText(box).contains("Cannot create new model"));
        });
        setLayerVelocity(a, driver);
        EXPECT_TRUE(failing.m_failed);
    }
    EXPECT_FALSE(std::filesystem::exists(o.w.modelPath("Area1_SetLayer")));
    EXPECT_EQ(folderFiles(o.w.f.merge->path_sub("AANS")), folders);
    EXPECT_EQ(o.w.snapshot(), original);
    EXPECT_FLOAT_EQ(middleSlowness(*model, 0), top);

    // Once the folder is free the same edit is made.
    topLevelTo5000(driver);
    setLayerVelocity(a, driver);
    EXPECT_NEAR(middleSlowness(*a->model(), 0), 1000.0f / 5000, 1e-5f);
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = o.w.read(); });
    EXPECT_NEAR(middleSlowness(*reread, 0), 1000.0f / 5000, 1e-5f);
    expectWorkersEnded();
}

// The horizontal smoothing counts its layers: held after its first layers (on the worker's
// count, never timed; two threads, each held after one layer), the row's bar runs over the
// levels the edit smooths.
TEST(AansEditWork, TheHorizontalSmoothingCountsItsLayersOnTheRowsBar)
{
    OpenAans o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    AANS_AnalysisWidget* row = o.window->m_analysisWidget;
    const int levels = o.window->model()->m_nodeCountZ;
    ASSERT_GT(levels, 4);
    o.host.tabs.resize(1400, 900);
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    const CapOverride threads(2);
    ProgressHold hold;
    ModalDriver driver;
    choose(driver, row, "Modifications", "Horizontal smoothing - any attribute", smoothEveryLevel);
    driver.finish();
    const bool shown = QTest::qWaitFor(
        [&] { return row->m_progress->maximum() == levels && row->m_progress->value() >= 1; }, 20000);
    const QString text = row->m_progress->text();
    const int value = row->m_progress->value(), maximum = row->m_progress->maximum();
    const auto [done, total] = hold.doneOf();
    const QImage held = showAndGrab(&o.host.tabs, "TheSmoothingCountsItsLayers");
    // Where the line was drawn: its end's words make it wider.
    const QRect bar = inside(&o.host.tabs, row->m_progress);
    hold.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    EXPECT_TRUE(shown) << "the bar shows " << value << " of " << maximum;
    EXPECT_EQ(text, "Smoothing Velocity horizontally");
    EXPECT_EQ(total, levels);
    EXPECT_GE(done, 1);
    EXPECT_LE(done, 2);
    EXPECT_LE(value, 2);
    EXPECT_GT(countDark(held, bar), 0) << "the row's line says nothing";
    // The filled part of the bar at its left end, none at its right end (past the text).
    const auto strip = [&](int from) { return QRect(from, bar.top() + 3, 3, bar.height() - 6); };
    EXPECT_GT(countDark(held, strip(bar.left() + 3)), countDark(held, strip(bar.right() - 6)))
        << "the bar shows no layer done";
    EXPECT_EQ(row->m_progress->text().toStdString(), "The horizontal smoothing is saved in model Area1.");
    expectWorkersEnded();
}

// The horizontal smoothing says its end as the user meets it: the row's line says that it is
// saved in the model (drawn whole, bar full), and the model's history, in the folder and in the
// window's History tab, holds a line of it with its attribute, radii and layers.
TEST(AansEditWork, TheHorizontalSmoothingSaysItsEndOnTheRowsLineAndInTheHistory)
{
    OpenAans o;
    ASSERT_TRUE(o.window && o.window->model()) << o.opened.out;
    AANS_AnalysisWidget* row = o.window->m_analysisWidget;
    const std::vector<std::string> layers = o.window->model()->elevation_List();
    ASSERT_GT(layers.size(), 2u);
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));
    ModalDriver driver;
    choose(driver, row, "Modifications", "Horizontal smoothing - any attribute", smoothEveryLevel);
    capture([&] { EXPECT_TRUE(worksEnded()); });
    driver.finish();

    const QString said = "The horizontal smoothing is saved in model Area1.";
    EXPECT_EQ(row->m_progress->text().toStdString(), said.toStdString());
    EXPECT_TRUE(row->m_progress->isVisible());
    EXPECT_EQ(row->m_progress->value(), row->m_progress->maximum());
    EXPECT_GE(row->m_progress->width(), row->m_progress->fontMetrics().horizontalAdvance(said))
        << "the line is cut";
    const QImage ended = showAndGrab(&o.host.tabs, "TheSmoothingSaysItsEnd");
    const QRect line = inside(&o.host.tabs, row->m_progress);
    EXPECT_GT(countDark(ended, line), 0) << "the row's line says nothing";
    // The window's picture of the line is the line's own (inside its rounded frame): nothing of
    // the row is drawn over it.
    const QImage own = row->m_progress->grab().toImage().convertToFormat(ended.format());
    EXPECT_EQ(countChanged(ended.copy(line), own, QRect(QPoint(0, 0), own.size()).adjusted(2, 2, -2, -2)), 0);

    const std::string history = "Horizontal smoothing of Velocity: radius 5 to 5, layers " + layers.front() + " to " +
                                layers.back();
    std::shared_ptr<AANS_Model> reread;
    capture([&] { reread = o.w.read(); });
    const std::vector<std::string> lines = reread->history_read();
    EXPECT_NE(std::find(lines.begin(), lines.end(), history), lines.end()) << "no history line " << history;
    // As its user reads it: the History tab's "Reload history".
    QPushButton* reloadHistory = button(o.window, "Reload history");
    ASSERT_TRUE(reloadHistory);
    reloadHistory->click();
    EXPECT_FALSE(o.window->m_history->findItems(Utf8::toQt(history), Qt::MatchExactly).isEmpty())
        << "the window's history does not show it";
    expectWorkersEnded();
}
