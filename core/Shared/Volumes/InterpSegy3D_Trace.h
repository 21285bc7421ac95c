#pragma once

#include <memory>

namespace Velmora {

class Array_Float_1D;

// One vertical trace of an InterpSegy3D: samples shared with the caller, its position, the
// elevation of sample 0 and the elevation decrease per sample; the weight of the last query.
class InterpSegy3D_Trace {
public:
    InterpSegy3D_Trace(std::shared_ptr<Array_Float_1D> samples, double x, double y, double top, double step);

    std::shared_ptr<Array_Float_1D> m_samples;
    double m_x = 0;
    double m_y = 0;
    double m_top = 0;
    double m_step = 1;
    double m_weight = 0;
};

} // namespace Velmora
