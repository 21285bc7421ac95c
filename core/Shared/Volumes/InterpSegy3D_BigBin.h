#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class InterpSegy3D_Trace;

// One occupied big bin of an InterpSegy3D and its traces in the order added.
class InterpSegy3D_BigBin {
public:
    InterpSegy3D_BigBin(double x, double y, int bx, int by);

    int32_t m_bx = 0;
    int32_t m_by = 0;
    double m_x = 0;
    double m_y = 0;
    std::vector<std::shared_ptr<InterpSegy3D_Trace>> m_traces;
};

} // namespace Velmora
