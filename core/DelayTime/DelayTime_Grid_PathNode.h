#pragma once

#include <cstdint>

namespace Velmora {

// One sample of a straight source-receiver path: its place along the path, world position and
// nearest grid node. Pooled by DelayTime_Grid and overwritten by every path.
class DelayTime_Grid_PathNode {
public:
    int32_t m_index;
    int32_t m_ix;
    int32_t m_iy;
    double m_x;
    double m_y;
};

} // namespace Velmora
