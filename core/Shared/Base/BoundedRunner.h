#pragma once

#include <cstdint>
#include <functional>

namespace Velmora {

// Runs count independent tasks, numbered 0 … count−1, on at most a cap of threads, at least one:
// each thread takes the next index from a shared counter, in increasing order, and run returns
// when every started task is done; with one thread the tasks run in index order on the calling
// thread, and with a cap of count or more every task has a thread of its own, so tasks may wait
// for each other. A task that writes only its own index's data gives the same result for any
// cap. The first exception a task throws stops later indices from starting and is passed on to
// the caller after all threads joined. A caller under a FolderLock::NoWait has each thread run
// under one like it, and its scope learns what they met; each thread works for the caller
// (FolderLock::WorkFor), so that it reads the folders the caller holds without waiting behind a
// writer that waits for the caller. No state but the limit of cap().
class BoundedRunner {
public:
    // At most cap() threads: for work split by model level or layer.
    static void run(int32_t count, const std::function<void(int32_t)>& task);
    // At most cap threads, whatever the machine has: for work whose thread count the work itself sets
    // (one thread per connection, per file, per layer; four at a time).
    static void run(int32_t count, int32_t cap, const std::function<void(int32_t)>& task);
    // The machine's thread count (at least 1), or the lower limit set by setCap.
    static int32_t cap();
    // The thread count for work of `work` units when each thread should get at least perThread
    // of them: work / perThread, at least 1 and at most cap(). Work too small to share runs on
    // few threads, where starting and joining more would cost more than they take over; a
    // perThread below 1 gives cap().
    static int32_t capFor(int64_t work, int64_t perThread);
    // Lowers (or restores, with 0) the thread limit: for tests and benchmarks.
    static void setCap(int32_t n);
};

} // namespace Velmora
