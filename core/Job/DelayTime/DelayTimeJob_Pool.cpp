#include "Job/DelayTime/DelayTimeJob_Pool.h"

#include "Shared/Base/CpuRelax.h"

namespace Velmora {

namespace {

// A kept thread watches for the next pass this many times (about a millisecond) before it sleeps:
// passes that follow each other closely then start without a wake-up through the kernel, and a
// job between passes costs little.
constexpr int kWatches = 40000;

} // namespace

DelayTimeJob_Pool::DelayTimeJob_Pool() = default;

DelayTimeJob_Pool::~DelayTimeJob_Pool()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop.store(true);
    }
    m_wake.notify_all();
    for (auto& t : m_threads)
        t.join();
}

void DelayTimeJob_Pool::fail()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failure)
        m_failure = std::current_exception();
}

void DelayTimeJob_Pool::loop(int32_t index, uint64_t seen)
{
    for (;;) {
        bool started = false;
        for (int i = 0; i < kWatches && !m_stop.load(); ++i) {
            if (m_generation.load(std::memory_order_acquire) != seen) {
                started = true;
                break;
            }
            cpuRelax();
        }
        const std::function<void(int32_t)>* task = nullptr;
        int32_t count = 0;
        if (started) {
            // run sets the pass up before it publishes its generation, and sets up no other
            // before every thread has ended this one: it is read without the lock, so that the
            // threads do not start one after another through it.
            seen = m_generation.load(std::memory_order_acquire);
            task = m_task;
            count = m_count;
        } else {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop.load() || m_generation.load() != seen; });
            if (m_stop.load())
                return;
            seen = m_generation.load();
            task = m_task;
            count = m_count;
        }
        if (index < count) {
            try {
                (*task)(index);
            } catch (...) {
                fail();
            }
        }
        // Only the last one takes the lock, so that the caller, between its check and its sleep
        // under the lock, cannot miss the notice.
        if (m_pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_one();
        }
    }
}

void DelayTimeJob_Pool::run(int32_t count, const std::function<void(int32_t)>& task)
{
    if (count <= 0)
        return;
    while (static_cast<int32_t>(m_threads.size()) < count - 1) {
        const auto index = static_cast<int32_t>(m_threads.size()) + 1;
        // It waits for the pass after the last one, which run sets up below.
        const uint64_t now = m_generation.load();
        m_threads.emplace_back([this, index, now] { loop(index, now); });
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_task = &task;
        m_count = count;
        m_pending.store(static_cast<int32_t>(m_threads.size()));
        m_failure = nullptr;
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    try {
        task(0);
    } catch (...) {
        fail();
    }
    // The kept threads' tasks end close to the caller's: it watches for them before it sleeps,
    // as they watch for the next pass, since a wake-up through the kernel costs tens of
    // microseconds on a virtual machine.
    for (int i = 0; i < kWatches && m_pending.load(std::memory_order_acquire) != 0; ++i)
        cpuRelax();
    std::exception_ptr failure;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [&] { return m_pending.load() == 0; });
        m_task = nullptr;
        failure = m_failure;
        m_failure = nullptr;
    }
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Velmora
