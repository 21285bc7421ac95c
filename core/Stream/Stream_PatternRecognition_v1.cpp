/*
 * Enhances events that are coherent from trace to trace and writes the result, or an attribute of
 * it, back into the gather. Each trace is resampled into a record, the records are optionally
 * despiked, and then filtered and stacked in repeated passes, by slope windows or by correlation
 * lags. All steps share the records, the sample interval and the sample count that process sets,
 * so process has to set these before a step runs. Both stacks finish reading the neighbours' work
 * arrays before they overwrite any of them. A separate step links extrema across traces into
 * chains and turns the chain lengths into weights.
 */
#include "Stream/Stream_PatternRecognition_v1.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/Stream_PatternRecognition_Connections.h"
#include "Stream/Stream_PatternRecognition_Trace.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataStore.h"
#include "Gather/DominantFrequency_V2.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_patternrecognition";

// The output arrays by "m_cmbOutput".
const char* const kOutputs[] = {PR_Strings::WorkArray,       PR_Strings::PathLength, PR_Strings::InputArray,
                                PR_Strings::Weight,          PR_Strings::SlopeAtMinError, PR_Strings::MinError,
                                PR_Strings::CorrSumWeight};

using Extrema = std::vector<std::shared_ptr<Stream_PatternRecognition_Connections>>;
using ExtremaMap = std::map<int32_t, std::shared_ptr<Stream_PatternRecognition_Connections>>;

} // namespace

Stream_PatternRecognition_v1::Stream_PatternRecognition_v1(std::shared_ptr<StreamSharedData> shared,
                                                           std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PatternRecognition_v1",
                 StreamItemCategory::PatternRecognition, "Pattern recognition, version 1"),
      m_estimator(DominantFrequency_V2::instance())
{
}

std::shared_ptr<StreamItem> Stream_PatternRecognition_v1::clone()
{
    // The copy receives the shared data and the options but no records; those are built when it
    // first processes a gather.
    return std::make_shared<Stream_PatternRecognition_v1>(m_shared, m_options);
}

void Stream_PatternRecognition_v1::appendDescription(std::vector<std::string>&)
{
}

void Stream_PatternRecognition_v1::synthetic()
{
}

int Stream_PatternRecognition_v1::traceCount() const
{
    // There can be more records than traces, since they are kept from larger gathers, so the
    // gather sets the limit. Before a gather has been accepted the count is 0 and the passes do
    // nothing.
    return m_gather ? std::min<int>(m_gather->traceCount(), static_cast<int>(m_records.size())) : 0;
}

int32_t Stream_PatternRecognition_v1::slopeCount()
{
    const int32_t s = m_options->value_getInt32_Range("m_leNumTime", 21, 7, 810);
    // An even number is raised to the next odd one, so 810 gives 811. This puts the zero slope
    // exactly in the middle, with the same number of slopes on either side.
    return s % 2 == 0 ? s + 1 : s;
}

std::shared_ptr<Gather> Stream_PatternRecognition_v1::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    const int count = gather->traceCount();
    // Two traces or fewer go back unchanged, before any state of the item is touched.
    if (count <= 2)
        return gather;
    m_gather = gather;
    options_confirm(__LINE__, kSource);

    // The first trace sets the interval for the whole analysis; traces with another interval are
    // resampled to it.
    m_sampleInterval = gather->getTrace(0, false)->m_sampleInterval;
    m_windowStart = m_options->value_getDouble_Range("m_leTimeWindowMin", -300, -1000, 0);
    m_windowEnd = m_options->value_getDouble_Range("m_leTimeWindowMax", 300, 0, 4000);
    m_taper = m_options->value_getBool("m_chk_taper", true);
    // Written as a negation so that NaN is rejected too. The interval is a divisor just below and
    // in both stacks.
    if (!(m_sampleInterval > 0)) {
        Errors::handle("bad sample interval", __LINE__, kSource);
        return gather;
    }
    // Adds one for the closing sample and a half for rounding: a window from -300 to 300 at
    // interval 4 gives 151.5, cut to 151 samples.
    m_sampleCount = static_cast<int32_t>((m_windowEnd - m_windowStart) / m_sampleInterval + 1.5);
    const int32_t slopes = slopeCount();

    // The list only grows, so records and their arrays are reused by later gathers.
    while (static_cast<int>(m_records.size()) <= count)
        m_records.push_back(std::make_shared<Stream_PatternRecognition_Trace>());
    for (int i = 0; i < count; ++i)
        m_records[static_cast<size_t>(i)]->prepInput(gather->getTrace(i, false), m_sampleCount, m_taper,
                                                     m_sampleInterval, m_windowStart);

    if (m_options->value_getBool("m_chkDespiker", false)) {
        const double limit = m_options->value_getDouble_Range("m_leDespikeRatio", 0.3, 0.01, 0.999);
        for (int i = 0; i < count; ++i) {
            auto work = m_records[static_cast<size_t>(i)]->array_float(PR_Strings::WorkArray);
            // Each pass replaces the work array with the estimator's residual, as long as the
            // output energy is below the given fraction of the input energy. At most five passes
            // run. The input array was filled earlier and keeps the samples from before despiking.
            for (int pass = 0; pass < 5; ++pass) {
                m_estimator->computeDominantFrequency(work);
                const double ratio = m_estimator->m_energyOutput / m_estimator->m_energyInput;
                // The negated test also ends the loop when the ratio is NaN, as with 0 / 0 for a
                // silent trace.
                if (!(ratio < limit))
                    break;
                Errors::printLine("Stream_PatternRecognition_v1::process  n " + std::to_string(i) + " ratio " +
                                  Tools_Strings::toStr(ratio, 6));
                const uint64_t n = std::min(work->m_length, m_estimator->m_residual->m_length);
                std::copy_n(m_estimator->m_residual->m_data, n, work->data());
            }
        }
    }

    // Needs the work arrays, whose length gives the second dimension, so it follows the
    // preparation of the records.
    for (int i = 0; i < count; ++i)
        m_records[static_cast<size_t>(i)]->prepSlopeArrays(slopes);
    if (m_options->value_getBool("m_chkSyn", false))
        synthetic();

    const int32_t iterations = m_options->value_getInt32_Range("m_cmbNumIter", 0, 0, 2);
    const int32_t method = m_options->value_getInt32_Range("m_cmbMethodPhase1", 0, 0, 2);
    const int32_t loops = m_options->value_getInt32_Range("m_cmbWC_Loops", 0, 0, 3);
    // Both loops include their upper bound: an option value of 0 still means one round, and the
    // highest settings give 3 passes of 4 rounds. Each round works on the output of the one
    // before. Method 0 runs neither stack and leaves the work arrays as prepared.
    for (int32_t pass = 0; pass <= iterations; ++pass) {
        if (method == 1) {
            basicProcessing();
            phase1_windows();
        } else if (method == 2) {
            for (int32_t loop = 0; loop <= loops; ++loop) {
                basicProcessing();
                phase1_corrstacks();
            }
        }
    }

    const int32_t output = m_options->value_getInt32_Range("m_cmbOutput", 0, 0, 6);
    // Overwrites the samples of the gather's own traces. The option range 0 to 6 has to match the
    // seven entries of kOutputs, which it indexes.
    for (int i = 0; i < count; ++i)
        m_records[static_cast<size_t>(i)]->prepOutputTrace(gather->getTrace(i, false), kOutputs[output]);
    // Entries 0 and 2 are the processed and the input signal, which swing around zero and so get
    // the symmetric colour range. The others are attributes and are shown as an image.
    const bool attribute = output != 0 && output != 2;
    gather->m_displayAsImage = attribute;
    gather->m_symmetricColourRange = !attribute;
    return gather;
}

// Treats every record before a stack begins, because a stack reads neighbouring traces as well as
// its own and would otherwise mix filtered with unfiltered samples.
void Stream_PatternRecognition_v1::basicProcessing()
{
    const int count = traceCount();
    for (int i = 0; i < count; ++i) {
        auto work = m_records[static_cast<size_t>(i)]->array_float(PR_Strings::WorkArray);
        work->filter_threepoint();
        work->rms();
    }
}

// Slant stack: for every trace, sample and trial slope it averages the neighbours along a straight
// line, then keeps the mean of the slope with the most energy nearby.
void Stream_PatternRecognition_v1::phase1_windows()
{
    const int count = traceCount();
    if (count <= 0)
        return;
    const int32_t c = m_options->value_getInt32_Range("m_cmbNumTraces", 0, 0, 4);
    const int32_t d = m_options->value_getInt32_Range("m_cmbNumSamples", 0, 0, 8);
    // The largest shift is converted from time to samples and applies to the outermost neighbour:
    // 24 at interval 4 gives 6 samples.
    const double T = m_options->value_getDouble_Range("m_leMaxTime", 24, 4, 200) / m_sampleInterval;
    const int32_t S = slopeCount();
    const int32_t half = S / 2;
    const int32_t N = m_sampleCount;

    for (int i = 0; i < count; ++i) {
        auto& r = *m_records[static_cast<size_t>(i)];
        // This shares the work array and does not copy it, so the writes in the second half of the
        // method land in the array that later steps read.
        r.m_workArray = r.array_float(PR_Strings::WorkArray);
        r.prepSlopeArrays(S);
    }
    std::vector<float> values;
    for (int32_t j = 0; j <= 2 * half; ++j) {
        // Shift of the outermost trace for this slope, running from -T to T. With 21 slopes, half
        // is 10, and for T = 6 the index j = 15 gives a shift of 3 samples.
        const double P = static_cast<double>(j - half) * T / half;
        for (int n = 0; n < count; ++n) {
            auto& centre = *m_records[static_cast<size_t>(n)];
            for (int32_t s = 0; s < N; ++s) {
                values.clear();
                double sum = 0;
                double squares = 0;
                double largest = 1e-12;
                // The option counts extra neighbours, so 0 already takes one trace on each side
                // and 4 takes five.
                for (int32_t k = -(c + 1); k <= c + 1; ++k) {
                    const int m = n + k;
                    if (m < 0 || m >= count)
                        continue;
                    bool inside = false;
                    // The shift grows linearly with trace distance. For P = 3 and c = 1 the next
                    // trace is read at s + 1.5 and the one after it at s + 3.
                    const float v =
                        m_records[static_cast<size_t>(m)]->m_workArray->get(s + k * P / (c + 1), inside);
                    if (!inside)
                        continue;
                    values.push_back(v);
                    sum += v;
                    squares += static_cast<double>(v) * v;
                    largest = std::max(largest, static_cast<double>(std::fabs(v)));
                }
                float mean = 0;
                float error = 0;
                if (!values.empty()) {
                    const double used = 1e-20 + static_cast<double>(values.size());
                    const double m = sum / used;
                    double deviation = 0;
                    for (const float v : values)
                        deviation += std::fabs(m - v);
                    mean = static_cast<float>(m);
                    // Mean absolute deviation relative to the largest amplitude, which makes it
                    // independent of the signal's scale. The floor of 1e-12 on that amplitude
                    // avoids dividing by zero for silent samples.
                    error = static_cast<float>(deviation / used / largest);
                } else {
                    squares = 0;
                }
                centre.m_slopeMeans->m_data[j][s] = mean;
                centre.m_slopeErrors->m_data[j][s] = error;
                // A plain sum of squares, not divided by the number of traces, so a slope that
                // leaves the window on some traces collects less energy.
                centre.m_slopeEnergies->m_data[j][s] = static_cast<float>(squares);
            }
        }
    }

    // Starts only when the stacks of all traces are complete, because the work arrays overwritten
    // here were their input.
    for (int n = 0; n < count; ++n) {
        auto& r = *m_records[static_cast<size_t>(n)];
        float* work = r.m_workArray->data();
        auto slopeAt = r.array_float(PR_Strings::SlopeAtMinError);
        auto minError = r.array_float(PR_Strings::MinError);
        slopeAt->clear(0.0f);
        minError->clear(0.0f);
        for (int32_t s = 0; s < N; ++s) {
            int32_t best = 0;
            double bestSum = 0;
            for (int32_t j = 0; j <= 2 * half; ++j) {
                double total = 0;
                // Energy is summed over d + 1 samples on each side, cut at the ends of the array,
                // which steadies the choice of slope from one sample to the next.
                for (int32_t q = std::max(0, s - d - 1); q <= std::min(s + d + 1, N - 1); ++q)
                    total += r.m_slopeEnergies->m_data[j][q];
                // The strict comparison keeps the lowest slope index when sums are equal.
                if (total > bestSum) {
                    bestSum = total;
                    best = j;
                }
            }
            work[s] = r.m_slopeMeans->m_data[best][s];
            // Stored as a signed step from the zero slope: index 15 of 21 gives 5. Multiplied by T
            // / half it is the shift in samples.
            slopeAt->m_data[s] = static_cast<float>(best - half);
            // A constant marker: the slope error takes no part in the choice.
            minError->m_data[s] = 1e12f;
        }
    }
}

// Correlation stack: each block of samples is matched against the neighbouring traces, and the
// neighbours are summed at their best lags, weighted by how well they match.
void Stream_PatternRecognition_v1::phase1_corrstacks()
{
    const int count = traceCount();
    if (count <= 0)
        return;
    const int32_t c = m_options->value_getInt32_Range("m_cmbNumTraces", 0, 0, 4);
    // Half length of the correlation window in samples: 64 at interval 4 gives 16 / 2 + 1 = 9,
    // which makes a window of 19 samples.
    const int32_t L =
        static_cast<int32_t>(m_options->value_getDouble_Range("m_leWC_CorrWindow", 64, 32, 256) / m_sampleInterval) / 2 +
        1;
    const int32_t D =
        static_cast<int32_t>(m_options->value_getDouble_Range("m_leWC_MaxShift", 24, 4, 200) / m_sampleInterval);
    const int32_t skip = m_options->value_getInt32_Range("m_leWC_SampleSkip", 5, 3, 11);
    // With h samples on each side of the centre, a step of 2h + 1 makes the blocks join without
    // gap or overlap. A skip of 4 or 5 gives h = 2 and a step of 5, so the blocks cover 0 to 2, 3
    // to 7 and so on. Changing one of the two values alone would break this.
    const int32_t B = (skip / 2) * 2 + 1;
    const int32_t h = skip / 2;
    const int32_t N = m_sampleCount;

    for (int n = 0; n < count; ++n) {
        auto& centre = m_records[static_cast<size_t>(n)];
        auto signal = centre->array_float(PR_Strings::CorrSumSignal);
        auto weight = centre->array_float(PR_Strings::CorrSumWeight);
        signal->clear(0.0f);
        // The small start weight keeps the final division defined where nothing is added.
        weight->clear(1e-10f);
        centre->array_float(PR_Strings::MinError)->clear(0.0f);
        for (int32_t s = 0; s < N; s += B) {
            // The range includes the trace itself, which takes part like any neighbour.
            for (int m = std::max(0, n - c - 1); m <= std::min(count - 1, n + c + 1); ++m) {
                auto& other = m_records[static_cast<size_t>(m)];
                // Only positive correlations can win. If none does, the lag stays 0 and the
                // squared weight is about 1e-10, so the neighbour hardly counts beside a good
                // match.
                float best = 1e-5f;
                int32_t lag = 0;
                for (int32_t g = -(D + 1); g <= D + 1; ++g) {
                    const float r = centre->CrossCorrelation(s, other, s + g, L);
                    if (r > best) {
                        best = r;
                        lag = g;
                    }
                }
                // Squaring favours good matches: correlations of 0.9 and 0.3 get weights of 0.81
                // and 0.09.
                const float w = best * best;
                const float* work = other->array_float(PR_Strings::WorkArray)->m_data;
                for (int32_t k = s - h; k <= s + h; ++k) {
                    if (k < 0 || k >= N || k + lag < 0 || k + lag >= N)
                        continue;
                    weight->m_data[k] += w;
                    signal->m_data[k] += w * work[k + lag];
                }
            }
        }
    }
    // A separate loop, since the correlations above need every work array in its state from before
    // this stack.
    for (int n = 0; n < count; ++n) {
        auto& r = *m_records[static_cast<size_t>(n)];
        float* work = r.array_float(PR_Strings::WorkArray)->data();
        const float* signal = r.array_float(PR_Strings::CorrSumSignal)->m_data;
        const float* weight = r.array_float(PR_Strings::CorrSumWeight)->m_data;
        for (int32_t k = 0; k < N; ++k)
            work[k] = signal[k] / weight[k];
    }
}

// Links each extremum to similar ones on earlier traces, derives the length of the chains, and
// spreads these lengths into the path and weight arrays. It reads the current work arrays, so it
// belongs after the stacking.
void Stream_PatternRecognition_v1::phase2()
{
    const int count = traceCount();
    if (count <= 0)
        return;
    options_confirm(__LINE__, kSource);
    DataStore& o = *m_options;
    const int32_t maxShift = o.value_getInt32_Range("m_leMaxAllowedShift", 5, 2, 20);
    const int32_t window = o.value_getInt32_Range("m_leCrossCorrWindow", 21, 3, 55);
    const double minCorrelation = o.value_getDouble_Range("m_leMinAllowedCrossCor", 0.85, 0.4, 0.99);
    const double weightScalar = o.value_getDouble_Range("m_leWeightScalar", 4, 1, 30);
    const double minWeight = o.value_getDouble_Range("m_leMinWeight", 0.02, 0.00001, 1);
    const int32_t gap = o.value_getInt32_Range("m_cmbPhase2Gap", 0, 0, 9);
    const int32_t scalarMode = o.value_getInt32_Range("m_cmbPathLengthScalar", 0, 0, 1);
    const int32_t N = m_sampleCount;

    for (int i = 0; i < count; ++i) {
        auto& r = *m_records[static_cast<size_t>(i)];
        // Peaks and troughs can share this array, because no sample is both.
        r.m_pathLengths->clear(0);
        r.array_float(PR_Strings::Weight)->clear(static_cast<float>(minWeight));
        r.findExtrema();
    }
    auto pathOf = [&](int trace, int32_t position) {
        return m_records[static_cast<size_t>(trace)]->m_pathLengths->get(position);
    };

    // The two kinds are linked separately, so a peak is never chained to a trough.
    for (const bool peaks : {true, false}) {
        auto list = [&](int t) -> Extrema& {
            auto& r = *m_records[static_cast<size_t>(t)];
            return peaks ? r.m_peaks : r.m_troughs;
        };
        auto map = [&](int t) -> ExtremaMap& {
            auto& r = *m_records[static_cast<size_t>(t)];
            return peaks ? r.m_peakMap : r.m_troughMap;
        };
        // Traces are taken in rising order, so the path lengths of all earlier traces are final
        // for this sweep when they are looked up.
        for (int c = 1; c < count; ++c) {
            auto& record = m_records[static_cast<size_t>(c)];
            for (auto& e : list(c)) {
                // A gap of 0 looks at the previous trace only; larger values let a chain skip
                // traces on which the event is missing.
                for (int t = std::max(0, c - gap - 1); t <= c - 1; ++t) {
                    auto& earlier = map(t);
                    for (int32_t q = std::max(0, e->m_position - maxShift);
                         q <= std::min(N - 1, e->m_position + maxShift); ++q) {
                        const auto found = earlier.find(q);
                        if (found == earlier.end())
                            continue;
                        // The window is passed as a half length, so 21 compares up to 43 samples.
                        const float r = record->CrossCorrelation(e->m_position, m_records[static_cast<size_t>(t)], q,
                                                                 window);
                        if (!(r > minCorrelation))
                            continue;
                        e->m_linkedTrace.push_back(t);
                        e->m_linkedPosition.push_back(q);
                        e->m_correlation.push_back(r);
                        ++e->m_linkCount;
                        const int32_t linked = pathOf(t, q);
                        // Keeps the longest path over all links. The length counts links and not
                        // extrema: a chain over three traces gets 0, 1 and 2.
                        if (linked >= pathOf(c, e->m_position))
                            record->m_pathLengths->put(e->m_position, linked + 1);
                    }
                }
            }
        }
        // Back along the chains, so that every member carries the chain's length.
        for (int c = count - 1; c >= 1; --c) {
            for (auto& e : list(c)) {
                const int32_t own = pathOf(c, e->m_position);
                for (size_t l = 0; l < e->m_linkedTrace.size(); ++l) {
                    auto& other = *m_records[static_cast<size_t>(e->m_linkedTrace[l])];
                    if (other.m_pathLengths->get(e->m_linkedPosition[l]) < own)
                        other.m_pathLengths->put(e->m_linkedPosition[l], own);
                }
            }
        }
    }

    const int32_t scalarSlot = m_gather->m_dictionary->index("Trace", "Pattern_MaxScalar", DataType::Float64);
    for (int i = 0; i < count; ++i) {
        auto& r = *m_records[static_cast<size_t>(i)];
        auto path = r.array_float(PR_Strings::PathLength);
        auto weight = r.array_float(PR_Strings::Weight);
        path->clear(0.0f);
        double largestPeakFactor = 0;
        // Contributions are added up, so extrema close to each other reinforce the same samples.
        for (const bool peaks : {false, true}) {
            for (auto& e : peaks ? r.m_peaks : r.m_troughs) {
                const int32_t p = r.m_pathLengths->get(e->m_position);
                // A length of 0 means the extremum has no link, so it adds nothing and the weight
                // there can stay at its minimum.
                if (p <= 0)
                    continue;
                // Chain length as a fraction of the trace count. A length of 4 on 10 traces gives
                // 0.4, or 0.16 when squared, which sets short chains back further.
                double f = static_cast<double>(p) / count;
                if (scalarMode == 1)
                    f *= f;
                if (peaks)
                    largestPeakFactor = std::max(largestPeakFactor, f);
                for (int32_t q = std::max(0, e->m_position - 20); q <= std::min(N - 1, e->m_position + 20); ++q) {
                    const double distance = q - e->m_position;
                    // A bell curve around the extremum, scaled by the chain length. With a weight
                    // scalar of 4 it falls to about 0.37 of its height four samples away. The loop
                    // cuts it off after 20 samples.
                    const double g = std::exp(-(distance * distance) / (weightScalar * weightScalar)) * p;
                    path->m_data[q] += static_cast<float>(g);
                    weight->m_data[q] += static_cast<float>(g * f);
                }
            }
        }
        // The header receives the largest factor among the peaks only, and 0 when no peak of the
        // trace is linked.
        if (i < m_gather->traceCount())
            m_gather->getTrace(i, false)->putHeader_Double(scalarSlot, largestPeakFactor);
    }
}

void Stream_PatternRecognition_v1::apply_amplitude_balance()
{
    float largest = 0;
    const int count = traceCount();
    for (int i = 0; i < count; ++i)
        largest = std::max(largest, m_records[static_cast<size_t>(i)]->averageAbsoluteValue());
    (void)largest;
}

} // namespace Velmora
