#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#else
#include <thread>
#endif

namespace Velmora {

// One step of a spinning wait: a pause that lets the other hardware thread of the core run and
// keeps the spinning loop from flooding the memory system.
inline void cpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

// How long a thread that finds a briefly held lock taken watches it before it sleeps: waking a
// sleeper through the kernel costs tens of microseconds on a virtual machine, about as long as
// such a lock is held, and the lock stands idle meanwhile. Meant for pools that run no more
// threads than there are processors, so that a watcher keeps no worker off one.
inline constexpr std::chrono::microseconds kLockWatchTime{50};

// The first of `count` interchangeable mutexes found free, looking from `first` on and round;
// when all are taken, they are watched for up to kLockWatchTime, then the thread sleeps on
// mutexes[first]. `taken` tells which one the lock holds. Which waiting thread gets a lock next
// is not fixed, as it is not for a plain lock.
template <class Mutex>
std::unique_lock<Mutex> lockFirstFree(Mutex* const* mutexes, size_t count, size_t first, size_t& taken)
{
    for (size_t k = 0; k < count; ++k) {
        const size_t n = (first + k) % count;
        std::unique_lock<Mutex> lock(*mutexes[n], std::try_to_lock);
        if (lock.owns_lock()) {
            taken = n;
            return lock;
        }
    }
    const auto end = std::chrono::steady_clock::now() + kLockWatchTime;
    size_t next = first;
    for (int32_t n = 1;; ++n) {
        cpuRelax();
        // A look every few pauses (at the next mutex in turn), the clock every 64 looks.
        if (n % 8 == 0) {
            std::unique_lock<Mutex> lock(*mutexes[next], std::try_to_lock);
            if (lock.owns_lock()) {
                taken = next;
                return lock;
            }
            next = (next + 1) % count;
        }
        if (n % 512 == 0 && std::chrono::steady_clock::now() >= end)
            break;
    }
    taken = first;
    return std::unique_lock<Mutex>(*mutexes[first]);
}

// A lock on one mutex held for short spans: watched for up to kLockWatchTime before sleeping.
template <class Mutex>
std::unique_lock<Mutex> lockWatching(Mutex& mutex)
{
    Mutex* const one[1] = {&mutex};
    size_t taken = 0;
    return lockFirstFree(one, 1, 0, taken);
}

// take() (a lock) under a stopwatch: with a wait counter, the nanoseconds it took are added.
template <class Take>
auto timedWait(int64_t* waitNs, Take&& take) -> decltype(take())
{
    if (!waitNs)
        return take();
    const auto start = std::chrono::steady_clock::now();
    auto lock = take();
    *waitNs += std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
    return lock;
}

} // namespace Velmora
