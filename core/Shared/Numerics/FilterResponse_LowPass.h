#pragma once

#include "Shared/Numerics/FilterResponse_Base.h"

namespace Velmora {

// Low-pass: full gain up to the pass corner, a linear taper to 0 at the stop corner.
class FilterResponse_LowPass : public FilterResponse_Base {
public:
    FilterResponse_LowPass();

    void setCorners(float a, float b);
    float response(float f) override;

    float m_passCorner = 35.0f;
    float m_stopCorner = 45.0f;
};

} // namespace Velmora
