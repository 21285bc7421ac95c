#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class CrossCorrelation;
class FFT_1D;
class Picker;

// Estimates the dominant frequency of a trace window by fitting one sinusoid cos(i·w + p)
// (w in radians per sample): the spectrum peak gives the first guess, grid scans of frequency
// and phase score test sinusoids by correlation with the demeaned samples, and the amplitude is
// fitted by least squares. filter() removes up to five strong sinusoids in place. No lock: one
// estimator serves one thread.
class DominantFrequency_V2 {
public:
    DominantFrequency_V2();
    ~DominantFrequency_V2();

    static std::shared_ptr<DominantFrequency_V2> instance();

    void computeDominantFrequency(const std::shared_ptr<Array_Float_1D>& trace);
    // True when at least one sinusoid whose energy ratio to the residual exceeds the threshold
    // was removed; the last argument is not used.
    bool filter(const std::shared_ptr<Array_Float_1D>& trace, double threshold, int unused);

    void scanFrequenceAndPhase(double frequencyMin, double frequencyMax, double phaseMin, double phaseMax,
                               double amplitude);
    void computeTestArray(float amplitude, double frequency, double phase, bool flag);
    void computeError();
    void computeCrossCorr();
    double computeAmplitude(double frequency, double phase);
    void computeOutput(double frequency, double phase, double amplitude);

    // The event-based phase scan (picked events against those of a test sinusoid).
    bool prepArrays(const std::shared_ptr<Array_Float_1D>& trace);
    double event_error(double frequency, double phase);
    double event_errorList(const std::vector<float>& expected, const std::vector<float>& picked, double tolerance);
    void event_scanPhase(double frequency, double phaseStart, double phaseEnd);

    void test();

    std::shared_ptr<FFT_1D> m_fft;
    double m_pi = 0;
    double m_twoPi = 0;
    std::shared_ptr<CrossCorrelation> m_crossCorrelation;
    int64_t m_sampleCount = 10;
    float m_mean = 0;
    std::shared_ptr<Array_Float_1D> m_sine;
    std::shared_ptr<Array_Float_1D> m_input;
    std::shared_ptr<Array_Float_1D> m_demeaned;
    std::shared_ptr<Array_Float_1D> m_smoothed;
    std::shared_ptr<Array_Float_1D> m_residual;
    std::shared_ptr<Array_Float_1D> m_residualPlusMean;
    std::shared_ptr<Picker> m_picker;
    std::vector<float> m_peaks;
    std::vector<float> m_troughs;
    std::vector<float> m_plusToMinus;
    std::vector<float> m_minusToPlus;
    std::vector<float> m_expectedPeaks;
    std::vector<float> m_expectedTroughs;
    std::vector<float> m_expectedPlusToMinus;
    std::vector<float> m_expectedMinusToPlus;
    int64_t m_peakCount = 0;
    int64_t m_troughCount = 0;
    int64_t m_plusToMinusCount = 0;
    int64_t m_minusToPlusCount = 0;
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
    double m_energyOutput = 0;
    double m_energyInput = 0;
    double m_energySine = 0;
    double m_eventPhaseStep = 0;
    double m_eventPhase = 0;
    double m_eventError = 0;
    int m_phaseSteps = 0;
    double m_phaseRange = 0;
    double m_phaseStep = 0;
    int m_frequencySteps = 0;
    double m_frequencyRange = 0;
    double m_frequencyStep = 0;
    std::shared_ptr<Array_Float_1D> m_filterWork;
    bool m_computed = false;
    bool m_verbose = false;

private:
    // Work arrays of exactly n samples (a new float array would hold at least 10).
    static std::shared_ptr<Array_Float_1D> exactly(int64_t n);
    void resizeWork(int64_t n, bool all);
    void printOptimum(const char* label) const;
};

} // namespace Velmora
