#pragma once

#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Tools_System.h"

#include <cstdint>

// The machine's thread count as the code sees it, replaced for the life of the object: thread caps
// and worker divisions are tested for given counts whatever machine runs the tests.
struct ThreadOverride {
    explicit ThreadOverride(int threads) { Velmora::Tools_System::override_maxThreads(threads); }
    ~ThreadOverride() { Velmora::Tools_System::override_reset(); }
    ThreadOverride(const ThreadOverride&) = delete;
    ThreadOverride& operator=(const ThreadOverride&) = delete;
};

// The fork-join thread cap, set for the life of the object and back to the machine's limit at
// its end, also when an assertion leaves the test early.
struct CapOverride {
    explicit CapOverride(int32_t cap = 0) { set(cap); }
    ~CapOverride() { Velmora::BoundedRunner::setCap(0); }
    void set(int32_t cap) { Velmora::BoundedRunner::setCap(cap); }
    CapOverride(const CapOverride&) = delete;
    CapOverride& operator=(const CapOverride&) = delete;
};

// The machine's thread count and memory as the code sees them, replaced for the life of the
// object.
struct SystemOverride {
    SystemOverride(int threads, int64_t megabytes)
    {
        Velmora::Tools_System::override_maxThreads(threads);
        Velmora::Tools_System::override_megabytes(megabytes);
    }
    ~SystemOverride() { Velmora::Tools_System::override_reset(); }
    SystemOverride(const SystemOverride&) = delete;
    SystemOverride& operator=(const SystemOverride&) = delete;
};
