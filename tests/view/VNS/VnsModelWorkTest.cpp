// The VNS window's work on its model as the user meets it: a text import runs on a worker (held
// half-way on the work's progress), the window greyed with its line, every other window of the
// model greyed and naming the work, a window of another model answering its clicks, a second work
// refused with words, and the values in every window of the model after; a window closed during
// the work gets nothing, while the model's folder holds the import whole; windows of the model
// that held other objects (a profile window opened by itself too) take the saved result and draw
// it; and an edit that meets a reading of this
// program waits for it and is made, refused in no one's name. (Run under ThreadSanitizer too.)

#include "FolderHoldThread.h"
#include "WorkerLatch.h"
#include "NoEditRefusal.h"
#include "SaveKillPoints.h"
#include "VnsWorkbench.h"
#include "../TomoWindows.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Geometry/Line.h"
#include "Shared/ModelWork.h"
#include "Shared/TomoAnalysisWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Tables/Table.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "VNS/VNSPickQCWidget.h"
#include "VNS/VNSProfileWidget.h"
#include "VNS/VNS_Profile_Base.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QMenu>
#include <QProgressBar>
#include <QTabBar>
#include <QTabWidget>
#include <QRegularExpression>
#include <QtTest>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cmath>
#include <fstream>
#include <iostream>
#include <set>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// "Modify velocity of selected layers" of the window at one velocity into its own model, until the
// edit has ended; what it printed.
Captured setLayerVelocity(VNSMapWidget* window, const QString& velocity)
{
    ModalDriver driver;
    answerLayerVelocity(driver, velocity);
    const Captured edited = capture([&] {
        window->m_analysisWidget->menu_Modify_SetLayerVelocity();
        EXPECT_TRUE(waitForEdit(window->m_analysisWidget));
    });
    driver.finish();
    return edited;
}

// The text import of the file into the window's own model, held half-way on its progress until
// end(); the box of a refused save is kept in `said`.
struct HeldImport {
    ProgressHold halfWay;
    QString said;
    ModalDriver driver;
    VNSMapWidget* window;
    HeldImport(VNSMapWidget* a, const std::string& file) : window(a)
    {
        answerImport(driver, file);
        driver.press("was changed by another window or job", "OK",
                     [this](QWidget* box) { said = ModalDriver::titleOrText(box); });
        capture([&] { a->m_analysisWidget->menu_Import_ASCII(); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return halfWay.held() > 0; }, 60000));
    }
    // Lets the import go on, until it and the window's reading again have ended.
    void end()
    {
        capture([&] {
            halfWay.open();
            EXPECT_TRUE(waitForEdit(window->m_analysisWidget));
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window->reading() && ModelWork::idle(); }, 60000));
        });
        driver.finish();
    }
};

} // namespace

TEST(VnsModelWork, AnImportRunsOnAWorkerWithTheWindowGreyedAndItsLineWhileTheProgramAnswers)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    w.createModel("Other");
    VnsHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    const auto [a, b, other] = openTabs(host, "Line1", "Line1", "Other");
    ASSERT_TRUE(a->model() && b->model() && other->model());
    ASSERT_EQ(b->model(), a->model());
    const auto model = a->model();
    ASSERT_FALSE(everywhere(*model, 0.25f, 1e-3f));
    const std::string file = w.f.root + "/points.csv";
    writeConstantPoints(file);
    host.tabs.setCurrentWidget(a);
    host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host.tabs));

    ProgressHold halfWay;
    ModalDriver driver;
    answerImport(driver, file);
    QString refusal, said;
    driver.press("The model is busy", "OK", [&](QWidget* box) { refusal = ModalDriver::titleOrText(box); });
    driver.press("into model Line1.", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    VNSAnalysisWidget* rowA = a->m_analysisWidget;
    VNSAnalysisWidget* rowB = b->m_analysisWidget;
    capture([&] { rowA->menu_Import_ASCII(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return halfWay.held() > 0; }, 60000));
    // The bar shows the last count once its timer has looked.
    const QRegularExpression counted("^Interpolating column (\\d+) of 325$");
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted.match(rowA->m_progress->text()).hasMatch(); }, 20000))
        << rowA->m_progress->text().toStdString();

    // The window greyed with its line, as its user sees it.
    EXPECT_FALSE(a->isEnabled());
    EXPECT_TRUE(rowA->working());
    EXPECT_FALSE(rowA->m_progress->isHidden());
    const int done = counted.match(rowA->m_progress->text()).captured(1).toInt();
    EXPECT_GT(done, 0);
    EXPECT_LT(done, 325);
    const QImage greyed = showAndGrab(&host.tabs, "ImportHalfWay");
    const QRect bar = inside(&host.tabs, rowA->m_progress);
    expectDrawn(greyed, bar, greyed.pixel(bar.topLeft() + QPoint(1, 1)));
    // The second window of the model: greyed, naming the work.
    EXPECT_FALSE(rowB->isEnabled());
    EXPECT_FALSE(b->m_tabs->isEnabled());
    EXPECT_EQ(rowB->m_progress->text(), "Waiting for the ASCII import of Line1");
    // As its user meets it, its menu does not open; asked for all the same, refused with words.
    host.tabs.setCurrentWidget(b);
    expectNoMenuOpens(rowB->m_modificationsButton);
    capture([&] { rowB->handleWaterVelMod(); });
    EXPECT_TRUE(refusal.contains("The model is busy with the ASCII import of Line1.")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("The edit is not made: try again once it has ended.")) << refusal.toStdString();
    // A window of another model answers its clicks meanwhile: its tab "Pick QC" opens.
    host.tabs.setCurrentWidget(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(other->m_analysisWidget->isEnabled());
    QTabBar* tabs = other->m_tabs->tabBar();
    ASSERT_TRUE(tabs->isVisible());
    ASSERT_NE(other->m_tabs->currentIndex(), 1);
    capture([&] { QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(1).center()); });
    EXPECT_EQ(other->m_tabs->currentIndex(), 1);
    // Nothing of the import in the model the windows draw yet.
    EXPECT_FALSE(everywhere(*model, 0.25f, 1e-3f));

    host.tabs.setCurrentWidget(a);
    capture([&] {
        halfWay.open();
        EXPECT_TRUE(waitForEdit(rowA));
    });
    driver.finish();
    EXPECT_TRUE(said.contains("Read 6825 points of points.csv into model Line1.")) << said.toStdString();
    // The values landed, in the model both windows draw and in its folder.
    EXPECT_TRUE(a->isEnabled());
    EXPECT_TRUE(rowB->isEnabled());
    EXPECT_TRUE(rowB->m_progress->isHidden());
    EXPECT_EQ(a->model(), model);
    EXPECT_EQ(b->model(), model);
    EXPECT_TRUE(everywhere(*model, 0.25f, 1e-4f));
    EXPECT_TRUE(everywhere(*w.read(), 0.25f, 1e-4f));
    EXPECT_FALSE(showAndGrab(&host.tabs, "ImportLanded").isNull());
}

TEST(VnsModelWork, TheImportsCountReadsWholeInAWindowNarrowerThanItsToolBar)
{
    // A window narrower than its tool bar (the project window's tab at 900 pixels): the tool
    // bar's controls are squeezed together, but the import's line is drawn whole above them,
    // its count of columns readable, as its own picture shows it.
    OpenVns o("Line1", QSize(900, 900));
    ASSERT_TRUE(o.ok()) << o.opened.out;
    VNSAnalysisWidget* const row = o.window->m_analysisWidget;
    ASSERT_GT(row->minimumSizeHint().width(), o.window->width()) << "the tool bar fits: nothing to show";
    const std::string file = o.w.f.root + "/points.csv";
    writeConstantPoints(file);
    o.host.tabs.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&o.host.tabs));

    ProgressHold halfWay;
    ModalDriver driver;
    answerImport(driver, file);
    driver.press("into model Line1.", "OK");
    capture([&] { row->menu_Import_ASCII(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return halfWay.held() > 0; }, 60000));
    const QRegularExpression counted("^Interpolating column (\\d+) of 325$");
    ASSERT_TRUE(QTest::qWaitFor([&] { return counted.match(row->m_progress->text()).hasMatch(); }, 20000))
        << row->m_progress->text().toStdString();
    const QImage narrow = showAndGrab(&o.host.tabs, "NarrowToolBarCountsColumns");
    QProgressBar* const bar = row->m_progress;
    const QRect line = inside(&o.host.tabs, bar);
    const QImage own = bar->grab().toImage().convertToFormat(narrow.format());
    const int textWidth = bar->fontMetrics().horizontalAdvance(bar->text());
    capture([&] {
        halfWay.open();
        EXPECT_TRUE(waitForEdit(row));
    });
    driver.finish();
    EXPECT_TRUE(QRect(QPoint(0, 0), narrow.size()).contains(line)) << "the line runs out of the window";
    EXPECT_GE(line.width(), textWidth) << "the line is narrower than its text";
    EXPECT_GT(countDark(narrow, line), 0) << "the line says nothing";
    // Inside its rounded frame the window shows the line as the line draws itself.
    EXPECT_EQ(countChanged(narrow.copy(line), own, QRect(QPoint(0, 0), own.size()).adjusted(2, 2, -2, -2)), 0)
        << "the tool bar's controls are drawn over the line";
}

TEST(VnsModelWork, AWindowClosedDuringTheImportGetsNothingAndTheFolderHoldsTheImportWhole)
{
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    VnsHost host(w.f.merge);
    host.tabs.resize(1400, 900);
    const auto [a, b] = openTabs(host, "Line1", "Line1");
    ASSERT_TRUE(a->model());
    const auto model = a->model();
    const std::string file = w.f.root + "/points.csv";
    writeConstantPoints(file);

    ProgressHold halfWay;
    ModalDriver driver;
    answerImport(driver, file);
    capture([&] { a->m_analysisWidget->menu_Import_ASCII(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return halfWay.held() > 0; }, 60000));
    driver.finish();
    QPointer<VNSMapWidget> closed(a);
    delete a;
    const Captured ended = capture([&] {
        halfWay.open();
        EXPECT_TRUE(QTest::qWaitFor([] { return ModelWork::idle() && WorkerRun::running() == 0; }, 60000));
    });
    EXPECT_FALSE(closed);
    // No end reached a window, and none is left open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(ended.printed("ModelWork: the ASCII import of Line1 ended after its window was closed: saved")) << ended.out;
    // The folder holds the import whole, and the model the other window draws took it.
    EXPECT_TRUE(everywhere(*w.read(), 0.25f, 1e-4f));
    EXPECT_EQ(b->model(), model);
    EXPECT_TRUE(everywhere(*model, 0.25f, 1e-4f));
    EXPECT_TRUE(b->m_analysisWidget->isEnabled());
}

TEST(VnsModelWork, EveryWindowOfTheModelTakesTheSavedResultWhateverObjectItHeld)
{
    // B opens after another run saved the model, so that it reads an object of its own while A
    // keeps the one it read before; B's edit then reaches A's window too, which shows B's object
    // from then on.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    VnsHost host(w.f.merge);
    VNSMapWidget* a = nullptr;
    VNSMapWidget* b = nullptr;
    ASSERT_NO_FATAL_FAILURE(openApart(w, host, a, b));
    setLayerVelocity(b, "4000");
    EXPECT_EQ(a->model(), b->model());
    EXPECT_EQ(a->m_analysisWidget->m_model, b->model());
    EXPECT_EQ(a->m_pickQCWidget->m_model, b->model());
    EXPECT_EQ(a->m_profileWidget->m_model, b->model());
    EXPECT_NEAR(a->model()->threeD_Get("Slowness")->get(10, 2, 0), 0.25f, 1e-6);
    EXPECT_FALSE(a->model()->save_changedSince()) << "A's next edit is made over the folder's save";
}

TEST(VnsModelWork, AProfileWindowOpenedByItselfTakesTheSavedResultAndDrawsIt)
{
    // The profile window opens the model by itself, before any workbench; another run saves the
    // model, so that the workbench opened then reads an object of its own. The workbench's edit
    // reaches the profile window: it draws the workbench's object, with the edit, from then on.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::unique_ptr<VNSProfileWidget> profile;
    capture([&] {
        profile = std::make_unique<VNSProfileWidget>(w.f.merge, "Line1");
        profile->resize(1000, 900);
        profile->iam_lineSegment(false, std::make_shared<Line>(0, 0, 3000, 0));
    });
    ASSERT_TRUE(profile->m_model && profile->m_profile && profile->m_profile->Valid);
    capture([&] { w.read()->history_add("Saved by another run", true, true, true); });
    VnsHost host(w.f.merge);
    VNSMapWidget* const a = openTabs(host, "Line1")[0];
    ASSERT_TRUE(a->model());
    ASSERT_NE(profile->m_model, a->model()) << "the profile window is to hold an object of its own";
    const QImage before = showAndGrab(profile.get(), "ProfileBeforeTheEdit");
    const QRect section = inside(profile.get(), profile->m_plots[0]->m_painter);

    setLayerVelocity(a, "4000");
    EXPECT_EQ(profile->m_model, a->model());
    EXPECT_NEAR(profile->m_model->threeD_Get("Slowness")->get(10, 2, 0), 0.25f, 1e-6);
    EXPECT_TRUE(profile->m_profile->Valid);
    // The section is drawn again, from the edited model: its picture changed.
    const QImage after = showAndGrab(profile.get(), "ProfileAfterTheEdit");
    EXPECT_GT(countChanged(before, after, section), section.width() * section.height() / 20)
        << "the section shows the model as it was";
}

TEST(VnsModelWork, AnEditMeetingAReadingOfThisProgramIsMadeOnceTheReadingEndsWithNoBoxNamingAnotherRun)
{
    // Another thread of the program holds the model's folder as a reading does, until the edit's
    // save has been seen waiting for it (the lock layer says so once a wait has lasted a second).
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const std::string folder = o.w.modelPath();
    const auto hold = std::make_shared<FolderHoldThread>(folder, FolderHoldThread::As::Reading);
    ASSERT_TRUE(hold->held());
    const auto noticed = std::make_shared<std::atomic<bool>>(false);
    const auto before = FolderLock::setWaitNotice([hold, noticed, folder](const std::string& text) {
        if (text.find("Waiting to write " + folder) == std::string::npos)
            return;
        *noticed = true;
        hold->release();
    });

    NoRefusal noRefusal;
    const Captured edited = setLayerVelocity(a, "5000");
    hold->join();
    FolderLock::setWaitNotice(before);
    EXPECT_TRUE(*noticed) << "the edit's save never waited for the reading";
    EXPECT_TRUE(noRefusal.met.empty()) << noRefusal.met.front().toStdString();
    EXPECT_EQ(edited.out.find("ModelEditSave:"), std::string::npos) << edited.out;
    EXPECT_NEAR(a->model()->threeD_Get("Slowness")->get(10, 2, 0), 0.2f, 1e-6);
    EXPECT_NEAR(o.w.read()->threeD_Get("Slowness")->get(10, 2, 0), 0.2f, 1e-6);
}

namespace {

// Another thread of this program that opens the model over and over, as other windows, exports
// and the statics button read models; an opening holds the folder alone while it reads it. Its
// first hold is taken when the import's save asks for the folder's lock (so after whatever look
// for holds the save made before), and is kept until the save says that it waits for it, or until
// told to stop; then it opens the model at least once more, and on until told to stop.
struct Openings {
    std::mutex m;
    std::condition_variable cv;
    std::string folderKey;
    std::thread::id reader;
    bool armed = false, start = false, firstHeld = false, letFirstGo = false, stop = false;
    int readings = 0;
    std::vector<std::string> refused;
    std::thread thread;

    static Openings*& current()
    {
        static Openings* o = nullptr;
        return o;
    }
    // The lock seam: the first exclusive lock of the model's folder asked for by another thread
    // once armed (the save's) starts the first hold; every lock then takes its real course.
    static int atLock(const std::string& folder, bool exclusive)
    {
        Openings& o = *current();
        std::unique_lock<std::mutex> lock(o.m);
        if (o.armed && exclusive && std::this_thread::get_id() != o.reader &&
            FolderLock::lockOrderKey(folder) == o.folderKey) {
            o.armed = false;
            o.start = true;
            o.cv.notify_all();
            o.cv.wait_for(lock, std::chrono::seconds(60), [&] { return o.firstHeld || o.stop; });
        }
        return -2;
    }

    Openings(const std::string& folder, const std::shared_ptr<Program_Merge>& merge)
        : folderKey(FolderLock::lockOrderKey(folder))
    {
        current() = this;
        const auto shots = merge->geometry_Shot()->clone();
        const auto stations = merge->geometry_Station()->clone();
        std::unique_lock<std::mutex> lock(m);
        thread = std::thread([this, folder, shots, stations] {
            std::unique_lock<std::mutex> lock(m);
            reader = std::this_thread::get_id();
            cv.notify_all();
            cv.wait(lock, [&] { return start || stop; });
            if (stop)
                return;
            lock.unlock();
            {
                const FolderLock first(folder, FolderLock::Use::Read);
                lock.lock();
                firstHeld = first.exclusive();
                cv.notify_all();
                cv.wait_for(lock, std::chrono::seconds(60), [&] { return letFirstGo || stop; });
                ++readings;
                lock.unlock();
            }
            do {
                const auto model = TomoVNS::instance(folder, shots, stations);
                lock.lock();
                ++readings;
                if (!model || !model->m_refusal.empty())
                    refused.push_back(model ? model->m_refusal : "no model");
                const bool end = stop;
                lock.unlock();
                if (end)
                    break;
            } while (true);
        });
        cv.wait(lock, [&] { return reader != std::thread::id(); });
        FolderLock::s_lockCall = &Openings::atLock;
    }
    void arm()
    {
        std::lock_guard<std::mutex> lock(m);
        armed = true;
    }
    void saveWaits()
    {
        std::lock_guard<std::mutex> lock(m);
        letFirstGo = true;
        cv.notify_all();
    }
    void finish()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            stop = true;
            cv.notify_all();
        }
        if (thread.joinable())
            thread.join();
        FolderLock::s_lockCall = nullptr;
        current() = nullptr;
    }
    ~Openings() { finish(); }
};

} // namespace

TEST(VnsModelWork, AnImportBesideItsProgramsRepeatedOpeningsOfTheModelWaitsForThemAndLands)
{
    // While the import's columns are filled, nothing holds the model; as its save asks for the
    // folder's lock, another thread of the program takes it, as an opening does, and goes on
    // opening the model after: the save waits for those holds of its own program (it says so)
    // rather than refuse the import as the model "being written by this program", and the import
    // lands, told as made, in the model the window draws and in its folder.
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const std::string folder = o.w.modelPath();
    const std::string file = o.w.f.root + "/points.csv";
    writeConstantPoints(file);

    Openings openings(folder, o.w.f.merge);
    const auto previous = FolderLock::setWaitNotice([&openings, folder](const std::string& text) {
        if (text.rfind("Waiting to write " + folder + ": it is being read by this program", 0) == 0)
            openings.saveWaits();
    });
    struct Restore {
        std::function<void(const std::string&)> notice;
        ~Restore() { FolderLock::setWaitNotice(notice); }
    } restore{previous};

    ProgressHold halfWay;
    QString said;
    ModalDriver driver;
    answerImport(driver, file);
    driver.press("Import from ASCII file", "OK", [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    VNSAnalysisWidget* const row = a->m_analysisWidget;
    const Captured imported = capture([&] {
        row->menu_Import_ASCII();
        ASSERT_TRUE(QTest::qWaitFor([&] { return halfWay.held() > 0; }, 60000));
        openings.arm();
        halfWay.open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !row->working(); }, 60000));
        openings.finish();
        EXPECT_TRUE(waitForEdit(row));
    });
    driver.finish();
    EXPECT_TRUE(said.contains("Read 6825 points of points.csv into model Line1.")) << said.toStdString();
    EXPECT_TRUE(openings.firstHeld) << "the save's lock was never asked for";
    EXPECT_GE(openings.readings, 2);
    EXPECT_TRUE(openings.refused.empty()) << openings.refused.front();
    EXPECT_TRUE(imported.printed("Waiting to write " + folder + ": it is being read by this program")) << imported.out;
    EXPECT_EQ(imported.out.find("being written by this program"), std::string::npos) << imported.out;
    EXPECT_TRUE(everywhere(*a->model(), 0.25f, 1e-4f));
    EXPECT_TRUE(everywhere(*o.w.read(), 0.25f, 1e-4f));
}

TEST(VnsModelWork, AnImportDuringWhichTheModelWasSavedElsewhereIsSaidMadeOnNothingAndTheModelReadAgain)
{
    // While the import's columns are filled, another object of the model (another window's, as
    // a job's would be) saves level 2 at 1234 m/s: the import's save is refused and said as the
    // import's, the window's model takes none of it and is read again, and the folder holds the
    // other save.
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const auto model = a->model();
    const float top = model->threeD_Get("Slowness")->get(10, 2, 0);
    const std::string file = o.w.f.root + "/points.csv";
    writeConstantPoints(file);

    HeldImport import(a, file);
    ASSERT_GT(import.halfWay.held(), 0);
    capture([&] {
        auto other = o.w.read();
        Tools_VNS::update_SetLayerVel(other.get(), 2, 1234, 2, 1234);
        ASSERT_TRUE(other->save_lastRefusal().empty()) << other->save_lastRefusal();
    });
    import.end();
    // Told as the import it was, in a box of the import's own title.
    EXPECT_EQ(import.said.toStdString(), "Import from ASCII file\nThe model Line1 was changed by another window or job "
                                         "since this window read it: the ASCII import is not made; it is read again");
    EXPECT_EQ(a->model(), model);
    EXPECT_FLOAT_EQ(model->threeD_Get("Slowness")->get(10, 2, 0), top);
    EXPECT_FLOAT_EQ(model->threeD_Get("Slowness")->get(10, 2, 2), 1000.0f / 1234);
    const auto onDisk = o.w.read();
    EXPECT_FLOAT_EQ(onDisk->threeD_Get("Slowness")->get(10, 2, 0), top);
    EXPECT_FLOAT_EQ(onDisk->threeD_Get("Slowness")->get(10, 2, 2), 1000.0f / 1234);
    EXPECT_FALSE(model->save_changedSince());
}

TEST(VnsModelWork, AnImportWhoseModelWasMadeAgainMeanwhileLandsNowhere)
{
    // While the import's columns are filled, the model's folder is emptied and a model of the same
    // name made in it again (as a deletion and a new model of another window or job leave it):
    // the import's save is refused as another's, the new model keeps what it was made with and no
    // line of the import, and the window reads the model again.
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const std::string file = o.w.f.root + "/points.csv";
    writeConstantPoints(file);

    HeldImport import(a, file);
    ASSERT_GT(import.halfWay.held(), 0);
    std::filesystem::remove_all(o.w.modelPath());
    o.w.createModel("Line1");
    // The location lists are the merge's locations over the model, which a reading writes.
    const auto made = [&] {
        auto files = o.w.snapshot();
        files.erase("locations.csv");
        files.erase("locations.data");
        return files;
    };
    const auto before = made();
    import.end();
    const QString& said = import.said;
    EXPECT_TRUE(said.contains("The model Line1 was changed by another window or job since this window read it: "
                              "the ASCII import is not made; it is read again"))
        << said.toStdString();
    EXPECT_EQ(changedPaths(before, made()), std::vector<std::string>{});
    const auto onDisk = o.w.read();
    EXPECT_FLOAT_EQ(onDisk->threeD_Get("Slowness")->get(10, 2, 0), float(1000.0 / topVelocity(10)));
    EXPECT_FLOAT_EQ(onDisk->threeD_Get("Slowness")->get(10, 2, 2), float(1000.0 / deepVelocity(2)));
    EXPECT_FLOAT_EQ(a->model()->threeD_Get("Slowness")->get(10, 2, 2), float(1000.0 / deepVelocity(2)));
    EXPECT_FALSE(a->model()->save_changedSince());
}

TEST(VnsModelWork, AnEditIntoANewModelNeverWritesAFolderMadeUnderItsNameMeanwhile)
{
    // The name is free at the click; before the worker makes the copy's folder, another window or
    // job makes a model of that name. The copy is not written into that folder nor removes it,
    // and the box says why.
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const std::string other = o.w.modelPath("Copy1");
    QString said;
    ModalDriver driver;
    driver.press("Modify velocity of selected layers", "OK", [](QWidget* d) {
        setBeside(d, "New model name", "Copy1");
        setBeside(d, "Velocity at top", "3000");
        setBeside(d, "Velocity at bottom", "3000");
    });
    driver.press("Cannot create new model", "OK", [&](QWidget* box) {
        said = ModalDriver::titleOrText(box);
        showAndGrab(box, "CopyIntoAFolderMadeMeanwhile");
    });
    {
        WorkerLatch latch;
        capture([&] { a->m_analysisWidget->menu_Modify_SetLayerVelocity(); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() >= 1; }, 20000));
        std::filesystem::create_directories(other);
        writeText(other + "/Description.file", "another model");
        latch.open();
        capture([&] { EXPECT_TRUE(waitForEdit(a->m_analysisWidget)); });
    }
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Cannot create new model\nModel Copy1 could not be saved: a model of that name was "
                                  "made by another window or job meanwhile");
    EXPECT_EQ(folderEntries(other), std::set<std::string>{"Description.file"});
    EXPECT_EQ(readFile(other + "/Description.file"), "another model");
}

namespace {

// The copy into a new model as the window's works make it (TomoAnalysisWidget::saveCopy).
struct CopySaver : TomoAnalysisWidget {
    using TomoAnalysisWidget::saveCopy;
};

// The names in the merge's VNS folder that are not hidden: the models and whatever a listing shows.
std::set<std::string> shownNames(const std::string& folder)
{
    std::set<std::string> shown;
    for (const std::string& name : folderEntries(folder))
        if (name[0] != '.')
            shown.insert(name);
    return shown;
}

} // namespace

TEST(VnsModelWork, ACopyIntoANewModelKilledWhileSavedLeavesTheNameFree)
{
    // The copy's save killed at each step of its set and after each flush: no folder stands
    // under the new name (the name can be taken again, not refused as a model that no list
    // shows), the merge's next opening removes what the kill left beside the models, and the
    // run that was not killed made the copy whole.
    VnsWorkbench w;
    ASSERT_TRUE(w.ok()) << w.f.built.out;
    std::shared_ptr<TomoVNS> model;
    capture([&] { model = w.read(); });
    ASSERT_TRUE(model && model->m_refusal.empty());
    const std::string vns = w.f.merge->path_sub("VNS");
    const std::string folder = w.modelPath("Copy1");
    const auto copy = [&] {
        std::string reason;
        capture([&] { CopySaver::saveCopy(*model, folder, "Copy1", reason); });
    };
    for (const SaveKillAt at : {SaveKillAt::SetStep, SaveKillAt::FileFlush}) {
        long killed = 0;
        for (long k = 1; k < 500 && saveKilledAt(at, k, copy); ++k) {
            SCOPED_TRACE(std::string(saveKillAtName(at)) + " " + std::to_string(k));
            ++killed;
            EXPECT_EQ(shownNames(vns), std::set<std::string>{"Line1/"});
            EXPECT_FALSE(w.f.merge->vns_exists("Copy1"));
            capture([&] { Program_Merge(w.f.mergeName, w.f.root); });
            EXPECT_EQ(folderEntries(vns), std::set<std::string>{"Line1/"});
        }
        std::cout << saveKillAtName(at) << ": " << killed << " kill points" << std::endl;
        EXPECT_GT(killed, 2) << saveKillAtName(at);
        std::shared_ptr<TomoVNS> made;
        capture([&] { made = w.read("Copy1"); });
        ASSERT_TRUE(made && made->m_refusal.empty()) << saveKillAtName(at);
        EXPECT_EQ(made->m_options->value_get("Name", ""), "Copy1");
        EXPECT_FLOAT_EQ(made->threeD_Get("Slowness")->get(10, 2, 2), model->threeD_Get("Slowness")->get(10, 2, 2));
        made.reset();
        std::filesystem::remove_all(folder);
    }
}

TEST(VnsModelWork, AnImportAskedForOnAModelSavedElsewhereSinceItWasReadIsRefusedAsTheImport)
{
    // Another object of the model (another window's, as a job's would be) saved it after the
    // window read it: the import is not started, and the refusal names it, in a box of its title.
    OpenVns o;
    ASSERT_TRUE(o.w.ok()) << o.w.f.built.out;
    VNSMapWidget* const a = o.window;
    ASSERT_TRUE(a->model()) << o.opened.out;
    const std::string file = o.w.f.root + "/points.csv";
    writeConstantPoints(file);
    capture([&] {
        auto other = o.w.read();
        Tools_VNS::update_SetLayerVel(other.get(), 2, 1234, 2, 1234);
        ASSERT_TRUE(other->save_lastRefusal().empty()) << other->save_lastRefusal();
    });
    QString said;
    ModalDriver driver;
    answerImport(driver, file);
    driver.press("was changed by another window or job", "OK",
                 [&](QWidget* box) { said = ModalDriver::titleOrText(box); });
    capture([&] {
        a->m_analysisWidget->menu_Import_ASCII();
        EXPECT_TRUE(waitForEdit(a->m_analysisWidget));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !a->reading() && ModelWork::idle(); }, 60000));
    });
    driver.finish();
    EXPECT_EQ(said.toStdString(), "Import from ASCII file\nThe model Line1 was changed by another window or job since "
                                  "this window read it: the ASCII import is not made; it is read again");
    EXPECT_FALSE(everywhere(*o.w.read(), 0.25f, 1e-3f)) << "the import was made";
    EXPECT_FLOAT_EQ(a->model()->threeD_Get("Slowness")->get(10, 2, 2), 1000.0f / 1234);
}
