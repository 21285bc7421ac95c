#pragma once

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

    std::mutex m_mutex;
    std::condition_variable m_wake; // a task was queued, or the pool ends
    std::condition_variable m_idle; // the last task of the queue finished
    std::deque<std::function<void()>> m_queue;
    int32_t m_running = 0;
    bool m_stopping = false;
    std::exception_ptr m_failure;
    std::vector<std::thread> m_threads;
};

} // namespace Velmora
