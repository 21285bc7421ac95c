#pragma once

// Where a fixed team of threads meets several times per time step: arriveAndWait returns on
// every member once all of them have arrived, and what a member wrote before it arrived is
// visible to every member after. A member that waits watches the round for a while, then
// yields, then sleeps through the kernel, so that a crowded machine still gets its processors
// back. One barrier serves any number of rounds; a team of one never waits.

#include <atomic>
#include <cstdint>

namespace Velmora {

class Elastic2D_Barrier {
public:
    explicit Elastic2D_Barrier(int32_t members);

    Elastic2D_Barrier(const Elastic2D_Barrier&) = delete;
    Elastic2D_Barrier& operator=(const Elastic2D_Barrier&) = delete;

    void arriveAndWait();

private:
    const int32_t m_members;
    // Members that arrived in this round, and the round's number: apart, so that the arrivals
    // do not take the watched line away from the watchers again and again.
    alignas(64) std::atomic<int32_t> m_arrived{0};
    alignas(64) std::atomic<uint32_t> m_round{0};
};

} // namespace Velmora
