#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class CrossCorrelation;
class Picker;

// The older single-sinusoid estimator: the first guess comes from the spacing of the
// minus-to-plus zero crossings instead of the spectrum, and the amplitude is fitted once at
// the end. Kept beside DominantFrequency_V2, which the system uses.
class DominantFrequency {
public:
    DominantFrequency();
    ~DominantFrequency();

    void computeDominantFrequency(const std::shared_ptr<Array_Float_1D>& trace);
    void scanFrequenceAndPhase(double frequencyMin, double frequencyMax, double phaseMin, double phaseMax,
                               double amplitude);
    void computeTestArray(float amplitude, double frequency, double phase, bool flag);
    void computeError();
    void computeCrossCorr();

    std::shared_ptr<CrossCorrelation> m_crossCorrelation;
    int64_t m_sampleCount = 10;
    float m_mean = 0;
    std::shared_ptr<Array_Float_1D> m_sine;
    std::shared_ptr<Array_Float_1D> m_input;
    std::shared_ptr<Array_Float_1D> m_demeaned;
    std::shared_ptr<Array_Float_1D> m_residual;
    std::shared_ptr<Picker> m_picker;
    double m_averageInput = 0;
    double m_averageResidual = 0;
    double m_averageSine = 0;
    double m_optimumError = 0;
    double m_optimumCrossCorr = 0;
    double m_optimumFrequency = 0;
    double m_optimumPhase = 0;
    double m_optimumAmplitude = 0;
    double m_errorSum = 0;
    double m_errorAverage = 0;
    double m_crossCorr = 0;
    int m_phaseSteps = 0;
    double m_phaseRange = 0;
    double m_phaseStep = 0;
    int m_frequencySteps = 0;
    double m_frequencyRange = 0;
    double m_frequencyStep = 0;
    bool m_computed = false;
    bool m_verbose = false;

private:
    void resizeWork(int64_t n);
};

} // namespace Velmora
