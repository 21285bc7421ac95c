#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class FFT_1D;

// Instantaneous attributes of one trace (quadrature trace, envelope, phase, frequency),
// queried by time in milliseconds. The transform is the caller's, so one FFT_1D can serve a
// series of traces; the attribute arrays are kept while the power of two stays.
class ComplexTrace {
public:
    ComplexTrace();

    void allocate(int32_t n);
    void compute(std::shared_ptr<Array_Float_1D> trace, float startTime, float sampleInterval,
                 std::shared_ptr<FFT_1D> fft);
    void compute(short* samples, int32_t count, float startTime, float sampleInterval, std::shared_ptr<FFT_1D> fft);
    void computeComplex(std::shared_ptr<FFT_1D> fft);
    void computeFrequency();

    float getMagnitude(float t);
    float getPhase(float t);
    float getFrequency(float t);
    float getPower(float t, float window);

    bool m_valid = false;
    int32_t m_numSamples = 0;
    int32_t m_powerOfTwo = 0;
    std::shared_ptr<Array_Float_1D> m_real;
    std::shared_ptr<Array_Float_1D> m_imag;
    std::shared_ptr<Array_Float_1D> m_phase;
    std::shared_ptr<Array_Float_1D> m_magnitude;
    std::shared_ptr<Array_Float_1D> m_frequency;
    float m_startTime = 0.0f;
    float m_sampleInterval = 4.0f;

private:
    // Both compute forms start here: the last result is gone and the times are set.
    void begin(float startTime, float sampleInterval);
    // Sizes the arrays for n samples and returns the real part, cleared, to take the input.
    float* clearedInput(int32_t n);
    // The sample index of time t, or -1 (without a report) outside the array.
    int64_t sampleIndex(float t) const;
    float valueAt(const std::shared_ptr<Array_Float_1D>& values, float t);
};

} // namespace Velmora
