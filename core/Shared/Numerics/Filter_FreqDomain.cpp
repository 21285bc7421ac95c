/*
 * Filters a trace by transforming it, multiplying every bin by a real gain and transforming back
 * into the same array. setResponse marks the gain table stale; apply has computeFilter rebuild it
 * when needed, then works through m_fft. Scaling the real and imaginary parts by the same
 * non-negative gain changes amplitudes and leaves phases alone.
 */
#include "Shared/Numerics/Filter_FreqDomain.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Numerics/FilterResponse_Base.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Shared/filter";
} // namespace

Filter_FreqDomain::Filter_FreqDomain()
    : m_fft(FFT_1D::instance())
    , m_filter(Array_Float_1D::instance(8))
{
}

Filter_FreqDomain::~Filter_FreqDomain() = default;

void Filter_FreqDomain::setResponse(std::shared_ptr<FilterResponse_Base> r)
{
    m_response = std::move(r);
    m_recompute = true;
}

void Filter_FreqDomain::computeFilter(float sampleInterval, float length)
{
    if (!m_response)
        return;
    // The floor keeps binWidth above zero for the division below; a NaN interval also becomes
    // 0.05, because std::max returns its first argument when the comparison fails.
    m_sampleInterval = std::max(0.05f, sampleInterval);
    m_length = length > 0.0f && length < static_cast<float>(FFT_1D::MaximumLength) ? static_cast<int32_t>(length) : 0;
    // A fractional length needs the next whole value; NaN and lengths up to 4 give 4.
    int32_t whole = 0;
    if (length >= static_cast<float>(FFT_1D::MaximumLength))
        whole = FFT_1D::MaximumLength;
    else if (length > 0.0f)
        whole = static_cast<int32_t>(std::ceil(length));
    const int32_t n = FFT_1D::powerOfTwoAtLeast(whole);
    m_powerOfTwo = n;
    m_filter = Array_Float_1D::instance(static_cast<uint64_t>(n));
    float* gain = m_filter->m_data;
    // Transform span in seconds, so i / binWidth is in hertz. With n = 1024 at 2 ms the span is
    // 2.048 s: bin 1 is about 0.49 Hz and bin 512 is 250 Hz, the Nyquist frequency.
    const double binWidth = static_cast<double>(n) * 0.001 * m_sampleInterval;
    for (int32_t i = 0; i <= n / 2; ++i)
        gain[i] = m_response->response(static_cast<float>(i / binWidth));
    // The upper bins stand for negative frequencies and need the same gain as their mirror bins,
    // or the inverse of a real trace would no longer be real. For n = 8, gain[7] copies gain[1],
    // and gain[4] maps to itself.
    for (int32_t j = 1; j <= n / 2; ++j)
        gain[n - j] = gain[j];
    m_recompute = false;
}

void Filter_FreqDomain::apply(std::shared_ptr<Array_Float_1D> trace, float sampleInterval)
{
    if (!m_response || !trace)
        return;
    const uint64_t length = trace->m_length;
    if (m_recompute) {
        computeFilter(sampleInterval, static_cast<float>(length));
    } else if (length != static_cast<uint64_t>(m_length) || std::fabs(sampleInterval - m_sampleInterval) > 0.01f) {
        m_recompute = true;
        computeFilter(sampleInterval, static_cast<float>(length));
    }

    Errors::ok(m_fft != nullptr, "WTF", __LINE__, kSource);
    if (!m_fft || !m_fft->forward(trace, 1))
        return;
    auto real = m_fft->array(FFT_Strings::Real);
    auto imag = m_fft->array(FFT_Strings::Imag);
    Errors::ok(real && imag, "WTF", __LINE__, kSource);
    const uint64_t expected = FFT_1D::floatArrayLength(m_powerOfTwo);
    Errors::ok(m_powerOfTwo == m_fft->powerOfTwo() && m_filter->m_length == expected && real->m_length == expected &&
                   imag->m_length == expected,
               "Dammit", __LINE__, kSource);

    // Bounded by the table as well, so a mismatch reported above cannot read past it.
    const uint64_t bins = std::min<uint64_t>(static_cast<uint64_t>(m_fft->powerOfTwo()), m_filter->m_length);
    const float* gain = m_filter->m_data;
    for (uint64_t i = 0; i < bins; ++i) {
        real->m_data[i] *= gain[i];
        imag->m_data[i] *= gain[i];
    }
    m_fft->inverse(trace);
}

} // namespace Velmora
