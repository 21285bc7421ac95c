#pragma once

// Timing of worker threads, for the pick-pass drivers of tests and benchmarks: workers released
// together, the processor time of the calling thread and the time spent waiting for a lock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace QuandorTest {

// Processor seconds of the calling thread.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Takes the lock; with a wait counter, adds the nanoseconds spent waiting for it.
inline std::unique_lock<std::recursive_mutex> lockTimed(std::recursive_mutex& mutex, int64_t* waitNs)
{
    if (!waitNs)
        return std::unique_lock<std::recursive_mutex>(mutex);
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::recursive_mutex> lock(mutex);
    *waitNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return lock;
}

// Runs work(t) on `threads` threads released together: each first runs prepare(t), then waits at
// a gate until all have prepared, so that the timed part holds the work only. Gives the seconds
// from the release to the last join.
inline double gatedRun(int threads, const std::function<void(int)>& prepare, const std::function<void(int)>& work)
{
    std::mutex gate;
    std::condition_variable changed;
    int ready = 0;
    bool released = false;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            prepare(t);
            {
                std::unique_lock<std::mutex> lock(gate);
                ++ready;
                changed.notify_all();
                changed.wait(lock, [&] { return released; });
            }
            work(t);
        });
    std::chrono::steady_clock::time_point start;
    {
        std::unique_lock<std::mutex> lock(gate);
        changed.wait(lock, [&] { return ready == threads; });
        released = true;
        start = std::chrono::steady_clock::now();
    }
    changed.notify_all();
    for (auto& w : workers)
        w.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace QuandorTest
