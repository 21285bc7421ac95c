#include "Job/DelayTime/DelayTimeJob_Pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace Velmora;

TEST(DelayTimeJobPool, EachIndexOnceOnKeptThreads)
{
    DelayTimeJob_Pool pool;
    std::mutex m;
    const auto pass = [&](int32_t count) {
        std::vector<int> runs(static_cast<size_t>(count), 0);
        std::vector<std::thread::id> ids(static_cast<size_t>(count));
        pool.run(count, [&](int32_t k) {
            std::lock_guard<std::mutex> lock(m);
            ++runs[static_cast<size_t>(k)];
            ids[static_cast<size_t>(k)] = std::this_thread::get_id();
        });
        for (int r : runs)
            EXPECT_EQ(r, 1);
        return ids;
    };
    pool.run(0, [](int32_t) { FAIL() << "no task for a count of 0"; });
    EXPECT_EQ(pass(1)[0], std::this_thread::get_id());
    EXPECT_EQ(pool.threads(), 0);

    const auto first = pass(6);
    EXPECT_EQ(first[0], std::this_thread::get_id());
    EXPECT_EQ(std::set<std::thread::id>(first.begin(), first.end()).size(), 6u);
    EXPECT_EQ(pool.threads(), 5);
    // The next passes find the same threads; a smaller pass leaves the others idle.
    for (int again = 0; again < 50; ++again)
        EXPECT_EQ(pass(6), first);
    const auto fewer = pass(3);
    EXPECT_EQ(std::vector<std::thread::id>(first.begin(), first.begin() + 3), fewer);
    EXPECT_EQ(pool.threads(), 5);
    const auto more = pass(8);
    EXPECT_EQ(std::set<std::thread::id>(more.begin(), more.end()).size(), 8u);
    EXPECT_EQ(pool.threads(), 7);
}

TEST(DelayTimeJobPool, FailurePassesOnAfterEveryTaskEnded)
{
    DelayTimeJob_Pool pool;
    std::atomic<int> done{0};
    EXPECT_THROW(pool.run(5,
                          [&](int32_t k) {
                              if (k == 3)
                                  throw std::runtime_error("task 3");
                              ++done;
                          }),
                 std::runtime_error);
    EXPECT_EQ(done.load(), 4);
    // Thrown on the calling thread's own task too; the pool stays usable.
    EXPECT_THROW(pool.run(2, [](int32_t k) {
        if (k == 0)
            throw std::logic_error("task 0");
    }),
                 std::logic_error);
    done = 0;
    pool.run(5, [&](int32_t) { ++done; });
    EXPECT_EQ(done.load(), 5);
}

TEST(DelayTimeJobPool, PassesCloseTogetherAndAfterAPauseRunTheirOwnTasks)
{
    // Passes that follow at once start on threads still watching for them; passes after a pause
    // longer than the watch start on threads woken from their sleep. Each pass runs its own task,
    // each index once, and its writes are seen when run returns.
    DelayTimeJob_Pool pool;
    for (int round = 0; round < 2; ++round)
        for (int p = 0; p < 1000; ++p) {
            std::vector<int> seen(8, -1);
            pool.run(8, [&seen, p](int32_t k) { seen[static_cast<size_t>(k)] = p; });
            for (int k = 0; k < 8; ++k)
                ASSERT_EQ(seen[static_cast<size_t>(k)], p) << round << " " << p << " " << k;
            if (round == 1 && p % 100 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    EXPECT_EQ(pool.threads(), 7);
}
