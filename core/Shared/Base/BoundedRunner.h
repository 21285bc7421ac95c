#pragma once

#include <cstdint>
#include <functional>

namespace Velmora {

// Runs count independent tasks (one per model level) on at most cap() threads, at least one:
// each thread takes the next index from a shared counter, in increasing order, and run returns
// when every task is done. A task that writes only its own level gives the same result for any
// cap. The first exception a task throws is passed on to the caller after all threads joined.
class BoundedRunner {
public:
    static void run(int32_t count, const std::function<void(int32_t)>& task);
    // The machine's thread count (at least 1), or the lower limit set by setCap.
    static int32_t cap();
    // Lowers (or restores, with 0) the thread limit: for tests and benchmarks.
    static void setCap(int32_t n);
};

} // namespace Velmora
