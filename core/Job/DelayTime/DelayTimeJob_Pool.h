#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Velmora {

// The threads of a delay-time job's workers, kept from pass to pass: a pass wakes them instead of
// starting and joining one thread per worker, which at 15 workers cost about a tenth of a sweep.
// run(count, task) runs task(0) on the calling thread and task(k) on kept thread k for
// k = 1 … count − 1, started on first need, and returns when all are done; the first exception a
// task threw is passed on then. One caller at a time; the threads end with the pool.
class DelayTimeJob_Pool {
public:
    DelayTimeJob_Pool();
    ~DelayTimeJob_Pool();

    DelayTimeJob_Pool(const DelayTimeJob_Pool&) = delete;
    DelayTimeJob_Pool& operator=(const DelayTimeJob_Pool&) = delete;

    void run(int32_t count, const std::function<void(int32_t)>& task);
    // Threads kept beside the caller.
    int32_t threads() const { return static_cast<int32_t>(m_threads.size()); }

private:
    // Thread `index`, waiting for a pass after generation `seen`.
    void loop(int32_t index, uint64_t seen);
    void fail();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int32_t)>* m_task = nullptr;
    int32_t m_count = 0;
    // Kept threads still in the pass: set and lowered under the lock, watched by the caller.
    std::atomic<int32_t> m_pending{0};
    std::atomic<uint64_t> m_generation{0};
    std::atomic<bool> m_stop{false};
    std::exception_ptr m_failure;
};

} // namespace Velmora
