/*
 * Turns the flagged picks of a gather into three parallel lists, carries them through a byte
 * buffer and writes them into another gather. One constructor fills the lists from traces, the
 * other from a buffer written by serialize, and update_gather looks up each trace's ID pair in
 * them. Reading and writing must keep the same field order: magic, version, name, count, then
 * entries. Entry i of each list belongs to one trace; its pick is narrowed to float in the buffer
 * and to whole microseconds when applied.
 */
#include "Gather/PickModData.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Base/RecordCheck.h"

#include <cmath>
#include <limits>

namespace Velmora {

namespace {

const char* const kSource = "Gather/picker";

// A pick in whole microseconds, truncated toward zero. A value that is not a number travels as
// the no-pick marker, and values past the int64 range are clamped, so the conversion is defined.
int64_t microseconds(double pickMs)
{
    const double us = 1000.0 * pickMs;
    // A NaN becomes -9999000, which update_gather scales back to -9999. An ordinary pick of
    // 12.3456 gives 12345.6 here and 12345 after the cast.
    if (std::isnan(us))
        return static_cast<int64_t>(PickModData::Missing) * 1000;
    // Lies just under the int64 maximum of about 9.22e18, so both limits can be cast.
    constexpr double limit = 9.2e18;
    if (us >= limit)
        return static_cast<int64_t>(limit);
    if (us <= -limit)
        return -static_cast<int64_t>(limit);
    return static_cast<int64_t>(us);
}

} // namespace

PickModData::PickModData() = default;

PickModData::PickModData(std::shared_ptr<Gather> gather, const std::string& pick)
{
    if (!gather || !gather->m_dictionary || !gather->m_dictionary->exists(WG::Trace, pick))
        return;
    GatherDictionary& dictionary = *gather->m_dictionary;
    const int32_t pickSlot = dictionary.index_if_exists(WG::Trace, pick);
    const int32_t shotSlot = dictionary.index_if_exists(WG::Trace, WG::ShotID);
    const int32_t stationSlot = dictionary.index_if_exists(WG::Trace, WG::StationID);

    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        if (!trace->flag_get(WG::PickModified, false))
            continue;
        // A gather without the header records Missing, and update_gather puts in the same value
        // for its own traces, so the pairs can still match on the other ID.
        m_shotIDs.push_back(shotSlot < 0 ? Missing : trace->getHeader_Int64(shotSlot));
        m_stationIDs.push_back(stationSlot < 0 ? Missing : trace->getHeader_Int64(stationSlot));
        m_picks.push_back(trace->getHeader_Double(pickSlot));
    }
}

PickModData::PickModData(std::shared_ptr<Buffer> buffer)
{
    if (!buffer) {
        Errors::handle("null buffer", __LINE__, kSource);
        return;
    }
    // Taken before reading starts, as the limit against which the cursor is checked afterwards.
    const uint64_t end = buffer->m_arrayLength;
    read(*buffer);
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

void PickModData::clear()
{
    m_name.clear();
    m_shotIDs.clear();
    m_stationIDs.clear();
    m_picks.clear();
}

void PickModData::read(Buffer& buffer)
{
    if (buffer.getInt32() != Magic) {
        Errors::handle("magic", __LINE__, kSource);
        return;
    }
    // Another version gives an empty record with no error reported.
    if (buffer.getInt32() != Version)
        return;
    // The name's own marker is checked here so that a damaged name empties the record rather
    // than being taken for text.
    int64_t nameLength = 0;
    if (record_stringField(buffer, buffer.m_position, nameLength) != RecordField::Fits) {
        Errors::handle("name", __LINE__, kSource);
        return;
    }
    m_name = buffer.getStdString();
    // The record may come from a datagram: the count is trusted only as far as the bytes left
    // can hold its entries, and nothing is allocated before that check.
    const int32_t count = record_fits(buffer, 1, 4) ? buffer.getInt32() : -1;
    if (!record_fits(buffer, count, EntryBytes)) {
        Errors::handle("count", __LINE__, kSource);
        // The name has been read by now, so it is dropped to leave the record empty.
        clear();
        return;
    }
    const auto n = static_cast<size_t>(count);
    m_shotIDs.reserve(n);
    m_stationIDs.reserve(n);
    m_picks.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        m_shotIDs.push_back(buffer.getInt64());
        m_stationIDs.push_back(buffer.getInt64());
        m_picks.push_back(static_cast<double>(buffer.getFloatIEEE()));
    }
}

void PickModData::serialize(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    buffer->putInt32(size());
    // The order of the three puts must be that of the gets in read, and their sizes must add up to
    // EntryBytes.
    for (size_t i = 0; i < m_picks.size(); ++i) {
        buffer->putInt64(m_shotIDs[i]);
        buffer->putInt64(m_stationIDs[i]);
        buffer->putFloatIEEE(static_cast<float>(m_picks[i]));
    }
}

std::shared_ptr<Buffer> PickModData::buffer()
{
    auto result = Buffer::instance(1000);
    serialize(result);
    return result;
}

int PickModData::update_gather(std::shared_ptr<Gather> gather, const std::string& pick)
{
    if (!gather || !gather->m_dictionary || !gather->m_dictionary->exists(WG::Trace, pick))
        return 0;
    GatherDictionary& dictionary = *gather->m_dictionary;
    const int32_t pickSlot = dictionary.index_if_exists(WG::Trace, pick);
    const int32_t shotSlot = dictionary.index_if_exists(WG::Trace, WG::ShotID);
    const int32_t stationSlot = dictionary.index_if_exists(WG::Trace, WG::StationID);

    // Later entries of one pair replace earlier ones.
    Map_Cascade_2 picks;
    for (size_t i = 0; i < m_picks.size(); ++i)
        picks.put(m_shotIDs[i], m_stationIDs[i], microseconds(m_picks[i]));

    int set = 0;
    // Several traces may share a pair; each of them gets the pick and counts.
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        const int64_t shot = shotSlot < 0 ? Missing : trace->getHeader_Int64(shotSlot);
        const int64_t station = stationSlot < 0 ? Missing : trace->getHeader_Int64(stationSlot);
        if (!picks.contains(shot, station))
            continue;
        // 12345 microseconds come back as 12.345. This method does not itself set the PickModified
        // flag on the traces it writes.
        trace->putHeader_Double(pickSlot, static_cast<double>(picks.get(shot, station)) * 0.001);
        ++set;
    }
    return set;
}

} // namespace Velmora
