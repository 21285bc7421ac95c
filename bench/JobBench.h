#pragma once

// One job run as the runner runs it (execute with the options), quiet: its seconds.

#include "Shared/Base/DataStore.h"

#include "BenchSupport.h"

#include <chrono>
#include <memory>

namespace QuandorBench {

template <class Job>
double timeJob(const std::shared_ptr<Velmora::DataStore>& options)
{
    const auto start = std::chrono::steady_clock::now();
    {
        QuietStdout quiet;
        Job job(true);
        job.execute(options);
    }
    return secondsSince(start);
}

} // namespace QuandorBench
