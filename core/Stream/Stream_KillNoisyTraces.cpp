/*
 * Rates how evenly the energy of a trace is spread over time and can drop the traces that score
 * too high. process stores the result of noiseRatio in a header of every trace, then either
 * returns the same gather or, with the kill option on, a filtered copy selected by that header.
 * The header must therefore be filled for the whole gather before the filter runs.
 */
#include "Stream/Stream_KillNoisyTraces.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

// Smallest over largest sum of |x| over windows of g consecutive samples; 0 for a trace shorter
// than two windows or without energy.
double noiseRatio(const Trace& trace, double windowMs)
{
    if (!trace.m_samples || !(trace.m_sampleInterval > 0))
        return 0;
    // Window length rounded to whole samples: 400 ms at 4 ms gives 100. It stays a double until it
    // has been compared with the trace length, since a tiny interval could give a value too large
    // for an integer cast.
    const double g = std::trunc(0.5 + windowMs / trace.m_sampleInterval);
    const int64_t n = static_cast<int64_t>(trace.m_samples->m_length);
    if (g < 1 || static_cast<double>(n) < 2 * g)
        return 0;
    const int64_t w = static_cast<int64_t>(g);
    const float* x = trace.m_samples->m_data;
    double sum = 0;
    for (int64_t k = 0; k < w; ++k)
        sum += std::fabs(x[k]);
    double smallest = sum;
    double largest = sum;
    // Slides the window by one sample, adding the new one and taking off the one that leaves. With
    // w = 2 and samples 1, 1, 3, 1 the sums are 2, 4, 4, so the ratio is 0.5.
    for (int64_t k = w; k < n; ++k) {
        // Rounding of the running sum must not take a silent window below 0.
        sum = std::max(0.0, sum + std::fabs(x[k]) - std::fabs(x[k - w]));
        smallest = std::min(smallest, sum);
        largest = std::max(largest, sum);
    }
    return largest > 0 ? smallest / largest : 0;
}

} // namespace

Stream_KillNoisyTraces::Stream_KillNoisyTraces(std::shared_ptr<StreamSharedData> shared,
                                               std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_KillNoisyTraces", StreamItemCategory::SignalProcessing,
                 "Trace noise computation")
{
}

std::shared_ptr<StreamItem> Stream_KillNoisyTraces::clone()
{
    return std::make_shared<Stream_KillNoisyTraces>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_KillNoisyTraces::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const double window = m_options->value_getDouble_Range("m_slider_window", 400, 20, 2000);
    const double ratio = m_options->value_getDouble_Range("m_slider_ratio", 0.5, 0.01, 0.999);
    const bool kill = m_options->value_getBool("m_chk_kill", false);
    const int32_t slot = gather->m_dictionary->index("Trace", "NoiseRatio", DataType::Float64);
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        // Traces that could not be rated get 0, the lower bound of the filter range below, so they
        // rank with the least noisy ones.
        trace->putHeader_Double(slot, noiseRatio(*trace, window));
    }
    if (kill)
        return gather->clone_filter_double("Trace", "NoiseRatio", 0, ratio, true);
    return gather;
}

void Stream_KillNoisyTraces::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
