#include "Stream/Stream_PickerTimeZero.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_PickerTimeZero::Stream_PickerTimeZero(std::shared_ptr<StreamSharedData> shared,
                                             std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickerTimeZero", StreamItemCategory::Picking,
                 "Pick event nearest time")
{
}

std::shared_ptr<StreamItem> Stream_PickerTimeZero::clone()
{
    return std::make_shared<Stream_PickerTimeZero>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_PickerTimeZero::process(std::shared_ptr<Gather> gather)
{
    m_picksModified = true;
    if (!gather)
        return Gather::instance();
    if (isTimeWindowed(*gather))
        return gather;
    options_confirm(__LINE__, kSource);
    m_pickName = m_options->value_get("Pick", "Pick_NearestTime");
    const PickEvent event = Picker::getPickEventFromString(m_options->value_get("PickEvent", "Peak"));
    const float shift = float(m_options->value_getDouble_Range("Shift", 0, -1000, 1000));
    const std::string column = m_pickName;
    gather->flag_put("PickModified", false);
    m_picker->makeNearestTimePicks(gather, column, shift, event, false);
    gather->tempPick_Add(column);
    recordPickColumn(*this, gather, column);
    return gather;
}

void Stream_PickerTimeZero::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick", "Pick_NearestTime"));
    lines.push_back("Shift: " + Tools_Strings::toStr(m_options->value_getDouble_Range("Shift", 0, -1000, 1000), 6));
}

void Stream_PickerTimeZero::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick", pickColumns, titles);
}

} // namespace Velmora
