/*
 * Stacks each trace with its neighbours inside a time window to raise the common signal. Each
 * trace is first resampled into a window of its own, then groups of traces along a line are
 * aligned by cross-correlation and summed with weights that favour quiet traces, and at last the
 * windows are interpolated back into the traces. The windows carry the data from one loop to the
 * next, so each further loop mixes what the one before produced. The group list and window buffers
 * are members shared by process and compute.
 */
#include "Stream/Stream_TraceMixer.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/CrossCorrelation.h"
#include "Shared/Base/DataStore.h"
#include "Gather/DominantFrequency_V2.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

// The factor 0.25 used below to turn times into sample counts is the inverse of this step; the two
// must change together.
constexpr float kWindowStep = 4.0f;

// Fewer window samples than this leave nothing to correlate or mix.
constexpr int32_t kMinimumWindowSamples = 4;

} // namespace

Stream_TraceMixer::Stream_TraceMixer(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_TraceMixer", StreamItemCategory::SignalProcessing,
                 "Windowed trace stacking")
{
}

std::shared_ptr<StreamItem> Stream_TraceMixer::clone()
{
    return std::make_shared<Stream_TraceMixer>(m_shared, m_options);
}

void Stream_TraceMixer::appendDescription(std::vector<std::string>&)
{
}

std::shared_ptr<Gather> Stream_TraceMixer::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const int n = gather->traceCount();
    if (n <= 4)
        return gather;

    DataStore& o = *m_options;
    const double tmin = o.value_getDouble("m_leCorrMinTime", -200);
    const double tmax = o.value_getDouble("m_leCorrMaxTime", 200);
    // A negative shift searches nothing beyond lag 0.
    m_corrShift = std::max(0.0, o.value_getDouble("m_leCorrShift", 40));
    m_noiseWindow = o.value_getDouble_Range("m_leNoiseWindow", 100, 40, 400);
    m_freqDespike = o.value_getBool("m_chkFreqDespike", false);
    m_spikeLevel = o.value_getDouble_Range("m_leSpikeLevel", 0.3, 0.01, 0.99);
    const int32_t loops = o.value_getInt32_Range("m_cmbLoops", 1, 1, 10);
    const int32_t count = o.value_getInt32("m_cmbCount", 3);
    m_windowLength = tmax - tmin;
    // Rounded to the nearest count: -200 to 200 is a length of 400, and 100.5 truncates to 100
    // samples.
    const double samples = std::trunc(0.25 * m_windowLength + 0.5);
    // A maximum time not above the minimum (or a window of a few samples) leaves no window.
    if (!(samples >= kMinimumWindowSamples) || samples > 1e7)
        return gather;
    // The cast comes after both bounds are checked. The negated comparison above also rejects NaN,
    // which would pass a plain "less than" test.
    m_windowSamples = static_cast<int32_t>(samples);
    // The half width is how many positions compute looks to each side: 3 gives 1, 10 gives 5, and
    // anything above 42 gives 21.
    if (count <= 3) {
        m_neighbourCount = 3;
        m_halfWidth = 1;
    } else if (count <= 42) {
        m_neighbourCount = count;
        m_halfWidth = count / 2;
    } else {
        m_neighbourCount = 43;
        m_halfWidth = 21;
    }
    // Sorting and grouping by receiver (or, for a common-station gather, shot) lines.
    std::string table;
    if (Tools_Gather::confirSameLPI(gather, "Station", false))
        table = "Shot";
    else if (Tools_Gather::confirSameLPI(gather, "Shot", false))
        table = "Station";
    if (!table.empty())
        gather->sort_int64(table, "LineNumber", table, "PointNumber", true);

    // The list only grows, so window buffers are reused from gather to gather.
    while (static_cast<int>(m_elems.size()) <= n)
        m_elems.push_back(std::make_shared<tm_elem>());

    m_correlation = std::make_shared<CrossCorrelation>();
    if (m_freqDespike && !m_estimator)
        m_estimator = DominantFrequency_V2::instance();

    const uint64_t N = static_cast<uint64_t>(m_windowSamples);
    CubicArrayInterpolator1D interpolator;
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        auto& e = *m_elems[static_cast<size_t>(i)];
        // Both buffers are replaced together when the sample count changes, since compute runs
        // over both with one length.
        if (!e.m_window || e.m_window->m_length != N) {
            e.m_window = Array_Float_1D::instance(N);
            e.m_window->confirm_length(N);
            e.m_mix = Array_Float_1D::instance(N);
            e.m_mix->confirm_length(N);
        }
        // Buffers may still hold an earlier gather's data; clearing them leaves a trace without
        // samples a window of zeros.
        e.m_window->clear(0.0f);
        if (trace->m_samples) {
            interpolator.prepareInput(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
            interpolator.interpolate(e.m_window, static_cast<float>(tmin), kWindowStep);
        }
        if (m_freqDespike)
            m_estimator->filter(e.m_window, m_spikeLevel, 5);
    }

    const std::vector<int64_t> lines =
        table.empty() ? std::vector<int64_t>{} : Tools_Gather::uniqueHeaderList(gather, table, "LineNumber");
    const int32_t noiseSamples = static_cast<int32_t>(std::trunc(0.25 * m_noiseWindow + 0.5));
    for (int32_t loop = 0; loop < loops; ++loop) {
        // Weights are renewed in each loop because compute has replaced the windows since. Noise 0
        // gives weight 1, 0.1 gives 0.5 and 0.9 gives 0.1; the added 0.1 also prevents a division
        // by zero.
        for (int i = 0; i < n; ++i) {
            auto& e = *m_elems[static_cast<size_t>(i)];
            e.m_window->rms();
            e.m_noise = e.m_window->noise(noiseSamples);
            e.m_weight = 0.1f / (e.m_noise + 0.1f);
        }
        // Without a line table, the whole gather forms one group in its present order.
        if (table.empty()) {
            m_group.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i)
                m_group[static_cast<size_t>(i)] = i;
            compute();
            continue;
        }
        for (const int64_t line : lines) {
            // The indexes are taken after the sort, so positions in a group follow the line's
            // point order and near positions mean near points.
            const std::vector<int> indexes = gather->index_list(table, "LineNumber", line, line);
            m_group.assign(indexes.begin(), indexes.end());
            compute();
        }
    }

    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace->m_samples)
            continue;
        // The trace's own time zero and interval are used, so the result lands on the axis the
        // trace had before.
        interpolator.prepareInput(m_elems[static_cast<size_t>(i)]->m_window, static_cast<float>(tmin), kWindowStep);
        interpolator.interpolate(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
    }
    return gather;
}

void Stream_TraceMixer::compute()
{
    const int M = static_cast<int>(m_group.size());
    // A line with fewer than 6 traces is left unmixed, though its windows still go back into the
    // traces.
    if (M < 6 || !m_correlation)
        return;
    // The default shift of 40 allows lags up to 10 samples.
    const int maxLag = static_cast<int>(std::trunc(0.25 * m_corrShift + 0.5));
    for (int i = 0; i < M; ++i) {
        auto& ei = *m_elems[static_cast<size_t>(m_group[static_cast<size_t>(i)])];
        const int64_t N = static_cast<int64_t>(ei.m_window->m_length);
        float* mix = ei.m_mix->data();
        const float* win = ei.m_window->m_data;
        // The trace's own share comes first. The sum needs a separate buffer because the window
        // itself is still correlated with each neighbour below.
        for (int64_t k = 0; k < N; ++k)
            mix[k] = win[k] * ei.m_weight;
        // Clipped at the ends of the group: the first trace has neighbours on one side only.
        for (int j = std::max(0, i - m_halfWidth); j <= std::min(i + m_halfWidth, M - 1); ++j) {
            if (j == i)
                continue;
            auto& ej = *m_elems[static_cast<size_t>(m_group[static_cast<size_t>(j)])];
            m_correlation->computeCrossCorrelation(ei.m_window, ej.m_window, maxLag);
            const float C = m_correlation->m_found ? m_correlation->m_maxCorrelation : 0.0f;
            const double L = m_correlation->m_found ? m_correlation->m_shift : 0.0;
            // Similar, quiet and near neighbours count most: correlation 0.8, weight 0.5 and a
            // distance of 2 give 0.2. A neighbour without a found correlation gets 0 and is
            // skipped.
            const float factor = C * ej.m_weight / static_cast<float>(std::abs(i - j));
            if (factor == 0)
                continue;
            // The best shift L pairs sample k of this window with sample k + L of the neighbour.
            for (int64_t k = 0; k < N; ++k)
                mix[k] += ej.m_window->get_zero(static_cast<double>(k) + L) * factor;
        }
        // Later positions see this already mixed window as their neighbour.
        ei.m_window->insertArray(ei.m_mix);
    }
}

} // namespace Velmora
