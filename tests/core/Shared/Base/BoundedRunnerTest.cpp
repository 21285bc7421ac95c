#include "Shared/Base/BoundedRunner.h"

#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Velmora;

TEST(BoundedRunner, CapBoundsThreadsAndEveryIndexRunsOnce)
{
    CapOverride guard(3);
    EXPECT_LE(BoundedRunner::cap(), 3);
    std::vector<std::atomic<int>> runs(1000);
    std::mutex idsMutex;
    std::set<std::thread::id> ids;
    BoundedRunner::run(1000, [&](int32_t k) {
        runs[static_cast<size_t>(k)].fetch_add(1);
        std::lock_guard<std::mutex> lock(idsMutex);
        ids.insert(std::this_thread::get_id());
    });
    for (size_t k = 0; k < runs.size(); ++k)
        EXPECT_EQ(runs[k].load(), 1) << k;
    EXPECT_GE(ids.size(), 1u);
    EXPECT_LE(ids.size(), 3u);
}

TEST(BoundedRunner, CapOneRunsInIndexOrderOnTheCallingThread)
{
    CapOverride guard(1);
    std::vector<int32_t> order;
    std::set<std::thread::id> ids;
    BoundedRunner::run(50, [&](int32_t k) {
        order.push_back(k);
        ids.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(order.size(), 50u);
    for (int32_t k = 0; k < 50; ++k)
        EXPECT_EQ(order[static_cast<size_t>(k)], k);
    EXPECT_EQ(ids, std::set<std::thread::id>{std::this_thread::get_id()});
}

TEST(BoundedRunner, LimitsAndEmptyRuns)
{
    BoundedRunner::setCap(0);
    EXPECT_GE(BoundedRunner::cap(), 1);
    const int32_t machine = BoundedRunner::cap();
    {
        CapOverride guard(-5);
        EXPECT_EQ(BoundedRunner::cap(), machine);
    }
    {
        CapOverride guard(machine + 100);
        EXPECT_EQ(BoundedRunner::cap(), machine);
    }
    int calls = 0;
    BoundedRunner::run(0, [&](int32_t) { ++calls; });
    BoundedRunner::run(-3, [&](int32_t) { ++calls; });
    EXPECT_EQ(calls, 0);
}

TEST(BoundedRunner, TaskFailureReachesTheCallerAfterTheJoin)
{
    for (int32_t cap : {1, 4}) {
        CapOverride guard(cap);
        std::atomic<int> started{0};
        EXPECT_THROW(BoundedRunner::run(200,
                                        [&](int32_t k) {
                                            started.fetch_add(1);
                                            if (k == 7)
                                                throw std::runtime_error("level 7");
                                        }),
                     std::runtime_error)
            << cap;
        EXPECT_GE(started.load(), 8) << cap;
        EXPECT_LE(started.load(), 200) << cap;
    }
}

TEST(BoundedRunner, AGivenCapHoldsWhateverTheMachineLimit)
{
    // Every task waits until all have arrived: only tasks on threads of their own get through.
    CapOverride guard(1);
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    bool allMet = true;
    std::set<std::thread::id> ids;
    BoundedRunner::run(4, 4, [&](int32_t) {
        std::unique_lock<std::mutex> lock(mutex);
        ids.insert(std::this_thread::get_id());
        ++arrived;
        cv.notify_all();
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived >= 4; }))
            allMet = false;
    });
    EXPECT_TRUE(allMet);
    EXPECT_EQ(ids.size(), 4u);

    // A cap below the count bounds the threads; every index still runs once.
    std::vector<std::atomic<int>> runs(300);
    ids.clear();
    BoundedRunner::run(300, 2, [&](int32_t k) {
        runs[static_cast<size_t>(k)].fetch_add(1);
        std::lock_guard<std::mutex> lock(mutex);
        ids.insert(std::this_thread::get_id());
    });
    for (size_t k = 0; k < runs.size(); ++k)
        EXPECT_EQ(runs[k].load(), 1) << k;
    EXPECT_LE(ids.size(), 2u);

    // A cap of one or less runs in index order on the calling thread.
    std::vector<int32_t> order;
    const auto caller = std::this_thread::get_id();
    bool onCaller = true;
    BoundedRunner::run(5, 0, [&](int32_t k) {
        order.push_back(k);
        onCaller = onCaller && std::this_thread::get_id() == caller;
    });
    EXPECT_TRUE(onCaller);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
}

// Work too small to share runs on fewer threads: one per whole perThread, between 1 and the cap.
TEST(BoundedRunner, CapForGivesEachThreadAtLeastItsShare)
{
    CapOverride guard(8);
    const int32_t limit = BoundedRunner::cap();
    struct Case {
        int64_t work, perThread;
        int32_t threads; // before the cap
    };
    const Case cases[] = {
        {0, 10, 1},       // nothing to do still gets a thread
        {-4, 10, 1},      // nor does a negative amount go below one
        {9, 10, 1},       // less than one share
        {10, 10, 1},      // exactly one
        {29, 10, 2},      // whole shares only
        {30, 10, 3},
        {1000, 10, 100},  // more than the cap: the cap
        {1 << 20, 0, 100}, // no minimum: the cap
        {5, -1, 100},
    };
    for (const Case& k : cases)
        EXPECT_EQ(BoundedRunner::capFor(k.work, k.perThread), std::min(k.threads, limit)) << k.work << " " << k.perThread;
    CapOverride one(1);
    EXPECT_EQ(BoundedRunner::capFor(1000, 10), 1);
}
