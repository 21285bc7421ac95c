#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class FFT_1D;

// The spectral view of one trace for dispersion analysis: its own copy of the samples, its
// offset and its spectrum (sign +1, scaled by 1/sqrt(N), zero-padded to the transform's power of
// two). m_real and m_imag point into the transform's work arrays and stay valid until the next
// transform; each trace keeps its transform so that reloading reuses the arrays.
class SWI_Trace {
public:
    SWI_Trace();
    ~SWI_Trace();

    SWI_Trace(const SWI_Trace&) = delete;
    SWI_Trace& operator=(const SWI_Trace&) = delete;

    // Same-length samples are copied into the array already held; null samples only clear the
    // ready flag.
    void insert(const std::shared_ptr<Array_Float_1D>& samples, double offset);
    // Zeroes the samples before first and after last, then recomputes the spectrum.
    void window(int first, int last);
    // The transform length of the current spectrum.
    int32_t powerOfTwo() const;

    bool m_ready = false;
    std::shared_ptr<Array_Float_1D> m_samples;
    double m_offset = 0;
    std::shared_ptr<FFT_1D> m_fft;
    float* m_real = nullptr;
    float* m_imag = nullptr;

private:
    void computeSpectrum();
};

} // namespace Velmora
