/*
 * Holds one trace resampled onto the analysis window, together with the named arrays computed from
 * it. Preparing the input must come first, because it fixes the sample count that sizes every
 * array made later. The correlation and the search for extrema read the work array as it stands at
 * the time of the call, so their results follow whatever the passes last wrote there. Finally a
 * chosen array is interpolated back onto the sample times of a real trace.
 */
#include "Stream/Stream_PatternRecognition_Trace.h"

#include "Stream/Stream_PatternRecognition_Connections.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

// An array of exactly n zeros (a new float array holds at least 10).
std::shared_ptr<Array_Float_1D> zeros(int32_t n)
{
    // At least one sample is allocated, so a zero or negative count still gives a usable array.
    auto array = Array_Float_1D::instance(static_cast<uint64_t>(std::max(n, 1)));
    array->confirm_length(static_cast<uint64_t>(std::max(n, 1)));
    array->clear(0.0f);
    return array;
}

} // namespace

Stream_PatternRecognition_Trace::Stream_PatternRecognition_Trace()
    : m_interpolator(std::make_shared<LinearArrayInterpolator1D>())
{
}

Stream_PatternRecognition_Trace::~Stream_PatternRecognition_Trace() = default;

std::shared_ptr<Array_Float_1D> Stream_PatternRecognition_Trace::array_float(const std::string& name)
{
    // The lookup inserts an empty entry for a new name, which is filled at once. An existing array
    // comes back with its old contents, so a caller that accumulates into it has to clear it
    // first. The caller shares the array with the record, and writes through the pointer change
    // the record.
    auto& array = m_arrays[name];
    if (!array)
        array = zeros(m_sampleCount);
    return array;
}

void Stream_PatternRecognition_Trace::prepInput(const std::shared_ptr<Trace>& trace, int32_t sampleCount, bool taper,
                                                double sampleInterval, double windowStart)
{
    m_sampleInterval = sampleInterval;
    m_windowStart = windowStart;
    // The arrays are dropped only when the sample count changes. With an unchanged count they
    // survive with the values of the previous gather, which is why the work array is cleared below
    // before it is filled.
    if (sampleCount != m_sampleCount) {
        m_arrays.clear();
        m_slopeMeans.reset();
        m_slopeErrors.reset();
        m_slopeEnergies.reset();
        m_sampleCount = sampleCount;
        const auto n = static_cast<uint64_t>(std::max(sampleCount, 1));
        m_pathLengths = Array_I32_1D::instance(n);
        m_peakFlags = Array_Bool_1D::instance(n);
        m_troughFlags = Array_Bool_1D::instance(n);
    }
    auto work = array_float(PR_Strings::WorkArray);
    work->clear(0.0f);
    // A missing trace or one without samples leaves the work array at zero, so the record can
    // still take part in the passes as a silent trace.
    if (trace && trace->m_samples) {
        trace->arrayInterpolator_InitLinear();
        trace->arrayInterpolator()->interpolate(work, static_cast<float>(windowStart),
                                                static_cast<float>(sampleInterval));
    }
    float* w = work->data();
    const int32_t n = static_cast<int32_t>(work->m_length);
    if (taper) {
        // The factor rises from 0 at the outermost sample, for example 5 / 25 = 0.2 at the sixth
        // sample from either end. In arrays shorter than 50 samples the two ramps overlap and some
        // samples are scaled twice.
        for (int32_t k = 0; k < 25 && k < n; ++k) {
            const float f = static_cast<float>(k) / 25.0f;
            w[k] *= f;
            w[n - 1 - k] *= f;
        }
    }
    m_interpolator->prepareInput(work, static_cast<float>(windowStart), static_cast<float>(sampleInterval));
    // Taken after the taper and before any pass changes the work array, so it keeps the starting
    // signal for output.
    array_float(PR_Strings::InputArray)->insertArray(work);
}

void Stream_PatternRecognition_Trace::prepSlopeArrays(int32_t slopeCount)
{
    const int32_t n = static_cast<int32_t>(array_float(PR_Strings::WorkArray)->m_length);
    auto confirm = [&](std::shared_ptr<Array_Float_2D>& a) {
        // Rebuilt only when the shape differs; otherwise the old values stay until a stack
        // overwrites them. The first index is the slope, the second the sample.
        if (!a || a->m_length1 != slopeCount || a->m_length2 != n)
            a = Array_Float_2D::instance(slopeCount, n);
    };
    confirm(m_slopeMeans);
    confirm(m_slopeErrors);
    confirm(m_slopeEnergies);
}

float Stream_PatternRecognition_Trace::CrossCorrelation(int32_t i0,
                                                        const std::shared_ptr<Stream_PatternRecognition_Trace>& other,
                                                        int32_t j0, int32_t halfLength)
{
    if (halfLength < 0 || !other)
        return 0;
    auto a = array_float(PR_Strings::WorkArray);
    auto b = other->array_float(PR_Strings::WorkArray);
    const int64_t n = m_sampleCount;
    const int64_t na = static_cast<int64_t>(a->m_length);
    const int64_t nb = static_cast<int64_t>(b->m_length);
    // The tiny start value keeps the means finite when no pair is usable.
    double count = 1e-10;
    double sumE = 0;
    double sumF = 0;
    // A pair counts only when both samples exist, so the window shrinks at the edges. With i0 = 0,
    // j0 = 3 and a half length of 2, offsets -2 and -1 drop out and three pairs remain. Both loops
    // must use this same test, or the means would belong to other samples.
    auto used = [&](int64_t i, int64_t j) { return i >= 0 && i < n && j >= 0 && j < n && i < na && j < nb; };
    for (int64_t t = -halfLength; t <= halfLength; ++t) {
        if (!used(i0 + t, j0 + t))
            continue;
        sumE += a->m_data[i0 + t];
        sumF += b->m_data[j0 + t];
        count += 1;
    }
    const double meanE = sumE / count;
    const double meanF = sumF / count;
    double ef = 0;
    double ee = 0;
    double ff = 0;
    for (int64_t t = -halfLength; t <= halfLength; ++t) {
        if (!used(i0 + t, j0 + t))
            continue;
        const double e = a->m_data[i0 + t] - meanE;
        const double f = b->m_data[j0 + t] - meanF;
        ef += e * f;
        ee += e * e;
        ff += f * f;
    }
    // The small terms under the root turn a constant or empty window into 0 instead of a division
    // by zero.
    return static_cast<float>(ef / std::sqrt((1e-14 + ee) * (1e-14 + ff)));
}

void Stream_PatternRecognition_Trace::findExtrema()
{
    // Old extrema go together with the links stored in them, so linking has to start afresh after
    // each call.
    m_peaks.clear();
    m_troughs.clear();
    m_peakMap.clear();
    m_troughMap.clear();
    if (m_peakFlags)
        m_peakFlags->clear(false);
    if (m_troughFlags)
        m_troughFlags->clear(false);
    auto work = array_float(PR_Strings::WorkArray);
    const int32_t n = std::min<int32_t>(m_sampleCount, static_cast<int32_t>(work->m_length));
    if (n < 3)
        return;
    const float* w = work->m_data;
    for (int32_t k = 1; k + 1 < n; ++k) {
        // The comparisons are strict and the sign must fit: 0, 2, 5, 4 has a peak at index 2, but
        // 0, 2, 5, 5, 1 has none. The first and last samples are never extrema.
        const bool trough = w[k] < 0 && w[k] < w[k - 1] && w[k] < w[k + 1];
        const bool peak = w[k] > 0 && w[k] > w[k - 1] && w[k] > w[k + 1];
        if (!trough && !peak)
            continue;
        auto c = std::make_shared<Stream_PatternRecognition_Connections>();
        c->m_position = k;
        c->m_isTrough = trough;
        c->m_isPeak = peak;
        if (trough) {
            if (m_troughFlags)
                m_troughFlags->put(k, true);
            m_troughs.push_back(c);
            // List and map hold the same object, so links added through one are seen through the
            // other.
            m_troughMap[k] = c;
        } else {
            if (m_peakFlags)
                m_peakFlags->put(k, true);
            m_peaks.push_back(c);
            m_peakMap[k] = c;
        }
    }
}

float Stream_PatternRecognition_Trace::averageAbsoluteValue()
{
    m_averageAbsoluteValue = array_float(PR_Strings::WorkArray)->average_absolutevalue();
    return m_averageAbsoluteValue;
}

void Stream_PatternRecognition_Trace::prepOutputTrace(const std::shared_ptr<Trace>& trace, const std::string& name)
{
    if (!trace || !trace->m_samples)
        return;
    auto array = array_float(name);
    // The interpolator was last prepared for another array, so it has to be pointed at this one
    // before it is read.
    m_interpolator->prepareInput(array, static_cast<float>(m_windowStart), static_cast<float>(m_sampleInterval));
    const double last = m_windowStart + static_cast<double>(array->m_length - 1) * m_sampleInterval;
    float* x = trace->m_samples->data();
    const uint64_t n = trace->m_samples->m_length;
    for (uint64_t i = 0; i < n; ++i) {
        const double t = trace->getCurrentTime0() + static_cast<double>(i) * trace->m_sampleInterval;
        // Both limits are exclusive. With a window from -300 to 300, samples at exactly those
        // times become 0, as does everything outside.
        x[i] = (m_windowStart < t && t < last) ? m_interpolator->interpolate(static_cast<float>(t)) : 0.0f;
    }
}

} // namespace Velmora
