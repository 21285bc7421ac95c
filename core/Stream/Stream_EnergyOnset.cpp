/*
 * Picks energy onsets around existing picks and reports how many traces ended up without one.
 * process hands the picking to m_picker, which works from the "Pick_From" column to the "Pick_To"
 * column, then reads both columns back through the gather's dictionary to sort the unpicked traces
 * by reason. The tallies go to noPick_count and noPick_add, and the output column is recorded
 * last. appendDescription and pickMods read the options themselves, so they do not depend on an
 * earlier process call.
 */
#include "Stream/Stream_EnergyOnset.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_EnergyOnset::Stream_EnergyOnset(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_EnergyOnset", StreamItemCategory::Picking,
                 "Energy onset")
{
}

std::shared_ptr<Stream_EnergyOnset> Stream_EnergyOnset::instance(std::shared_ptr<StreamSharedData> shared,
                                                                 std::shared_ptr<DataStore> options)
{
    return std::make_shared<Stream_EnergyOnset>(std::move(shared), std::move(options));
}

std::shared_ptr<StreamItem> Stream_EnergyOnset::clone()
{
    return std::make_shared<Stream_EnergyOnset>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_EnergyOnset::process(std::shared_ptr<Gather> gather)
{
    // Set ahead of the early returns, together with m_pickName, so both are in place even when the
    // gather is null or time-windowed and no picking is done.
    m_picksModified = true;
    options_confirm(__LINE__, kSource);
    m_pickName = m_options->value_get("Pick_To", "Pick_User");
    const std::string from = m_options->value_get("Pick_From", "Pick_User");
    const double windowMin = m_options->value_getDouble("m_leWindowMin", -100);
    const double windowMax = m_options->value_getDouble("m_leWindowMax", 200);
    const double percent = m_options->value_getDouble("m_lePercent", 30);
    const bool hilbert = m_options->value_getBool("m_chkUseHilbert", false);
    if (!gather)
        return Gather::instance();
    if (isTimeWindowed(*gather))
        return gather;
    const std::string to = m_pickName;
    // The option is in percent while the picker is given a fraction: 30 becomes 0.3. The window
    // limits are times relative to the input pick, by default from 100 ms before it to 200 ms
    // after.
    m_picker->makeEnergyOnsetPicks(gather, from, to, windowMin, windowMax, true, percent * 0.01, hilbert);
    // The picker passes over traces without a usable input pick, and leaves a trace unpicked
    // where the envelope has no peak in the window: the run says how many of each.
    const int fromSlot = gather->m_dictionary->index_if_exists(WG::Trace, from);
    const int toSlot = gather->m_dictionary->index_if_exists(WG::Trace, to);
    int64_t noInput = 0, noOnset = 0;
    const int count = gather->traceCount();
    for (int n = 0; n < count; ++n) {
        const auto trace = gather->getTrace(n, false);
        // Without an input column all traces are treated as having no pick, which avoids reading a
        // header through a negative slot.
        const double input = fromSlot >= 0 ? trace->getHeader_Double(fromSlot) : Picker::NoPick;
        // Written as a negated "greater than" so that a NaN pick also lands here, as does one
        // exactly at the minimum. The else keeps a trace from being counted under both reasons.
        if (!(input > Picker::EnergyOnsetMinimumInput))
            ++noInput;
        else if (toSlot < 0 || trace->getHeader_Double(toSlot) == Picker::NoPick)
            ++noOnset;
    }
    // The total is given as the base for the two reason counts that follow.
    noPick_count(count);
    noPick_add("no input pick in \"" + from + "\" later than " + std::to_string(static_cast<int>(Picker::EnergyOnsetMinimumInput)) + " ms", noInput);
    noPick_add("no energy peak between " + Tools_Strings::toStr(windowMin, 6) + " and " +
                   Tools_Strings::toStr(windowMax, 6) + " ms about the input pick",
               noOnset);
    recordPickColumn(*this, gather, to);
    return gather;
}

void Stream_EnergyOnset::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    lines.push_back("Name: " + m_options->value_get("Pick_To", "Pick_User"));
    lines.push_back("Percent: " + Tools_Strings::toStr(m_options->value_getDouble("m_lePercent", 30), 6));
}

void Stream_EnergyOnset::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    // The column name comes from the option, not from m_pickName, which is set only once process
    // has run.
    pickModsFromOption(*this, "Pick_To", pickColumns, titles);
}

} // namespace Velmora
