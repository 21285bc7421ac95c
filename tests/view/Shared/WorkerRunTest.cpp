// The work of a window on a worker: what its result reaches (its window, if it still exists),
// and where what the work and its ending hold is let go (the interface thread, whatever became of
// the window), the older waiting form included.

#include "LockWaiters.h"
#include "PickWriteHolder.h"
#include "SteppedChild.h"
#include "TestSupport.h"
#include "WorkerLatch.h"

#include "Shared/Base/FolderLock.h"
#include "Shared/WorkerRun.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

// An object of the interface thread that notes on which thread it ends.
class Held : public QObject {
public:
    explicit Held(std::vector<std::string>& ends, std::string name) : m_ends(ends), m_name(std::move(name)) {}
    ~Held() override
    {
        const bool here = QThread::currentThread() == QCoreApplication::instance()->thread();
        m_ends.push_back(m_name + (here ? " on the interface thread" : " on another thread"));
    }

private:
    std::vector<std::string>& m_ends;
    std::string m_name;
};

} // namespace

TEST(WorkerRun, WhatAWorkHoldsEndsOnTheInterfaceThreadAndOnlyAWindowThatIsLeftGetsTheResult)
{
    struct Case {
        const char* name;
        bool deleteWindow;
        bool throws;
        bool withWindow;
    };
    const Case cases[] = {
        {"kept", false, false, true},
        {"kept_failing", false, true, true},
        {"deleted", true, false, true},
        {"deleted_failing", true, true, true},
        {"no_window", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ends;
        std::vector<bool> results;
        WorkerRun::setResultHook([&](bool delivered) { results.push_back(delivered); });
        WorkerLatch latch;
        auto* window = c.withWindow ? new QWidget : nullptr;
        QPointer<QWidget> guard(window);
        if (window)
            window->show();
        // The work and its ending hold the last references to objects of the interface thread.
        auto forWork = std::make_shared<Held>(ends, "work's");
        auto forDone = std::make_shared<Held>(ends, "done's");
        bool doneRan = false;
        bool failed = false;
        bool enabledAtDone = false;
        WorkerRun::start(
            window,
            [forWork, throws = c.throws] {
                if (throws)
                    throw std::runtime_error("the work failed");
            },
            [forDone, &doneRan, &failed, &enabledAtDone, guard](std::exception_ptr failure) {
                doneRan = true;
                failed = failure != nullptr;
                enabledAtDone = guard && guard->isEnabled();
            });
        forWork.reset();
        forDone.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return latch.entered() == 1; }, 20000));
        if (window) {
            EXPECT_FALSE(window->isEnabled());
        }
        if (c.deleteWindow)
            delete window;
        EXPECT_TRUE(ends.empty()) << "nothing ends while the work runs";
        latch.open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return WorkerRun::running() == 0 && ends.size() == 2; }, 20000));
        WorkerRun::setResultHook({});
        std::sort(ends.begin(), ends.end());
        EXPECT_EQ(ends, (std::vector<std::string>{"done's on the interface thread", "work's on the interface thread"}));
        const bool left = c.withWindow && !c.deleteWindow;
        EXPECT_EQ(doneRan, left);
        EXPECT_EQ(failed, left && c.throws);
        if (left) {
            EXPECT_TRUE(enabledAtDone) << "the window is usable again when its result comes";
            EXPECT_TRUE(guard->isEnabled());
        }
        // Only works with a window are told, with whether it was left.
        EXPECT_EQ(results, c.withWindow ? std::vector<bool>{left} : std::vector<bool>{});
        delete guard.data();
    }
}

TEST(WorkerRun, TheWaitingFormEndsWhenItsWorkEndsAndPassesItsFailureOn)
{
    QWidget window;
    window.show();
    // The work often ends before the wait begins: it still ends the wait.
    int ran = 0;
    WorkerRun::run(&window, [&] { ++ran; });
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(window.isEnabled());
    // A failure is thrown again here, and the window is usable again.
    EXPECT_THROW(WorkerRun::run(&window, [] { throw std::runtime_error("failed"); }), std::runtime_error);
    EXPECT_TRUE(window.isEnabled());
    // A work held until the wait has begun ends it too.
    std::mutex m;
    std::condition_variable cv;
    bool begun = false;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        seen = !window.isEnabled();
        std::lock_guard<std::mutex> lock(m);
        begun = true;
        cv.notify_all();
    });
    bool waited = false;
    WorkerRun::run(&window, [&] {
        // Until the interface thread's wait has run the timer above (a minute at most).
        std::unique_lock<std::mutex> lock(m);
        waited = cv.wait_for(lock, std::chrono::seconds(60), [&] { return begun; });
        ++ran;
    });
    EXPECT_TRUE(waited);
    EXPECT_TRUE(seen) << "the window is greyed while the work runs";
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(window.isEnabled());
}

// The older form waits for its work: a folder its caller reads is read by the work beside it, even
// while another run's writer waits for that reading. Queued behind the writer, the work would wait
// for it, the writer for the caller and the caller for the work.
TEST(WorkerRun, TheWaitingFormsWorkReadsAFolderItsCallerHoldsBesideAWriterThatWaitsForIt)
{
    QuandorTest::TempDir dir;
    const std::string folder = (dir / "table").string();
    std::filesystem::create_directories(folder);
    FolderLock::makeFile(folder);
    auto callersReading = std::make_unique<FolderLock::Shared>(folder);
    ASSERT_TRUE(callersReading->held());
    QuandorTest::SteppedChild writer(QuandorTest::writerComing(folder));
    ASSERT_TRUE(QuandorTest::waitForLockWaiter(folder + "/" + FolderLock::FileName)) << "the writer did not wait";

    // Only a watchdog: a work queued behind the writer never ends by itself, so the writer goes
    // (its pending mark with it) and the test fails rather than hangs.
    bool watchdog = false;
    QTimer::singleShot(60000, [&] {
        watchdog = true;
        writer.kill();
    });
    bool read = false;
    WorkerRun::run(nullptr, [&] {
        FolderLock::Shared reading(folder);
        read = reading.held();
    });
    EXPECT_FALSE(watchdog) << "the work waited behind the writer that waits for its caller";
    EXPECT_TRUE(read);
    if (watchdog)
        return;
    EXPECT_FALSE(writer.hasSaid()) << "the writer got the folder while the caller read it";
    callersReading.reset();
    EXPECT_EQ(writer.next(), 'h') << "the writer writes once the caller has let go";
    writer.tell();
    EXPECT_EQ(writer.wait(), 0);
}
