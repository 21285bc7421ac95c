#pragma once

#include <vector>

namespace Velmora {

// Small formulas: the direct-arrival time in a medium whose velocity grows linearly with depth,
// and the split of a count into near-square blocks.
class Tools_Math {
public:
    Tools_Math() = default;

    // Milliseconds for offset x at surface velocity V0 and gradient k (velocities per second).
    // k = 0 gives the constant-velocity limit 1000·x/V0; V0 ≤ 0 is reported and gives -9999.
    static double travelTime_V0_PlusKZ(double offset, double V0, double k, bool verbose);
    static std::vector<int> block_size(int count);
};

} // namespace Velmora
