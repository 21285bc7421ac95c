/*
 * Spreads numbered tasks over a bounded number of threads that draw the next number from one
 * atomic counter.
 */
#include "AANS/AANS_LayerRunner.h"

#include "Shared/Tools_System.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace Velmora {

namespace {

std::atomic<int32_t>& capOverride()
{
    static std::atomic<int32_t> value{0};
    return value;
}

} // namespace

int32_t AANS_LayerRunner::cap()
{
    const int32_t machine = std::max(1, Tools_System::maxThreads());
    const int32_t set = capOverride().load();
    // With 8 machine threads, a limit of 3 gives 3, while 20 or 0 gives 8.
    return set > 0 ? std::min(set, machine) : machine;
}

void AANS_LayerRunner::setCap(int32_t n)
{
    capOverride().store(std::max(0, n));
}

void AANS_LayerRunner::run(int32_t count, const std::function<void(int32_t)>& task)
{
    if (count <= 0)
        return;
    const int32_t threads = std::min(cap(), count);
    std::atomic<int32_t> next{0};
    const auto worker = [&] {
        for (int32_t k = next.fetch_add(1); k < count; k = next.fetch_add(1))
            task(k);
    };
    // A single thread runs the tasks on the caller's own thread.
    if (threads <= 1) {
        worker();
        return;
    }
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads));
    for (int32_t t = 0; t < threads; ++t)
        pool.emplace_back(worker);
    // The workers hold references to this call's counter and task, so it must join them before
    // returning.
    for (auto& t : pool)
        t.join();
}

} // namespace Velmora
