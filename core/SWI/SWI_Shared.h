#pragma once

#include <cstdint>

namespace Velmora {

// A process-wide object of the surface-wave windows, made on first use.
class SWI_Shared {
public:
    static SWI_Shared& singleton();

    int32_t m_value = 0;
};

} // namespace Velmora
