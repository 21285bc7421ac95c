// How the AANS window gets its model: read on a worker into an object of its own and handed to the
// merge and the window on the interface thread; a model the merge holds as its folder still is
// taken as it is; "Reload all data" read the same way while the window keeps drawing the model it
// holds; and a window (or a whole project) closed while a worker reads.

#include "AansContents.h"
#include "AansWorkbench.h"
#include "WorkerLatch.h"

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_PickQCWidget.h"
#include "AANS/AANS_ProfileWidget.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelDatabaseButton.h"
#include "Shared/StaticsButton.h"
#include "Shared/WorkerRun.h"

#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>

#include <functional>
#include <memory>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The pixel of the host's picture where the window's map draws the world point.
QPoint mapPixel(AANS_ModelWidget* window, QWidget* top, double x, double y)
{
    const Viewport2D& v = *window->m_plot->m_viewport;
    return window->m_plot->m_painter->mapTo(top, QPoint(PR_Pixels::x(v, x), PR_Pixels::y(v, y)));
}

// The map shows the "Elevation" grid: the survey's surface rises from west to east.
void showElevation(AANS_ModelWidget* window)
{
    capture([&] {
        window->m_rad2D->setChecked(true);
        window->m_combo2D->tryToSelect("Elevation");
        window->reload();
    });
}

// The map's colours at a western and an eastern point of the survey's middle line.
std::pair<QColor, QColor> westAndEast(const QImage& picture, AANS_ModelWidget* window, QWidget* top)
{
    return {picture.pixelColor(mapPixel(window, top, 300, 1200)), picture.pixelColor(mapPixel(window, top, 2100, 1200))};
}

// Another program saves the model with a flat surface: its "Elevation" grid 200 everywhere.
void flattenOnDisk(AansWorkbench& w)
{
    capture([&] {
        auto other = AANS_Model::instance(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
        other->grid_get("Elevation")->clear(200.0f);
        other->save_base();
    });
}

// The model's folder is read whole by its constructor, which prints the slowness range.
bool readTheFolder(const Captured& c) { return c.out.find("AANS_Model::AANS_Model slow range") != std::string::npos; }

} // namespace

// While the worker reads (held on a latch), the window shows its title and a greyed bar and holds
// no model; the merge holds none either until the window's end hands it over. A window closed
// meanwhile gets nothing: the read ran, but nothing reached the merge.
TEST(AANS_ModelWidget, TheModelIsReadOnAWorkerAndAWindowClosedMeanwhileGetsNothing)
{
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "closed meanwhile" : "kept open");
        AansWorkbench w;
        ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
        AansHost host(w.f.merge);
        host.tabs.resize(1400, 900);
        host.tabs.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));
        ASSERT_EQ(w.f.merge->m_aansModels.count("Area1"), 0u);

        WorkerLatch latch;
        AANS_ModelWidget* window = nullptr;
        capture([&] { window = host.open_aans("Area1"); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        int ends = 0;
        QObject::connect(window, &AANS_ModelWidget::opened, [&] { ++ends; });
        EXPECT_TRUE(window->opening());
        EXPECT_FALSE(window->model());
        EXPECT_FALSE(window->isEnabled());
        EXPECT_FALSE(window->m_analysisWidget);
        QProgressBar* bar = window->findChild<QProgressBar*>();
        ASSERT_TRUE(bar);
        EXPECT_EQ(bar->format(), "Opening model Area1");
        const QImage held = showAndGrab(&host.tabs, closed ? "OpeningHeldThenClosed" : "OpeningHeld");
        const QRect title(window->m_title->mapTo(&host.tabs, QPoint(0, 0)), window->m_title->size());
        int blue = 0;
        for (int y = title.top(); y <= title.bottom(); ++y)
            for (int x = title.left(); x <= title.right(); ++x) {
                const QColor c = held.pixelColor(x, y);
                blue += c.blue() > 150 && c.red() < 100 && c.green() < 100 ? 1 : 0;
            }
        EXPECT_GT(blue, 0);
        // The bar's text, greyed: pixels of another colour than the bar's face beside it.
        const QRect face = QRect(bar->mapTo(&host.tabs, QPoint(0, 0)), bar->size()).adjusted(4, 4, -4, -4);
        const QColor background = held.pixelColor(face.left(), face.center().y());
        int text = 0;
        for (int y = face.top(); y <= face.bottom(); ++y)
            for (int x = face.left(); x <= face.right(); ++x)
                text += held.pixelColor(x, y) != background ? 1 : 0;
        EXPECT_GT(text, 50);
        EXPECT_EQ(w.f.merge->m_aansModels.count("Area1"), 0u);

        QPointer<AANS_ModelWidget> alive(window);
        if (closed)
            delete window;
        const Captured read = capture([&] {
            latch.open();
            EXPECT_TRUE(QTest::qWaitFor([&] { return WorkerRun::running() == 0 && (closed || !window->opening()); },
                                        60000));
            QCoreApplication::processEvents();
        });
        latch.close();
        EXPECT_TRUE(readTheFolder(read));
        if (closed) {
            EXPECT_FALSE(alive);
            // The window's end hands the model to the merge: it never ran.
            EXPECT_EQ(w.f.merge->m_aansModels.count("Area1"), 0u);
            continue;
        }
        EXPECT_EQ(ends, 1);
        ASSERT_TRUE(window->model());
        EXPECT_TRUE(window->isEnabled());
        EXPECT_EQ(window->findChild<QProgressBar*>(), window->m_analysisWidget->m_progress);
        EXPECT_EQ(w.f.merge->m_aansModels.at("Area1"), window->model());
        EXPECT_EQ(window->m_pickQCWidget->m_model, window->model());
        EXPECT_EQ(window->m_profileWidget->m_model, window->model());
        showElevation(window);
        const QImage shown = showAndGrab(&host.tabs, "OpenedAfterTheWorker");
        const auto [west, east] = westAndEast(shown, window, &host.tabs);
        EXPECT_NE(west, east);
    }
}

// A window takes the model the merge holds when its folder is as the model was read, without
// reading it (two windows then draw one object); after another program saved the model, a window
// reads it again into an object of its own, which the merge then hands out, and the first
// windows keep drawing theirs.
TEST(AANS_ModelWidget, AWindowTakesTheMergesModelAsItIsAndReadsAChangedFolderAgain)
{
    AansWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
    AansHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    AANS_ModelWidget* second = nullptr;
    Captured c = capture([&] { second = host.add_aans("Area1"); });
    ASSERT_TRUE(second->model());
    EXPECT_TRUE(readTheFolder(c));

    AANS_ModelWidget* third = nullptr;
    c = capture([&] { third = host.add_aans("Area1"); });
    ASSERT_TRUE(third->model());
    EXPECT_FALSE(readTheFolder(c)) << c.out;
    EXPECT_EQ(third->model(), second->model());
    EXPECT_EQ(w.f.merge->m_aansModels.at("Area1"), second->model());

    flattenOnDisk(w);
    AANS_ModelWidget* fourth = nullptr;
    c = capture([&] { fourth = host.add_aans("Area1"); });
    ASSERT_TRUE(fourth->model());
    EXPECT_TRUE(readTheFolder(c));
    EXPECT_NE(fourth->model(), second->model());
    EXPECT_EQ(w.f.merge->m_aansModels.at("Area1"), fourth->model());

    // The third window still draws the surface as it read it; the fourth the flat one.
    host.tabs.setCurrentWidget(third);
    showElevation(third);
    const auto [west3, east3] = westAndEast(showAndGrab(&host.tabs, "HeldModel"), third, &host.tabs);
    EXPECT_NE(west3, east3);
    host.tabs.setCurrentWidget(fourth);
    showElevation(fourth);
    const auto [west4, east4] = westAndEast(showAndGrab(&host.tabs, "ModelReadAgain"), fourth, &host.tabs);
    EXPECT_EQ(west4, east4);
}

// "Reload all data" reads the model on a worker (held on a latch): meanwhile the window is greyed
// and every part of it keeps the model it holds, which the drawing of a line announced by
// another window reads; then every part, and the merge, take the model read, and the map shows it.
// The object read before is never written.
TEST(AANS_ModelWidget, ReloadAllDataReadsOnAWorkerAndTheWindowDrawsItsModelUntilTheHandover)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AansWorkbench& w = o.w;
    AansHost& host = o.host;
    AANS_ModelWidget* window = o.window;
    showElevation(window);
    const auto [west0, east0] = westAndEast(showAndGrab(&host.tabs, "BeforeReload"), window, &host.tabs);
    ASSERT_NE(west0, east0);
    const std::shared_ptr<AANS_Model> old = window->model();
    const std::shared_ptr<Array_Float_2D> oldSurface = old->grid_get("Elevation");
    const auto oldBytes = aansContents(*old);

    flattenOnDisk(w);
    WorkerLatch latch;
    QPushButton* reload = button(window->m_analysisWidget, "Reload all data");
    ASSERT_TRUE(reload);
    capture([&] { QTest::mouseClick(reload, Qt::LeftButton); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    EXPECT_TRUE(window->reading());
    EXPECT_FALSE(window->isEnabled());
    // Another window moves the profile line: the map and the profile are drawn again, from the
    // model the window holds while the worker reads the folder.
    const int reloads = window->m_reloads;
    capture([&] { emit w.f.merge->ipc_line(300, 600, 2100, 600); });
    EXPECT_EQ(window->m_reloads, reloads + 1);
    EXPECT_EQ(window->model(), old);
    EXPECT_EQ(window->m_profileWidget->m_model, old);
    EXPECT_EQ(window->m_analysisWidget->m_model, old);
    const auto [west1, east1] = westAndEast(showAndGrab(&host.tabs, "WhileReloading"), window, &host.tabs);
    EXPECT_NE(west1, east1);

    const Captured read = capture([&] {
        latch.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->reading(); }, 60000));
    });
    latch.close();
    EXPECT_TRUE(readTheFolder(read));
    const std::shared_ptr<AANS_Model> now = window->model();
    ASSERT_TRUE(now);
    EXPECT_NE(now, old);
    EXPECT_TRUE(window->isEnabled());
    for (const std::shared_ptr<Model_Base>& part :
         {std::static_pointer_cast<Model_Base>(window->m_analysisWidget->m_model),
          std::static_pointer_cast<Model_Base>(window->m_profileWidget->m_model),
          std::static_pointer_cast<Model_Base>(window->m_pickQCWidget->m_model),
          window->m_analysisWidget->m_databaseButton->m_model})
        EXPECT_EQ(part.get(), now.get());
    EXPECT_EQ(w.f.merge->m_aansModels.at("Area1"), now);
    EXPECT_FLOAT_EQ(now->grid_get("Elevation")->get(3, 3), 200.0f);
    const auto [west2, east2] = westAndEast(showAndGrab(&host.tabs, "AfterReload"), window, &host.tabs);
    EXPECT_EQ(west2, east2);
    // What the window drew before the handover is as it was read.
    EXPECT_EQ(old->grid_get("Elevation"), oldSurface);
    EXPECT_EQ(aansContents(*old), oldBytes);
}

// A model whose folder has gone cannot be read again: "Reload all data" says so and the window
// keeps the model it holds, drawn as before.
TEST(AANS_ModelWidget, AReloadThatCannotReadTheModelSaysSoAndKeepsTheModelItHolds)
{
    OpenAans o;
    ASSERT_TRUE(o.ok()) << o.w.f.built.out << o.w.made.out << o.opened.out;
    AANS_ModelWidget* window = o.window;
    showElevation(window);
    const std::shared_ptr<AANS_Model> held = window->model();
    std::filesystem::rename(o.w.modelPath(), o.w.modelPath() + "_gone");
    QString said;
    ModalDriver driver;
    driver.press("could not be read again", "OK", [&](QWidget* d) { said = ModalDriver::titleOrText(d); });
    QPushButton* reload = button(window->m_analysisWidget, "Reload all data");
    ASSERT_TRUE(reload);
    capture([&] {
        QTest::mouseClick(reload, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->reading(); }, 60000));
    });
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Reload all data\nModel Area1 could not be read again.\nThe window keeps showing "
                                  "the model as it was read before.");
    EXPECT_EQ(window->model(), held);
    EXPECT_EQ(window->m_profileWidget->m_model, held);
    EXPECT_EQ(o.w.f.merge->m_aansModels.at("Area1"), held);
    EXPECT_TRUE(window->isEnabled());
    const auto [west, east] = westAndEast(showAndGrab(&o.host.tabs, "ReloadOfAGoneModel"), window, &o.host.tabs);
    EXPECT_NE(west, east);
}

// The workers of the window hold the model, never the merge: a project closed (its last window
// deleted) while a worker of the window reads or imports ends its merge at once, on the
// interface thread, and the worker's end reaches nothing.
TEST(AANS_ModelWidget, AProjectClosedWhileAWorkerRunsEndsItsMergeOnTheInterfaceThread)
{
    struct Case {
        const char* what;
        // Starts the worker on the open window (null: the worker is the window's opening).
        std::function<void(AANS_ModelWidget*, const std::string& file)> start;
        // The worker held: the import reads its points on a first worker, then interpolates.
        int held;
    };
    const std::vector<Case> cases = {
        {"the opening", nullptr, 1},
        {"reload all data", [](AANS_ModelWidget* window, const std::string&) { window->reloadAllModelData(); }, 1},
        {"the text import",
         [](AANS_ModelWidget* window, const std::string& file) {
             ModalDriver driver;
             answerTextImport(driver, file);
             window->m_analysisWidget->menu_Import_Vel_ASCII();
             driver.finish();
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AansWorkbench w;
        ASSERT_TRUE(w.ok()) << w.f.built.out << w.made.out;
        const std::string file = w.f.root + "/points.csv";
        writeText(file, "300,300,0,4000\n1200,1200,0,4000\n2100,2100,0,4000\n");
        // A project of its own on the same merge folder, held by its window alone.
        auto merge = std::make_shared<Program_Merge>("line", w.f.root);
        const std::weak_ptr<Program_Merge> project = merge;
        QTabWidget tabs;
        AANS_ModelWidget* window = nullptr;
        std::unique_ptr<WorkerLatch> latch;
        if (!c.start)
            latch = std::make_unique<WorkerLatch>(c.held);
        capture([&] {
            window = new AANS_ModelWidget(merge, "Area1");
            tabs.addTab(window, "AANS - Area1");
        });
        merge.reset();
        if (c.start) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !window->opening(); }, 60000));
            ASSERT_TRUE(window->model());
            latch = std::make_unique<WorkerLatch>(c.held);
            capture([&] { c.start(window, file); });
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch->entered() >= c.held; }, 20000));
        ASSERT_FALSE(project.expired());
        const Captured closed = capture([&] {
            tabs.clear();
            delete window;
        });
        // Ended right here, while the worker still waits on the latch.
        EXPECT_TRUE(project.expired());
        EXPECT_NE(closed.out.find("Program_Merge::~Program_Merge() line"), std::string::npos);
        EXPECT_EQ(latch->entered(), c.held);
        const Captured rest = capture([&] {
            latch->open();
            EXPECT_TRUE(QTest::qWaitFor([] { return WorkerRun::running() == 0; }, 60000));
            QCoreApplication::processEvents();
        });
        latch->close();
        EXPECT_EQ(rest.out.find("Program_Merge::~Program_Merge()"), std::string::npos);
    }
}
