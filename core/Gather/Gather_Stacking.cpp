// Plain and time-aligned stacks and offset binning of Gather.

#include "Gather/Gather.h"

#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace Velmora {

namespace {

// Sums the traces of a gather into one array, or sorts them by offset into the traces of a new
// gather. The plain stacks add samples index by index, whereas stack and binned_stacked call
// polarity_prep_traces once and then bring each trace onto a common time axis with a cubic
// interpolator before adding it. binned adds nothing up: it copies traces until an offset bin has
// its quota. Stacked values are sums and are not divided by the number of traces, so a caller that
// wants a mean has to divide for itself.
const char* const kSource = "Gather/gather";

// Adds samples 0 .. n−1 of the trace into sum; samples a shorter trace lacks count as 0.
void addSamples(const std::shared_ptr<Trace>& trace, Array_Float_1D& sum, uint64_t n)
{
    // A trace without a sample array adds nothing, just like a trace of zeros.
    if (!trace->m_samples)
        return;
    // With n = 1000, a trace of 800 samples adds to elements 0 to 799 and one of 1200 loses its
    // last 200. The limit also keeps the writes inside sum, which the callers allocate with n
    // elements.
    const uint64_t m = std::min(n, trace->m_samples->m_length);
    const float* in = trace->m_samples->m_data;
    float* out = sum.data();
    for (uint64_t i = 0; i < m; ++i)
        out[i] += in[i];
}

// Resamples the polarity-corrected samples onto time0 + i·dt into work; false (counted in
// tooShort) for a trace the cubic interpolator cannot take.
bool resampleTrace(CubicArrayInterpolator1D& interpolator, const std::shared_ptr<Trace>& trace,
                   const std::shared_ptr<Array_Float_1D>& work, float time0, float dt, int& tooShort)
{
    auto samples = trace->array_polarity();
    // Short traces are only counted here; the caller passes the count to reportShort after its
    // loop.
    if (samples->m_length < 4) {
        ++tooShort;
        return false;
    }
    // The input axis starts at the trace's own current time, so traces with different start times
    // line up on the output axis. The callers reuse work for the next trace, so they must add it
    // up before calling again.
    interpolator.prepareInput(samples, trace->getCurrentTime0(), trace->m_sampleInterval);
    interpolator.interpolate(work, time0, dt);
    return true;
}

void reportShort(int tooShort)
{
    // Forty short traces in one stack give one report, not forty.
    if (tooShort > 0)
        Errors::handle("len < 4", __LINE__, kSource);
}

// Whether the bin width can divide; one report when it cannot.
bool widthUsable(double width)
{
    // Phrased as a positive test so that a NaN width is refused along with zero and negative ones.
    if (width > 0)
        return true;
    Errors::handle("bin width <= 0", __LINE__, kSource);
    return false;
}

} // namespace

std::shared_ptr<Array_Float_1D> Gather::stack_simple(int maxTraces)
{
    const int count = traceCount();
    if (count == 0) {
        // A gather without traces gives five zeros, neither null nor an array of length 0.
        auto empty = Array_Float_1D::instance(5);
        empty->clear(0.0f);
        return empty;
    }
    // With 48 traces, a limit of 1000000 becomes 48, while 0 or a negative limit becomes 1, so the
    // first trace is always stacked.
    const int k = std::max(std::min(maxTraces, count), 1);
    // The first trace alone sets the length of the result. If it has no samples the result has
    // length 0, whatever the later traces hold.
    const uint64_t n = m_traceList[0]->m_samples ? m_traceList[0]->m_samples->m_length : 0;
    auto sum = Array_Float_1D::instance(n);
    sum->clear(0.0f);
    for (int t = 0; t < k; ++t)
        addSamples(getTrace(t, false), *sum, n);
    return sum;
}

std::shared_ptr<Array_Float_1D> Gather::stack_simple()
{
    return stack_simple(1000000);
}

std::shared_ptr<Array_Float_1D> Gather::stack_simple(const std::string& table, const std::string& column, double min,
                                                     double max)
{
    const int count = traceCount();
    if (count == 0)
        return stack_simple(0);
    // Without the column there is nothing to select by, so the selection is dropped and the plain
    // stack is returned.
    if (!m_dictionary->exists(table, column))
        return stack_simple();
    const int32_t slot = m_dictionary->index(table, column, DataType::Float64);
    const uint64_t n = m_traceList[0]->m_samples ? m_traceList[0]->m_samples->m_length : 0;
    auto sum = Array_Float_1D::instance(n);
    sum->clear(0.0f);
    for (int t = 0; t < count; ++t) {
        auto trace = getTrace(t, false);
        const double v = trace->getHeader_Double(slot);
        // Both limits are inclusive and a NaN header value fails the test. If no trace passes, the
        // result is all zeros but still has the length of the first trace, even when that trace
        // lies outside the range.
        if (min <= v && v <= max)
            addSamples(trace, *sum, n);
    }
    return sum;
}

std::shared_ptr<Array_Float_1D> Gather::stack(float time0, float sampleInterval, int samples)
{
    // Clamped before the cast, since a negative count would turn into a huge unsigned length.
    const uint64_t n = static_cast<uint64_t>(std::max(samples, 0));
    auto sum = Array_Float_1D::instance(n);
    sum->clear(0.0f);
    const int count = traceCount();
    if (count == 0)
        return sum;
    polarity_prep_traces();
    CubicArrayInterpolator1D interpolator;
    auto work = Array_Float_1D::instance(n);
    int tooShort = 0;
    float* out = sum->data();
    for (int t = 0; t < count; ++t) {
        if (!resampleTrace(interpolator, getTrace(t, false), work, time0, sampleInterval, tooShort))
            continue;
        for (uint64_t i = 0; i < n; ++i)
            out[i] += work->m_data[i];
    }
    reportShort(tooShort);
    return sum;
}

std::shared_ptr<Gather> Gather::binned(double minOffset, double maxOffset, double binWidth, int tracesPerBin)
{
    auto result = derivedGather();
    if (!m_dictionary->exists("Trace", "Offset")) {
        Errors::handle("Offset?", __LINE__, kSource);
        return result;
    }
    if (!widthUsable(binWidth))
        return result;
    const int32_t slot = m_dictionary->index("Trace", "Offset", DataType::Float64);
    // Counters 0 .. length−1 as the fixed table would hold them; kept sparse so that a wide
    // offset range costs nothing.
    const double length = std::max(std::trunc(maxOffset / binWidth) + 10, 10.0);
    std::map<int64_t, int> counters;
    const int count = traceCount();
    for (int t = 0; t < count; ++t) {
        auto trace = getTrace(t, false);
        const double o = trace->getHeader_Double(slot);
        if (!(minOffset <= o && o <= maxOffset))
            continue;
        // Truncation goes towards zero: with width 100, offsets from -99 to 99 share bin 0, and
        // -150 gives bin -1, which has no counter.
        const double b = std::trunc(o / binWidth);
        const bool valid = b >= 0 && b < length;
        const int c = valid ? counters[static_cast<int64_t>(b)] : 0;
        // Traces are taken in gather order, so the first ones fill a bin. An offset without a
        // counter reads as 0: it is kept without limit if tracesPerBin is at least 1, and a quota
        // of 0 keeps nothing.
        if (c >= tracesPerBin)
            continue;
        result->insertTrace(trace->clone());
        if (valid)
            ++counters[static_cast<int64_t>(b)];
    }
    moveoutFlag_SetGather(result);
    return result;
}

std::shared_ptr<Gather> Gather::binned_stacked(double minOffset, double maxOffset, double binWidth, float time0,
                                               float sampleInterval, int samples)
{
    auto result = Gather::instance();
    result->m_time0 = time0;
    result->m_sampleInterval = sampleInterval;
    result->m_sampleCount = samples;
    polarity_prep_traces();
    // These two slots belong to the result's dictionary and sourceSlot below to this gather's;
    // they must not be exchanged, even though two of them name the same column.
    const int32_t offsetSlot = result->m_dictionary->index("Trace", "Offset", DataType::Float64);
    const int32_t countSlot = result->m_dictionary->index("Trace", "Count", DataType::Float64);
    if (!m_dictionary->exists("Trace", "Offset")) {
        Errors::handle("Offset?", __LINE__, kSource);
        return result;
    }
    if (!widthUsable(binWidth))
        return result;
    const int32_t sourceSlot = m_dictionary->index("Trace", "Offset", DataType::Float64);
    const double K = std::trunc(maxOffset / binWidth);
    // Refuses a NaN quotient and a maxOffset two or more widths below zero, before the cast to an
    // integer.
    if (!(K >= -1))
        return result;
    // For maxOffset 1000 and binWidth 100, K is 10 and 12 bins are made, with centres 50, 150 up
    // to 1150. Bin i is trace i of the result, which the stacking loop relies on.
    const int64_t bins = static_cast<int64_t>(K) + 2;
    for (int64_t i = 0; i < bins; ++i) {
        auto bin = result->appendTrace();
        bin->putHeader_Double(offsetSlot, (static_cast<double>(i) + 0.5) * binWidth);
        bin->putHeader_Double(countSlot, 0);
    }
    const uint64_t n = static_cast<uint64_t>(std::max(samples, 0));
    CubicArrayInterpolator1D interpolator;
    auto work = Array_Float_1D::instance(n);
    int tooShort = 0;
    const int count = traceCount();
    for (int t = 0; t < count; ++t) {
        auto trace = getTrace(t, false);
        const double o = trace->getHeader_Double(sourceSlot);
        if (!(minOffset <= o && o <= maxOffset))
            continue;
        // Bins outside the prepared ones (a negative offset bin) have no trace to add into.
        const double b = std::trunc(o / binWidth);
        if (!(b >= 0 && b < static_cast<double>(bins)))
            continue;
        // Comes after the range and bin tests, so only traces that would have been added can count
        // as too short.
        if (!resampleTrace(interpolator, trace, work, time0, sampleInterval, tooShort))
            continue;
        auto bin = result->getTrace(static_cast<int>(b), false);
        const uint64_t m = std::min<uint64_t>(n, bin->m_samples->m_length);
        float* out = bin->m_samples->data();
        for (uint64_t i = 0; i < m; ++i)
            out[i] += work->m_data[i];
        // Only traces really added are counted, so a bin that met nothing but short traces stays
        // at 0.
        bin->putHeader_Double(countSlot, bin->getHeader_Double(countSlot) + 1);
    }
    reportShort(tooShort);
    // Counts are whole numbers, so the lower limit of 0.5 separates empty bins from those with one
    // trace. This has to follow the loop, because removing bins would shift the trace indices used
    // there.
    result->filter("Trace", "Count", 0.5, 20000);
    return result;
}

} // namespace Velmora
