#pragma once

// Taking a lock with a bound, for the paths that announce a failure and must not wait for ever
// on a thread that holds the lock: polled try_lock, so that plain (recursive) mutexes serve and
// thread checkers see every acquisition.

#include <chrono>
#include <thread>

namespace Velmora {

// Locks within the bound; false when the lock stayed taken by another thread.
template <class Lockable>
bool lockWithin(Lockable& lockable, std::chrono::milliseconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!lockable.try_lock()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace Velmora
