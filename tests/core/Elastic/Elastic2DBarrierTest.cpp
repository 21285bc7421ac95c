// The time step's meeting point: no member leaves a round before every member has arrived, each
// then sees what the others wrote before they arrived, and members that went to sleep waiting
// are woken; a team of one passes straight through.

#include "Elastic/Elastic2D_Barrier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace Velmora;

TEST(Elastic2D_Barrier, EveryMemberSeesTheRoundsWritesAndNoneOfTheNext)
{
    // More members than this machine has processors too: some of them yield or sleep.
    const int many = int(std::thread::hardware_concurrency()) + 2;
    for (int members : {1, 2, 5, many}) {
        const int rounds = 200;
        Elastic2D_Barrier barrier(members);
        // Plain cells: only the barrier orders their writes and reads.
        std::vector<int> written(size_t(members), -1);
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int k = 0; k < members; ++k)
            threads.emplace_back([&, k] {
                for (int r = 0; r < rounds; ++r) {
                    written[size_t(k)] = r;
                    barrier.arriveAndWait();
                    // Between the two meetings nobody writes: every cell holds this round.
                    for (int j = 0; j < members; ++j)
                        if (written[size_t(j)] != r)
                            wrong.fetch_add(1);
                    barrier.arriveAndWait();
                }
            });
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(wrong.load(), 0) << members << " members";
        EXPECT_EQ(written, std::vector<int>(size_t(members), rounds - 1));
    }
}

TEST(Elastic2D_Barrier, MembersAsleepAreWokenByTheLastToArrive)
{
    // One member is held back until the others have arrived and are left to wait past their
    // watching; the test checks that all leave the round, and only after the late one arrived.
    const int members = 4;
    Elastic2D_Barrier barrier(members);
    std::mutex mutex;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> arrived{0};
    std::atomic<int> left{0};
    std::atomic<bool> lateArrived{false};
    std::atomic<int> leftEarly{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < members; ++k)
        threads.emplace_back([&, k] {
            if (k == 0) {
                std::unique_lock<std::mutex> lock(mutex);
                cv.wait(lock, [&] { return release; });
                lateArrived.store(true);
            } else {
                arrived.fetch_add(1);
            }
            barrier.arriveAndWait();
            if (!lateArrived.load())
                leftEarly.fetch_add(1);
            left.fetch_add(1);
        });
    while (arrived.load() < members - 1)
        std::this_thread::yield();
    // Long enough for the waiting members to watch, yield and sleep; the outcome is the same
    // whenever the late member comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(left.load(), 0);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    cv.notify_all();
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(left.load(), members);
    EXPECT_EQ(leftEarly.load(), 0);
}
