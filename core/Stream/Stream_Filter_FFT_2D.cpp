/*
 * Filters a fixed time window of a group of traces as a two-dimensional panel, one row per trace.
 * process clones the gather, reads the options, groups the traces by line where the gather has one
 * common shot or station, and passes the groups to prep_data_list. That method resamples,
 * conditions and transforms the group and writes the result back into the clone. m_info, m_panel
 * and m_fft are work state reused or rebuilt between groups, so one object must not process two
 * gathers at once. panel_filter is a separate step on the panel left by the last group.
 */
#include "Stream/Stream_Filter_FFT_2D.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Gather/DominantFrequency_V2.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_2D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

// The window is always sampled at 4 ms.
constexpr float kWindowStep = 4.0f;

} // namespace

Stream_Filter_FFT_2D::Stream_Filter_FFT_2D(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Filter_FFT_2D", StreamItemCategory::SignalProcessing,
                 "2D FFT filter")
{
}

std::shared_ptr<StreamItem> Stream_Filter_FFT_2D::clone()
{
    // The new item is handed the same shared data and options but starts with its own empty work
    // buffers, which are not carried over.
    return std::make_shared<Stream_Filter_FFT_2D>(m_shared, m_options);
}

void Stream_Filter_FFT_2D::appendDescription(std::vector<std::string>&)
{
}

void Stream_Filter_FFT_2D::readOptions()
{
    DataStore& o = *m_options;
    m_windowStart = o.value_getDouble_Range("m_leWindowStartTime", -300, -1000, 0);
    m_windowLength = o.value_getDouble_Range("m_leWindowLength", 800, 200, 2000);
    m_slider1 = o.value_getDouble_Range("m_slider_1", 0.2, 0.01, 0.49);
    m_slider2 = o.value_getDouble_Range("m_slider_2", 0.2, 0.01, 0.49);
    m_ignoreNoisyTraces = o.value_getBool("m_chkIgnoreNoisyTraces", true);
    m_noiseLevel = o.value_getDouble_Range("m_slider_level", 0.3, 0.01, 0.99);
    m_noiseWindow = o.value_getDouble_Range("m_slider_window", 200, 50, 500);
    m_freqDespike = o.value_getBool("m_chkFreqDespike", false);
    m_spikeLevel = o.value_getDouble_Range("m_leSpikeLevel", 0.3, 0.01, 0.99);
    // The factor 0.25 is one over the 4 ms step, with 0.5 added to round: 800 ms gives 200
    // samples. prep_data_list takes its panel width from this count, so the options must be read
    // before it runs.
    m_windowSamples = static_cast<int32_t>(std::trunc(0.25 * m_windowLength + 0.5));
}

std::shared_ptr<Gather> Stream_Filter_FFT_2D::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    if (!m_estimator)
        m_estimator = DominantFrequency_V2::instance();
    // Sorting and filtering below act on this clone, which is what keeps the caller's traces and
    // their order unchanged.
    auto copy = gather->clone();
    readOptions();

    const bool sameShot = Tools_Gather::confirSameLPI(copy, "Shot", false);
    const bool sameStation = Tools_Gather::confirSameLPI(copy, "Station", false);
    if (sameShot || sameStation) {
        // The varying side supplies the rows: a common station is ordered by shot, a common shot
        // by station. If both are common, the shot table is used.
        const std::string table = sameStation ? "Shot" : "Station";
        // Rows must follow positions along the line, because the transform treats adjacent rows as
        // neighbours.
        copy->sort_int64(table, "LineNumber", table, "PointNumber", true);
        int64_t counted = 0;
        // Lines are filtered separately so that a jump between two lines does not fall inside one
        // panel. A line with fewer than 5 traces stays unfiltered, yet it is counted for the check
        // below.
        for (const int64_t line : Tools_Gather::uniqueHeaderList(copy, table, "LineNumber")) {
            const std::vector<int> indexes = copy->index_list(table, "LineNumber", line, line);
            counted += static_cast<int64_t>(indexes.size());
            if (indexes.size() >= 5)
                prep_data_list(copy, indexes);
        }
        Errors::ok(counted == copy->traceCount(), "BAd trace count", __LINE__, kSource);
        return copy;
    }
    // The 2-D transform needs at least 4 rows.
    if (copy->traceCount() >= 4) {
        // With neither a common shot nor a common station, all traces form one panel in the order
        // they already have.
        std::vector<int> indexes(static_cast<size_t>(copy->traceCount()));
        for (size_t i = 0; i < indexes.size(); ++i)
            indexes[i] = static_cast<int>(i);
        prep_data_list(copy, indexes);
    }
    return copy;
}

// Runs in three stages: fill the panel from the traces, transform and filter it, then spread the
// rows back. The indexes must be valid trace positions in the gather; their order becomes the row
// order. Whatever process would have set up is created here if absent, so the method can also be
// called directly.
void Stream_Filter_FFT_2D::prep_data_list(const std::shared_ptr<Gather>& gather, const std::vector<int>& indexes)
{
    if (!gather || indexes.empty())
        return;
    if (!m_options)
        options_confirm(__LINE__, kSource);
    // Options are read only if that has never happened; a direct call after process keeps the
    // values of that run.
    if (m_windowSamples <= 0)
        readOptions();
    if (!m_estimator)
        m_estimator = DominantFrequency_V2::instance();
    // Entries are addressed by trace position in the gather, not by panel row, so the list must
    // cover the whole gather even for a small group. It only grows, and its windows are reused.
    while (static_cast<int>(m_info.size()) <= gather->traceCount())
        m_info.push_back(std::make_shared<fft2d_info>());
    if (!m_fft)
        m_fft = std::make_shared<FFT_2D>();

    const int32_t rows = static_cast<int32_t>(indexes.size());
    const int32_t n = m_windowSamples;
    m_panel = Array_Float_2D::instance(rows, n);
    m_envelopePanel = Array_Float_2D::instance(rows, n);
    m_panel->clear(0.0f);
    m_envelopePanel->clear(0.0f);
    const int32_t noiseWindow = static_cast<int32_t>(std::trunc(0.25 * m_noiseWindow));
    CubicArrayInterpolator1D interpolator;

    for (int32_t k = 0; k < rows; ++k) {
        auto trace = gather->getTrace(indexes[static_cast<size_t>(k)], false);
        auto& info = m_info[static_cast<size_t>(indexes[static_cast<size_t>(k)])];
        if (!info->m_array || info->m_array->m_length != static_cast<uint64_t>(n))
            info->m_array = Array_Float_1D::instance(static_cast<uint64_t>(n));
        auto window = info->m_array;
        // Reused windows still hold the last group's data; clearing gives a trace without samples
        // a row of zeros.
        window->clear(0.0f);
        if (trace->m_samples) {
            interpolator.prepareInput(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
            interpolator.interpolate(window, static_cast<float>(m_windowStart), kWindowStep);
        }
        if (m_freqDespike)
            m_estimator->filter(window, m_spikeLevel, 5);
        // Brings the rows to a common level before the noise test and the transform. The traces
        // are later rewritten from these rows, so their original amplitudes are not restored.
        window->zeromean_normalize();
        window->scale_square(1000);
        // A noisy trace keeps its row, filled with zeros, so the spacing of the others is
        // unchanged. It is still written back below and then carries only what the filter spreads
        // into it from the other rows.
        if (m_ignoreNoisyTraces && window->noise(noiseWindow) > m_noiseLevel)
            window->clear(0.0f);
        std::copy_n(window->m_data, n, m_panel->m_data[k]);
    }
    m_panel->m_rangeStale = true;

    m_fft->forward(m_panel, 1);
    m_fft->filter(m_slider1, m_slider2);
    m_fft->inverse(m_panel);

    // The way back: the filtered row, starting at m_windowStart with a 4 ms step, is interpolated
    // to the trace's own start time and sample interval. At the default start of -300 ms, row
    // sample 75 is time 0.
    for (int32_t k = 0; k < rows; ++k) {
        auto trace = gather->getTrace(indexes[static_cast<size_t>(k)], false);
        auto window = m_info[static_cast<size_t>(indexes[static_cast<size_t>(k)])]->m_array;
        std::copy_n(m_panel->m_data[k], n, window->data());
        if (!trace->m_samples)
            continue;
        interpolator.prepareInput(window, static_cast<float>(m_windowStart), kWindowStep);
        interpolator.interpolate(trace->m_samples, trace->getCurrentTime0(), trace->m_sampleInterval);
    }
}

// Weakens the times at which the rows differ in strength. It changes m_panel only; the traces were
// already written by prep_data_list and do not follow.
void Stream_Filter_FFT_2D::panel_filter()
{
    if (!m_panel || !m_envelopePanel)
        return;
    const int32_t rows = m_panel->m_length1;
    const int32_t n = m_panel->m_length2;
    const int32_t h = m_envelopeHalfWidth;
    for (int32_t r = 0; r < rows; ++r) {
        const float* x = m_panel->m_data[r];
        float* e = m_envelopePanel->m_data[r];
        // Running sum over samples i - h + 1 .. i + h, clipped at the row's ends.
        double sum = 0;
        for (int32_t j = 0; j < std::min(h, n); ++j)
            sum += std::fabs(x[j]);
        // The sum is updated by one sample entering and one leaving, so the cost does not grow
        // with h. With h = 40, i = 0 covers samples 0 to 40 and i = 100 covers 61 to 140.
        for (int32_t i = 0; i < n; ++i) {
            if (i + h < n)
                sum += std::fabs(x[i + h]);
            if (i - h >= 0)
                sum -= std::fabs(x[i - h]);
            e[i] = static_cast<float>(sum);
        }
    }
    for (int32_t g = 0; g < n; ++g) {
        float smallest = 1e30f;
        float largest = 1e-10f;
        for (int32_t r = 0; r < rows; ++r) {
            const float v = std::fabs(m_envelopePanel->m_data[r][g]);
            smallest = std::min(smallest, v);
            largest = std::max(largest, v);
        }
        // Lies between 0 and 1: envelopes from 2 to 8 scale the column by 0.25, equal ones leave
        // it as it is. The 1e-10 start of largest turns an all-zero column into 0 instead of 0 /
        // 0.
        const float ratio = smallest / largest;
        if (g % 5 == 0)
            std::cout << "Stream_Filter_FFT_2D::panel_filter() " << " s " << g << " min " << smallest << " max "
                      << largest << " ratio " << ratio << std::endl;
        for (int32_t r = 0; r < rows; ++r)
            m_panel->m_data[r][g] *= ratio;
    }
    // The values were changed through raw pointers, so the panel has to be told that its stored
    // range no longer holds.
    m_panel->m_rangeStale = true;
}

} // namespace Velmora
