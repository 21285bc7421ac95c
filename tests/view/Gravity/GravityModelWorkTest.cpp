// The gravity model window's imports and forward computation leave the interface thread: the
// window greyed with a line naming the work, every other window of the model waiting with it,
// windows of other models answering, a second work refused with words, the result landed in
// every window of the model once saved as one set; a window closed meanwhile gets nothing, and a
// save that fails says why and leaves the model as it was. Workers are held on a latch, never
// timed.

#include "GravityViewFixture.h"
#include "../../core/Gravity/GravityFixture.h"
#include "LockWaiters.h"
#include "SteppedChild.h"
#include "WorkerLatch.h"

#include "Gravity/GravityGridProfileWidgets.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProjectWidget.h"
#include "Shared/ColorLabel.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"

#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <QSignalSpy>

#include <cerrno>
#include <chrono>
#include <cmath>

#include <poll.h>

using namespace Velmora;
using namespace GravityViewTest;
using GravityTest::allCells;

namespace {

constexpr double kFeet = 0.30480370641307;
constexpr double kG = 6.674e-11;

// A project "P" with models of nx × ny nodes every 100 ft from (0, 0), 10 layers of 100 ft under
// a flat surface at 1000, the acquisition at 1000, every node measured ("Tzz", "Txx" valid), density
// 2 and three grids "A", "B", "C".
struct Models {
    TempDir dir;
    std::shared_ptr<GravityProject> project;

    Models()
    {
        colourScales();
        capture([&] { project = std::make_shared<GravityProject>(dir.str(), "P"); });
    }

    void add(const std::string& name, int nx, int ny)
    {
        capture([&] {
            const auto surface = GravityTest::points({{50, 50, 1000}});
            GravityModel m(name, project->model_path(name), 0, 0, 100, nx, ny, 8, 0, 1, 10, surface, 1, false);
            for (const char* grid : {"Tzz", "Txx", "A", "B", "C"}) {
                auto g = m.grid_get(grid);
                g->m_valid->clear(true);
                for (int i = 0; i < nx; ++i)
                    for (int j = 0; j < ny; ++j)
                        g->m_values->m_data[i][j] = grid[0] * 10.0 + i + 0.5 * j;
            }
            m.grid_get("AcquisitionElevation")->m_values->clear(1000.0);
            m.grid_save();
        });
    }

    GravityModelWidget* window(QTabWidget& host, const std::string& name)
    {
        GravityModelWidget* w = nullptr;
        capture([&] { w = new GravityModelWidget(project, name); });
        host.addTab(w, QString::fromStdString(name));
        return whenOpened(w);
    }

    std::shared_ptr<GravityModel> reopen(const std::string& name)
    {
        std::shared_ptr<GravityModel> m;
        capture([&] { m = project->model_get(name); });
        return m;
    }
};

// Plain-layout points "x y 7 z 2.5" on a lattice over the model and its depths: density 2.5 at
// every node once interpolated, whatever the weights.
std::string writeConstantPoints(const std::filesystem::path& folder, int nx, int ny)
{
    std::string text;
    for (int i = 0; i < nx; i += 2)
        for (int j = 0; j < ny; j += 2)
            for (int z = 50; z < 1000; z += 100)
                text += std::to_string(100 * i) + " " + std::to_string(100 * j) + " 7 " + std::to_string(z) + " 2.5\n";
    const std::string path = (folder / "points.txt").string();
    writeText(path, text);
    return path;
}

void answerImport(ModalDriver& driver, const std::string& file)
{
    driver.press("Import from ASCII file", "OK", [file](QWidget* d) { setText(d, 0, QString::fromStdString(file)); });
}

QRect inside(QWidget* top, QWidget* child) { return QRect(child->mapTo(top, QPoint(0, 0)), child->size()); }

} // namespace

TEST(GravityModelWork, AnImportGreysEveryWindowOfTheModelAndLandsInAllOfThemAfter)
{
    Models f;
    f.add("M", 20, 16);
    f.add("Other", 8, 8);
    QTabWidget host;
    host.resize(1300, 1000);
    GravityModelWidget* a = f.window(host, "M");
    GravityModelWidget* b = f.window(host, "M");
    GravityModelWidget* other = f.window(host, "Other");
    ASSERT_TRUE(a->m_model && b->m_model && other->m_model);
    ASSERT_NE(a->m_model, b->m_model);
    const std::string file = writeConstantPoints(f.dir.path(), 20, 16);
    host.setCurrentWidget(a);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const QImage before = showAndGrab(&host, "BeforeTheImport");

    WorkerLatch latch;
    ModalDriver driver;
    answerImport(driver, file);
    QString refusal;
    driver.press("The model is busy", "OK", [&](QWidget* d) { refusal = ModalDriver::titleOrText(d); });
    driver.press("The model is busy", "OK");
    capture([&] { QTest::mouseClick(button(a, "Import ASCII file"), Qt::LeftButton); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));

    // A is greyed with its line; B, the other window of the model, waits and says for what.
    EXPECT_TRUE(a->working());
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(a->m_workLine->isVisible());
    EXPECT_EQ(a->m_workLine->text(), "Reading points.txt");
    EXPECT_FALSE(b->m_tabs->isEnabled());
    EXPECT_EQ(b->m_workLine->text(), "Waiting for the import into M");
    const QImage greyed = showAndGrab(&host, "TheWindowGreyedWithItsLine");
    const QRect importButton = inside(&host, button(a, "Import ASCII file"));
    EXPECT_LT(countDark(greyed, importButton), countDark(before, importButton)) << "the window is not greyed";
    EXPECT_GT(countDark(greyed, inside(&host, a->m_workLine)), 20) << "the line says nothing";

    // A window of another model answers a click meanwhile.
    host.setCurrentWidget(other);
    EXPECT_TRUE(other->isEnabled());
    QTest::mouseClick(other->m_showGrid2, Qt::LeftButton);
    EXPECT_TRUE(other->m_showGrid2->isChecked());
    EXPECT_EQ(other->m_title, other->m_comboGrid2->currentText());

    // A second work on the model, asked for all the same, is refused with the reason.
    capture([&] { b->forwardCompute(); });
    EXPECT_TRUE(refusal.contains("The model is busy with the import into M.")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("The edit is not made: try again once it has ended.")) << refusal.toStdString();
    capture([&] { a->import_ASCII(); });
    EXPECT_TRUE(allCells(*a->m_model->volume_get("Density"), 2.0f));

    latch.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    driver.finish();
    latch.close();
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(b->m_tabs->isEnabled());
    EXPECT_FALSE(b->m_workLine->isVisible());
    EXPECT_EQ(a->m_workLine->text(), "Imported 800 points of points.txt into Density");
    // Points of one value everywhere give that value at every node: in both windows, which share
    // the model from now on, and in the folder, with the history lines.
    EXPECT_EQ(b->m_model, a->m_model);
    EXPECT_EQ(b->m_profiles->m_model, a->m_model);
    EXPECT_TRUE(allCells(*a->m_model->volume_get("Density"), 2.5f));
    const auto stored = f.reopen("M");
    EXPECT_TRUE(allCells(*stored->volume_get("Density"), 2.5f));
    const auto& h = stored->m_history;
    ASSERT_GE(h.size(), 3u);
    EXPECT_EQ(h[h.size() - 2], "File name: " + file);
    EXPECT_EQ(h[h.size() - 1], "Attribute name: Density");
    EXPECT_EQ(a->m_model->m_history, h);
    host.setCurrentWidget(a);
    showAndGrab(&host, "TheImportLanded");
}

TEST(GravityModelWork, TheForwardComputationRunsOffTheInterfaceThreadAndGivesThePointMass)
{
    Models f;
    f.add("M", 12, 12);
    QTabWidget host;
    host.resize(1300, 1000);
    GravityModelWidget* w = f.window(host, "M");
    ASSERT_TRUE(w->m_model);
    // One cell of density 1 in a massless model: its response at the node above it is a point mass's.
    auto density = w->m_model->volume_get("Density");
    density->clear(0.0f);
    density->put(5, 5, 2, 1.0f);
    w->m_editSuffix->setText("fwd");
    w->m_editRadius->setText("4");
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    WorkerLatch latch;
    capture([&] { QTest::mouseClick(button(w, "Compute"), Qt::LeftButton); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    // The click has returned before the computation began: the interface thread is free.
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->m_workLine->text(), "Forward computation from Density");
    EXPECT_EQ(w->m_model->m_grids.count("Tz_fwd"), 0u);
    showAndGrab(&host, "TheForwardComputationRuns");
    latch.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    latch.close();

    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->m_workLine->text(), "Computed the grids ending in _fwd from Density");
    const auto& m = *w->m_model;
    const double h = w->m_model->volume_get("PrismHeight")->get(5, 5, 2);
    const double centre = w->m_model->volume_get("PrismCenterZ")->get(5, 5, 2);
    ASSERT_NEAR(centre, 750.0, 1e-3);
    const double cell = 100 * kFeet;
    const double mass = 1000 * (h * kFeet * cell * cell);
    const double d = (1000 - centre) * kFeet;
    ASSERT_EQ(m.m_grids.count("Tz_fwd"), 1u);
    EXPECT_NEAR(m.m_grids.at("Tz_fwd")->m_values->get(5, 5) / (-kG * mass / (d * d) * 100000), 1.0, 1e-9);
    EXPECT_NEAR(m.m_grids.at("Tzz_fwd")->m_values->get(5, 5) / (2 * kG * mass / (d * d * d) * 1e9), 1.0, 1e-9);
    // The grids are in the combos and the history list shows the computation.
    EXPECT_NE(w->m_comboGrid1->findText("Tzz_fwd"), -1);
    bool listed = false;
    for (int i = 0; i < w->m_history->count(); ++i)
        listed = listed || w->m_history->item(i)->text() == "Forward computation - integrate to compute Tij";
    EXPECT_TRUE(listed);
    EXPECT_NEAR(f.reopen("M")->grid_get("Tz_fwd")->m_values->get(5, 5), m.m_grids.at("Tz_fwd")->m_values->get(5, 5),
                1e-15);
}

TEST(GravityModelWork, AWindowClosedDuringItsImportGetsNothingAndTheFolderHoldsTheImportWhole)
{
    Models f;
    f.add("M", 20, 16);
    const std::string file = writeConstantPoints(f.dir.path(), 20, 16);
    auto host = std::make_unique<QTabWidget>();
    GravityModelWidget* a = f.window(*host, "M");
    const auto model = a->m_model;
    WorkerLatch latch;
    ModalDriver driver;
    answerImport(driver, file);
    int delivered = -1;
    WorkerRun::setResultHook([&](bool reached) { delivered = reached; });
    capture([&] { a->import_ASCII(); });
    driver.finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    // The window goes, as its tab is closed.
    delete a;
    latch.open();
    Captured out;
    out = capture([&] { EXPECT_TRUE(worksEnded()); });
    WorkerRun::setResultHook({});
    latch.close();
    EXPECT_EQ(delivered, 0) << "the end reached a window that was gone";
    EXPECT_TRUE(out.printed("ModelWork: the import into M ended after its window was closed: saved")) << out.out;
    // The folder holds the whole import: every node and the history lines.
    const auto stored = f.reopen("M");
    EXPECT_TRUE(allCells(*stored->volume_get("Density"), 2.5f));
    EXPECT_EQ(stored->m_history.back(), "Attribute name: Density");
}

TEST(GravityModelWork, ASaveThatFailsSaysWhyAndLeavesTheModelAsItWas)
{
    Models f;
    f.add("M", 20, 16);
    const std::string file = writeConstantPoints(f.dir.path(), 20, 16);
    QTabWidget host;
    GravityModelWidget* w = f.window(host, "M");
    const auto history = w->m_model->m_history;
    auto& files = QuandorFileSystem::singleton();
    files.m_replaceFlush = [](QuandorFileSystem::ReplaceFlush, int32_t) {
        errno = ENOSPC;
        return -1;
    };
    ModalDriver driver;
    answerImport(driver, file);
    QString told;
    driver.press("Import from ASCII file", "OK", [&](QWidget* d) { told = ModalDriver::titleOrText(d); });
    capture([&] {
        w->import_ASCII();
        EXPECT_TRUE(worksEnded());
    });
    files.m_replaceFlush = nullptr;
    driver.finish();
    EXPECT_TRUE(told.contains("The work is not saved: could not write Volumes/Density")) << told.toStdString();
    EXPECT_TRUE(told.contains("No space left on device")) << told.toStdString();
    EXPECT_TRUE(told.contains("The model is as it was before.")) << told.toStdString();
    EXPECT_FALSE(w->m_workLine->isVisible());
    EXPECT_TRUE(allCells(*w->m_model->volume_get("Density"), 2.0f));
    EXPECT_EQ(w->m_model->m_history, history);
    const auto stored = f.reopen("M");
    EXPECT_TRUE(allCells(*stored->volume_get("Density"), 2.0f));
    EXPECT_EQ(stored->m_history, history);
}

// The opening reads the whole model on a worker (held on a latch): the window, opened from the
// project's list as its user opens it, shows its header and a greyed line meanwhile, the other
// window of the model waits and says for what (its work buttons greyed, so no work starts), and a
// window of another model answers; the maps come once the model is read.
TEST(GravityModelWork, TheOpeningReadsTheModelOnAWorkerWithTheWindowGreyedAndItsLine)
{
    Models f;
    f.add("M", 20, 16);
    f.add("Other", 8, 8);
    GravityProjectWidget manager(f.project);
    manager.resize(1300, 1000);
    manager.model_reload();
    GravityModelWidget* first = f.window(*manager.m_tabs, "M");
    GravityModelWidget* other = f.window(*manager.m_tabs, "Other");
    ASSERT_TRUE(first->m_model && other->m_model);
    manager.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&manager));

    WorkerLatch latch;
    const auto items = manager.m_listModels->findItems("M", Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1);
    manager.m_listModels->setCurrentItem(items.front());
    QPushButton* open = nullptr;
    for (QPushButton* b : manager.findChildren<QPushButton*>())
        if (b->text() == "Open" && b->parentWidget() &&
            b->parentWidget()->parentWidget() == manager.m_listModels->parentWidget())
            open = b;
    ASSERT_TRUE(open);
    capture([&] { QTest::mouseClick(open, Qt::LeftButton); });
    auto* opening = qobject_cast<GravityModelWidget*>(manager.m_tabs->widget(manager.m_tabs->count() - 1));
    ASSERT_TRUE(opening && opening != other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000)) << "the model was not read on a worker";
    manager.m_tabs->setCurrentWidget(opening);

    // The window holds no model yet: its header and its greyed line.
    EXPECT_TRUE(opening->opening());
    EXPECT_EQ(opening->m_model, nullptr);
    EXPECT_FALSE(opening->isEnabled());
    EXPECT_TRUE(opening->m_workLine->isVisible());
    EXPECT_EQ(opening->m_workLine->text(), "Opening model M");
    EXPECT_EQ(opening->m_tabs, nullptr);
    const QImage greyed = showAndGrab(&manager, "TheWindowOpensWithItsLine");
    EXPECT_GT(colouredPixels(greyed, inside(&manager, opening->m_header)), 20) << "no header";
    // Greyed: the line's text is there, drawn lighter than in a line that answers.
    QImage answering;
    {
        QProgressBar line;
        line.setRange(0, 1);
        line.setValue(0);
        line.setFormat("Opening model M");
        line.resize(opening->m_workLine->size());
        answering = line.grab().toImage();
    }
    const QRect line = inside(&manager, opening->m_workLine);
    int lighter = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x) {
            const QColor c = greyed.pixelColor(x, y);
            lighter += c.red() < 200 && c.red() > 120 && std::abs(c.red() - c.blue()) < 20;
        }
    EXPECT_GT(lighter, 20) << "the line says nothing";
    EXPECT_GT(countDark(answering, answering.rect()), countDark(greyed, line)) << "the line is not greyed";

    // The other window of the model waits; its work buttons take no click meanwhile.
    EXPECT_FALSE(first->m_tabs->isEnabled());
    EXPECT_EQ(first->m_workLine->text(), "Waiting for the opening of M");
    manager.m_tabs->setCurrentWidget(first);
    capture([&] { QTest::mouseClick(button(first, "Compute"), Qt::LeftButton); });
    EXPECT_FALSE(first->working());
    EXPECT_EQ(latch.entered(), 1) << "a work started during the reading";
    // A window of another model answers a click meanwhile.
    manager.m_tabs->setCurrentWidget(other);
    EXPECT_TRUE(other->isEnabled());
    QTest::mouseClick(other->m_showGrid2, Qt::LeftButton);
    EXPECT_TRUE(other->m_showGrid2->isChecked());

    QSignalSpy opened(opening, &GravityModelWidget::opened);
    latch.open();
    whenOpened(opening);
    capture([&] { EXPECT_TRUE(worksEnded()); });
    latch.close();
    EXPECT_EQ(opened.count(), 1);
    // The model as the folder holds it, in the window's combos and map; the other window answers.
    ASSERT_TRUE(opening->m_model);
    EXPECT_EQ(opening->m_model->grid_list(), (std::vector<std::string>{"A", "AcquisitionElevation", "B", "C",
                                                                        "Surface", "Txx", "Tzz"}));
    EXPECT_TRUE(allCells(*opening->m_model->volume_get("Density"), 2.0f));
    EXPECT_EQ(opening->m_comboGrid1->currentText(), "B");
    EXPECT_TRUE(opening->isEnabled());
    EXPECT_TRUE(opening->m_tabs->isEnabled());
    EXPECT_FALSE(opening->m_workLine->isVisible());
    EXPECT_TRUE(first->m_tabs->isEnabled());
    EXPECT_FALSE(first->m_workLine->isVisible());
    manager.m_tabs->setCurrentWidget(opening);
    const QImage shown = showAndGrab(&manager, "TheWindowOnceItsModelIsRead");
    EXPECT_GT(colouredPixels(shown, inside(&manager, opening->m_plotRight->m_painter)), 500) << "no map";
}

// "Delete ALL computed grids" writes the grid file, which waits for another run's reading of the
// folder: on a worker, the click answered at once and the window greyed with its line, the
// deletion landing in the window and the folder once the reading has ended.
TEST(GravityModelWork, TheGridDeletionWaitsForAnotherRunsReadingOffTheInterfaceThread)
{
    Models f;
    f.add("M", 12, 10);
    {
        auto m = f.reopen("M");
        m->grid_get("Tzz_old")->m_valid->clear(true);
        capture([&] { m->grid_save(); });
    }
    QTabWidget host;
    host.resize(1300, 1000);
    GravityModelWidget* w = f.window(host, "M");
    ASSERT_TRUE(w->m_model);
    ASSERT_EQ(w->m_model->m_grids.count("Tzz_old"), 1u);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    const std::string path = w->m_model->m_path;
    // Another run reads the folder until the test's word (half a minute at most, so that a build
    // whose click waits for it ends).
    QuandorTest::SteppedChild reading([&](const QuandorTest::SteppedChild::Side& side) {
        const FolderLock::Shared hold(path);
        side.say(hold.held() ? 'r' : 'n');
        pollfd p{side.hearFd, POLLIN, 0};
        ::poll(&p, 1, 30000);
        return 0;
    });
    ASSERT_EQ(reading.next(), 'r');
    capture([&] { QTest::mouseClick(button(w, "Delete ALL computed grids - Danger!!!"), Qt::LeftButton); });
    // The click has returned while the reading still runs: the deletion runs on.
    EXPECT_TRUE(w->working());
    EXPECT_FALSE(w->isEnabled());
    EXPECT_EQ(w->m_workLine->text(), "Deleting the computed grids");
    EXPECT_TRUE(QuandorTest::waitForLockWaiter(path + "/" + FolderLock::FileName, std::chrono::seconds(20)))
        << "the deletion's save does not wait for the reading";
    const QImage greyed = showAndGrab(&host, "TheDeletionWaitsForAReading");
    const QRect line = inside(&host, w->m_workLine);
    int text = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            text += greyed.pixelColor(x, y).red() < 200;
    EXPECT_GT(text, 20) << "the line says nothing";
    EXPECT_EQ(w->m_model->m_grids.count("Tzz_old"), 1u);
    reading.tell();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    EXPECT_EQ(reading.wait(), 0);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->m_workLine->text(), "Deleted 1 computed grids");
    EXPECT_EQ(w->m_model->m_grids.count("Tzz_old"), 0u);
    EXPECT_EQ(w->m_comboGrid1->findText("Tzz_old"), -1);
    EXPECT_EQ(f.reopen("M")->m_grids.count("Tzz_old"), 0u);
}

TEST(GravityModelWork, AWorkSavedIntoTheObjectAnotherWindowSharesRedrawsThatWindow)
{
    // A's import makes B take A's object. B then shows a computed grid; A's deletion of the
    // computed grids, saved into the object both windows hold, redraws B: the grid is gone from
    // its combos and its maps show another one.
    Models f;
    f.add("M", 12, 10);
    {
        auto m = f.reopen("M");
        auto grid = m->grid_get("Tzz_old");
        grid->m_valid->clear(true);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 10; ++j)
                grid->m_values->m_data[i][j] = (i * 7 + j * 3) % 11;
        capture([&] { m->grid_save(); });
    }
    QTabWidget host;
    host.resize(1300, 1000);
    GravityModelWidget* a = f.window(host, "M");
    GravityModelWidget* b = f.window(host, "M");
    ASSERT_TRUE(a->m_model && b->m_model);
    const std::string file = writeConstantPoints(f.dir.path(), 12, 10);
    {
        ModalDriver driver;
        answerImport(driver, file);
        capture([&] {
            a->import_ASCII();
            EXPECT_TRUE(worksEnded());
        });
        driver.finish();
    }
    ASSERT_EQ(b->m_model, a->m_model) << "the windows are to share the model's object";
    host.setCurrentWidget(b);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    capture([&] {
        b->m_comboGrid1->setCurrentIndex(b->m_comboGrid1->findText("Tzz_old"));
        if (!b->m_showGrid1->isChecked())
            QTest::mouseClick(b->m_showGrid1, Qt::LeftButton);
    });
    ASSERT_EQ(b->m_title, "Tzz_old");
    const QImage before = showAndGrab(&host, "TheOtherWindowShowsTheComputedGrid");
    const QRect map = inside(&host, b->m_plotRight->m_painter);

    WorkerLatch latch;
    host.setCurrentWidget(a);
    capture([&] { QTest::mouseClick(button(a, "Delete ALL computed grids - Danger!!!"), Qt::LeftButton); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
    // Meanwhile B waits, greyed, showing what it showed.
    host.setCurrentWidget(b);
    EXPECT_FALSE(b->m_tabs->isEnabled());
    EXPECT_EQ(b->m_title, "Tzz_old");
    latch.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    latch.close();
    EXPECT_EQ(a->m_workLine->text(), "Deleted 1 computed grids");
    EXPECT_EQ(b->m_model, a->m_model);
    EXPECT_TRUE(b->m_tabs->isEnabled());
    EXPECT_EQ(b->m_comboGrid1->findText("Tzz_old"), -1);
    EXPECT_EQ(b->m_title, b->m_comboGrid1->currentText());
    EXPECT_NE(b->m_title, "Tzz_old");
    const QImage after = showAndGrab(&host, "TheOtherWindowShowsAnotherGrid");
    ASSERT_GT(countDrawn(before, map), 10000) << "the map draws no grid";
    EXPECT_GT(countChanged(before, after, map), countDrawn(before, map) / 2) << "the map is as it was";
}

// Another program saves the model while the windows hold it (an import of its own: density 3 and
// a history line); the user then asks for a forward computation. Its save would write the grid
// list and the history without that save, so it is refused: the box says so in the words of the
// other models' windows, and the window reads the model again (greyed with its line meanwhile,
// the other window of the model waiting), every window of the model taking the object read. The
// computation asked for again goes through, over the other program's save.
TEST(GravityModelWork, AWorkOverAnotherProgramsSaveIsRefusedAndTheWindowReadsTheModelAgain)
{
    Models f;
    f.add("M", 12, 12);
    QTabWidget host;
    host.resize(1300, 1000);
    GravityModelWidget* a = f.window(host, "M");
    GravityModelWidget* b = f.window(host, "M");
    ASSERT_TRUE(a->m_model && b->m_model);
    const auto read = a->m_model;
    a->m_editSuffix->setText("fwd");
    a->m_editRadius->setText("4");
    host.setCurrentWidget(a);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    const std::string line = "Imported by the other program";
    const std::string path = a->m_model->m_path;
    QuandorTest::SteppedChild other([&](const QuandorTest::SteppedChild::Side& side) {
        GravityModel m("M", path);
        auto density = std::make_shared<Array_Float_3D>(m.m_numX, m.m_numY, m.m_numZ);
        density->clear(3.0f);
        m.save_setBegin();
        m.volume_put("Density", density);
        m.history_add(line, true, true);
        m.history_save();
        std::string reason;
        side.say(m.save_setCommit(reason) ? 's' : 'r');
        return 0;
    });
    ASSERT_EQ(other.next(), 's');
    ASSERT_EQ(other.wait(), 0);

    // The reading again is held on the latch, the computation's worker not.
    WorkerLatch latch(2);
    ModalDriver driver;
    QString told;
    driver.press("Forward computation", "OK", [&](QWidget* box) {
        told = ModalDriver::titleOrText(box);
        showAndGrab(box, "TheBoxSaysTheModelWasChanged");
    });
    capture([&] { QTest::mouseClick(button(a, "Compute"), Qt::LeftButton); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 2; }, 60000)) << "the model was not read again";
    driver.finish();
    EXPECT_TRUE(told.contains("The model M was changed by another window or job since this window read it: the edit "
                              "is not made; it is read again"))
        << told.toStdString();
    EXPECT_EQ(a->m_workLine->text(), "Reading model M again");
    EXPECT_FALSE(a->isEnabled());
    EXPECT_FALSE(b->m_tabs->isEnabled());
    EXPECT_EQ(b->m_workLine->text(), "Waiting for the reading of M again");
    EXPECT_EQ(a->m_model, read) << "the window took an object before it was read";
    const QImage reading = showAndGrab(&host, "TheWindowReadsTheModelAgain");
    EXPECT_GT(countDark(reading, inside(&host, a->m_workLine)), 20) << "the line says nothing";
    latch.open();
    capture([&] { EXPECT_TRUE(worksEnded()); });
    latch.close();

    // Both windows hold the folder's save: the other program's density and line, no computed grid.
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(b->m_tabs->isEnabled());
    EXPECT_EQ(a->m_workLine->text(), "The model M was read again");
    EXPECT_NE(a->m_model, read);
    EXPECT_EQ(b->m_model, a->m_model);
    EXPECT_EQ(a->m_profiles->m_model, a->m_model);
    EXPECT_TRUE(allCells(*a->m_model->volume_get("Density"), 3.0f));
    EXPECT_EQ(a->m_model->m_history.back(), line);
    EXPECT_EQ(a->m_history->item(a->m_history->count() - 1)->text().toStdString(), line);
    EXPECT_EQ(f.reopen("M")->m_grids.count("Tz_fwd"), 0u);
    showAndGrab(&host, "TheModelReadAgain");

    // Asked for again, the computation goes over that save and keeps it.
    capture([&] {
        QTest::mouseClick(button(a, "Compute"), Qt::LeftButton);
        EXPECT_TRUE(worksEnded());
    });
    EXPECT_EQ(a->m_workLine->text(), "Computed the grids ending in _fwd from Density");
    const auto stored = f.reopen("M");
    EXPECT_EQ(stored->m_grids.count("Tz_fwd"), 1u);
    EXPECT_TRUE(allCells(*stored->volume_get("Density"), 3.0f));
    EXPECT_NE(std::find(stored->m_history.begin(), stored->m_history.end(), line), stored->m_history.end());
}
