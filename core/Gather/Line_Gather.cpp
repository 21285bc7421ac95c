/*
 * Copies the traces whose midpoint lies near a line into a new gather, sorted along that line.
 * distanceFromLine works through the line's own m_distance and m_projection, which are read right
 * after each call, so one Line must not run two such selections at once.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Geometry/Line.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

namespace Velmora {

namespace {

const char* const kProjection = "Projection";

} // namespace

std::shared_ptr<Gather> Line::createFilteredGather(const std::shared_ptr<Gather>& gather, double maxDistance,
                                                   bool withinSegment)
{
    if (!gather)
        return Gather::instance();
    if (!gather->m_dictionary)
        gather->m_dictionary = std::make_shared<GatherDictionary>();
    // Done before the dictionary is cloned, so that the result's copy knows the column it is
    // sorted by.
    const int32_t slot = gather->m_dictionary->index(WG::Trace, kProjection, DataType::Float64);

    auto result = Gather::instance(gather->m_options ? gather->m_options->clone() : DataStore::instance(),
                                   gather->m_dictionary->clone(), gather->m_time0, gather->m_sampleInterval,
                                   gather->m_sampleCount);
    Gather_Iterator it(gather);
    while (it.next()) {
        distanceFromLine(it.m_midX, it.m_midY);
        // Written ahead of the tests, so rejected source traces carry their projection too, and
        // ahead of the clone, so the copy has it.
        it.m_trace->putHeader_Double(slot, m_projection);
        // A NaN distance is rejected, and so is one equal to maxDistance.
        if (!(m_distance < maxDistance))
            continue;
        // The segment runs from 0 to 1 with both ends included; 1.2 lies beyond its end.
        if (withinSegment && (m_projection < 0.0 || m_projection > 1.0))
            continue;
        result->insertTrace(it.m_trace->clone());
    }
    // Two traces or fewer stay in the order they were found.
    if (result->traceCount() >= 3)
        result->sort_double(WG::Trace, kProjection, true);
    return result;
}

} // namespace Velmora
