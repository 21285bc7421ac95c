/*
 * Narrows a gather in place to the traces whose offset lies in a range, both ends included.
 */
#include "Job/OffsetWindow.h"

#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"

#include <vector>

namespace Velmora {

void keepOffsetWindow(const std::shared_ptr<Gather>& gather, double minOffset, double maxOffset)
{
    if (!gather)
        return;
    std::vector<std::shared_ptr<Trace>> kept;
    Gather_Iterator walk(gather);
    while (walk.next())
        if (minOffset <= walk.m_offset && walk.m_offset <= maxOffset)
            kept.push_back(walk.m_trace);
    gather->m_traceList = std::move(kept);
    // The count is stored apart from the list, so both must change together.
    gather->m_traceCount = static_cast<int32_t>(gather->m_traceList.size());
}

} // namespace Velmora
