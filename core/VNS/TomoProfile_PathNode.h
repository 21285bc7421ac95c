#pragma once

#include <cstdint>

namespace Velmora {

// One grid node of an Eikonal_Profile receiver ray path: its column and node, the travel time
// along the path there and the node's slowness.
class TomoProfile_PathNode {
public:
    int32_t ix = 0;
    int32_t iz = 0;
    double t = 0;
    double slowness = 0;
};

} // namespace Velmora
