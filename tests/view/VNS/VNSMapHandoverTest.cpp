// The VNS map windows of one model side by side: a model already read and unchanged is shared as
// it is, a changed one is read on a worker into an object of its own and handed over on the
// interface thread, "Reload all data" puts what it read into the window's object, every window
// draws its own plane, and what a worker held (the merge among it) is let go on the interface
// thread. The windows are driven and grabbed as their user sees them.

#include "VnsWorkbench.h"

#include "WorkerLatch.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/WorkerRun.h"
#include "VNS/VNSPickQCWidget.h"
#include "VNS/VNSProfileWidget.h"
#include "VNS/VNS_ModelRead.h"
#include "VNS/VNS_Profile_Base.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QtTest>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The top level's velocity once the model is changed on disk: 3000 − 15·i, the other way round.
double changedTop(int i) { return 3000.0 - 15.0 * i; }

// What another program does to the model: its top level saved with new velocities.
void changeOnDisk(VnsWorkbench& w)
{
    capture([&] {
        auto other = TomoVNS::instance(w.modelPath(), w.f.merge->geometry_Shot(), w.f.merge->geometry_Station());
        auto slowness = other->threeD_Get("Slowness");
        for (int i = 0; i < 65; ++i)
            for (int j = 0; j < 5; ++j)
                slowness->put(i, j, 0, float(1000.0 / changedTop(i)));
        other->threeD_save();
    });
}

float topSlowness(const std::shared_ptr<TomoVNS>& model, int i)
{
    return model->m_threeD.at("Slowness")->get(i, 3, 0);
}

// A map window in a host of its own, shown.
struct ShownMap {
    VnsHost host;
    VNSMapWidget* window = nullptr;
    explicit ShownMap(std::shared_ptr<Program_Merge> merge) : host(std::move(merge)) {}
    // Opens without waiting: the caller decides when the read may end.
    void start(const std::shared_ptr<Program_Merge>& merge)
    {
        capture([&] {
            window = new VNSMapWidget(merge, "Line1");
            host.tabs.addTab(window, "VNS - Line1");
        });
        host.tabs.resize(1300, 800);
        host.tabs.show();
    }
    bool open(const std::shared_ptr<Program_Merge>& merge)
    {
        start(merge);
        return QTest::qWaitFor([&] { return !window->opening(); }, 60000) && window->model() &&
               QTest::qWaitForWindowExposed(&host.tabs);
    }
    // A layer of the volume drawn again.
    void showLayer(const QString& volume, int depth)
    {
        window->m_rad3D->setChecked(true);
        window->m_combo3D->tryToSelect(volume);
        window->m_comboDepth->setCurrentIndex(depth);
        capture([&] { window->handleTypeChanged(); });
    }
    QImage grab(const std::string& name)
    {
        // The map's cached image is painted again from what the window holds now.
        window->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
        return showAndGrab(&host.tabs, name);
    }
    QColor colourAt(const QImage& picture, int i) const
    {
        const Viewport2D& v = *window->m_plot->m_viewport;
        return picture.pixelColor(window->m_plot->m_painter->mapTo(
            &host.tabs, QPoint(PR_Pixels::x(v, -100 + 50.0 * i), PR_Pixels::y(v, 50))));
    }
    // "Velocity" at the first depth drawn again and grabbed: the cells of columns 10 and 50 in the
    // colours of the top velocities given (checked right after the paint: the maps share their
    // colour scale).
    void expectTopVelocities(const std::string& name, double (*top)(int))
    {
        showLayer("Velocity", 0);
        const QImage picture = grab(name);
        for (int i : {10, 50})
            EXPECT_EQ(colourAt(picture, i), brushOf(top(i))) << name << " " << i;
    }
    QColor brushOf(double value) const
    {
        bool drawn = false;
        QBrush* brush = window->m_plot->m_colorArray->brush(value, &drawn);
        EXPECT_TRUE(brush && drawn) << value;
        return brush ? brush->color() : QColor();
    }
};

} // namespace

TEST(VNSMapHandover, ASecondWindowOfAnUnchangedModelSharesItsObjectAndAChangedOneIsReadAgain)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    ShownMap a(w.f.merge);
    ASSERT_TRUE(a.open(w.f.merge));
    const auto first = a.window->model();
    EXPECT_EQ(w.f.merge->vns_current("Line1"), first);

    // Unchanged: taken as it is, no worker started (none gets past the latch).
    WorkerLatch latch;
    ShownMap b(w.f.merge);
    b.start(w.f.merge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !b.window->opening() || latch.entered() > 0; }, 20000));
    EXPECT_EQ(latch.entered(), 0);
    EXPECT_FALSE(b.window->opening());
    EXPECT_EQ(b.window->model(), first);
    EXPECT_EQ(b.window->m_profileWidget->m_model, first);
    EXPECT_EQ(b.window->m_comboDepth->count(), first->m_nodeCountZ);
    // The model's description, worked out on the worker for the first and here for the second:
    // 65 × 5 covered nodes 50 apart, in square miles.
    const auto described = [](VNSMapWidget* window, const QString& label) {
        auto* value = qobject_cast<QLabel*>(beside(window, label));
        return value ? value->text() : QString("(none)");
    };
    const QString area = "<font color=black>" + QString::number(65 * 5 * 50.0 * 50.0 / 27878400.0, 'g', 6) + "</font>";
    EXPECT_EQ(described(a.window, "Raypath coverage area"), area);
    EXPECT_EQ(described(a.window, "Node count, inline"), "<font color=black>65</font>");
    EXPECT_EQ(described(a.window, "Approx. memory, MB"),
              "<font color=black>" + QString::number(static_cast<qlonglong>(first->memory() / 1000000)) + "</font>");
    for (const QString label : {"Node spacing (ft/m)", "Node count, inline", "Node count, crossline", "Node count, vertical",
                                "Approx. memory, MB", "Raypath coverage area"})
        EXPECT_EQ(described(b.window, label), described(a.window, label)) << label.toStdString();

    // Changed on disk: the next window reads it on a worker into an object of its own, which the
    // merge's cache then holds; the windows open before keep theirs as it was.
    changeOnDisk(w);
    EXPECT_FALSE(w.f.merge->vns_current("Line1"));
    ShownMap c(w.f.merge);
    c.start(w.f.merge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    EXPECT_TRUE(c.window->opening());
    latch.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !c.window->opening(); }, 60000));
    ASSERT_TRUE(c.window->model());
    EXPECT_NE(c.window->model(), first);
    EXPECT_EQ(w.f.merge->vns_current("Line1"), c.window->model());
    EXPECT_FLOAT_EQ(topSlowness(c.window->model(), 10), float(1000.0 / changedTop(10)));
    EXPECT_FLOAT_EQ(topSlowness(first, 10), float(1000.0 / topVelocity(10)));

    // An edit of the first window into a copy leaves its analysis window on the object its map
    // shows, not on the read the cache holds now.
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK");
    capture([&] {
        a.window->m_analysisWidget->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(a.window->m_analysisWidget));
    });
    driver.finish();
    EXPECT_TRUE(std::filesystem::exists(w.modelPath("Line1_SetLayer") + "/threed.data"));
    EXPECT_EQ(a.window->m_analysisWidget->m_model, first);

    // What each shows: the velocity of its own object.
    a.expectTopVelocities("SharedBefore", topVelocity);
    c.expectTopVelocities("ReadAgain", changedTop);
}

TEST(VNSMapHandover, TwoMapsAndAProfileOfOneModelStayWholeWhileOneIsReadAndAnotherReloads)
{
    // Window A is open and drawn, and a profile window of the model is open beside it; the model
    // changes on disk, so that window B reads it on a worker, while A's "Reload all data" reads it
    // on another. Both reads run while A is painted again and the profile window draws its
    // section over and over from the object A and it share. (Run under ThreadSanitizer too: no
    // report.) Once both reads are in, every window shows the changed model and the merge's cache
    // holds a model that is current.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    ShownMap a(w.f.merge);
    ASSERT_TRUE(a.open(w.f.merge));
    a.expectTopVelocities("TwoMapsFirst", topVelocity);
    const auto shared = a.window->model();

    std::unique_ptr<VNSProfileWidget> profile;
    capture([&] {
        profile = std::make_unique<VNSProfileWidget>(w.f.merge, "Line1");
        profile->resize(900, 700);
        profile->show();
        profile->ipc_line(0, 0, 2000, 0);
    });
    ASSERT_EQ(profile->m_model, shared);
    ASSERT_TRUE(profile->m_profile->Valid);

    changeOnDisk(w);
    WorkerResults results;
    WorkerLatch latch;
    // A's "Reload all data" first: while the model is read, A's controls are greyed (a window
    // opening the model greys them too), and B opens meanwhile.
    auto* reload = [&]() -> QPushButton* {
        for (auto* button : a.window->findChildren<QPushButton*>())
            if (button->text() == "Reload all data")
                return button;
        return nullptr;
    }();
    ASSERT_TRUE(reload);
    capture([&] { reload->click(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    ShownMap b(w.f.merge);
    b.start(w.f.merge);
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 2; }, 20000));
    EXPECT_TRUE(a.window->reading());
    EXPECT_FALSE(a.window->isEnabled());
    EXPECT_TRUE(b.window->opening());

    latch.open();
    int rounds = 0;
    const auto busy = [&] { return a.window->reading() || b.window->opening() || WorkerRun::running() > 0; };
    capture([&] {
        for (; busy() && rounds < 100000; ++rounds) {
            a.window->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
            a.window->m_plot->m_painter->repaint();
            profile->reload();
            profile->repaint();
            QCoreApplication::processEvents();
        }
    });
    ASSERT_FALSE(busy()) << rounds << " rounds";
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(results.delivered, 2);

    // A's object took the read: the same object, holding the changed model, which the profile
    // window sees too.
    EXPECT_EQ(a.window->model(), shared);
    EXPECT_FLOAT_EQ(topSlowness(shared, 10), float(1000.0 / changedTop(10)));
    ASSERT_TRUE(b.window->model());
    EXPECT_FLOAT_EQ(topSlowness(b.window->model(), 10), float(1000.0 / changedTop(10)));
    const auto cached = w.f.merge->vns_current("Line1");
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached == shared || cached == b.window->model());

    a.expectTopVelocities("TwoMapsReloaded", changedTop);
    b.expectTopVelocities("TwoMapsSecond", changedTop);
    capture([&] { profile->reload(); });
    EXPECT_TRUE(profile->m_profile->Valid);
}

TEST(VNSMapHandover, ReloadPutsWhatItReadIntoTheWindowsObjectAndAFailedOneLeavesItAsItWas)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    ShownMap a(w.f.merge);
    ASSERT_TRUE(a.open(w.f.merge));
    const auto model = a.window->model();
    const std::weak_ptr<Partial3D_Float> oldSlowness = model->m_threeD.at("Slowness");
    const auto depths = model->depth_List();

    changeOnDisk(w);
    capture([&] { a.window->reloadCombos(); });
    EXPECT_TRUE(a.window->reading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !a.window->reading(); }, 60000));
    // Every sub-window goes on with the same object, which now holds what was read.
    EXPECT_EQ(a.window->model(), model);
    EXPECT_EQ(a.window->m_analysisWidget->m_model, model);
    EXPECT_EQ(a.window->m_pickQCWidget->m_model, model);
    EXPECT_EQ(a.window->m_profileWidget->m_model, model);
    EXPECT_FLOAT_EQ(topSlowness(model, 10), float(1000.0 / changedTop(10)));
    EXPECT_EQ(model->depth_List(), depths);
    EXPECT_EQ(w.f.merge->vns_current("Line1"), model);
    // What the object held before is let go once nothing draws from it.
    ASSERT_TRUE(VnsHost::waitForWorkers());
    EXPECT_TRUE(oldSlowness.expired());

    // The model's folder gone: the window keeps the model as it was, and says so.
    std::filesystem::rename(w.modelPath(), w.modelPath() + "_away");
    const Captured c = capture([&] {
        a.window->reloadCombos();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !a.window->reading(); }, 60000));
    });
    EXPECT_NE(c.out.find("could not be read again"), std::string::npos) << c.out;
    EXPECT_EQ(a.window->model(), model);
    EXPECT_FLOAT_EQ(topSlowness(model, 10), float(1000.0 / changedTop(10)));
    EXPECT_EQ(a.window->m_comboDepth->count(), int(depths.size()));
    std::filesystem::rename(w.modelPath() + "_away", w.modelPath());
}

TEST(VNSMapHandover, OnlyTheLastReloadStartedIsTaken)
{
    // The first "Reload all data" is held before it reads; the second reads the model as it is
    // and is taken; then the model changes on disk and the first reads that: its result comes
    // last and is dropped, as the window asked for a later read already.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    ShownMap a(w.f.merge);
    ASSERT_TRUE(a.open(w.f.merge));
    struct Gate {
        std::mutex m;
        std::condition_variable cv;
        int started = 0;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    WorkerRun::setWorkerHook([gate] {
        std::unique_lock<std::mutex> lock(gate->m);
        if (++gate->started == 1) {
            gate->cv.notify_all();
            gate->cv.wait_for(lock, std::chrono::seconds(60), [&] { return gate->open; });
        }
    });
    const auto started = [&] {
        std::lock_guard<std::mutex> lock(gate->m);
        return gate->started;
    };
    WorkerResults results;
    capture([&] { a.window->reloadCombos(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return started() == 1; }, 20000));
    capture([&] {
        a.window->reloadCombos();
        ASSERT_TRUE(QTest::qWaitFor([&] { return results.delivered == 1; }, 60000));
    });
    EXPECT_TRUE(a.window->reading()) << "the first read is still on its way";
    changeOnDisk(w);
    {
        std::lock_guard<std::mutex> lock(gate->m);
        gate->open = true;
        gate->cv.notify_all();
    }
    capture([&] { ASSERT_TRUE(QTest::qWaitFor([&] { return results.delivered == 2; }, 60000)); });
    WorkerRun::setWorkerHook({});
    EXPECT_FALSE(a.window->reading());
    EXPECT_FLOAT_EQ(topSlowness(a.window->model(), 10), float(1000.0 / topVelocity(10)));
}

TEST(VNSMapHandover, TwoWindowsOfOneVolumeDrawEachItsOwnLevel)
{
    // Both windows draw from one model object; each draws its own plane of the volume, so that
    // a level chosen in one never shows in the other when it paints again.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    ShownMap a(w.f.merge), b(w.f.merge);
    ASSERT_TRUE(a.open(w.f.merge));
    ASSERT_TRUE(b.open(w.f.merge));
    ASSERT_EQ(a.window->model(), b.window->model());
    b.showLayer("Slowness", 3);
    a.showLayer("Slowness", 0);
    const QImage pictureB = b.grab("OwnLevelB");
    EXPECT_EQ(b.colourAt(pictureB, 10), b.brushOf(1000.0 / deepVelocity(3)));
    const QImage pictureA = a.grab("OwnLevelA");
    EXPECT_EQ(a.colourAt(pictureA, 10), a.brushOf(1000.0 / topVelocity(10)));
    EXPECT_NE(a.colourAt(pictureA, 10), a.colourAt(pictureA, 50));
    // A draws another level; B, painted again, still shows its own.
    a.showLayer("Slowness", 5);
    a.grab("OwnLevelA5");
    b.host.tabs.resize(1280, 790);
    const QImage again = b.grab("OwnLevelBAgain");
    EXPECT_EQ(b.colourAt(again, 10), b.brushOf(1000.0 / deepVelocity(3)));
    EXPECT_EQ(b.colourAt(again, 50), b.brushOf(1000.0 / deepVelocity(3)));
}

TEST(VNSMapHandover, TheProjectClosedDuringAnOpeningEndsTheMergeOnTheInterfaceThread)
{
    // The project's merge object goes with its window while the window's read still runs: it is
    // destroyed then, on the interface thread, and the read, when it ends, reaches nobody.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    WorkerResults results;
    auto merge = std::make_shared<Program_Merge>(w.f.mergeName, w.f.root);
    ASSERT_TRUE(merge->valid());
    int destroyed = 0;
    bool onInterfaceThread = false;
    QObject::connect(merge.get(), &QObject::destroyed, [&] {
        onInterfaceThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        ++destroyed;
    });
    WorkerLatch latch;
    QPointer<VNSMapWidget> window;
    capture([&] { window = new VNSMapWidget(merge, "Line1"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
    capture([&] {
        delete window.data();
        merge.reset();
    });
    EXPECT_EQ(destroyed, 1) << "nothing but the window held the merge";
    latch.open();
    capture([&] { ASSERT_TRUE(VnsHost::waitForWorkers()); });
    QCoreApplication::processEvents();
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_EQ(results.dropped, 1);
    EXPECT_EQ(results.delivered, 0);
}
