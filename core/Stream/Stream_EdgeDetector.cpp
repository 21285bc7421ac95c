/*
 * Sharpens amplitude steps by scaling samples with the ratio of envelope after to envelope before.
 * For one trace, process removes a small bias, takes the envelope into m_envelope, lifts it by a
 * tiny floor and then multiplies the samples in place. The passes form the outer loop, so a later
 * pass starts from the samples the earlier one wrote and computes a new envelope from them.
 * m_envelope is overwritten trace by trace and holds nothing that a later call relies on.
 */
#include "Stream/Stream_EdgeDetector.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Arrays/Tools_Array.h"

#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_amplitude";

} // namespace

Stream_EdgeDetector::Stream_EdgeDetector(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_EdgeDetector", StreamItemCategory::Amplitude,
                 "Edge detector")
{
}

std::shared_ptr<StreamItem> Stream_EdgeDetector::clone()
{
    return std::make_shared<Stream_EdgeDetector>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_EdgeDetector::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    const int32_t passes = m_options->value_getInt32_Range("m_leniter", 1, 1, 10);
    const int32_t length = m_options->value_getInt32_Range("m_lewindow", 20, 3, 1000);
    const int32_t gap = m_options->value_getInt32_Range("m_legap", 1, 1, 10);
    Tools_Array tools;
    const int count = gather->traceCount();
    for (int32_t pass = 0; pass < passes; ++pass) {
        for (int i = 0; i < count; ++i) {
            auto trace = gather->getTrace(i, false);
            if (!trace->m_samples || trace->m_samples->m_length <= 3)
                continue;
            const int64_t n = static_cast<int64_t>(trace->m_samples->m_length);
            float* x = trace->m_samples->data();
            // The average divided once more by the sample count, not the average itself: streams run
            // before give the same traces.
            const float bias = trace->m_samples->average() / static_cast<float>(n);
            for (int64_t k = 0; k < n; ++k)
                x[k] -= bias;
            m_envelope = tools.envelope(trace->m_samples, false);
            x = trace->m_samples->data();
            float* e = m_envelope->m_data;
            // The mean |E| over the trace's own samples (a short trace's work array is longer).
            double sum = 1e-20;
            for (int64_t k = 0; k < n; ++k)
                sum += std::fabs(e[k]);
            // A tiny lift that keeps the divisor above zero in silent stretches: a mean of 2 over
            // 1000 samples gives 2 / 1000 * 0.001 = 2e-6. The 1e-20 start of the sum does the same
            // for an all-zero trace.
            const float floor = static_cast<float>(sum / static_cast<double>(n)) / static_cast<float>(n) * 0.001f;
            for (int64_t k = 0; k < n; ++k)
                e[k] += floor;
            for (int64_t k = 0; k < n; ++k) {
                double before = 0;
                double after = 0;
                int64_t used = 0;
                // Both windows grow outwards together and stop as soon as either leaves the trace,
                // so they hold equal counts and the ratio of sums equals the ratio of means. With
                // gap 1, k = 5 gets at most 5 samples a side.
                for (int64_t j = 0; j < length; ++j) {
                    const int64_t lo = k - gap - j;
                    const int64_t hi = k + gap + j;
                    if (lo < 0 || hi >= n)
                        break;
                    before += e[lo];
                    after += e[hi];
                    ++used;
                }
                // Fewer than 3 samples a side give no ratio, so with gap 1 the first three and
                // last three samples are left unscaled.
                if (used > 2 && before > 0) {
                    // Limits the gain of one pass to 0.01 through 10: sums of 2 before and 50
                    // after give 25, which is cut to 10. Repeated passes can still multiply up
                    // beyond that.
                    double r = after / before;
                    if (r <= 0.01)
                        r = 0.01;
                    else if (r > 10)
                        r = 10;
                    x[k] = x[k] * static_cast<float>(r);
                }
            }
        }
    }
    return gather;
}

void Stream_EdgeDetector::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
