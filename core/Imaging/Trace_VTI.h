#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Profile_VTI;
class Trace;

// The two rays of one image-gather trace: the profile along its azimuth and the one along the
// opposite azimuth (radians), with its index and reflection angle (radians).
class Trace_VTI {
public:
    std::shared_ptr<Trace> m_trace;
    std::shared_ptr<Profile_VTI> m_profile;
    std::shared_ptr<Profile_VTI> m_profileOpposite;
    double m_azimuth = 0;
    double m_azimuthOpposite = 0;
    int32_t m_index = 0;
    double m_angle = 0;
};

} // namespace Velmora
