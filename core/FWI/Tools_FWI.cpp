/*
 * Measures how well two gathers agree near an approximate arrival time, trace pair by trace pair.
 * Window lengths become sample counts from the sample interval of the second gather's first trace,
 * and that one interval serves the whole gather. A normalized cross-correlation over trial shifts
 * gives the best match and its lag, and the first gather's amplitudes before and after the arrival
 * give a noise ratio. The results go into trace headers of the second gather; the first is only
 * read.
 */
#include "FWI/Tools_FWI.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

constexpr const char* Source = "FWI/tools_fwi";

// A null trace or one without samples counts as length 0, so the bounds tests in the loops skip
// its samples and its null data pointer is never read.
int64_t lengthOf(const std::shared_ptr<Trace>& trace)
{
    return trace && trace->m_samples ? static_cast<int64_t>(trace->m_samples->m_length) : 0;
}

} // namespace

void Tools_FWI::analysis_basic(const std::shared_ptr<Gather>& first, const std::shared_ptr<Gather>& second,
                               double correlationWindow, double maximumShift, double noiseWindow)
{
    if (!first || !second || first->traceCount() != second->traceCount() || second->traceCount() < 1)
        return;
    if (second->m_dictionary->index_if_exists("Trace", FWI::ApproximateTime) == GatherDictionary::Missing)
        return;
    const auto& traces = second->m_traceList;
    const double m = traces[0] ? traces[0]->m_sampleInterval : 0;
    if (!(m > 0)) {
        Errors::handle("Sample interval not positive", __LINE__, Source);
        return;
    }
    // Half-widths in samples, rounded to the nearest sample first: a 100 ms window at 2 ms gives
    // 50 / 2 + 1 = 26 samples on either side of the arrival.
    const int64_t o = static_cast<int64_t>(correlationWindow / m + 0.5) / 2 + 1;
    const int64_t S = static_cast<int64_t>(maximumShift / m + 0.5);
    const int64_t u = static_cast<int64_t>(noiseWindow / m + 0.5) / 2 + 1;
    std::cout << "Tools_FWI::analysis_basic " << " cw " << o << " ms " << S << " nw " << u << std::endl;

    auto& dictionary = *second->m_dictionary;
    const int32_t timeSlot = dictionary.index("Trace", FWI::ApproximateTime, DataType::Float64);
    const int32_t corrSlot = dictionary.index("Trace", FWI::FWI_MaxCorr, DataType::Float64);
    const int32_t shiftSlot = dictionary.index("Trace", FWI::FWI_CorrShift, DataType::Float64);
    const int32_t noiseSlot = dictionary.index("Trace", FWI::FWI_WindowNoise, DataType::Float64);

    for (int i = 0; i < second->traceCount(); ++i) {
        const auto& a = first->m_traceList[size_t(i)];
        const auto& g = traces[size_t(i)];
        if (!g)
            continue;
        // Zeroed before the time test, so a trace without a usable time does not keep results from
        // an earlier run.
        g->putHeader_Double(corrSlot, 0);
        g->putHeader_Double(shiftSlot, 0);
        g->putHeader_Double(noiseSlot, 0);
        const double T = g->getHeader_Double(timeSlot);
        if (!(T > 20))
            continue;
        const int64_t J = static_cast<int64_t>(T / m + 0.5);
        const int64_t na = lengthOf(a);
        const int64_t ng = lengthOf(g);
        const float* as = na > 0 ? a->m_samples->m_data : nullptr;
        const float* gs = ng > 0 ? g->m_samples->m_data : nullptr;

        // The tiny start value keeps before / total defined on a silent window. The arrival sample
        // itself is left out, so equal amplitudes on both sides give 0.5.
        double total = 1e-20;
        double before = 0;
        for (int64_t n = J - u; n <= J + u; ++n) {
            if (n == J || n < 0 || n >= na)
                continue;
            total += std::fabs(as[n]);
            if (n < J)
                before += std::fabs(as[n]);
        }

        double best = 0;
        int64_t shift = 0;
        for (int64_t j = -S; j <= S; ++j) {
            double ag = 0, aa = 0, gg = 0;
            for (int64_t n = J - o; n <= J + o; ++n) {
                if (n < 0 || n + j < 0 || n >= na || n + j >= ng)
                    continue;
                ag += double(as[n]) * gs[n + j];
                aa += double(as[n]) * as[n];
                gg += double(gs[n + j]) * gs[n + j];
            }
            // Both energies cover only the sample pairs that exist in both traces, so a window cut
            // off at a trace end is still normalized correctly.
            const double c = aa > 0 && gg > 0 ? ag / std::sqrt(aa * gg) : 0;
            // Starting from 0 means a negative correlation is never chosen; on a tie the earlier
            // trial, with the lower shift, stays.
            if (c > best) {
                best = c;
                shift = j;
            }
        }
        std::cout << "Tools_FWI::analysis_basic " << " n " << i << " time " << T << " index " << J << " sumTotal "
                  << total << " sumBefore " << before << " best_corr " << best << " best_shift " << shift << std::endl;
        g->putHeader_Double(corrSlot, best);
        g->putHeader_Double(shiftSlot, static_cast<double>(shift) * m);
        g->putHeader_Double(noiseSlot, before / total);
    }
}

} // namespace Velmora
