// The work of a window on a worker: what its result reaches (its window, if it still exists),
// and where what the work and its ending hold is let go (the interface thread, whatever became of
// the window), the older waiting form included.

#include "WorkerLatch.h"

#include "Shared/WorkerRun.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QTimer>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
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
