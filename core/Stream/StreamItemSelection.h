#pragma once

#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Polygon.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"

#include <memory>

namespace Velmora {

// The trace selection of the pick-editing items: the offset range of the item's options and a
// polygon (the item's own "Polygon" buffer, else the merge's temporary polygon). Every trace
// that passes is handed to step and flagged "PickModified", so that write-back and batch
// recording take exactly the traces written; the others are left unflagged.
template <class Step> void forEachSelectedTrace(StreamItem& item, const std::shared_ptr<Gather>& gather, Step&& step)
{
    std::shared_ptr<Polygon> polygon;
    if (item.m_options->buffer_exists("Polygon"))
        polygon = item.m_options->buffer_Polygon_get("Polygon");
    else if (item.m_shared && item.m_shared->m_merge)
        polygon = item.m_shared->m_merge->polygon_temp_get();
    gather->flag_put("PickModified", false);
    Gather_Iterator iterator(gather);
    iterator.prepareOffsetRangeOptions(item.m_options);
    iterator.preparePolygonOptions(polygon, item.m_options);
    while (iterator.next()) {
        step(*iterator.m_trace);
        iterator.m_trace->flag_put("PickModified", true);
    }
}

} // namespace Velmora
