#include "Stream/Stream_SimpleEnvelope.h"

#include "Gather/Gather.h"
#include "Stream/StreamItemTraces.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Arrays/Tools_Array.h"
#include "Shared/Base/Tools_Strings.h"

#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

} // namespace

Stream_SimpleEnvelope::Stream_SimpleEnvelope(std::shared_ptr<StreamSharedData> shared,
                                             std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_SimpleEnvelope", StreamItemCategory::Amplitude,
                 "Simple amplitude envelope")
{
}

std::shared_ptr<StreamItem> Stream_SimpleEnvelope::clone()
{
    return std::make_shared<Stream_SimpleEnvelope>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_SimpleEnvelope::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    Tools_Array tools;
    FFT_1D fft;
    const bool hilbert = m_options->value_getBool("m_chkUseHilbert", false);
    forEachTraceWithSamples(*gather, [&](Trace& trace) {
        if (trace.m_samples->m_length == 0)
            return;
        if (hilbert) {
            fft.hilbert_amplitude(trace.m_samples);
            return;
        }
        auto envelope = tools.envelope(trace.m_samples, false);
        // The envelope keeps the trace's own sample count (a short trace's work array is longer).
        trace.insertArray(trace.m_samples->m_length, envelope->m_data, true);
    });
    return gather;
}

void Stream_SimpleEnvelope::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    // Kept as the stream editor has always shown them: neither key is an option of this item.
    const double level = m_options->value_getDouble_Range("SpikeLevel", 3, 1, 1000);
    const int32_t iterations = m_options->value_getInt32_Range("MaxIter", 6, 1, 200);
    lines.push_back("Spike level: " + Tools_Strings::toStr(level, 6));
    lines.push_back("Max iterations: " + std::to_string(iterations));
}

} // namespace Velmora
