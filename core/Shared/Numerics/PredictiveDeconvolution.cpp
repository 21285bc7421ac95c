#include "Shared/Numerics/PredictiveDeconvolution.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <algorithm>
#include <cstdint>

namespace Velmora {

namespace {
constexpr int64_t kLongest = INT32_MAX / 4;
} // namespace

void PredictiveDeconvolution::apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack)
{
    if (!trace)
        return;
    if (!checkCount("operator length", m_operatorLength, kLongest) || !checkCount("lag", m_lag, kLongest))
        return;
    const uint64_t L = static_cast<uint64_t>(m_operatorLength);
    const uint64_t alpha = static_cast<uint64_t>(m_lag);
    const uint64_t n = trace->m_length;

    // Lags 0 .. alpha + L: the row takes the first L, the right-hand side L from alpha on.
    autocorrelate(trace, alpha + L + 1);
    if (beginDesign(L)) {
        std::copy_n(m_autocorrelation->m_data + alpha, L, m_rightHandSide->m_data);
        solveDesign();
    }
    // The prediction p[t] of x[t + alpha].
    convolve(L, n);

    // The prediction error; the first alpha samples have no prediction and stay 0.
    m_output->confirm_length(n);
    const double* x = m_input->m_data;
    const double* p = m_filtered->m_data;
    double* out = m_output->m_data;
    for (uint64_t t = alpha; t < n; ++t)
        out[t] = x[t] - p[t - alpha];
    m_output->m_rangeStale = true;

    if (writeBack)
        WienerDeconvolution::writeBack(*trace, out);
}

} // namespace Velmora
