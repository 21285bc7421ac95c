/*
 * Reverses the sign of a gather's samples in place: process visits the traces that have samples,
 * multiplies their arrays by -1 and returns the gather it was given. A sample of 0.5 becomes -0.5,
 * and a second pass through the step restores it.
 */
#include "Stream/Stream_FlipPolarity.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_amplitude";

} // namespace

Stream_FlipPolarity::Stream_FlipPolarity(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_FlipPolarity", StreamItemCategory::Amplitude,
                 "Flip polarity")
{
}

std::shared_ptr<StreamItem> Stream_FlipPolarity::clone()
{
    // The step keeps no state of its own, so the shared data and the options are all a copy needs.
    return std::make_shared<Stream_FlipPolarity>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_FlipPolarity::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    forEachTraceWithSamples(*gather, [](Trace& trace) { trace.m_samples->multiply(-1); });
    return gather;
}

void Stream_FlipPolarity::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
