/*
 * Moves picks to a nearby event, gather by gather, through the picker the item holds. Each process
 * call reads the options, hands source column, target column, event kind and shift to snapToEvent,
 * then reports the target column through recordPickColumn. The same "Pick_To" option drives the
 * description and pickMods, so these name the column that process writes.
 */
#include "Stream/Stream_SnapToEvent.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_SnapToEvent::Stream_SnapToEvent(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_SnapToEvent", StreamItemCategory::Picking,
                 "Snap to event")
{
}

std::shared_ptr<StreamItem> Stream_SnapToEvent::clone()
{
    return std::make_shared<Stream_SnapToEvent>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_SnapToEvent::process(std::shared_ptr<Gather> gather)
{
    // This flag and m_pickName are set before the null check, so they are up to date even when no
    // gather arrives.
    m_picksModified = true;
    options_confirm(__LINE__, kSource);
    m_pickName = m_options->value_get("Pick_To", "Pick_User");
    const std::string from = m_options->value_get("Pick_From", "Pick_User");
    const double shift = m_options->value_getDouble_Range("Shift", 0, -10000, 10000);
    const PickEvent event = Picker::getPickEventFromString(m_options->value_get("PickEvent", "Peak"));
    if (!gather)
        return Gather::instance();
    // A time-windowed gather returns before the picker runs, so this step neither snaps its picks
    // nor records a column for it.
    if (isTimeWindowed(*gather))
        return gather;
    const std::string to = m_pickName;
    m_picker->snapToEvent(gather, from, to, event, shift, true);
    recordPickColumn(*this, gather, to);
    return gather;
}

void Stream_SnapToEvent::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick_To", "Pick_User"));
    lines.push_back("Shift: " + Tools_Strings::toStr(m_options->value_getDouble_Range("Shift", 0, -10000, 10000), 6));
}

void Stream_SnapToEvent::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick_To", pickColumns, titles);
}

} // namespace Velmora
