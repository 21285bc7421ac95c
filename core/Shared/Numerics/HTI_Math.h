#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Double_1D;

// Fits binned values over azimuth with a mean plus a cos 2θ term (horizontal transverse
// isotropy). Bin j stands for the azimuth (j + 0.5)·π / n: the bins cover one half-turn.
class HTI_Math {
public:
    explicit HTI_Math(int32_t bins);

    void clear();
    // Ignored when weight < 0.1; else stores value, weight and value / weight at the bin.
    void set(int32_t bin, double value, double weight);
    // False when fewer than n / 2 bins are set.
    bool compute();

    int32_t m_bins = 0;
    std::shared_ptr<Array_Double_1D> m_values;
    std::shared_ptr<Array_Double_1D> m_weights;
    std::shared_ptr<Array_Double_1D> m_ratios;
    std::shared_ptr<Array_Double_1D> m_residuals;
    int32_t m_binsSet = 0;
    int32_t m_minBin = 0;
    int32_t m_maxBin = 0;

    double m_mean = 0;
    double m_meanAbsResidual = 0;
    double m_phi = 0;
    double m_amplitude = 0;
    double m_percent = 0;
    double m_weightSum = 0;
    double m_bestMisfit = 0;
};

} // namespace Velmora
