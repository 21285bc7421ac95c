/*
 * Measures how well a trace matches its neighbours around each sample and keeps the result in the
 * trace's "CrossCorrMax" extra array. process first prepares the linear interpolators of all
 * traces, then goes trace by trace and averages the window correlations with up to K traces on
 * either side. The gather is changed in place and returned, and a null gather is answered with
 * Gather::instance(). On request the attribute also replaces the samples.
 */
#include "Stream/Stream_ComputeCorrelations.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Numerics/CrossCorrelation.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_filter";

} // namespace

Stream_ComputeCorrelations::Stream_ComputeCorrelations(std::shared_ptr<StreamSharedData> shared,
                                                       std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_ComputeCorrelations",
                 StreamItemCategory::SignalProcessing, "Compute cross correlations")
{
}

std::shared_ptr<StreamItem> Stream_ComputeCorrelations::clone()
{
    return std::make_shared<Stream_ComputeCorrelations>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_ComputeCorrelations::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const int32_t K = m_options->value_getInt32_Range("m_cmbTraceCount", 2, 1, 8);
    const float W = static_cast<float>(m_options->value_getDouble_Range("m_leTimeWindow", 64, 16, 256));
    const float S = static_cast<float>(m_options->value_getDouble_Range("m_leMaxShift", 24, 8, 128));
    const bool scale = m_options->value_getBool("m_chkScaleTraces", false);

    const int n = gather->traceCount();
    // Done for the whole gather up front, because the main loop reads the interpolators of traces
    // after c as well as before it.
    for (int i = 0; i < n; ++i)
        gather->getTrace(i, false)->arrayInterpolator_InitLinear();
    for (int c = 0; c < n; ++c) {
        auto trace = gather->getTrace(c, false);
        auto attribute = trace->extra_get("CrossCorrMax");
        if (!trace->m_samples)
            continue;
        const uint64_t samples = trace->m_samples->m_length;
        attribute->confirm_length(samples);
        attribute->clear(0.0f);
        float* out = attribute->data();
        const float dt = trace->m_sampleInterval;
        for (uint64_t i = 0; i < samples; ++i) {
            const float t = trace->getCurrentTime0() + static_cast<float>(i) * dt;
            double sum = 0;
            int used = 0;
            // Neighbours beyond the gather's ends are dropped, not mirrored: with K = 2 and c = 0
            // only traces 1 and 2 count, so used is 2.
            for (int j = c - K; j <= c + K; ++j) {
                if (j == c || j < 0 || j >= n)
                    continue;
                sum += CrossCorrelation::computeMaxCrossCorrelation(
                    trace->arrayInterpolator(), gather->getTrace(j, false)->arrayInterpolator(), t - W / 2, t + W / 2,
                    dt, S);
                ++used;
            }
            // Dividing by the number actually used keeps edge traces comparable with inner ones. A
            // gather of one trace has no neighbour and gets 0.
            out[i] = used > 0 ? static_cast<float>(sum / (1e-7 + used)) : 0.0f;
        }
        // The samples are replaced, not multiplied: a correlation of 0.8 leaves 0.64, and the
        // input amplitude and sign are gone.
        if (scale) {
            float* x = trace->m_samples->data();
            for (uint64_t i = 0; i < samples && i < attribute->m_length; ++i)
                x[i] = out[i] * out[i];
        }
    }
    return gather;
}

void Stream_ComputeCorrelations::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
