// The long-lived worker pool: every task once per round and no early return from the wait, rounds
// far apart (workers and the waiter asleep in between), the one-thread pool, a failing task, and
// a pool destroyed with work still queued.

#include "Shared/Base/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

using namespace Velmora;

TEST(ThreadPool, EveryTaskRunsOnceAndTheWaitSeesThemAll)
{
    for (int threads : {1, 4, 15}) {
        ThreadPool pool(threads);
        EXPECT_EQ(pool.size(), threads);
        std::atomic<int64_t> done{0};
        std::atomic<int64_t> sum{0};
        const int rounds = threads == 4 ? 10000 : 1000;
        for (int r = 0; r < rounds; ++r) {
            for (int k = 0; k < 64; ++k)
                pool.submit([&done, &sum, k] {
                    sum.fetch_add(k, std::memory_order_relaxed);
                    done.fetch_add(1, std::memory_order_release);
                });
            pool.wait_for_tasks();
            ASSERT_EQ(done.load(std::memory_order_acquire), 64LL * (r + 1)) << threads << " threads, round " << r;
        }
        EXPECT_EQ(sum.load(), int64_t(rounds) * (63 * 64 / 2));
        // A wait with nothing queued returns at once.
        pool.wait_for_tasks();
    }
}

TEST(ThreadPool, RoundsFarApartWakeSleepingWorkersAndWaiter)
{
    // The pauses only make the sleeping paths likely (workers idle past their watching time, a
    // wait longer than the waiter watches); the checks hold whichever path is taken.
    ThreadPool pool(3);
    std::atomic<int> done{0};
    for (int r = 0; r < 20; ++r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::promise<void> go;
        std::shared_future<void> gate = go.get_future().share();
        pool.submit([gate, &done] {
            gate.wait();
            done.fetch_add(1);
        });
        for (int k = 0; k < 5; ++k)
            pool.submit([&done] { done.fetch_add(1); });
        std::thread opener([&go] {
            // Longer than the waiter watches (2 ms).
            std::this_thread::sleep_for(std::chrono::milliseconds(6));
            go.set_value();
        });
        pool.wait_for_tasks();
        ASSERT_EQ(done.load(), 6 * (r + 1)) << "round " << r;
        opener.join();
    }
}

TEST(ThreadPool, NoThreadsMeansOneWorkerThread)
{
    ThreadPool pool(0);
    EXPECT_EQ(pool.size(), 1);
    std::mutex mutex;
    std::set<std::thread::id> seen;
    for (int k = 0; k < 100; ++k)
        pool.submit([&] {
            std::lock_guard<std::mutex> lock(mutex);
            seen.insert(std::this_thread::get_id());
        });
    pool.wait_for_tasks();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(*seen.begin(), std::this_thread::get_id());
}

TEST(ThreadPool, AFailingTaskReachesTheNextWaitAfterTheOthersRan)
{
    ThreadPool pool(3);
    std::atomic<int> ran{0};
    for (int k = 0; k < 40; ++k)
        pool.submit([&ran, k] {
            if (k == 7 || k == 20)
                throw std::runtime_error("task " + std::to_string(k));
            ++ran;
        });
    try {
        pool.wait_for_tasks();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_TRUE(what == "task 7" || what == "task 20") << what;
    }
    EXPECT_EQ(ran.load(), 38);
    // Handed on once: the pool goes on working.
    pool.submit([&ran] { ++ran; });
    EXPECT_NO_THROW(pool.wait_for_tasks());
    EXPECT_EQ(ran.load(), 39);
}

TEST(ThreadPool, DestroyingRunsWhatIsQueuedAndJoins)
{
    std::atomic<int> ran{0};
    std::promise<void> go;
    {
        ThreadPool pool(1);
        std::shared_future<void> gate = go.get_future().share();
        // The only worker waits at the gate while the rest queues behind it.
        pool.submit([gate] { gate.wait(); });
        for (int k = 0; k < 100; ++k)
            pool.submit([&ran] { ++ran; });
        EXPECT_EQ(ran.load(), 0);
        go.set_value();
    }
    EXPECT_EQ(ran.load(), 100);
}

TEST(ThreadPool, TasksKnowTheirThreadsNumber)
{
    ThreadPool pool(3), other(2);
    EXPECT_EQ(pool.threadIndex(), -1);
    std::mutex mutex;
    std::map<std::thread::id, std::set<int32_t>> seen;
    std::atomic<int> foreign{0};
    for (int k = 0; k < 300; ++k)
        pool.submit([&] {
            const int32_t index = pool.threadIndex();
            std::lock_guard<std::mutex> lock(mutex);
            seen[std::this_thread::get_id()].insert(index);
        });
    for (int k = 0; k < 20; ++k)
        other.submit([&] { foreign += pool.threadIndex() == -1 && other.threadIndex() >= 0; });
    pool.wait_for_tasks();
    other.wait_for_tasks();
    EXPECT_EQ(foreign.load(), 20);
    // One number per thread, each of 0 … 2, no two threads alike.
    std::set<int32_t> numbers;
    for (const auto& [thread, indices] : seen) {
        ASSERT_EQ(indices.size(), 1u);
        EXPECT_GE(*indices.begin(), 0);
        EXPECT_LT(*indices.begin(), 3);
        numbers.insert(*indices.begin());
    }
    EXPECT_EQ(numbers.size(), seen.size());
}
