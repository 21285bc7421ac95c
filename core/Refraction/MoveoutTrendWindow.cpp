/*
 * Cuts each trace down to a window around its trend time and moves its picks into the same time
 * frame. The trend comes in as a callback that is asked once per trace, and its answer drives the
 * resampling, the pick shift and the stored way back. One interpolator and one output array serve
 * the whole gather.
 */
#include "Refraction/MoveoutTrendWindow.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Numerics/ArrayInterpolator1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <vector>

namespace Velmora {

void moveoutTrend_windowGather(const std::shared_ptr<Gather>& gather, double windowStart, double sampleInterval,
                               int sampleCount, const std::function<double(Gather_Iterator&)>& trendTime,
                               const char* source)
{
    if (!gather || !gather->m_dictionary)
        return;
    auto& dictionary = *gather->m_dictionary;
    std::vector<int32_t> pickSlots;
    for (const auto& entry : dictionary.m_list)
        if (entry && entry->m_tableName == WG::Trace && entry->m_columnName.compare(0, 4, "Pick") == 0)
            pickSlots.push_back(entry->m_index);

    auto output = Array_Float_1D::instance(static_cast<uint64_t>(std::max(sampleCount, 0)));
    auto interpolator = CubicArrayInterpolator1D::instance();
    Gather_Iterator iterator(gather);
    // Made after the pick slots were collected, because its own name starts with "Pick" too. If
    // the column existed already it is in that list, but the write after the pick loop has the
    // last word.
    const int32_t back3 = dictionary.index(WG::Trace, "Pick_Back3", DataType::Float64);
    bool shortReported = false;
    while (iterator.next()) {
        const auto& trace = iterator.m_trace;
        if (!trace)
            continue;
        const double T = trendTime(iterator);
        if (!trace->m_samples || trace->m_samples->length() < 4) {
            // Too short to interpolate: the window holds zeros and the picks still move.
            output->clear(0.0f);
            if (!shortReported)
                Errors::handle("len < 4", __LINE__, source);
            shortReported = true;
        } else {
            // Starting the input at -T puts the trend time at zero, so windowStart counts from the
            // trend.
            interpolator->prepareInput(trace->m_samples, -static_cast<float>(T), trace->m_sampleInterval);
            interpolator->interpolate(output, static_cast<float>(windowStart), static_cast<float>(sampleInterval));
        }
        trace->insertArray(output);
        for (const int32_t slot : pickSlots) {
            const double pick = trace->getHeader_Double(slot);
            // With T = 120 and windowStart = -50, a pick at 130 moves to 60. Values of 10 or less
            // count as no pick and become -9999.
            trace->putHeader_Double(slot, pick > 10 ? pick - T - windowStart : -9999.0);
        }
        // The amount that takes a moved pick back: 120 - 50 = 70, and 60 + 70 = 130.
        trace->putHeader_Double(back3, T + windowStart);
        trace->flag_put(WG::PickModified, true);
        // The first window sample is time zero now, the frame the moved picks are in.
        trace->m_initialTime0 = 0;
        // The samples now follow the window's interval; the field must say so.
        trace->m_sampleInterval = static_cast<float>(sampleInterval);
    }
}

} // namespace Velmora
