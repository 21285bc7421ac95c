#pragma once

// A smoothed, clamped ratio update of a range of depth planes of six volumes of equal sizes (the
// third index is the depth plane): the hit weight W, the weighted ratio sum R, the model M, the
// model change D, the second weighted sum S and its weight T. Workers on disjoint plane ranges
// touch disjoint samples.

#include <cstdint>
#include <memory>

namespace Velmora {

class Partial3D_Float;

class ImageTestTomoUpdate_PlaneUpdate_Thread {
public:
    ImageTestTomoUpdate_PlaneUpdate_Thread() = default;

    void run();

    int32_t m_firstPlane = 0;
    int32_t m_planeCount = 0;
    std::shared_ptr<Partial3D_Float> W, R, M, D, S, T;
};

} // namespace Velmora
