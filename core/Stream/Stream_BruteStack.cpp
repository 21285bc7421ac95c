/*
 * Replaces each trace by the sum of itself and its neighbours within a time window. The traces are
 * first resampled onto a common time grid, then optionally weighted by their noise, summed, and
 * interpolated back onto their own sample times. The grid copies stay in the item between gathers
 * to save allocations, so one item must not process two gathers at once.
 */
#include "Stream/Stream_BruteStack.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

// Grid spacing in milliseconds; the factor 0.25 in the sample count is its reciprocal, so the two
// must change together.
constexpr float kWindowStep = 4.0f;

} // namespace

Stream_BruteStack::Stream_BruteStack(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_BruteStack", StreamItemCategory::SignalProcessing,
                 "Compute brute stack")
{
}

std::shared_ptr<StreamItem> Stream_BruteStack::clone()
{
    return std::make_shared<Stream_BruteStack>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_BruteStack::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const float tmin = static_cast<float>(m_options->value_getDouble_Range("m_leMinTime", -300, -2000, 0));
    const double tmax = m_options->value_getDouble_Range("m_leMaxTime", 300, tmin + 100.0, 2000);
    const int32_t K = m_options->value_getInt32_Range("m_cmbTraceCount", 2, 1, 8);
    const bool applyNoise = m_options->value_getBool("m_chkApplyNoise", false);
    const double noiseWindow = m_options->value_getDouble_Range("m_leNoiseTimeWindow", 300, 20, 2000);

    m_detailTimer.time_micro(true);
    // For -300 to 300 this gives 150 steps plus 3, so 153 samples, the last at 308, just past the
    // end of the window.
    const int32_t N = static_cast<int32_t>(std::trunc((tmax - tmin) * 0.25 + 0.5)) + 3;
    // Kept windows have the old length, and the loops below run over N samples, so a new N needs
    // new arrays.
    if (N != m_windowSamples)
        m_windows.clear();
    m_windowSamples = N;

    const int n = gather->traceCount();
    CubicArrayInterpolator1D interpolator;
    while (static_cast<int>(m_windows.size()) < n)
        m_windows.push_back(Array_Float_1D::instance(static_cast<uint64_t>(N)));
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        auto& window = m_windows[static_cast<size_t>(i)];
        // Clearing comes before the sample check, so a trace without samples adds zeros to its
        // neighbours' sums and not data from an earlier gather.
        window->clear(0.0f);
        if (!trace->m_samples)
            continue;
        interpolator.prepareInput(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
        interpolator.interpolate(window, tmin, kWindowStep);
    }
    detailed_time_add("prep");
    // A gather with no more traces than K is returned unstacked: with K = 2, one or two traces
    // stay as they are.
    if (K >= n)
        return gather;

    std::vector<float> weights(static_cast<size_t>(n), 1.0f);
    if (applyNoise) {
        gather->compute_windowed_noise(static_cast<float>(noiseWindow));
        detailed_time_add("noise");
        const int32_t slot = gather->m_dictionary->index("Trace", "WindowedNoise", DataType::Float64);
        for (int i = 0; i < n; ++i) {
            const double noise = gather->getTrace(i, false)->getHeader_Double(slot);
            // The weight falls steeply with noise: 0 or less gives 1, 0.5 gives 0.125, and 1 or
            // more shuts the trace out.
            weights[static_cast<size_t>(i)] =
                noise <= 0 ? 1.0f : (noise < 1 ? static_cast<float>(std::pow(1 - noise, 3)) : 0.0f);
        }
    }

    m_firstRun = false;
    auto stack = Array_Float_1D::instance(static_cast<uint64_t>(N));
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        stack->clear(0.0f);
        float* s = stack->data();
        // Up to K traces on either side are summed, cut off at the gather's ends: with K = 2,
        // trace 0 takes traces 0 to 2. The sums read the windows and not the traces, because
        // earlier traces have already been overwritten.
        for (int j = std::max(0, i - K); j <= std::min(i + K, n - 1); ++j) {
            const float* w = m_windows[static_cast<size_t>(j)]->m_data;
            const float weight = weights[static_cast<size_t>(j)];
            for (int32_t k = 0; k < N; ++k)
                s[k] += w[k] * weight;
        }
        if (!trace->m_samples)
            continue;
        interpolator.prepareInput(stack, tmin, kWindowStep);
        interpolator.interpolate(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
    }
    detailed_time_add("stack");
    return gather;
}

void Stream_BruteStack::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
