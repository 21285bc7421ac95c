#pragma once

// Timing of worker threads, for the pick-pass drivers of tests and benchmarks: the processor
// time of the calling thread and the time spent waiting for a lock.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>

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

} // namespace QuandorTest
