/*
 * Repairs a pick column in two stages: picks far from the trend can be killed first, then the
 * deviations of the others are minimised in one to ten rounds. The process method reads its
 * settings from the option store, leaves the work to m_picker and then marks the column as
 * modified. The description and the list of modified columns read the same Pick option, so they
 * name the column that is really worked on.
 */
#include "Stream/Stream_OutlierFix.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_OutlierFix::Stream_OutlierFix(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_OutlierFix", StreamItemCategory::Picking,
                 "Repair outlying picks")
{
}

std::shared_ptr<StreamItem> Stream_OutlierFix::clone()
{
    return std::make_shared<Stream_OutlierFix>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_OutlierFix::process(std::shared_ptr<Gather> gather)
{
    // Set ahead of the null check, so the item has a column name even when no gather comes in.
    m_picksModified = true;
    m_pickName = "Pick_Threshhold";
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    DataStore& o = *m_options;
    m_pickName = o.value_get("Pick", "Pick_Threshhold");
    const std::string column = m_pickName;
    const PickEvent event = Picker::getPickEventFromString(o.value_get("PickEvent", "Peak"));
    GatherDictionary& d = *gather->m_dictionary;
    // The trend columns must already be in the dictionary, put there by an earlier item. Without
    // them the gather goes back with its PickModified flag untouched.
    if (!d.exists("Trace", "Offset") || !d.exists("Trace", "Trend_Velocity") || !d.exists("Trace", "Trend_Time"))
        return gather;
    gather->flag_put("PickModified", true);
    // Killing runs before the loop, so the rounds below start from the column without the far
    // outliers.
    if (o.value_getBool("m_chkKillOutliers", false))
        m_picker->killTrendDeviations(gather, column, o.value_getDouble_Range("m_leOutlierKillDT", 200, 5, 9900));
    const double limit = o.value_getDouble_Range("m_leOutlierDT", 15, 5, 200);
    const int loops = o.value_getInt32_Range("m_leOutlierLoops", 1, 1, 10);
    for (int k = 0; k < loops; ++k)
        m_picker->minimizeDeviations(gather, column, event, limit);
    gather->tempPick_Add(column);
    recordPickColumn(*this, gather, column);
    return gather;
}

void Stream_OutlierFix::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick", "Pick_Threshhold"));
    lines.push_back("Outlier DT: " +
                    Tools_Strings::toStr(m_options->value_getDouble_Range("m_leOutlierDT", 15, 5, 200), 6));
}

void Stream_OutlierFix::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick", pickColumns, titles);
}

} // namespace Velmora
