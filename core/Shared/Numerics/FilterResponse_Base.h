#pragma once

namespace Velmora {

// A real, zero-phase gain curve: frequency in hertz to a gain between 0 and 1.
class FilterResponse_Base {
public:
    virtual float response(float frequency) = 0;
    virtual ~FilterResponse_Base();

    bool m_changed = false;
};

} // namespace Velmora
