#pragma once

#include "Gather/Gather.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamSharedData.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

// What the moveout items share: the description of the trend positions, and the lookup of the
// model an item applies through the merge's registry.

inline void describeTrendPositions(DataStore& options, std::vector<std::string>& lines)
{
    if (options.value_getBool("CDP", true))
        lines.push_back("Use CDP location");
    if (options.value_getBool("Shot", true))
        lines.push_back("Use Shot location");
    if (options.value_getBool("Station", true))
        lines.push_back("Use Station location");
}

// The run's merge with its trends made current: interactive runs use the trends last saved,
// batch runs keep those they started with. Null without a merge.
inline std::shared_ptr<Program_Merge> mergeWithTrends(StreamItem& item)
{
    if (!item.m_shared || !item.m_shared->m_merge)
        return nullptr;
    if (!item.m_tempPicksOn)
        item.m_shared->m_merge->moveoutTrend_Read();
    return item.m_shared->m_merge;
}

// A trend of the merge, taken under its lock and held by the caller, so that a re-read by
// another item or thread never frees a trend while it is applied.
template <class Trend>
std::shared_ptr<Trend> trendOf(Program_Merge& merge, std::shared_ptr<Trend> Program_Merge::*member)
{
    std::lock_guard<std::recursive_mutex> lock(merge.m_mutex);
    return merge.*member;
}

// The trend's shifts at the positions the options enable ("CDP", "Shot", "Station").
template <class Trend> void applyTrendShifts(Trend& trend, DataStore& options, const std::shared_ptr<Gather>& gather)
{
    const bool cdp = options.value_getBool("CDP", true);
    const bool shot = options.value_getBool("Shot", true);
    const bool station = options.value_getBool("Station", true);
    trend.applyShifts(gather, cdp, shot, station);
}

// The model named by the option `key`, held in `held` from one gather to the next and asked of
// the merge again only when the name changes. False (and nothing reported) without a merge, for
// a name shorter than 2 characters or one that cannot name a folder (asked of the merge, such a
// name would be reported at every gather), and when the merge has no such model.
template <class Model, class Exists, class Get>
bool lookUpModel(StreamItem& item, const char* key, std::shared_ptr<Model>& held, Exists exists, Get get)
{
    if (!item.m_shared || !item.m_shared->m_merge)
        return false;
    Program_Merge& merge = *item.m_shared->m_merge;
    const std::string name = item.m_options->value_get(key, "");
    if (name.size() < 2 || !QuandorFileSystem::name_valid(name))
        return false;
    if (!(merge.*exists)(name))
        return false;
    if (!held || held->m_name != name)
        held = (merge.*get)(name, false);
    return held != nullptr;
}

// The model's shot and then station table columns copied into the gather's headers.
template <class Model> void copyModelTables(Model& model, const std::shared_ptr<Gather>& gather, bool geometry)
{
    if (model.m_shotTable)
        model.m_shotTable->updateGather(gather, geometry, false, false);
    if (model.m_stationTable)
        model.m_stationTable->updateGather(gather, geometry, false, false);
}

} // namespace Velmora
