#include "Stream/Stream_PickerTAP.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_PickerTAP::Stream_PickerTAP(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickerTAP", StreamItemCategory::Picking,
                 "Threshold auto picker")
{
}

std::shared_ptr<StreamItem> Stream_PickerTAP::clone()
{
    return std::make_shared<Stream_PickerTAP>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";

double thresholdOption(DataStore& options)
{
    return options.value_getDouble_Range("Threshhold", 50, 1, 99);
}

} // namespace

std::shared_ptr<Gather> Stream_PickerTAP::process(std::shared_ptr<Gather> gather)
{
    m_picksModified = true;
    m_pickName = "Pick_Threshhold";
    if (!gather)
        return Gather::instance();
    if (isTimeWindowed(*gather))
        return gather;
    options_confirm(__LINE__, kSource);
    DataStore& o = *m_options;
    m_pickName = o.value_get("Pick", "Pick_Threshhold");
    const std::string column = m_pickName;
    const PickEvent event = Picker::getPickEventFromString(o.value_get("PickEvent", "Peak"));
    const double fraction = thresholdOption(o) * 0.01;
    gather->flag_put("PickModified", false);
    m_picker->makeThresholdPicks(gather, column, float(fraction), event);
    if (o.value_getBool("m_chkKillOutliers", false))
        m_picker->killTrendDeviations(gather, column, o.value_getDouble_Range("m_leOutlierKillDT", 200, 5, 9900));
    if (o.value_getBool("m_chkOutliers", false)) {
        const double limit = o.value_getDouble_Range("m_leOutlierDT", 15, 5, 200);
        const int loops = o.value_getInt32_Range("m_leOutlierLoops", 1, 1, 10);
        for (int k = 0; k < loops; ++k)
            m_picker->minimizeDeviations(gather, column, event, limit);
    }
    if (o.value_getBool("m_chkVelFan", false)) {
        const double minimum = o.value_getDouble_Range("m_leFanMinVel", 1000, 10, 200000);
        const double maximum = o.value_getDouble_Range("m_leFanMaxVel", 25000, 10, 200000);
        m_picker->killPicksUsingVelFan(gather, column, minimum, maximum);
    }
    if (o.value_getBool("m_chkSTALTA", false)) {
        const double cutoff = o.value_getDouble_Range("m_sliderCutoff", 1, -100, 200);
        const double shortWindow = o.value_getDouble_Range("m_leShortWindow", 40, 10, 200);
        const double longWindow = o.value_getDouble_Range("m_leLongWindow", 100, shortWindow + 10, 20000);
        m_picker->killPicksUsingSTALTA(gather, column, shortWindow, longWindow, cutoff);
    }
    m_firstRun = false;
    recordPickColumn(*this, gather, column);
    return gather;
}

void Stream_PickerTAP::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick", "Pick_Threshhold"));
    lines.push_back("Threshold: " + Tools_Strings::toStr(thresholdOption(*m_options), 6));
}

void Stream_PickerTAP::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick", pickColumns, titles);
}

} // namespace Velmora
