/*
 * Finds the strongest sinusoid in a trace and can remove it. The peak of a spectrum limits the
 * frequency range, grid scans and finer phase passes maximize the correlation with the demeaned
 * trace, and the amplitude is refitted by least squares after each stage. The filter repeats this
 * fit on its own residual until the sinusoid no longer dominates. A separate path, begun by
 * prepArrays, judges a frequency and phase by the timing of peaks, troughs and zero crossings.
 * Both paths share the work arrays and the sample count, so one object serves one trace at a time.
 */
#include "Gather/DominantFrequency_V2.h"

#include "Gather/Picker.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/CrossCorrelation.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Numerics/SinusoidFit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

namespace Velmora {

namespace {
// The scans use this rounded 2π, not the full-precision one.
constexpr double kTwoPi = 6.2831852;
} // namespace

DominantFrequency_V2::DominantFrequency_V2()
    : m_fft(FFT_1D::instance())
    , m_pi(std::numbers::pi)
    , m_twoPi(2 * std::numbers::pi)
    , m_crossCorrelation(std::make_shared<CrossCorrelation>())
    , m_picker(Picker::instance())
{
    // Gives the work arrays a length at once, since later calls compare the trace length with that
    // of m_sine.
    resizeWork(10, true);
    m_sampleCount = 10;
}

DominantFrequency_V2::~DominantFrequency_V2() = default;

std::shared_ptr<DominantFrequency_V2> DominantFrequency_V2::instance()
{
    return std::make_shared<DominantFrequency_V2>();
}

std::shared_ptr<Array_Float_1D> DominantFrequency_V2::exactly(int64_t n)
{
    return sinusoid_workArray(n);
}

void DominantFrequency_V2::resizeWork(int64_t n, bool all)
{
    m_sine = exactly(n);
    m_input = exactly(n);
    m_demeaned = exactly(n);
    m_residual = exactly(n);
    m_residualPlusMean = exactly(n);
    // With all false an existing m_smoothed keeps its old length, because the sinusoid fit does
    // not use it. That is why prepArrays checks its length separately from m_sine.
    if (all || !m_smoothed)
        m_smoothed = exactly(n);
}

void DominantFrequency_V2::printOptimum(const char* label) const
{
    if (!m_verbose)
        return;
    std::ostringstream line;
    line << "computeDominantFrequency " << label << " Optimum_Error " << m_optimumError << " Optimum_CrossCorr "
         << m_optimumCrossCorr << " Optimum_Frequency " << m_optimumFrequency << " Optimum_Phase " << m_optimumPhase
         << " Optimum_Amplitude " << m_optimumAmplitude;
    Errors::printLine(line.str());
}

// Writes the candidate into m_sine and then scores it against m_demeaned. The scores are left in
// m_errorSum, m_errorAverage and m_crossCorr, and the next trial overwrites them together with
// m_sine.
void DominantFrequency_V2::computeTestArray(float amplitude, double frequency, double phase, bool)
{
    sinusoid_fill(*m_sine, amplitude, frequency, phase);
    computeError();
    computeCrossCorr();
}

void DominantFrequency_V2::computeError()
{
    sinusoid_error(*m_sine, *m_demeaned, m_errorSum, m_errorAverage);
}

void DominantFrequency_V2::computeCrossCorr()
{
    m_crossCorr = sinusoid_crossCorrelation(*m_sine, *m_demeaned);
}

// Scans 12 phase by 20 frequency steps with both ends included, about 13 * 21 = 273 trials. The
// best result so far is kept between calls, so the caller clears m_optimumCrossCorr for a new
// trace and leaves it alone for a refinement. Ranges are inclusive, and one whose end lies below
// its start tries nothing.
void DominantFrequency_V2::scanFrequenceAndPhase(double w0, double w1, double p0, double p1, double amplitude)
{
    m_phaseSteps = 12;
    m_frequencySteps = 20;
    m_phaseRange = p1 - p0;
    m_frequencyRange = w1 - w0;
    m_phaseStep = m_phaseRange / m_phaseSteps;
    m_frequencyStep = m_frequencyRange / m_frequencySteps;
    // A zero step would never leave the loops: such a range is one point.
    const double phaseStep = m_phaseStep > 0 ? m_phaseStep : m_phaseRange + 1;
    const double frequencyStep = m_frequencyStep > 0 ? m_frequencyStep : m_frequencyRange + 1;
    for (double p = p0; p <= p1; p += phaseStep) {
        for (double w = w0; w <= w1; w += frequencyStep) {
            computeTestArray(static_cast<float>(amplitude), w, p, false);
            // Correlation alone decides; the error is only recorded with the winner. A tie keeps
            // the candidate found first.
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

// Least-squares amplitude of cos(i * w + p) against the demeaned trace: the sum of sample times
// cosine, divided by the sum of squared cosines. The result is negative when the trace runs
// opposite to the given phase. The small term in the divisor keeps a zero sum from dividing by
// zero.
double DominantFrequency_V2::computeAmplitude(double w, double p)
{
    const int64_t n = static_cast<int64_t>(m_demeaned->m_length);
    if (n == 0)
        return 0;
    double num = 0, den = 0;
    for (int64_t i = 0; i < n; ++i) {
        const double c = std::cos(static_cast<double>(i) * w + p);
        num += m_demeaned->m_data[i] * c;
        den += c * c;
    }
    return num / (1e-20 + den);
}

// Subtracts the given sinusoid from the demeaned trace and sums the squares of what is left, of
// the input and of the sinusoid. The residual is stored twice, with and without the mean; filter
// passes on the version with the mean, so the trace level survives the subtraction. It computes
// the sinusoid itself and does not read m_sine.
void DominantFrequency_V2::computeOutput(double w, double p, double a)
{
    m_energyOutput = m_energyInput = m_energySine = 0;
    const int64_t n = static_cast<int64_t>(m_demeaned->m_length);
    for (int64_t i = 0; i < n; ++i) {
        const double s = a * std::cos(static_cast<double>(i) * w + p);
        const double d = m_demeaned->m_data[i];
        const double r = d - s;
        m_residual->m_data[i] = static_cast<float>(r);
        m_residualPlusMean->m_data[i] = static_cast<float>(r + m_mean);
        m_energyOutput += r * r;
        m_energyInput += d * d;
        m_energySine += s * s;
    }
    m_residual->m_rangeStale = m_residualPlusMean->m_rangeStale = true;
    if (m_verbose) {
        std::ostringstream line;
        line << "computeOutput " << " Energy_Output " << m_energyOutput << " Energy_Input " << m_energyInput
             << " Energy_Sine " << m_energySine;
        Errors::printLine(line.str());
    }
}

// Runs the complete fit. An early return leaves m_computed false, and the optimum fields may then
// still hold values from an earlier trace, so callers must test the flag first.
void DominantFrequency_V2::computeDominantFrequency(const std::shared_ptr<Array_Float_1D>& trace)
{
    m_computed = false;
    m_sampleCount = 0;
    m_mean = 0;
    m_averageInput = m_averageResidual = m_averageSine = 0;
    if (!trace || trace->m_length == 0)
        return;
    const int64_t n = static_cast<int64_t>(trace->m_length);
    if (static_cast<uint64_t>(n) != m_sine->m_length)
        resizeWork(n, false);
    m_sampleCount = n;
    m_mean = sinusoid_demean(*trace, n, *m_input, *m_demeaned);

    const double a0 = 0.5 * m_demeaned->average_absolutevalue();
    m_optimumAmplitude = a0;
    // A nearly flat trace has nothing to fit and stops here, before the transform.
    if (a0 < 1e-6)
        return;

    if (!m_fft->forward(m_demeaned, 1))
        return;
    const int32_t k = m_fft->index_at_max_magnitude();
    // A peak in the two lowest bins is too slow a variation to be treated as a sinusoid.
    if (k < 2)
        return;
    const double size = m_fft->powerOfTwo();
    // Two bins on either side of the peak, in radians per sample: bin 32 of 512 gives about 0.368
    // to 0.417, which contains 0.393, a period of 16 samples. For bin 2 the lower end would be 0,
    // and the floor of 1e-4 keeps the frequency positive.
    const double wMin = std::max(1e-4, (k - 2) * kTwoPi / size);
    const double wMax = (k + 2) * kTwoPi / size;
    if (m_verbose) {
        std::ostringstream line;
        line << "computeDominantFrequency " << " best_index " << k << " minimumFrequency " << wMin
             << " maximumFrequency " << wMax;
        Errors::printLine(line.str());
    }

    // The scans below only replace a weaker optimum, so the result of the previous trace has to be
    // cleared first.
    m_optimumError = 1e30;
    m_optimumCrossCorr = 0;
    scanFrequenceAndPhase(wMin, wMax, 0, kTwoPi, a0);
    // The scan stores the trial amplitude with its winner; the fitted one replaces it and becomes
    // the trial amplitude of the next stage.
    m_optimumAmplitude = computeAmplitude(m_optimumFrequency, m_optimumPhase);
    printOptimum("INITIAL ");

    const double d = m_frequencyStep;
    const double w = m_optimumFrequency;
    // Searches two old steps to either side in 20 new ones, so the frequency step shrinks to a
    // fifth. The phase is scanned over the full circle again, because the best phase shifts with
    // the frequency.
    scanFrequenceAndPhase(w - 2 * d, w + 2 * d, 0, kTwoPi, m_optimumAmplitude);
    m_optimumAmplitude = computeAmplitude(m_optimumFrequency, m_optimumPhase);
    printOptimum("FREQ ");

    // Each pass cuts the phase step to a third and tries 12 steps around the best phase so far.
    // From 2π / 12 = 0.524 the step becomes 0.175 and then 0.058 radians. The member carries the
    // smaller step into the second pass.
    for (int pass = 0; pass < 2; ++pass) {
        const double s = m_phaseStep;
        m_phaseStep = s / 3;
        // Start and end are taken before the loop, since a better trial moves m_optimumPhase while
        // it runs.
        const double start = m_optimumPhase - 2 * s;
        const double end = m_optimumPhase + 2 * s;
        if (m_phaseStep > 0) {
            for (double p = start; p <= end; p += m_phaseStep) {
                computeTestArray(static_cast<float>(m_optimumAmplitude), m_optimumFrequency, p, false);
                if (m_crossCorr > m_optimumCrossCorr) {
                    m_optimumCrossCorr = m_crossCorr;
                    m_optimumError = m_errorAverage;
                    m_optimumPhase = p;
                }
            }
        }
        m_optimumAmplitude = computeAmplitude(m_optimumFrequency, m_optimumPhase);
        printOptimum("PHASE ");
    }

    // Scores the sinusoid with its final amplitude, which no trial has used yet.
    computeTestArray(static_cast<float>(m_optimumAmplitude), m_optimumFrequency, m_optimumPhase, false);
    if (m_crossCorr > m_optimumCrossCorr) {
        m_optimumCrossCorr = m_crossCorr;
        m_optimumError = m_errorAverage;
    }
    printOptimum("AMP ");

    computeTestArray(static_cast<float>(m_optimumAmplitude), m_optimumFrequency, m_optimumPhase, false);
    // Must come before the averages below, because it fills m_residual.
    computeOutput(m_optimumFrequency, m_optimumPhase, m_optimumAmplitude);

    m_averageInput = m_demeaned->average_absolutevalue();
    m_averageResidual = m_residual->average_absolutevalue();
    m_averageSine = m_sine->average_absolutevalue();
    m_computed = true;
}

// Removes up to five sinusoids, one per pass, and returns true only if the trace was changed. The
// work is done on a copy, so the caller's samples stay untouched on a false return. The last
// argument is not read.
bool DominantFrequency_V2::filter(const std::shared_ptr<Array_Float_1D>& trace, double threshold, int)
{
    // Ten samples are the least accepted, which leaves room for the three zeroed at either end.
    if (!trace || trace->m_length <= 9)
        return false;
    // Traces of more than 100 samples must also reach 0.5 in the noise measure before a fit is
    // tried.
    if (trace->m_length > 100 && trace->noise(40) < 0.5)
        return false;
    if (!m_filterWork || m_filterWork->m_length != trace->m_length)
        m_filterWork = exactly(static_cast<int64_t>(trace->m_length));
    std::copy_n(trace->m_data, trace->m_length, m_filterWork->m_data);
    m_filterWork->m_rangeStale = true;
    const uint64_t n = m_filterWork->m_length;
    for (int pass = 0; pass < 5; ++pass) {
        computeDominantFrequency(m_filterWork);
        // Energy of the sinusoid against what remains without it: 90 against 10 gives 9. A failed
        // fit gives 0, which ends the loop for a threshold of 0 or more.
        const double ratio = m_computed && m_energyOutput > 0 ? m_energySine / m_energyOutput : 0;
        // Written as a negated comparison so that a NaN also stops. Failing on the first pass
        // means nothing was removed; failing later keeps what earlier passes achieved.
        if (!(ratio > threshold)) {
            if (pass == 0)
                return false;
            break;
        }
        // The residual becomes the input of the next pass, so a second sinusoid is looked for in
        // what the first one left.
        std::copy_n(m_residualPlusMean->m_data, n, m_filterWork->m_data);
        m_filterWork->m_data[0] = m_filterWork->m_data[1] = 0;
        m_filterWork->m_data[n - 1] = m_filterWork->m_data[n - 2] = 0;
    }
    // The written trace ends in three zeros on both sides, one more than between passes.
    for (uint64_t i = 0; i < 3; ++i) {
        m_filterWork->m_data[i] = 0;
        m_filterWork->m_data[n - 1 - i] = 0;
    }
    std::copy_n(m_filterWork->m_data, n, trace->m_data);
    trace->m_rangeStale = true;
    return true;
}

// Prepares the timing comparison: it demeans the trace, smooths a copy and lists its peaks,
// troughs and zero crossings. Call it before event_error or event_scanPhase, which read these
// lists and m_sampleCount. It returns false for a null or empty trace and then leaves the old
// lists in place.
bool DominantFrequency_V2::prepArrays(const std::shared_ptr<Array_Float_1D>& trace)
{
    m_computed = false;
    m_sampleCount = 0;
    m_mean = 0;
    m_averageInput = m_averageResidual = m_averageSine = 0;
    m_optimumError = 1e30;
    m_optimumCrossCorr = 0;
    if (!trace || trace->m_length == 0)
        return false;
    const int64_t n = static_cast<int64_t>(trace->m_length);
    if (static_cast<uint64_t>(n) != m_sine->m_length || m_smoothed->m_length != static_cast<uint64_t>(n))
        resizeWork(n, true);
    m_sampleCount = n;
    m_mean = sinusoid_demean(*trace, n, *m_input, *m_demeaned);
    // Smoothing works on a copy, so small wiggles yield fewer false events while m_demeaned keeps
    // the real samples.
    std::copy_n(m_demeaned->m_data, n, m_smoothed->m_data);
    m_smoothed->m_rangeStale = true;
    m_smoothed->filter_threepoint();
    m_peaks = Picker::getListOfPeaks(m_smoothed);
    m_troughs = Picker::getListOfTroughs(m_smoothed);
    m_plusToMinus = Picker::getListOfPlusToMinus(m_smoothed);
    m_minusToPlus = Picker::getListOfMinusToPlus(m_smoothed);
    m_peakCount = static_cast<int64_t>(m_peaks.size());
    m_troughCount = static_cast<int64_t>(m_troughs.size());
    m_plusToMinusCount = static_cast<int64_t>(m_plusToMinus.size());
    m_minusToPlusCount = static_cast<int64_t>(m_minusToPlus.size());
    return true;
}

// Mean distance from the expected events to their nearest picked ones, counting only those closer
// than the tolerance. Expected 10, 26 and 42 against picks 11 and 25 with tolerance 16 give
// distances 1 and 1; 42 is 17 away and is left out, so the result is 1. A pick may serve several
// expected events.
double DominantFrequency_V2::event_errorList(const std::vector<float>& expected, const std::vector<float>& picked,
                                             double tolerance)
{
    double sum = 0;
    int64_t found = 0;
    for (float e : expected) {
        double best = 100000;
        bool any = false;
        for (float p : picked) {
            const double d = std::fabs(static_cast<double>(p) - e);
            if (d < tolerance && d < best) {
                best = d;
                any = true;
            }
        }
        if (any) {
            sum += best;
            ++found;
        }
    }
    return found > 0 ? sum / static_cast<double>(found) : 0;
}

// Lists where cos(i * w + p) should have its peaks, troughs and zero crossings, and returns the
// mean timing error against the picked lists. The expected lists stay in members until the next
// call.
double DominantFrequency_V2::event_error(double w, double p)
{
    m_expectedPeaks.clear();
    m_expectedTroughs.clear();
    m_expectedPlusToMinus.clear();
    m_expectedMinusToPlus.clear();
    // A frequency of 0 or below has no period: no crests to list.
    if (!(w > 0))
        return 0;
    const double period = m_twoPi / w;
    // A crest lies where i * w + p = 2π. For p between 0 and 2π this falls within the first
    // period.
    const double first = (m_twoPi - p) / w;
    const double last = static_cast<double>(m_sampleCount - 1);
    // Lists one kind of event, strictly between the first and last sample. A negative start moves
    // up by whole periods: -20 with period 16 needs ceil(1.25) = 2 of them and becomes 12.
    const auto fill = [&](std::vector<float>& list, double offset) {
        double e = first + offset;
        // Start from the first crest of the series that can lie inside (0, n - 1).
        if (e < 0)
            e += std::ceil(-e / period) * period;
        for (; e < last; e += period)
            if (e > 0)
                list.push_back(static_cast<float>(e));
    };
    // Offsets are taken back from the crest. With period 16 and p = 0 the peaks fall at 16, 32,
    // the troughs at 8, 24, the falling crossings at 4, 20 and the rising ones at 12, 28.
    fill(m_expectedPeaks, 0);
    fill(m_expectedTroughs, -period / 2);
    fill(m_expectedPlusToMinus, -3 * period / 4);
    fill(m_expectedMinusToPlus, -period / 4);
    // The four kinds weigh the same, and an event may match a pick up to one period away.
    return 0.25 * (event_errorList(m_expectedPeaks, m_peaks, period) +
                   event_errorList(m_expectedTroughs, m_troughs, period) +
                   event_errorList(m_expectedPlusToMinus, m_plusToMinus, period) +
                   event_errorList(m_expectedMinusToPlus, m_minusToPlus, period));
}

// Tries 31 evenly spaced phases at a fixed frequency and keeps the one with the smallest timing
// error in m_eventPhase and m_eventError. Afterwards the expected lists belong to the last phase
// tried, not the best; call event_error with m_eventPhase to get the matching ones.
void DominantFrequency_V2::event_scanPhase(double w, double p0, double p1)
{
    m_eventPhaseStep = (p1 - p0) / 30;
    m_eventPhase = p0;
    m_eventError = 100000;
    // Equal limits would give a step of 0 and no end to the loop, so they are treated as one
    // trial.
    const double step = m_eventPhaseStep > 0 ? m_eventPhaseStep : (p1 - p0) + 1;
    for (double p = p0; p <= p1; p += step) {
        const double e = event_error(w, p);
        if (e < m_eventError) {
            m_eventError = e;
            m_eventPhase = p;
        }
        if (m_verbose) {
            std::ostringstream line;
            line << "DominantFrequency_V2::event_scanPhase " << " phase " << p << " error " << e;
            Errors::printLine(line.str());
        }
    }
}

// Fits a synthetic cosine of 25 periods of 16 samples, so the printed optimum should lie near
// frequency 0.393, phase 0.5 and amplitude 1. Nothing is checked or returned, and m_verbose stays
// on afterwards.
void DominantFrequency_V2::test()
{
    m_verbose = true;
    auto trace = exactly(400);
    for (int i = 0; i < 400; ++i)
        trace->m_data[i] = static_cast<float>(std::cos(i * m_twoPi / 16 + 0.5));
    computeDominantFrequency(trace);
}

} // namespace Velmora
