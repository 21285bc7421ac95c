#pragma once

// Taking a lock that is held for short stretches: a thread that finds it taken tries again for a
// while before it sleeps, since going to sleep and being woken costs more than such a hold, and
// far more on a busy machine, where the woken thread waits for a processor.

#include "Shared/Base/CpuRelax.h"

namespace Velmora {

// Locks the lockable (a plain or recursive mutex); tries tries times, a pause between, first.
template <class Lockable>
void lockSpinning(Lockable& lockable, int tries = 200)
{
    for (int i = 0; i < tries; ++i) {
        if (lockable.try_lock())
            return;
        cpuRelax();
    }
    lockable.lock();
}

} // namespace Velmora
