#include "Shared/Base/ThreadPool.h"

#include "Shared/Base/CpuRelax.h"

#include <algorithm>
#include <chrono>

namespace Velmora {

namespace {

// How long a worker without a task watches before it sleeps: longer than the gap between two
// rounds of a time step. A waiting caller watches longer, through a round of a time step on a
// grid of some hundred thousand nodes: waking it through the kernel costs tens of microseconds
// on a virtual machine, once per round. Not when the pool has a thread for every processor:
// then a watching caller would take a processor from a worker.
constexpr std::chrono::microseconds kWorkerWatchTime{100};
constexpr std::chrono::microseconds kWaiterWatchTime{2000};

// Spins until ready() holds or the watching time is over; true when it holds. After the first
// looks it yields between them, so that a watcher never keeps a thread with work (a task, or
// another program's) off a processor for long when there are more threads than processors.
template <class Ready>
bool watch(std::chrono::microseconds time, Ready ready)
{
    const auto end = std::chrono::steady_clock::now() + time;
    for (int32_t n = 0;; ++n) {
        if (ready())
            return true;
        if (n < 256)
            cpuRelax();
        else
            std::this_thread::yield();
        // The clock is read only now and then: it costs more than a look at the counts.
        if ((n & 15) == 15 && std::chrono::steady_clock::now() >= end)
            return ready();
    }
}

// Sleeps on cv until ready() holds, counted in sleepers meanwhile. The count goes up before the
// last look at the condition and the other side looks at the count after its change, so that
// one of the two always sees the other (the notifier then takes the mutex, which this side holds
// until it sleeps).
template <class Ready>
void sleepUntil(std::mutex& mutex, std::condition_variable& cv, std::atomic<int32_t>& sleepers, Ready ready)
{
    std::unique_lock<std::mutex> lock(mutex);
    sleepers.fetch_add(1, std::memory_order_seq_cst);
    cv.wait(lock, ready);
    sleepers.fetch_sub(1, std::memory_order_relaxed);
}

} // namespace

ThreadPool::ThreadPool(int32_t threads)
{
    const int32_t n = std::max(1, threads);
    const unsigned processors = std::thread::hardware_concurrency();
    m_waiterWatch = processors == 0 || unsigned(n) < processors ? kWaiterWatchTime : kWorkerWatchTime;
    m_threads.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        m_threads.emplace_back([this, i] { work(i); });
}

ThreadPool::~ThreadPool()
{
    waitIdle();
    {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_stopping.store(true, std::memory_order_seq_cst);
        m_wake.notify_all();
    }
    for (auto& t : m_threads)
        t.join();
}

void ThreadPool::lockQueue()
{
    for (;;) {
        if (!m_queueLock.exchange(true, std::memory_order_acquire))
            return;
        while (m_queueLock.load(std::memory_order_relaxed))
            cpuRelax();
    }
}

void ThreadPool::submit(std::function<void()> task)
{
    m_unfinished.fetch_add(1, std::memory_order_relaxed);
    lockQueue();
    m_queue.push_back(std::move(task));
    unlockQueue();
    m_queued.fetch_add(1, std::memory_order_seq_cst);
    if (m_sleepingWorkers.load(std::memory_order_seq_cst) > 0) {
        std::lock_guard<std::mutex> lock(m_sleepMutex);
        m_wake.notify_one();
    }
}

bool ThreadPool::take(std::function<void()>& task)
{
    if (m_queued.load(std::memory_order_acquire) == 0)
        return false;
    lockQueue();
    const bool found = !m_queue.empty();
    if (found) {
        task = std::move(m_queue.front());
        m_queue.pop_front();
        m_queued.fetch_sub(1, std::memory_order_relaxed);
    }
    unlockQueue();
    return found;
}

void ThreadPool::waitIdle()
{
    const auto done = [this] { return m_unfinished.load(std::memory_order_seq_cst) == 0; };
    if (!watch(m_waiterWatch, done))
        sleepUntil(m_sleepMutex, m_idle, m_sleepingWaiters, done);
}

void ThreadPool::wait_for_tasks()
{
    waitIdle();
    std::exception_ptr failure;
    {
        std::lock_guard<std::mutex> lock(m_failureMutex);
        std::swap(failure, m_failure);
    }
    if (failure)
        std::rethrow_exception(failure);
}

namespace {
// The pool and index of the calling thread, when it is a pool's.
thread_local const ThreadPool* t_pool = nullptr;
thread_local int32_t t_index = -1;
}

int32_t ThreadPool::threadIndex() const
{
    return t_pool == this ? t_index : -1;
}

void ThreadPool::work(int32_t index)
{
    t_pool = this;
    t_index = index;
    const auto ready = [this] {
        return m_queued.load(std::memory_order_seq_cst) > 0 || m_stopping.load(std::memory_order_seq_cst);
    };
    std::function<void()> task;
    for (;;) {
        if (!take(task)) {
            if (m_stopping.load(std::memory_order_acquire))
                return; // the destructor waited for every task first
            if (!watch(kWorkerWatchTime, ready))
                sleepUntil(m_sleepMutex, m_wake, m_sleepingWorkers, ready);
            continue;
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
            std::lock_guard<std::mutex> lock(m_failureMutex);
            if (!m_failure)
                m_failure = failure;
        }
        if (m_unfinished.fetch_sub(1, std::memory_order_seq_cst) == 1 &&
            m_sleepingWaiters.load(std::memory_order_seq_cst) > 0) {
            std::lock_guard<std::mutex> lock(m_sleepMutex);
            m_idle.notify_all();
        }
    }
}

} // namespace Velmora
