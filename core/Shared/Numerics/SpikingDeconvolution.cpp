/*
 * Filters one trace through the base class's work arrays: autocorrelation, filter design,
 * convolution, then an optional overwrite of the trace, each step reading what earlier ones left
 * there.
 */
#include "Shared/Numerics/SpikingDeconvolution.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <cstdint>

namespace Velmora {

namespace {
constexpr int64_t kLongest = INT32_MAX / 2;
} // namespace

void SpikingDeconvolution::apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack)
{
    if (!trace)
        return;
    if (!checkCount("operator length", m_operatorLength, kLongest))
        return;
    const uint64_t L = static_cast<uint64_t>(m_operatorLength);
    const uint64_t n = trace->m_length;

    // Lags 0 .. L-1 make the system.
    autocorrelate(trace, L);
    if (beginDesign(L)) {
        const double* r = m_autocorrelation->m_data;
        // Must follow beginDesign, which copies the unraised r[0] here; at 1.0 percent an r[0] of
        // 200 becomes 202.
        m_toeplitzRow->m_data[0] = r[0] * (1.0 + m_prewhitening / 100.0);
        m_rightHandSide->m_data[0] = 1.0;
        solveDesign();
    }
    convolve(L, n);

    if (writeBack)
        WienerDeconvolution::writeBack(*trace, m_filtered->m_data);
}

} // namespace Velmora
