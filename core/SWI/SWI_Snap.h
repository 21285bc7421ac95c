#pragma once

#include <cstdint>

namespace Velmora {

// The local-maximum search and parabola refinement that both snapping calls of SWI_Math share.
struct SWI_Snap {
    // Of the local maxima of row (columns 1 .. count - 2) within limit columns of centre, the
    // nearest (the lower on equal distance); -1 when none.
    static int32_t nearestMaximum(const float* row, int32_t count, int32_t centre, int32_t limit);
    // The parabola's vertex offset from column b, from its neighbours.
    static double parabolaOffset(const float* row, int32_t b);
};

} // namespace Velmora
