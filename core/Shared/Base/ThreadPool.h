#pragma once

#include <atomic>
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
// The hand-off is built for rounds that follow each other closely: a worker that runs out of
// tasks, and a caller that waits, first watch an atomic count for a short while before they
// sleep on a condition variable, so that the next round or the end of this one is seen without a
// wake-up through the kernel; a condition variable is notified only when someone sleeps on it.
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

private:
    void work();
    // Spins until ready() holds or the watching time is over; true when it holds.
    template <class Ready>
    static bool watch(Ready ready);

    std::mutex m_mutex;
    std::condition_variable m_wake; // a task was queued, or the pool ends
    std::condition_variable m_idle; // the last unfinished task finished
    std::deque<std::function<void()>> m_queue;
    // Tasks queued (read without the lock by watching workers) and tasks queued or running.
    std::atomic<int32_t> m_queued{0};
    std::atomic<int64_t> m_unfinished{0};
    // Workers and waiters asleep on the condition variables (under the mutex).
    int32_t m_sleepingWorkers = 0;
    int32_t m_sleepingWaiters = 0;
    std::atomic<bool> m_stopping{false};
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace Velmora
