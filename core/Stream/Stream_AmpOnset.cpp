/*
 * Picks amplitude onsets on a gather through the item's picker, then passes the column name on to
 * be recorded. The name is read from the options at each run, and the report of pick columns is
 * built from the same option.
 */
#include "Stream/Stream_AmpOnset.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_AmpOnset::Stream_AmpOnset(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_AmpOnset", StreamItemCategory::Picking,
                 "Amplitude onset")
{
    m_pickName = "Pick_AmplitudeOnset";
}

std::shared_ptr<StreamItem> Stream_AmpOnset::clone()
{
    return std::make_shared<Stream_AmpOnset>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_AmpOnset::process(std::shared_ptr<Gather> gather)
{
    // Set ahead of the null check, so a call without a gather also marks the picks as modified.
    m_picksModified = true;
    options_confirm(__LINE__, kSource);
    m_pickName = m_options->value_get("Pick", "Pick_AmplitudeOnset");
    const double percent = m_options->value_getDouble("m_lePercent", 30);
    if (!gather)
        return Gather::instance();
    const std::string column = m_pickName;
    // The option is a percentage while the picker is given a fraction: 30 becomes 0.3.
    m_picker->makeAmplitudeOnsetPicks(gather, column, percent * 0.01);
    recordPickColumn(*this, gather, column);
    return gather;
}

void Stream_AmpOnset::appendDescription(std::vector<std::string>&)
{
}

void Stream_AmpOnset::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick", pickColumns, titles);
}

} // namespace Velmora
