#pragma once

#include "Shared/Numerics/FilterResponse_Base.h"

namespace Velmora {

// Trapezoid band-pass: 0 up to corner 1, rising to 1 at corner 2, flat to corner 3, falling
// to 0 at corner 4. Corners are kept ordered at least 0.01 Hz apart.
class FilterResponse_BandPass : public FilterResponse_Base {
public:
    FilterResponse_BandPass();

    bool setCorners(float f1, float f2, float f3, float f4);
    float response(float f) override;

    float m_corner1 = 5.111f;
    float m_corner2 = 10.0f;
    float m_corner3 = 35.0f;
    float m_corner4 = 45.55f;
};

} // namespace Velmora
