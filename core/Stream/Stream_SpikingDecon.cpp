/*
 * Deconvolves the samples of a gather trace by trace, in place, with one operator length and one
 * prewhitening value for the whole gather.
 */
#include "Stream/Stream_SpikingDecon.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Numerics/SpikingDeconvolution.h"

#include <algorithm>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

} // namespace

Stream_SpikingDecon::Stream_SpikingDecon(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_SpikingDecon", StreamItemCategory::Deconvolution,
                 "Spiking deconvolution"),
      m_decon(std::make_shared<SpikingDeconvolution>())
{
}

std::shared_ptr<StreamItem> Stream_SpikingDecon::clone()
{
    // Only the shared data and the options are handed on; the constructor gives the clone its own
    // deconvolution object, so parameters set by one item do not reach the other.
    return std::make_shared<Stream_SpikingDecon>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_SpikingDecon::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const int32_t length = m_options->value_getInt32_Range("m_leFilterLength", 21, 7, 300);
    const int32_t percent = m_options->value_getInt32_Range("m_lePercent", 1, 0, 100);
    // Both parameters live in the kept object and must be set before the loop, which uses that
    // object for trace after trace.
    m_decon->m_operatorLength = std::max(length, 5);
    // Passed on as a percentage, not a fraction: the option value 1 becomes 1.0, not 0.01.
    m_decon->m_prewhitening = static_cast<double>(percent);
    forEachTraceWithSamples(*gather, [&](Trace& trace) { m_decon->apply(trace.m_samples, true); });
    return gather;
}

void Stream_SpikingDecon::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
