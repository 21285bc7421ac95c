/*
 * Holds one trace's samples and transforms them anew after each load or mute, so that the spectrum
 * follows the samples.
 */
#include "SWI/SWI_Trace.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/FFT_1D.h"

namespace Velmora {

SWI_Trace::SWI_Trace() : m_fft(FFT_1D::instance()) {}

SWI_Trace::~SWI_Trace() = default;

void SWI_Trace::insert(const std::shared_ptr<Array_Float_1D>& samples, double offset)
{
    m_offset = offset;
    m_ready = false;
    if (!samples)
        return;
    // Either way the samples are copied, so window never zeroes the caller's array.
    if (m_samples && m_samples->m_length == samples->m_length)
        m_samples->copy_from(samples);
    else
        m_samples = samples->clone();
    computeSpectrum();
}

void SWI_Trace::window(int first, int last)
{
    if (!m_samples)
        return;
    const int64_t n = static_cast<int64_t>(m_samples->m_length);
    // Both bounds are kept: 100 to 200 leaves 101 samples. Zeroed samples return only through a
    // new insert.
    for (int64_t i = 0; i < n; ++i)
        if (i < first || i > last)
            m_samples->m_data[i] = 0.0f;
    computeSpectrum();
}

int32_t SWI_Trace::powerOfTwo() const
{
    return m_fft->powerOfTwo();
}

void SWI_Trace::computeSpectrum()
{
    // Cleared first, so that a failed transform leaves null pointers, not stale ones.
    m_real = nullptr;
    m_imag = nullptr;
    if (!m_fft->forward(m_samples, 1))
        return;
    m_ready = true;
    m_real = m_fft->array("Real")->m_data;
    m_imag = m_fft->array("Imag")->m_data;
}

} // namespace Velmora
