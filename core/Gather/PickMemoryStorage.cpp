/*
 * Copies user picks out of gathers into a map and later back into traces that carry the same pair
 * of IDs, so a pick can outlast the gather it came from. Both directions first resolve their
 * header slots through one helper and do nothing when a header is lacking. Picks must be appended
 * before an update can find them.
 */
#include "Gather/PickMemoryStorage.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/KeyNames.h"

namespace Velmora {

namespace {

// Slots of the station ID, shot ID and user pick of table "Trace"; false when one is missing.
bool slotsOf(const std::shared_ptr<Gather>& gather, int32_t& station, int32_t& shot, int32_t& pick)
{
    if (!gather || !gather->m_dictionary)
        return false;
    GatherDictionary& dictionary = *gather->m_dictionary;
    station = dictionary.index_if_exists(WG::Trace, WG::StationID);
    shot = dictionary.index_if_exists(WG::Trace, WG::ShotID);
    pick = dictionary.index_if_exists(WG::Trace, WG::Pick_User);
    return station >= 0 && shot >= 0 && pick >= 0;
}

} // namespace

PickMemoryStorage::PickMemoryStorage() = default;

void PickMemoryStorage::appendPicks(std::shared_ptr<Gather> gather)
{
    int32_t station = 0;
    int32_t shot = 0;
    int32_t pick = 0;
    if (!slotsOf(gather, station, shot, pick))
        return;
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        // The key order, station then shot, must match the lookup in updateGather. Of two traces
        // with one key, the later one's pick stays.
        m_picks[{trace->getHeader_Int64(station), trace->getHeader_Int64(shot)}] = trace->getHeader_Double(pick);
    }
}

int PickMemoryStorage::updateGather(std::shared_ptr<Gather> gather)
{
    int32_t station = 0;
    int32_t shot = 0;
    int32_t pick = 0;
    if (!slotsOf(gather, station, shot, pick))
        return 0;
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        const auto it = m_picks.find({trace->getHeader_Int64(station), trace->getHeader_Int64(shot)});
        // A trace with no stored key keeps its pick.
        if (it != m_picks.end())
            trace->putHeader_Double(pick, it->second);
    }
    return count;
}

} // namespace Velmora
