/*
 * Derives the quadrature trace, envelope, phase and frequency of one trace and looks them up by
 * time. Both compute forms reset the state, copy the input into a zero-padded array and go through
 * computeComplex, which edits the spectrum, transforms back and ends in computeFrequency. m_valid
 * drops at the start and rises only once the inverse transform has succeeded. m_real keeps the
 * input, while the FFT object serves as workspace.
 */
#include "Shared/Numerics/ComplexTrace.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Shared/complextrace";
// Keeps the divisions by the interval in computeFrequency and sampleIndex away from zero when a
// caller passes zero or a negative interval.
constexpr float kMinimumInterval = 0.0001f;
constexpr float kPowerStep = 0.5f; // ms, whatever the sample interval
} // namespace

ComplexTrace::ComplexTrace() = default;

void ComplexTrace::allocate(int32_t n)
{
    m_numSamples = n;
    const int32_t p = n >= 3 ? FFT_1D::powerOfTwoAtLeast(n) : 2;
    m_powerOfTwo = p;
    // "Made for another P" is judged by length: a new float array of P values holds max(P, 10).
    const uint64_t length = FFT_1D::floatArrayLength(p);
    // The five arrays are made together, so testing m_real covers them all. On reuse the old
    // values remain, which is why each later step clears what it fills.
    if (!m_real || m_real->m_length != length) {
        m_real = Array_Float_1D::instance(static_cast<uint64_t>(p));
        m_imag = Array_Float_1D::instance(static_cast<uint64_t>(p));
        m_phase = Array_Float_1D::instance(static_cast<uint64_t>(p));
        m_magnitude = Array_Float_1D::instance(static_cast<uint64_t>(p));
        m_frequency = Array_Float_1D::instance(static_cast<uint64_t>(p));
    }
}

void ComplexTrace::begin(float startTime, float sampleInterval)
{
    m_valid = false;
    m_numSamples = 0;
    m_powerOfTwo = 0;
    m_startTime = startTime;
    m_sampleInterval = std::max(sampleInterval, kMinimumInterval);
}

float* ComplexTrace::clearedInput(int32_t n)
{
    allocate(n);
    // Samples beyond n up to the power of two must be zero padding, and a reused array may still
    // hold a longer trace.
    m_real->clear(0.0f);
    return m_real->m_data;
}

void ComplexTrace::compute(std::shared_ptr<Array_Float_1D> trace, float startTime, float sampleInterval,
                           std::shared_ptr<FFT_1D> fft)
{
    begin(startTime, sampleInterval);
    // The length is tested before it is narrowed to int32_t below.
    if (!trace || !fft || trace->m_length > static_cast<uint64_t>(FFT_1D::MaximumLength)) {
        Errors::handle("(input.isNull() || fft.isNull())", __LINE__, kSource);
        return;
    }
    const int32_t n = static_cast<int32_t>(trace->m_length);
    std::copy_n(trace->m_data, n, clearedInput(n));
    computeComplex(fft);
}

void ComplexTrace::compute(short* samples, int32_t count, float startTime, float sampleInterval,
                           std::shared_ptr<FFT_1D> fft)
{
    begin(startTime, sampleInterval);
    if (!samples || count < 5 || !fft || count > FFT_1D::MaximumLength) {
        Errors::handle("(pData == 0 || length < 5 || fft.isNull())", __LINE__, kSource);
        return;
    }
    float* input = clearedInput(count);
    for (int32_t i = 0; i < count; ++i)
        input[i] = static_cast<float>(samples[i]);
    computeComplex(fft);
}

void ComplexTrace::computeComplex(std::shared_ptr<FFT_1D> fft)
{
    if (!fft || !m_real) {
        Errors::handle("(input.isNull() || fft.isNull())", __LINE__, kSource);
        return;
    }
    m_imag->clear(0.0f);
    m_phase->clear(0.0f);
    m_magnitude->clear(0.0f);
    if (!fft->forward(m_real, 1))
        return;
    const int32_t n = fft->powerOfTwo();
    auto real = fft->array(FFT_Strings::Real);
    auto imag = fft->array(FFT_Strings::Imag);
    float* re = real->m_data;
    float* im = imag->m_data;
    // The quadrature trace is built without the mean.
    re[0] = 0.0f;
    im[0] = 0.0f;
    // Keeps one side of the spectrum, so that the inverse becomes complex, with the quadrature
    // trace in its imaginary part. For n = 8, bins 5 to 7 are zeroed, 1 to 3 doubled to make up
    // for them, and bin 4, which has no partner, stays as it is.
    for (int32_t k = n / 2 + 1; k < n; ++k) {
        re[k] = 0.0f;
        im[k] = 0.0f;
    }
    for (int32_t k = 1; k < n / 2; ++k) {
        re[k] *= 2.0f;
        im[k] *= 2.0f;
    }
    if (!fft->inverse())
        return;

    im = fft->array(FFT_Strings::Imag)->m_data;
    const uint64_t length = std::min(m_real->m_length, fft->array(FFT_Strings::Imag)->m_length);
    m_imag->m_rangeStale = m_phase->m_rangeStale = m_magnitude->m_rangeStale = true;
    for (uint64_t i = 0; i < length; ++i) {
        // The real part is the input itself, mean included; only the quadrature part comes from
        // the transform. Its sign is turned, and the phase uses the same turned sign. For x = 3
        // and y = -4 the results are 4, magnitude 5 and phase 0.927.
        const double x = m_real->m_data[i];
        const double y = im[i];
        m_imag->m_data[i] = static_cast<float>(-y);
        // The small term keeps the magnitude of a zero sample at 1e-20, so computeFrequency does
        // not divide by zero; below 1e-15 the phase is set to 0.
        const double m = std::sqrt(x * x + 1e-40 + y * y);
        m_magnitude->m_data[i] = static_cast<float>(m);
        m_phase->m_data[i] = m > 1e-15 ? static_cast<float>(std::atan2(-y, x)) : 0.0f;
    }
    // Must precede the call below, which refuses to run while this is false.
    m_valid = true;
    computeFrequency();
}

void ComplexTrace::computeFrequency()
{
    if (!m_valid) {
        Errors::handle("!m_valid", __LINE__, kSource);
        return;
    }
    m_frequency->clear(0.0f);
    // Turns radians per sample into cycles per second for an interval in ms. At 4 ms the factor is
    // 39.79, so a phase advance of pi / 2 per sample means 62.5.
    const float s = static_cast<float>(1000.0 / (static_cast<double>(m_sampleInterval) * 6.2831852));
    const int32_t p = m_powerOfTwo;
    if (p <= 4)
        return;
    const float* x = m_real->m_data;
    const float* y = m_imag->m_data;
    float* f = m_frequency->m_data;
    // Central difference over five samples; a ramp of 1 per sample gives (8 * 2 - 4) / 12 = 1. It
    // reads two samples on each side, which sets the loop bounds and the p <= 4 exit.
    auto derivative = [](const float* v, int32_t i) {
        return (8.0 * (static_cast<double>(v[i + 1]) - v[i - 1]) - (static_cast<double>(v[i + 2]) - v[i - 2])) / 12.0;
    };
    for (int32_t i = 2; i <= p - 3; ++i) {
        const double m = m_magnitude->m_data[i];
        // The rate of change of the phase, taken from both parts directly, so that jumps of the
        // phase from pi to -pi do not matter.
        if (m > 0.0)
            f[i] = static_cast<float>((x[i] * derivative(y, i) - y[i] * derivative(x, i)) * s / (m * m));
    }
    // The two samples at each end have no full neighbourhood and repeat the nearest computed
    // value.
    f[0] = f[1] = f[2];
    f[p - 2] = f[p - 1] = f[p - 3];
}

int64_t ComplexTrace::sampleIndex(float t) const
{
    const double position = (static_cast<double>(t) - m_startTime) / m_sampleInterval;
    // NaN fails the first comparison and gives -1. The upper limit is the array length, so times
    // in the zero padding are still accepted.
    if (!(position > -1.0) || !m_magnitude || position >= static_cast<double>(m_magnitude->m_length))
        return -1;
    return static_cast<int64_t>(position); // toward zero: just before the start reads sample 0
}

float ComplexTrace::valueAt(const std::shared_ptr<Array_Float_1D>& values, float t)
{
    // The sample at or before t is read, without interpolation: start 100, interval 4 and t = 110
    // give position 2.5 and sample 2.
    const int64_t i = sampleIndex(t);
    if (i < 0 || !values || static_cast<uint64_t>(i) >= values->m_length) {
        Errors::handle("Bad index", __LINE__, kSource);
        return 0.0f;
    }
    return values->m_data[i];
}

float ComplexTrace::getMagnitude(float t)
{
    return valueAt(m_magnitude, t);
}

float ComplexTrace::getPhase(float t)
{
    return valueAt(m_phase, t);
}

float ComplexTrace::getFrequency(float t)
{
    return valueAt(m_frequency, t);
}

// Sums squared magnitudes at 0.5 ms steps, not per sample, so at a 4 ms interval an inner sample
// counts eight times.
float ComplexTrace::getPower(float t, float window)
{
    // Times of the window outside the trace count as 0; one window over the trace edge is
    // routine and not reported per time.
    double sum = 0.0;
    const double start = static_cast<double>(t) - window / 2.0;
    // The small addition keeps rounding from dropping a step that falls on the end of the window.
    const double end = static_cast<double>(t) + window / 2.0 + 0.000001;
    if (!m_magnitude)
        return 0.0f;
    // Only times on the trace add anything: start at the first step before it, stop after it.
    const double first = m_startTime - static_cast<double>(m_sampleInterval);
    const double last = m_startTime + static_cast<double>(m_sampleInterval) * static_cast<double>(m_magnitude->m_length);
    int64_t k = 0;
    if (start < first) {
        // Whole steps are skipped so that the times stay on the same 0.5 ms grid from start: start
        // = 0 and first = 96 begin at k = 192.
        const double skip = std::floor((first - start) / kPowerStep);
        if (!(skip < 1e15)) // a window too wide to step through at 0.5 ms
            return 0.0f;
        k = static_cast<int64_t>(skip);
    }
    for (;; ++k) {
        const double tau = start + static_cast<double>(k) * kPowerStep;
        if (!(tau <= end) || tau > last)
            break;
        const int64_t i = sampleIndex(static_cast<float>(tau));
        if (i < 0)
            continue;
        const double m = m_magnitude->m_data[i];
        sum += m * m;
    }
    return static_cast<float>(sum / 1000000.0);
}

} // namespace Velmora
