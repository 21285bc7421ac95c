#include "Shared/Base/BoundedRunner.h"

#include "Shared/Base/FolderLock.h"
#include "Shared/Base/Tools_System.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Velmora {

namespace {

std::atomic<int32_t>& capOverride()
{
    static std::atomic<int32_t> value{0};
    return value;
}

} // namespace

int32_t BoundedRunner::cap()
{
    const int32_t machine = std::max(1, Tools_System::maxThreads());
    const int32_t set = capOverride().load();
    return set > 0 ? std::min(set, machine) : machine;
}

int32_t BoundedRunner::capFor(int64_t work, int64_t perThread)
{
    const int32_t limit = cap();
    if (perThread < 1)
        return limit;
    return static_cast<int32_t>(std::clamp<int64_t>(work / perThread, 1, limit));
}

void BoundedRunner::setCap(int32_t n)
{
    capOverride().store(std::max(0, n));
}

void BoundedRunner::run(int32_t count, const std::function<void(int32_t)>& task)
{
    run(count, cap(), task);
}

void BoundedRunner::run(int32_t count, int32_t cap, const std::function<void(int32_t)>& task)
{
    if (count <= 0)
        return;
    const int32_t threads = std::clamp(cap, 1, count);
    if (threads <= 1) {
        for (int32_t k = 0; k < count; ++k)
            task(k);
        return;
    }
    std::atomic<int32_t> next{0};
    std::mutex failureMutex;
    std::exception_ptr failure;
    // A caller that may not wait for a folder (the interface thread) has its threads not wait
    // either; what they met is said to its scope once they have joined.
    FolderLock::NoWait* const caller = FolderLock::NoWait::ofThisThread();
    struct Met {
        std::string folder;
        bool reader = false, thisProgram = false;
    };
    std::vector<Met> met(static_cast<size_t>(threads));
    const auto worker = [&](int32_t t) {
        std::optional<FolderLock::NoWait> scope;
        if (caller)
            scope.emplace(caller->writes());
        for (int32_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            try {
                task(k);
            } catch (...) {
                // Later indices are not started once one task failed.
                std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                next.store(count);
            }
        }
        if (scope)
            met[static_cast<size_t>(t)] = {scope->folder(), scope->metReader(), scope->metThisProgram()};
    };
    std::vector<std::thread> pool;
    pool.reserve(static_cast<size_t>(threads));
    for (int32_t t = 0; t < threads; ++t)
        pool.emplace_back(worker, t);
    for (auto& t : pool)
        t.join();
    if (caller)
        for (const Met& m : met)
            caller->take(m.folder, m.reader, m.thisProgram);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Velmora
