/*
 * Adds scaled random values and a cosine to the samples of each trace, in place. The table is
 * drawn once at construction, and the processing only reads it. One table index runs through the
 * traces in order, so the noise a trace gets depends on the lengths of the traces before it.
 */
#include "Stream/Stream_WhiteNoise.h"

#include "Gather/Gather.h"
#include "Stream/StreamRandomTable.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

} // namespace

Stream_WhiteNoise::Stream_WhiteNoise(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_WhiteNoise", StreamItemCategory::SignalProcessing,
                 "White noise, sine wave"),
      m_table(StreamRandomTable::draw())
{
}

std::shared_ptr<Stream_WhiteNoise> Stream_WhiteNoise::instance(std::shared_ptr<StreamSharedData> shared,
                                                               std::shared_ptr<DataStore> options)
{
    return std::make_shared<Stream_WhiteNoise>(std::move(shared), std::move(options));
}

std::shared_ptr<StreamItem> Stream_WhiteNoise::clone()
{
    return std::make_shared<Stream_WhiteNoise>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_WhiteNoise::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const double level = m_options->value_getDouble("m_leNoiseLevel", 0.5);
    const double wavelength = m_options->value_getDouble("m_leSineWavelength", 12.5);
    const double sineLevel = m_options->value_getDouble("m_leSineLevel", 0);
    const double* table = m_table->m_data;
    const uint64_t size = m_table->m_length;
    // The index is not reset between traces, so with 1000 samples each the second trace starts at
    // entry 1000; at the table's end it wraps to 0.
    uint64_t k = 0;
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace->m_samples)
            continue;
        trace->m_samples->computeMinMax();
        // Peak absolute value times the level: a minimum of -3, a maximum of 2 and a level of 0.5
        // give 1.5.
        const double amplitude = std::max(-trace->m_samples->m_min, trace->m_samples->m_max) * level;
        float* x = trace->m_samples->data();
        for (uint64_t j = 0; j < trace->m_samples->m_length; ++j) {
            // The wavelength counts samples, and the phase moves by one radian per trace. The
            // amplitude already holds the noise level, so a noise level of 0 silences the cosine
            // too.
            const double sine = std::cos(static_cast<double>(j) * 6.2831852 / wavelength + i) * amplitude * sineLevel;
            x[j] = static_cast<float>(x[j] + table[k] * amplitude + sine);
            if (++k >= size)
                k = 0;
        }
    }
    return gather;
}

void Stream_WhiteNoise::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
