#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Trace;

// One usable trace of a gather in the per-gather delay-time solution (and the geometry-error
// search): kept in pools that are reused from gather to gather.
class GeomComputeEntry {
public:
    int32_t m_branchNumber = 0;
    double m_velocity = 0;
    double m_otherDelayTime = 0;
    double m_x = 0;
    double m_y = 0;
    double m_time = 0;
    std::shared_ptr<Trace> m_trace;
    double m_refractorTime = 0;
    double m_dx = 0;
    double m_dy = 0;
    double m_offset = 0;
    double m_azimuth = 0;
};

} // namespace Velmora
