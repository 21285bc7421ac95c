/*
 * Raises the size of the samples to a power and puts the sign back, in place. The power is read
 * once per gather, so all its traces are shaped alike; a power of 1 leaves amplitudes as they are
 * apart from rounding.
 */
#include "Stream/Stream_AmplitudeRange.h"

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

Stream_AmplitudeRange::Stream_AmplitudeRange(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_AmplitudeRange", StreamItemCategory::Amplitude,
                 "Amplitude range expansion/compression")
{
}

std::shared_ptr<StreamItem> Stream_AmplitudeRange::clone()
{
    return std::make_shared<Stream_AmplitudeRange>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_AmplitudeRange::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const double power = m_options->value_getDouble_Range("m_slider_power", 1, 0.1, 10);
    forEachTraceWithSamples(*gather, [&](Trace& trace) {
        // Traces of three samples or fewer are passed over unchanged.
        if (trace.m_samples->m_length <= 3)
            return;
        float* x = trace.m_samples->data();
        for (uint64_t k = 0; k < trace.m_samples->m_length; ++k) {
            // The logarithm needs a positive argument, so negative samples are negated first, and
            // zeros match neither branch and stay zero. With power 2, -3 becomes -9; with power
            // 0.5, 16 becomes 4.
            if (x[k] > 0)
                x[k] = static_cast<float>(std::exp(power * std::log(x[k])));
            else if (x[k] < 0)
                x[k] = static_cast<float>(-std::exp(power * std::log(-x[k])));
        }
    });
    return gather;
}

void Stream_AmplitudeRange::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
