#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class FFT_1D;
class FilterResponse_Base;

// Zero-phase filtering of one trace at a time: the response is sampled once into a gain
// table over the bins of the filter's own transform, rebuilt only after setResponse or when
// the trace length or the sample interval (by more than 0.01 ms) changes. Changing the
// corners of a held response has no effect until then. One filter serves one thread.
class Filter_FreqDomain {
public:
    Filter_FreqDomain();
    virtual ~Filter_FreqDomain();

    Filter_FreqDomain(const Filter_FreqDomain&) = delete;
    Filter_FreqDomain& operator=(const Filter_FreqDomain&) = delete;

    void setResponse(std::shared_ptr<FilterResponse_Base> r);
    void computeFilter(float sampleInterval, float length);
    void apply(std::shared_ptr<Array_Float_1D> trace, float sampleInterval);

    std::shared_ptr<FilterResponse_Base> m_response;
    std::shared_ptr<FFT_1D> m_fft;
    std::shared_ptr<Array_Float_1D> m_filter;
    float m_sampleInterval = -9999.0f;
    int32_t m_length = 0;
    bool m_recompute = true;
    int32_t m_powerOfTwo = 8;
};

} // namespace Velmora
