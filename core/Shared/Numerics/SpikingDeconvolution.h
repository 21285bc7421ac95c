#pragma once

#include "Shared/Numerics/WienerDeconvolution.h"

#include <memory>

namespace Velmora {

class Array_Float_1D;

// Single-trace Wiener spiking deconvolution: a least-squares inverse filter designed from the
// trace's own autocorrelation turns the wavelet into a spike at lag 0. One object serves many
// traces (and one thread); callers set the public parameters between calls.
class SpikingDeconvolution : public WienerDeconvolution {
public:
    SpikingDeconvolution() = default;

    void apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack);

    double m_prewhitening = 1.0; // percent of white noise added to the zero lag
};

} // namespace Velmora
