#include "Shared/Numerics/WienerDeconvolution.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/Toeplitz.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Velmora {

namespace {
const char* const kSource = "Shared/deconvolution";
// Below this zero lag the trace counts as dead: the filter stays zero without a solve.
constexpr double kDeadTrace = 1e-12;
} // namespace

WienerDeconvolution::WienerDeconvolution()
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

WienerDeconvolution::~WienerDeconvolution() = default;

bool WienerDeconvolution::checkCount(const char* what, int64_t value, int64_t longest)
{
    if (value >= 1 && value <= longest)
        return true;
    Errors::handle(std::string("Bad ") + what + " " + std::to_string(value), __LINE__, kSource);
    return false;
}

void WienerDeconvolution::autocorrelate(const std::shared_ptr<Array_Float_1D>& trace, uint64_t lags)
{
    m_input->copy_from(trace);
    const uint64_t n = trace->m_length;
    const double* x = m_input->m_data;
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
}

bool WienerDeconvolution::beginDesign(uint64_t L)
{
    m_toeplitzRow->confirm_length(L);
    m_rightHandSide->confirm_length(L);
    m_filter->confirm_length(L);
    const double* r = m_autocorrelation->m_data;
    if (std::fabs(r[0]) < kDeadTrace)
        return false;
    std::copy_n(r, L, m_toeplitzRow->m_data);
    return true;
}

void WienerDeconvolution::solveDesign()
{
    m_toeplitzRow->m_rangeStale = m_rightHandSide->m_rangeStale = true;
    if (!m_toeplitz->levinson_real(m_toeplitzRow, m_rightHandSide, m_filter, m_verbose, m_verbose) &&
        !m_failureReported) {
        m_failureReported = true;
        Errors::handle("Toeplitz solve failed: filter left at zero (reported once)", __LINE__, kSource);
    }
}

void WienerDeconvolution::convolve(uint64_t L, uint64_t n)
{
    const double* x = m_input->m_data;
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
}

void WienerDeconvolution::writeBack(Array_Float_1D& trace, const double* values)
{
    trace.m_rangeStale = true;
    for (uint64_t t = 0; t < trace.m_length; ++t)
        trace.m_data[t] = static_cast<float>(values[t]);
}

} // namespace Velmora
