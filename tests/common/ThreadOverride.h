#pragma once

#include "Shared/Base/Tools_System.h"

// The machine's thread count as the code sees it, replaced for the life of the object: thread caps
// and worker divisions are tested for given counts whatever machine runs the tests.
struct ThreadOverride {
    explicit ThreadOverride(int threads) { Velmora::Tools_System::override_maxThreads(threads); }
    ~ThreadOverride() { Velmora::Tools_System::override_reset(); }
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};
