#include "Shared/Base/ThreadPool.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace Velmora {

namespace {

// How long a worker without a task, or a waiting caller, watches before it sleeps: longer than
// the gap between two rounds of a time step, short against a pass.
constexpr std::chrono::microseconds kWatchTime{100};

inline void relax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace

template <class Ready>
bool ThreadPool::watch(Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + kWatchTime;
    for (int32_t n = 0;; ++n) {
        if (ready())
            return true;
        relax();
        // The clock is read only now and then: it costs more than a look at the count.
        if ((n & 63) == 63 && std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

ThreadPool::ThreadPool(int32_t threads)
{
    const int32_t n = std::max(1, threads);
    m_threads.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        m_threads.emplace_back([this] { work(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        ++m_sleepingWaiters;
        m_idle.wait(lock, [this] { return m_unfinished.load(std::memory_order_acquire) == 0; });
        --m_sleepingWaiters;
        m_stopping.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void ThreadPool::submit(std::function<void()> task)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
        m_unfinished.fetch_add(1, std::memory_order_relaxed);
        m_queued.fetch_add(1, std::memory_order_release);
        wake = m_sleepingWorkers > 0;
    }
    if (wake)
        m_wake.notify_one();
}

void ThreadPool::wait_for_tasks()
{
    const auto done = [this] { return m_unfinished.load(std::memory_order_acquire) == 0; };
    std::exception_ptr failure;
    {
        if (!watch(done)) {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_sleepingWaiters;
            m_idle.wait(lock, done);
            --m_sleepingWaiters;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        std::swap(failure, m_failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ThreadPool::work()
{
    const auto ready = [this] {
        return m_queued.load(std::memory_order_acquire) > 0 || m_stopping.load(std::memory_order_acquire);
    };
    for (;;) {
        watch(ready);
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_queue.empty() && !m_stopping.load(std::memory_order_relaxed)) {
                ++m_sleepingWorkers;
                m_wake.wait(lock, [this] { return m_stopping.load(std::memory_order_relaxed) || !m_queue.empty(); });
                --m_sleepingWorkers;
            }
            if (m_queue.empty())
                return; // stopping, and nothing left to run
            task = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.fetch_sub(1, std::memory_order_relaxed);
        }
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // The task's own captures go before the waiters hear of its end.
        task = nullptr;
        if (failure) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_failure)
                m_failure = failure;
        }
        if (m_unfinished.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            // The last one: a waiter that sleeps checks the count under the lock, so taking it
            // here means it either sees zero or is already waiting for this notification.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_sleepingWaiters > 0)
                m_idle.notify_all();
        }
    }
}

} // namespace Velmora
