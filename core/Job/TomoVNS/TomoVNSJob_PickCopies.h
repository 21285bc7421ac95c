#pragma once

// The model copies a tomography pick worker may add its sums to. The copies of a pass are the
// same model, so a pick's sums may go to any of them: the worker takes the first copy found free,
// looking at its own (home) copy first, which keeps the lock waits short when several workers
// share a copy. Which copy, and in which order a copy's sums are added, was never fixed while
// workers shared copies; every pick's own time and weight stay what they are. A worker alone on
// its copy waits for that copy: another thread's short lock on it (a fill being prepared) would
// otherwise send the sums elsewhere, and the run's rounding would hang on thread timing.

#include "Shared/Base/CpuRelax.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Velmora {

template <class Model>
struct TomoVNSJob_PickCopies {
    std::vector<Model*> models;
    std::vector<std::recursive_mutex*> locks;
    size_t home = 0;
    // No other worker sums into the home copy: the sums always go there.
    bool homeAlone = false;

    // Adds a copy; an `own` one becomes home.
    void add(Model* copy, bool own)
    {
        if (!copy)
            return;
        if (own)
            home = models.size();
        models.push_back(copy);
        locks.push_back(&copy->m_mutex);
    }

    // The lock of the first copy found free (its index in `taken`); with a wait counter, the
    // nanoseconds spent waiting are added.
    std::unique_lock<std::recursive_mutex> lockFree(size_t& taken, int64_t* waitNs) const
    {
        if (homeAlone && home < locks.size()) {
            taken = home;
            return timedWait(waitNs, [&] { return std::unique_lock<std::recursive_mutex>(*locks[home]); });
        }
        return timedWait(waitNs, [&] { return lockFirstFree(locks.data(), locks.size(), home, taken); });
    }
};

} // namespace Velmora
