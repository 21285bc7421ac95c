#include "Shared/Base/ThreadPool.h"

#include <algorithm>

namespace Velmora {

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
        m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
        m_stopping = true;
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void ThreadPool::submit(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void ThreadPool::wait_for_tasks()
{
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_idle.wait(lock, [this] { return m_queue.empty() && m_running == 0; });
        std::swap(failure, m_failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}

void ThreadPool::work()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty())
            return; // stopping, and nothing left to run
        auto task = std::move(m_queue.front());
        m_queue.pop_front();
        ++m_running;
        lock.unlock();
        std::exception_ptr failure;
        try {
            task();
        } catch (...) {
            failure = std::current_exception();
        }
        // The task's own captures go before the waiters hear of its end.
        task = nullptr;
        lock.lock();
        if (failure && !m_failure)
            m_failure = failure;
        --m_running;
        if (m_running == 0 && m_queue.empty())
            m_idle.notify_all();
    }
}

} // namespace Velmora
