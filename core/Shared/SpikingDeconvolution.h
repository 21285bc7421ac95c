#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_1D;
class Array_Float_1D;
class Toeplitz;

// Single-trace Wiener spiking deconvolution: a least-squares inverse filter designed from the
// trace's own autocorrelation turns the wavelet into a spike at lag 0. One object serves many
// traces (and one thread); callers set the public parameters between calls.
class SpikingDeconvolution {
public:
    SpikingDeconvolution();

    SpikingDeconvolution(const SpikingDeconvolution&) = delete;
    SpikingDeconvolution& operator=(const SpikingDeconvolution&) = delete;

    void apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack);

    bool m_verbose = false;
    int64_t m_operatorLength = 21;
    double m_prewhitening = 1.0; // percent of white noise added to the zero lag
    std::shared_ptr<Toeplitz> m_toeplitz;
    std::shared_ptr<Array_Double_1D> m_input;
    std::shared_ptr<Array_Double_1D> m_filtered;
    std::shared_ptr<Array_Double_1D> m_output;
    std::shared_ptr<Array_Double_1D> m_autocorrelation;
    std::shared_ptr<Array_Double_1D> m_toeplitzRow;
    std::shared_ptr<Array_Double_1D> m_rightHandSide;
    std::shared_ptr<Array_Double_1D> m_filter;

private:
    bool m_failureReported = false;
};

} // namespace Velmora
