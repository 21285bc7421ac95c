/*
 * Scales samples by a gain that depends on how strong their surroundings are relative to the
 * strongest part of the trace. process turns the window from milliseconds into samples and calls
 * compute for one trace after another; compute builds the envelope in two work buffers owned by
 * the object, then scales the samples in place. Because of those buffers, one object must handle
 * one array at a time.
 */
#include "Stream/Stream_NLAMP.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>

#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_amplitude";

} // namespace

Stream_NLAMP::Stream_NLAMP(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_NLAMP", StreamItemCategory::Amplitude,
                 "Nonlinear amplitude adjustment")
{
}

std::shared_ptr<StreamItem> Stream_NLAMP::clone()
{
    return std::make_shared<Stream_NLAMP>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_NLAMP::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const double window = m_options->value_getDouble_Range("m_slider_window", 300, 20, 2000);
    const double level = m_options->value_getDouble_Range("m_slider_percent", 20, 0, 100) * 0.01;
    forEachTraceWithSamples(*gather, [&](Trace& trace) {
        if (trace.m_samples->m_length <= 20)
            return;
        // The floor of the gain control keeps a zero or negative interval from making the window
        // undefined.
        const double dt = trace.m_sampleInterval > 0.01f ? trace.m_sampleInterval : 0.01f;
        // 300 ms at 2 ms gives 150 samples; the cap keeps the value within int32_t for the cast.
        const double samples = std::min(std::trunc(window / dt), 2.0e9);
        compute(trace.m_samples, level, static_cast<int32_t>(samples));
    });
    return gather;
}

void Stream_NLAMP::appendDescription(std::vector<std::string>&)
{
}

void Stream_NLAMP::compute(const std::shared_ptr<Array_Float_1D>& samples, double level, int32_t windowSamples)
{
    // Keeps p off 0 and 1, where the divisions below would fail. For p = 0.2 the factors are a =
    // -5, b = 6, c = 375 and d = 1250.
    const double p = std::clamp(level, 0.01, 0.99);
    const double a = (p - 1) / (p - p * p);
    const double b = 1 - a;
    const double c = 3 / (p * p * p);
    const double d = 2 / (p * p * p * p);
    if (!samples)
        return;
    const int64_t n = static_cast<int64_t>(samples->m_length);
    const int64_t half = std::max<int64_t>(windowSamples, 3) / 2;
    // A trace no longer than the window stays unchanged; this also keeps the first sum below
    // inside the array.
    if (2 * half + 1 >= n)
        return;
    const uint64_t needed = static_cast<uint64_t>(2 * half + n);
    // Both buffers are always replaced together, so testing one length is enough.
    if (!m_padded || m_padded->m_length <= needed) {
        m_padded = Array_Float_1D::instance(needed + 200);
        m_runningSum = Array_Float_1D::instance(needed + 200);
    }
    float* x = samples->data();
    float* A = m_padded->m_data;
    float* S = m_runningSum->m_data;
    std::fill_n(A, half, 0.0f);
    for (int64_t j = 0; j < n; ++j)
        A[half + j] = std::fabs(x[j]);
    std::fill_n(A + half + n, half, 0.0f);

    float s = 0;
    for (int64_t j = 0; j < half; ++j)
        s += std::fabs(x[j]);
    float largest = 0;
    // S[k] sums the 2 * half magnitudes from k - half + 1 to k + half, the padding counting as 0.
    // With half = 2, S[0] is |x[0]| + |x[1]| + |x[2]|.
    for (int64_t k = 0; k < n; ++k) {
        s = s - A[k] + A[2 * half + k];
        S[k] = s;
        largest = std::max(largest, s);
    }
    // A silent trace has no envelope to divide by.
    if (largest < 1e-9f)
        return;
    for (int64_t k = 0; k < n; ++k) {
        const double f = static_cast<double>(S[k] / largest);
        // The two branches meet at f = p with gain 1/p. For p = 0.2, f = 1 gives 1, f = 0.6 gives
        // 3, f = 0.2 gives 5, f = 0.1 gives 2.5 and f = 0 gives 0.
        const double g = f >= p ? a * f + b : c * f * f - d * f * f * f;
        x[k] = x[k] * static_cast<float>(g);
    }
}

} // namespace Velmora
