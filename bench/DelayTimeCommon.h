#pragma once

// The branch definition the delay-time benchmarks share: `locations` positions in a 12.5 km
// square (fixed seed), each with three refractors on offsets up to 1000 n, velocity 1500 n and
// delay time 10 n.

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <cstdint>
#include <memory>
#include <random>

namespace QuandorBench {

inline std::shared_ptr<Velmora::Branch> delayTimeBranches(int locations)
{
    auto b = std::make_shared<Velmora::Branch>();
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> pos(0, 12500);
    for (int l = 0; l < locations; ++l) {
        auto loc = std::make_shared<Velmora::BranchLocation>(pos(rng), pos(rng));
        for (int n = 1; n <= 3; ++n) {
            loc->m_enabled->put(n, true);
            loc->m_minOffsets->put(static_cast<uint64_t>(n), n == 1 ? 0.0f : 1000.0f * (n - 1) + 1);
            loc->m_maxOffsets->put(static_cast<uint64_t>(n), 1000.0f * n);
            loc->m_velocities->put(static_cast<uint64_t>(n), 1500.0f * n);
            loc->m_delayTimes->put(static_cast<uint64_t>(n), 10.0f * n);
        }
        b->m_list.push_back(loc);
    }
    return b;
}

} // namespace QuandorBench
