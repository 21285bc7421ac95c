#include "Elastic/Elastic2D_Barrier.h"

#include "Shared/Base/CpuRelax.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Velmora {

namespace {
// Watching: longer than members of one round usually lag behind each other on a grid of some
// hundred thousand nodes, shorter than a time step; yielding: a while more, for a machine with
// more threads than processors, before the member sleeps.
constexpr std::chrono::microseconds kWatchTime{100};
constexpr std::chrono::microseconds kYieldTime{400};
}

Elastic2D_Barrier::Elastic2D_Barrier(int32_t members) : m_members(std::max(members, 1))
{
}

void Elastic2D_Barrier::arriveAndWait()
{
    if (m_members == 1)
        return;
    // The round cannot end before this member arrives, so it is read before the arrival.
    const uint32_t round = m_round.load(std::memory_order_acquire);
    if (m_arrived.fetch_add(1, std::memory_order_acq_rel) == m_members - 1) {
        // The last to arrive opens the next round; the others look only at m_round.
        m_arrived.store(0, std::memory_order_relaxed);
        m_round.store(round + 1, std::memory_order_seq_cst);
        m_round.notify_all();
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    auto waited = std::chrono::steady_clock::duration::zero();
    for (int32_t n = 1; m_round.load(std::memory_order_acquire) == round; ++n) {
        // The clock only now and then: it costs more than a look at the round.
        if ((n & 63) == 0)
            waited = std::chrono::steady_clock::now() - start;
        if (waited < kWatchTime)
            cpuRelax();
        else if (waited < kWatchTime + kYieldTime)
            std::this_thread::yield();
        else
            m_round.wait(round, std::memory_order_acquire); // returns once the round has changed
    }
}

} // namespace Velmora
