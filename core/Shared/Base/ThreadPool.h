#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmora {

// A fixed set of worker threads that live across waits, for work that waits many times per run
// (a time step with several passes): submit queues a task, wait_for_tasks returns once no task is
// queued or running and then hands the caller the first exception a task threw since the last
// wait (the other tasks still ran). Tasks start in submission order, on any worker. The
// destructor runs what is queued and joins. A task must not wait on its own pool.
//
// The hand-off is built for rounds that follow each other closely. The queue is held by a short
// spin lock, never by a lock that puts a thread to sleep; a worker that runs out of tasks, and a
// caller that waits, first watch atomic counts for a while (the caller through a typical round
// unless the pool has a thread for every processor), and only then sleep on a condition
// variable, which is notified only when someone sleeps on it. So a round and the next pass
// between threads that are already running, without a wake-up through the kernel.
class ThreadPool {
public:
    // n threads; 1 when n is 0 or less.
    explicit ThreadPool(int32_t threads);
    ~ThreadPool();

    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    void submit(std::function<void()> task);
    void wait_for_tasks();
    int32_t size() const { return static_cast<int32_t>(m_threads.size()); }
    // 0 … size() − 1 on a thread of this pool, −1 elsewhere: lets tasks of repeated rounds
    // find the data the same thread used in the round before.
    int32_t threadIndex() const;

private:
    void work(int32_t index);
    // The first queued task, or false when none is queued.
    bool take(std::function<void()>& task);
    void lockQueue();
    void unlockQueue() { m_queueLock.store(false, std::memory_order_release); }
    // Waits, watching first, until no task is queued or running.
    void waitIdle();

    // The queue and its spin lock; m_queued mirrors its length for watchers. The counts that
    // every thread touches for every task live on cache lines of their own, so that a change of
    // one does not take the others away from the threads that only read them.
    alignas(64) std::atomic<bool> m_queueLock{false};
    std::deque<std::function<void()>> m_queue;
    alignas(64) std::atomic<int32_t> m_queued{0};
    // Tasks queued or running.
    alignas(64) std::atomic<int64_t> m_unfinished{0};
    alignas(64) std::atomic<bool> m_stopping{false};

    // Sleeping: the counts say whether a condition variable needs a notification; each side
    // counts itself in before its last look, the other side looks after its change, so one of
    // them always sees the other.
    alignas(64) std::mutex m_sleepMutex;
    std::condition_variable m_wake; // a task was queued, or the pool ends
    std::condition_variable m_idle; // the last unfinished task finished
    std::atomic<int32_t> m_sleepingWorkers{0};
    std::atomic<int32_t> m_sleepingWaiters{0};

    // How long wait_for_tasks watches before it sleeps.
    std::chrono::microseconds m_waiterWatch{0};

    std::mutex m_failureMutex;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace Velmora
