/*
 * Runs a frequency filter over the samples of a gather's traces, in place, and hands the same
 * gather back. process reads the level from the options, obtains one DominantFrequency_V2
 * estimator and lets forEachTraceWithSamples feed it the sample arrays. A null gather is answered
 * with Gather::instance(), so later steps get an object rather than a null pointer.
 */
#include "Stream/Stream_Filter_FrequencyDespike.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Gather/DominantFrequency_V2.h"
#include "Shared/Base/KeyNames.h"

#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

} // namespace

Stream_Filter_FrequencyDespike::Stream_Filter_FrequencyDespike(std::shared_ptr<StreamSharedData> shared,
                                                               std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Filter_FrequencyDespike",
                 StreamItemCategory::SignalProcessing, "Automatic frequency despike")
{
}

std::shared_ptr<StreamItem> Stream_Filter_FrequencyDespike::clone()
{
    return std::make_shared<Stream_Filter_FrequencyDespike>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_Filter_FrequencyDespike::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const double level = m_options->value_getDouble_Range("m_leSpikeLevel", 0.3, 0.01, 10.999);
    auto estimator = DominantFrequency_V2::instance();
    // One estimator and one level serve the whole gather; what differs from call to call is the
    // sample array.
    forEachTraceWithSamples(*gather, [&](Trace& trace) { estimator->filter(trace.m_samples, level, 5); });
    return gather;
}

void Stream_Filter_FrequencyDespike::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
