#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Velmora {

// Sums of the delay-time passes kept as 64-bit integers of a fixed step, so that adding the same
// terms in any order, on any number of threads, gives the same bits. The step comes from a bound
// on the terms and on their count: no sum of `count` terms of at most `bound` in size reaches
// 2^62 steps, and no step is coarser than that needs (below 2^-58 of count × bound).
struct DelayTimeJob_FixedPoint {
    // Steps per unit for `count` terms of at most `bound`. A bound of 0 or below (every term 0)
    // takes the scale of a bound of 1; no scale is above 2^900 nor below 2^-900, so it and every
    // term it scales stay finite.
    static double scaleFor(int64_t count, double bound)
    {
        const double most = std::min(bound > 0 ? bound : 1.0, 0x1p900);
        int exponent = 0;
        std::frexp(1.01 * static_cast<double>(std::max<int64_t>(1, count)) * most, &exponent);
        return std::ldexp(1.0, std::clamp(61 - exponent, -900, 900));
    }

    // A term already scaled and within the bound, rounded to the nearest step.
    static int64_t rounded(double scaled) { return static_cast<int64_t>(scaled + std::copysign(0.5, scaled)); }

    // A term in steps. A term that is not a number, or outside any bound (never one the scale
    // was made for), counts as 0 rather than turning into an integer it has no value as.
    static int64_t steps(double term, double scale)
    {
        const double scaled = term * scale;
        if (!(std::fabs(scaled) < 0x1p62))
            return 0;
        return rounded(scaled);
    }
};

} // namespace Velmora
