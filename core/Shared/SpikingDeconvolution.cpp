#include "Shared/SpikingDeconvolution.h"

#include "Shared/Array_Double_1D.h"
#include "Shared/Array_Float_1D.h"
#include "Shared/Errors.h"
#include "Shared/Toeplitz.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Velmora {

namespace {
const char* const kSource = "Shared/deconvolution";
// Below this zero lag the trace counts as dead: the filter stays zero without a solve.
constexpr double kDeadTrace = 1e-12;
constexpr int64_t kLongest = INT32_MAX / 2;
} // namespace

SpikingDeconvolution::SpikingDeconvolution()
    : m_toeplitz(std::make_shared<Toeplitz>())
    , m_input(Array_Double_1D::instance(10))
    , m_filtered(Array_Double_1D::instance(10))
    , m_output(Array_Double_1D::instance(10))
    , m_autocorrelation(Array_Double_1D::instance(10))
    , m_toeplitzRow(Array_Double_1D::instance(3))
    , m_rightHandSide(Array_Double_1D::instance(3))
    , m_filter(Array_Double_1D::instance(3))
{
    // Dead or singular traces are routine in a gather: this object reports them once.
    m_toeplitz->m_reportSolveFailures = false;
}

void SpikingDeconvolution::apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack)
{
    if (!trace)
        return;
    if (m_operatorLength < 1 || m_operatorLength > kLongest) {
        Errors::handle("Bad operator length " + std::to_string(m_operatorLength), __LINE__, kSource);
        return;
    }
    const uint64_t L = static_cast<uint64_t>(m_operatorLength);
    m_input->copy_from(trace);
    const uint64_t n = trace->m_length;
    const double* x = m_input->m_data;

    // Unnormalised autocorrelation over lags 0 .. L-1; lags from n on are 0.
    m_autocorrelation->confirm_length(L);
    double* r = m_autocorrelation->m_data;
    // Sample by sample, every lag at once: each lag still sums its products in time order,
    // and the inner loop runs over neighbouring lags, which vectorises.
    std::fill_n(r, L, 0.0);
    for (uint64_t t = 0; t < n; ++t) {
        const double xt = x[t];
        const uint64_t top = std::min<uint64_t>(t, L - 1);
        for (uint64_t k = 0; k <= top; ++k)
            r[k] += xt * x[t - k];
    }
    m_autocorrelation->m_rangeStale = true;

    m_toeplitzRow->confirm_length(L);
    m_rightHandSide->confirm_length(L);
    m_filter->confirm_length(L);

    if (std::fabs(r[0]) >= kDeadTrace) {
        std::copy_n(r, L, m_toeplitzRow->m_data);
        m_toeplitzRow->m_data[0] = r[0] * (1.0 + m_prewhitening / 100.0);
        m_rightHandSide->m_data[0] = 1.0;
        m_toeplitzRow->m_rangeStale = m_rightHandSide->m_rangeStale = true;
        if (!m_toeplitz->levinson_real(m_toeplitzRow, m_rightHandSide, m_filter, m_verbose, m_verbose) &&
            !m_failureReported) {
            m_failureReported = true;
            Errors::handle("Toeplitz solve failed: filter left at zero (reported once)", __LINE__, kSource);
        }
    }

    // Causal convolution truncated to the input length.
    m_filtered->confirm_length(n);
    const double* f = m_filter->m_data;
    double* y = m_filtered->m_data;
    // Tap by tap: each output still sums its products in tap order.
    std::fill_n(y, n, 0.0);
    for (uint64_t j = 0; j < L && j < n; ++j) {
        const double fj = f[j];
        for (uint64_t t = j; t < n; ++t)
            y[t] += fj * x[t - j];
    }
    m_filtered->m_rangeStale = true;

    if (writeBack) {
        trace->m_rangeStale = true;
        for (uint64_t t = 0; t < n; ++t)
            trace->m_data[t] = static_cast<float>(y[t]);
    }
}

} // namespace Velmora
