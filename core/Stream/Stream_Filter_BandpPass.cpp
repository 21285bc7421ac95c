/*
 * Band-passes the traces with a filter response described by four corner frequencies. process
 * reads the corners, builds one response and one filter, and runs that filter over the traces that
 * have samples, rewriting them in place. The description lists the same corners, read through the
 * same helper.
 */
#include "Stream/Stream_Filter_BandpPass.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Numerics/FilterResponse_BandPass.h"
#include "Shared/Numerics/Filter_FreqDomain.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include <array>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

// The one place where the corner defaults and limits are set, so the filter and its description
// cannot drift apart. The order matters: the values go to setCorners by position, by default 3, 6,
// 35 and 45.
std::array<double, 4> corners(DataStore& options)
{
    return {options.value_getDouble_Range("Corner1", 3, 0, 200), options.value_getDouble_Range("Corner2", 6, 0, 200),
            options.value_getDouble_Range("Corner3", 35, 0, 200),
            options.value_getDouble_Range("Corner4", 45, 0, 200)};
}

} // namespace

Stream_Filter_BandpPass::Stream_Filter_BandpPass(std::shared_ptr<StreamSharedData> shared,
                                                 std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Filter_BandpPass", StreamItemCategory::SignalProcessing,
                 "Bandpass filter")
{
}

std::shared_ptr<StreamItem> Stream_Filter_BandpPass::clone()
{
    return std::make_shared<Stream_Filter_BandpPass>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_Filter_BandpPass::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const auto c = corners(*m_options);
    auto response = std::make_shared<FilterResponse_BandPass>();
    response->setCorners(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]),
                         static_cast<float>(c[3]));
    Filter_FreqDomain filter;
    filter.setResponse(response);
    // The filter is shared, but the sample interval is passed per trace, so traces sampled
    // differently can sit in one gather.
    forEachTraceWithSamples(*gather, [&](Trace& trace) { filter.apply(trace.m_samples, trace.m_sampleInterval); });
    return gather;
}

void Stream_Filter_BandpPass::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    const auto c = corners(*m_options);
    // The index is raised by one so that the labels match the option keys, Corner1 to Corner4.
    for (int i = 0; i < 4; ++i)
        lines.push_back("Corner " + std::to_string(i + 1) + ": " + Tools_Strings::toStr(c[i], 6));
}

} // namespace Velmora
