#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

class TomoVNS;

// The grid-guided interpolation of one node level: nodes that the selection grid marks or that
// the rays sample little (count below a threshold from the level's largest count) take values
// gap-filled from the well-sampled nodes. Reads and writes only its own level.
class VNS_InterpolateUsingGrid_Thread {
public:
    VNS_InterpolateUsingGrid_Thread(int32_t level, TomoVNS* model, const std::string& name,
                                    const std::string& gridName, bool flatten);

    void run();

    TomoVNS* m_model = nullptr;
    std::string m_name;
    std::string m_gridName;
    bool m_flatten = false;
    int32_t m_level = 0;
    // From the last run: the count threshold and the count-weighted mean of the level.
    float m_threshold = 8;
    float m_mean = 0;
};

} // namespace Velmora
