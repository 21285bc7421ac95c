#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;

// A function sampled at regular steps along a decreasing axis (sample 0 at top, each sample
// step lower), read at any axis value; outside the axis the end samples answer.
class Interpolator_1D {
public:
    // The owner fills m_values (n samples).
    Interpolator_1D(int n, double top, double step);

    float get(double x);

    std::shared_ptr<Array_Float_1D> m_values;
    int32_t m_n = 0;
    double m_top = 0;
    double m_bottom = 0;
    double m_step = 0;
};

} // namespace Velmora
