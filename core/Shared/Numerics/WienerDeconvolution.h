#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_1D;
class Array_Float_1D;
class Toeplitz;

// What the single-trace Wiener deconvolutions share: the work arrays kept between traces and
// the steps that design a filter from the trace's own autocorrelation and apply it. The
// derived classes choose the lags, the right-hand side and what they keep as the result.
class WienerDeconvolution {
public:
    WienerDeconvolution(const WienerDeconvolution&) = delete;
    WienerDeconvolution& operator=(const WienerDeconvolution&) = delete;

    bool m_verbose = false;
    int64_t m_operatorLength = 21;
    std::shared_ptr<Toeplitz> m_toeplitz;
    std::shared_ptr<Array_Double_1D> m_input;
    std::shared_ptr<Array_Double_1D> m_filtered;
    std::shared_ptr<Array_Double_1D> m_output;
    std::shared_ptr<Array_Double_1D> m_autocorrelation;
    std::shared_ptr<Array_Double_1D> m_toeplitzRow;
    std::shared_ptr<Array_Double_1D> m_rightHandSide;
    std::shared_ptr<Array_Double_1D> m_filter;

protected:
    WienerDeconvolution();
    ~WienerDeconvolution();

    // Reports "Bad <what> <value>" and returns false unless 1 <= value <= longest.
    static bool checkCount(const char* what, int64_t value, int64_t longest);
    // Copies the trace into m_input and sums its unnormalised autocorrelation over lags
    // 0 .. lags-1 into m_autocorrelation; lags from the trace length on are 0.
    void autocorrelate(const std::shared_ptr<Array_Float_1D>& trace, uint64_t lags);
    // Sizes the system to L unknowns and, unless the trace is dead, copies the first L lags
    // into the Toeplitz row; returns whether the caller should set the right-hand side and solve.
    bool beginDesign(uint64_t L);
    // Solves for m_filter; a failed solve is reported once per object.
    void solveDesign();
    // m_filtered = m_filter convolved with the first n input samples, causal and truncated to n.
    void convolve(uint64_t L, uint64_t n);
    static void writeBack(Array_Float_1D& trace, const double* values);

private:
    bool m_failureReported = false;
};

} // namespace Velmora
