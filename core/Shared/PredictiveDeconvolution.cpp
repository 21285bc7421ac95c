#include "Shared/PredictiveDeconvolution.h"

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
constexpr int64_t kLongest = INT32_MAX / 4;
} // namespace

PredictiveDeconvolution::PredictiveDeconvolution()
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

void PredictiveDeconvolution::apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack)
{
    if (!trace)
        return;
    if (m_operatorLength < 1 || m_operatorLength > kLongest) {
        Errors::handle("Bad operator length " + std::to_string(m_operatorLength), __LINE__, kSource);
        return;
    }
    if (m_lag < 1 || m_lag > kLongest) {
        Errors::handle("Bad lag " + std::to_string(m_lag), __LINE__, kSource);
        return;
    }
    const uint64_t L = static_cast<uint64_t>(m_operatorLength);
    const uint64_t alpha = static_cast<uint64_t>(m_lag);
    m_input->copy_from(trace);
    const uint64_t n = trace->m_length;
    const double* x = m_input->m_data;

    // Unnormalised autocorrelation over lags 0 .. alpha + L; lags from n on are 0.
    const uint64_t lags = alpha + L + 1;
    m_autocorrelation->confirm_length(lags);
    double* r = m_autocorrelation->m_data;
    // Sample by sample, every lag at once: each lag still sums its products in time order,
    // and the inner loop runs over neighbouring lags, which vectorises.
    std::fill_n(r, lags, 0.0);
    for (uint64_t t = 0; t < n; ++t) {
        const double xt = x[t];
        const uint64_t top = std::min<uint64_t>(t, lags - 1);
        for (uint64_t k = 0; k <= top; ++k)
            r[k] += xt * x[t - k];
    }
    m_autocorrelation->m_rangeStale = true;

    m_toeplitzRow->confirm_length(L);
    m_rightHandSide->confirm_length(L);
    m_filter->confirm_length(L);

    if (std::fabs(r[0]) >= kDeadTrace) {
        std::copy_n(r, L, m_toeplitzRow->m_data);
        std::copy_n(r + alpha, L, m_rightHandSide->m_data);
        m_toeplitzRow->m_rangeStale = m_rightHandSide->m_rangeStale = true;
        if (!m_toeplitz->levinson_real(m_toeplitzRow, m_rightHandSide, m_filter, m_verbose, m_verbose) &&
            !m_failureReported) {
            m_failureReported = true;
            Errors::handle("Toeplitz solve failed: filter left at zero (reported once)", __LINE__, kSource);
        }
    }

    // Prediction p[t] of x[t + alpha]: causal convolution truncated to the input length.
    m_filtered->confirm_length(n);
    const double* f = m_filter->m_data;
    double* p = m_filtered->m_data;
    // Tap by tap: each output still sums its products in tap order.
    std::fill_n(p, n, 0.0);
    for (uint64_t j = 0; j < L && j < n; ++j) {
        const double fj = f[j];
        for (uint64_t t = j; t < n; ++t)
            p[t] += fj * x[t - j];
    }
    m_filtered->m_rangeStale = true;

    // The prediction error; the first alpha samples have no prediction and stay 0.
    m_output->confirm_length(n);
    double* out = m_output->m_data;
    for (uint64_t t = alpha; t < n; ++t)
        out[t] = x[t] - p[t - alpha];
    m_output->m_rangeStale = true;

    if (writeBack) {
        trace->m_rangeStale = true;
        for (uint64_t t = 0; t < n; ++t)
            trace->m_data[t] = static_cast<float>(out[t]);
    }
}

} // namespace Velmora
