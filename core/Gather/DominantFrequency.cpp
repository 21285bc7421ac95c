/*
 * Fits one sinusoid to a trace by trying candidates and keeping the one that correlates best with
 * the demeaned samples. The first frequency comes from the mean spacing of upward zero crossings;
 * a coarse scan, a narrower scan and a phase search then refine it. The amplitude is fitted last,
 * and the residual is formed from it. Trials share m_sine and the m_optimum fields, so one object
 * handles one trace at a time, and the results hold only when m_computed is true.
 */
#include "Gather/DominantFrequency.h"

#include "Gather/Picker.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/CrossCorrelation.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/SinusoidFit.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace Velmora {

namespace {
constexpr double kTwoPi = 6.2831852;
} // namespace

DominantFrequency::DominantFrequency()
    : m_crossCorrelation(std::make_shared<CrossCorrelation>())
    , m_picker(Picker::instance())
{
    // The arrays must exist from the start, because computeDominantFrequency reads the length of
    // m_sine to decide whether to resize.
    resizeWork(10);
}

DominantFrequency::~DominantFrequency() = default;

// The four arrays change size together, which lets the length of m_sine stand for them all.
void DominantFrequency::resizeWork(int64_t n)
{
    m_sine = sinusoid_workArray(n);
    m_input = sinusoid_workArray(n);
    m_demeaned = sinusoid_workArray(n);
    m_residual = sinusoid_workArray(n);
}

void DominantFrequency::computeTestArray(float amplitude, double frequency, double phase, bool)
{
    sinusoid_fill(*m_sine, amplitude, frequency, phase);
    computeError();
    computeCrossCorr();
}

void DominantFrequency::computeError()
{
    sinusoid_error(*m_sine, *m_demeaned, m_errorSum, m_errorAverage);
}

void DominantFrequency::computeCrossCorr()
{
    m_crossCorr = sinusoid_crossCorrelation(*m_sine, *m_demeaned);
}

// Tries a grid of 30 frequency and 20 phase steps, both ends included, so about 31 * 21 = 651
// trials. The optimum is not reset here: a second scan can only improve on the first, and the
// caller must clear it before a new trace. The step sizes stay in members for the caller's next
// refinement.
void DominantFrequency::scanFrequenceAndPhase(double w0, double w1, double p0, double p1, double amplitude)
{
    m_phaseSteps = 20;
    m_frequencySteps = 30;
    m_phaseRange = p1 - p0;
    m_frequencyRange = w1 - w0;
    m_phaseStep = m_phaseRange / m_phaseSteps;
    m_frequencyStep = m_frequencyRange / m_frequencySteps;
    // An empty range has a step of 0, which would loop forever; range + 1 makes it a single trial.
    const double phaseStep = m_phaseStep > 0 ? m_phaseStep : m_phaseRange + 1;
    const double frequencyStep = m_frequencyStep > 0 ? m_frequencyStep : m_frequencyRange + 1;
    // Frequency outside, phase inside: the older grid order.
    for (double w = w0; w <= w1; w += frequencyStep) {
        for (double p = p0; p <= p1; p += phaseStep) {
            computeTestArray(static_cast<float>(amplitude), w, p, false);
            if (m_verbose && m_crossCorr > 0.3) {
                std::ostringstream line;
                line << "computeDominantFrequency " << " frequency " << w << " phase " << p << " amp " << amplitude
                     << " CrossCorr " << m_crossCorr << " ErrorAverage " << m_errorAverage;
                Errors::printLine(line.str());
            }
            if (m_crossCorr > m_optimumCrossCorr) {
                m_optimumCrossCorr = m_crossCorr;
                m_optimumError = m_errorAverage;
                m_optimumFrequency = w;
                m_optimumPhase = p;
                m_optimumAmplitude = static_cast<float>(amplitude);
            }
        }
    }
}

void DominantFrequency::computeDominantFrequency(const std::shared_ptr<Array_Float_1D>& trace)
{
    m_computed = false;
    m_sampleCount = 0;
    m_mean = 0;
    m_averageInput = m_averageResidual = m_averageSine = 0;
    if (!trace || trace->m_length == 0)
        return;
    const int64_t n = static_cast<int64_t>(trace->m_length);
    if (static_cast<uint64_t>(n) != m_sine->m_length)
        resizeWork(n);
    m_sampleCount = n;
    m_mean = sinusoid_demean(*trace, n, *m_input, *m_demeaned);

    const double a0 = m_demeaned->average_absolutevalue();
    m_optimumAmplitude = a0;
    if (a0 < 1e-6)
        return;
    const std::vector<float> crossings = Picker::getListOfMinusToPlus(m_demeaned);
    const int64_t count = static_cast<int64_t>(crossings.size());
    // Three crossings span two full periods, the least accepted for a mean spacing.
    if (count < 3)
        return;
    // Crossings at 10, 26 and 42 give (42 - 10) / 2 = 16 samples, so w0 is about 0.393 radians per
    // sample.
    const double period = (crossings.back() - crossings.front()) / static_cast<double>(count - 1);
    if (!(period > 0))
        return;
    const double w0 = kTwoPi / period;
    // Fewer crossings make the period less certain and the search wider: 3 crossings give a factor
    // of 1.37, and from 35 upwards it stays at 1.05.
    const double g = 40 - count < 5 ? 1.05 : 1 + 0.01 * static_cast<double>(40 - count);

    m_optimumError = 1e30;
    m_optimumCrossCorr = 0;
    scanFrequenceAndPhase(w0 / g, w0 * g, 0, kTwoPi, a0);
    const double d = m_frequencyStep;
    const double w = m_optimumFrequency;
    scanFrequenceAndPhase(w - 2 * d, w + 2 * d, 0, kTwoPi, a0);
    const double s = m_phaseStep;
    const double step = s / 6;
    // Both limits are fixed before the loop, because the loop moves m_optimumPhase. They span 18
    // steps of s / 6 around the best phase so far.
    const double start = m_optimumPhase - 1.5 * s;
    const double end = m_optimumPhase + 1.5 * s;
    if (step > 0) {
        for (double p = start; p <= end; p += step) {
            computeTestArray(static_cast<float>(a0), m_optimumFrequency, p, false);
            if (m_crossCorr > m_optimumCrossCorr) {
                m_optimumCrossCorr = m_crossCorr;
                m_optimumError = m_errorAverage;
                m_optimumPhase = p;
            }
        }
    }

    // Least-squares amplitude for the fixed frequency and phase: cosine values 1, 0, -1, 0 against
    // samples 3, 1, -3, 1 give 6 / 2 = 3.
    double num = 0, den = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double c = std::cos(static_cast<double>(i) * m_optimumFrequency + m_optimumPhase);
        num += m_demeaned->m_data[i] * c;
        den += c * c;
    }
    m_optimumAmplitude = den > 0 ? num / den : 0;

    // The last trial left its own candidate in m_sine, so the chosen sinusoid is rebuilt before it
    // is subtracted.
    computeTestArray(static_cast<float>(m_optimumAmplitude), m_optimumFrequency, m_optimumPhase, false);
    for (int64_t i = 0; i < n; ++i)
        m_residual->m_data[i] = m_demeaned->m_data[i] - m_sine->m_data[i];
    m_residual->m_rangeStale = true;
    m_averageInput = m_demeaned->average_absolutevalue();
    m_averageResidual = m_residual->average_absolutevalue();
    m_averageSine = m_sine->average_absolutevalue();
    m_computed = true;
}

} // namespace Velmora
