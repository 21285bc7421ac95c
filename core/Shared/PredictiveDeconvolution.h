#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_1D;
class Array_Float_1D;
class Toeplitz;

// Single-trace predictive deconvolution: a prediction filter with a gap (lag) designed from
// the trace's own autocorrelation; the result is the prediction error, which removes what is
// predictable one lag ahead (reverberations, short-period multiples). One object serves many
// traces (and one thread); callers set the public parameters between calls.
class PredictiveDeconvolution {
public:
    PredictiveDeconvolution();

    PredictiveDeconvolution(const PredictiveDeconvolution&) = delete;
    PredictiveDeconvolution& operator=(const PredictiveDeconvolution&) = delete;

    void apply(std::shared_ptr<Array_Float_1D> trace, bool writeBack);

    bool m_verbose = false;
    int64_t m_operatorLength = 21;
    int64_t m_lag = 1; // prediction distance in samples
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
