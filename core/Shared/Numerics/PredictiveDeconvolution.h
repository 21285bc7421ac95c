#pragma once

#include "Shared/Numerics/WienerDeconvolution.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;

// Single-trace predictive deconvolution: a prediction filter with a gap (lag) designed from
// the trace's own autocorrelation; the result is the prediction error, which removes what is
// predictable one lag ahead (reverberations, short-period multiples). One object serves many
// traces (and one thread); callers set the public parameters between calls.
class PredictiveDeconvolution : public WienerDeconvolution {
public:
    PredictiveDeconvolution() = default;

    void apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack);

    int64_t m_lag = 1; // prediction distance in samples
};

} // namespace Velmora
