#pragma once

#include "VNS/VNS_ModelArrays.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace Velmora {

class Partial3D_Float;
class Partial3D_Int32;

// Approximate first-arrival times from a shot to the four node columns around it: a straight
// ray to every node with the mean of the shot's and the node's slowness, then relaxed along each
// column by vertical travel between neighbouring nodes. The times describe the last shot only;
// nodes outside its four columns hold 1,000,000. The model must not change while a shot is fired.
class VNS_3D : public VNS_ModelArrays {
public:
    explicit VNS_3D(std::shared_ptr<TomoVNS> model);

    // False off the grid or next to an uncovered node (silently), or when a surrounding node lies
    // outside the arrays or is not held by them (one printed line). The last argument is unused.
    bool fire_shot(double x, double y, double z, double);
    void fire_shot_to_column(int row, int col, double x, double y, double z);

    // The times of the last shot.
    const std::shared_ptr<Partial3D_Float>& times() const { return m_copy; }

    std::recursive_mutex m_mutex;
    std::shared_ptr<Partial3D_Int32> m_flags;
    // The four surrounding nodes of the last shot: (i, j), (i, j+1), (i+1, j), (i+1, j+1).
    int32_t m_rows[4] = {0, 0, 0, 0};
    int32_t m_cols[4] = {0, 0, 0, 0};
    float m_shotSlowness = 0;
    float m_earliestTime = 0;
    int32_t m_earliestRow = 0;
    int32_t m_earliestCol = 0;
    int32_t m_earliestNode = 0;
};

} // namespace Velmora
