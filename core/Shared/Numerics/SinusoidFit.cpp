/*
 * Helpers for comparing a trace with a cosine: one removes the mean, one generates the curve, and
 * two measure the misfit and the similarity. They share no state; the caller owns the arrays and
 * passes the demeaned trace and the generated curve on to the measures.
 */
#include "Shared/Numerics/SinusoidFit.h"

#include "Shared/Arrays/Array_Float_1D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

std::shared_ptr<Array_Float_1D> sinusoid_workArray(int64_t n)
{
    auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
    a->confirm_length(static_cast<uint64_t>(n));
    return a;
}

// Copies n samples without a length check, so the trace and both targets must hold at least n. The
// trace itself stays unchanged.
float sinusoid_demean(const Array_Float_1D& trace, int64_t n, Array_Float_1D& input, Array_Float_1D& demeaned)
{
    std::copy_n(trace.m_data, n, input.m_data);
    input.m_rangeStale = true;
    const float mean = input.average();
    for (int64_t i = 0; i < n; ++i)
        demeaned.m_data[i] = input.m_data[i] - mean;
    demeaned.m_rangeStale = true;
    return mean;
}

void sinusoid_fill(Array_Float_1D& sine, float amplitude, double frequency, double phase)
{
    float* s = sine.m_data;
    const int64_t n = static_cast<int64_t>(sine.m_length);
    // The frequency is in radians per sample and the phase is the angle at sample 0: amplitude 2,
    // frequency pi/2 and phase 0 give about 2, 0, -2, 0.
    for (int64_t i = 0; i < n; ++i)
        s[i] = static_cast<float>(std::cos(static_cast<double>(i) * frequency + phase)) * amplitude;
    sine.m_rangeStale = true;
}

void sinusoid_error(const Array_Float_1D& sine, const Array_Float_1D& demeaned, double& sum, double& average)
{
    // Arrays of different length are compared over their common start.
    const int64_t n = static_cast<int64_t>(std::min(sine.m_length, demeaned.m_length));
    double total = 0;
    for (int64_t i = 0; i < n; ++i)
        total += std::fabs(sine.m_data[i] - demeaned.m_data[i]);
    sum = total;
    average = n > 0 ? total / static_cast<double>(n) : 0;
}

double sinusoid_crossCorrelation(const Array_Float_1D& sine, const Array_Float_1D& demeaned)
{
    const int64_t n = static_cast<int64_t>(std::min(sine.m_length, demeaned.m_length));
    double sdd = 0, sss = 0, sds = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double d = demeaned.m_data[i];
        const double s = sine.m_data[i];
        sdd += d * d;
        sss += s * s;
        sds += d * s;
    }
    // The result lies between -1 and 1 up to rounding and ignores amplitude: (2, -2) against (1,
    // -1) gives 4 / (sqrt(2) * sqrt(8)) = 1. A silent input gives 0 instead of a division by zero.
    return sdd > 0 && sss > 0 ? sds / (std::sqrt(sdd) * std::sqrt(sss)) : 0;
}

} // namespace Velmora
