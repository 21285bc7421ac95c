/*
 * Squares samples in place while keeping their sign, which raises strong amplitudes relative to
 * weak ones. No option steers the result, and traces without a sample array are skipped by the
 * shared trace walk.
 */
#include "Stream/Stream_AmpSquared.h"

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

Stream_AmpSquared::Stream_AmpSquared(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_AmpSquared", StreamItemCategory::Amplitude,
                 "Amplitude squared")
{
}

std::shared_ptr<StreamItem> Stream_AmpSquared::clone()
{
    return std::make_shared<Stream_AmpSquared>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_AmpSquared::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    forEachTraceWithSamples(*gather, [](Trace& trace) {
        float* x = trace.m_samples->data();
        // Multiplying by the absolute value keeps the polarity: -3 becomes -9 and 0.5 becomes
        // 0.25, where a plain square would turn troughs into peaks.
        for (uint64_t k = 0; k < trace.m_samples->m_length; ++k)
            x[k] = x[k] * std::fabs(x[k]);
    });
    return gather;
}

void Stream_AmpSquared::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
