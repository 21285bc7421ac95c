#pragma once

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"

#include <string>
#include <vector>

namespace Velmora {

// The steps the picking items share: recording the column they wrote, reporting it, and the
// guard against gathers cut by the time-window item.

// The column written: the item's pick-column member, the run's record of pick columns and, in
// batch runs, the batch pick store.
inline void recordPickColumn(StreamItem& item, const std::shared_ptr<Gather>& gather, const std::string& column)
{
    item.m_pickName = column;
    if (item.m_shared)
        item.m_shared->pickColumn_set(column);
    if (item.m_tempPicksOn)
        item.addTempPicks(gather, column);
}

// pickMods of a picking item whose column is the option `key`.
inline void pickModsFromOption(StreamItem& item, const char* key, std::vector<std::string>& pickColumns,
                               std::vector<std::string>& titles)
{
    if (!item.m_options)
        return;
    pickColumns.push_back(item.m_options->value_get(key, "Error"));
    titles.push_back(item.m_title);
}

// A gather cut by the time-window item holds shifted copies of the traces: picks made on it
// would not belong to the traces' own time axis.
inline bool isTimeWindowed(const Gather& gather)
{
    return gather.m_dictionary->exists("Trace", "TimeWindow_TimeShift");
}

} // namespace Velmora
