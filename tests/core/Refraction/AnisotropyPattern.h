#pragma once

// The anisotropy pattern the node, layer and model tests feed: 4 % magnitude, fast at 30 degrees.

#include "Refraction/AnisotropyNode.h"

#include <cmath>
#include <cstdint>

namespace AnisotropyPattern {

constexpr double kPi = Velmora::AnisotropyNode::Pi;

// scale · (1 + 0.04 · cos 2(azimuth − 30°)).
inline double cosineValue(double azimuth, double scale = 1.0)
{
    return scale * (1.0 + 0.04 * std::cos(2.0 * (azimuth - 15.0 * kPi / 90.0)));
}

// Hands add(azimuth, value) the pattern at bins first, first + step, … below 90, each seen from both
// directions of travel.
template <typename Add>
void feed(Add add, double scale, int32_t first = 0, int32_t step = 3)
{
    for (int32_t k = first; k < 90; k += step) {
        const double a = k * kPi / 90.0;
        add(a, cosineValue(a, scale));
        add(a + kPi, cosineValue(a, scale));
    }
}

} // namespace AnisotropyPattern
