#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Trace;

// One usable trace of the interactive geometry analysis: the far end, its pick and the misfit
// vector at the position under test. Records live in pools reused from pass to pass.
class DTGA_Entry {
public:
    int32_t m_branchNumber = 0;
    double m_pick = 0;
    double m_velocity = 0;
    double m_otherDelayTime = 0;
    double m_otherX = 0;
    double m_otherY = 0;
    std::shared_ptr<Trace> m_trace;
    double m_misfitX = 0;
    double m_misfitY = 0;
    double m_offset = 0;
    double m_azimuth = 0;
};

} // namespace Velmora
