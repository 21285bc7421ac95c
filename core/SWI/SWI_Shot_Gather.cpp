/*
 * Builds the gather for one side of a shot trace by trace, or restores it from a record, and
 * writes the index entries that locate such records. The header slots must be prepared before a
 * trace is appended or a header is read through them, so both constructors do this once the gather
 * exists. Each added trace also updates the shot position and the running midpoint. The
 * constructors that read and the serialize methods must keep the same field order, as the records
 * carry no field names.
 */
#include "SWI/SWI_Shot_Gather.h"

#include "SWI/SWI_RecordHead.h"
#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Geometry/Line.h"

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_analysis";
} // namespace

SWI_Shot_Gather::SWI_Shot_Gather(int64_t shotId, bool side, int sampleCount, double sampleInterval)
    : m_shotId(shotId), m_side(side), m_gather(Gather::instance())
{
    m_gather->m_sampleCount = sampleCount;
    m_gather->m_sampleInterval = static_cast<float>(sampleInterval);
    prep_index();
}

SWI_Shot_Gather::SWI_Shot_Gather(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    if (!swi_recordHead(*buffer, Magic, Version, Source))
        return;
    m_shotId = buffer->getInt64();
    m_side = buffer->getInt16() != 0;
    m_midpointEasting = buffer->getDouble();
    m_midpointNorthing = buffer->getDouble();
    m_shotEasting = buffer->getDouble();
    m_shotNorthing = buffer->getDouble();
    m_gather = Gather::instance(buffer);
    m_slots.prepStored(m_gather, Source);
    m_gather->sort_double("Trace", "Offset", true);
}

void SWI_Shot_Gather::add_trace(double shotE, double shotN, double shotZ, double stationE, double stationN,
                                double stationZ, double offset, double azimuth,
                                const std::shared_ptr<Array_Float_1D>& samples, float time0)
{
    // Without a gather the trace is dropped whole, so the sums and the midpoint count only traces
    // handed to the gather.
    if (!m_gather)
        return;
    m_slots.append(*m_gather, {shotE, shotN, shotZ, stationE, stationN, stationZ, offset, azimuth}, samples, time0);
    m_shotEasting = shotE;
    m_shotNorthing = shotN;
    m_receiverEastingSum += stationE;
    m_receiverNorthingSum += stationN;
    m_traceWeight += 1.0;
    // The mean of the receivers so far: eastings 100 and 300 give 400 / 2.0000000001, practically
    // 200. The sums are not part of the record, so after a read they start again from the next
    // trace added.
    m_midpointEasting = m_receiverEastingSum / m_traceWeight;
    m_midpointNorthing = m_receiverNorthingSum / m_traceWeight;
}

void SWI_Shot_Gather::prep_index()
{
    m_slots.prep(m_gather);
}

std::shared_ptr<Line> SWI_Shot_Gather::approximate_line()
{
    // With no traces the result is a line of zero length at the shot position, not a null pointer.
    if (!m_gather || m_gather->traceCount() == 0)
        return std::make_shared<Line>(m_shotEasting, m_shotNorthing, m_shotEasting, m_shotNorthing);
    m_gather->sort_double("Trace", "Offset", true);
    // After the sort the last trace has the largest offset, and its own headers supply both ends
    // of the line.
    auto last = m_gather->getTrace(m_gather->traceCount() - 1, false);
    const auto& s = m_slots.m_slot;
    return std::make_shared<Line>(last->getHeader_Double(s[SWI_HeaderSlots::ShotEasting]),
                                  last->getHeader_Double(s[SWI_HeaderSlots::ShotNorthing]),
                                  last->getHeader_Double(s[SWI_HeaderSlots::StationEasting]),
                                  last->getHeader_Double(s[SWI_HeaderSlots::StationNorthing]));
}

void SWI_Shot_Gather::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt64(m_shotId);
    // Stored as a 16-bit 1 or 0; the reader takes any nonzero value as true.
    buffer->putInt16(m_side ? 1 : 0);
    buffer->putDouble(m_midpointEasting);
    buffer->putDouble(m_midpointNorthing);
    buffer->putDouble(m_shotEasting);
    buffer->putDouble(m_shotNorthing);
    // A gather that failed to read is written empty, so that the record stays readable.
    (m_gather ? m_gather : Gather::instance())->serialize(buffer);
}

// The copy can differ from its source: its traces are sorted by offset, and a null gather comes
// back as an empty one.
std::shared_ptr<SWI_Shot_Gather> SWI_Shot_Gather::clone()
{
    auto buffer = Buffer::instance(200000);
    serialize(buffer);
    // Writing leaves the cursor behind the record, and the constructor reads from the cursor, so
    // it has to go back to the start.
    buffer->m_position = 0;
    return std::make_shared<SWI_Shot_Gather>(buffer);
}

// ---- index entry ------------------------------------------------------------------------------

SWI_Shot_Gather_Info::SWI_Shot_Gather_Info(int64_t shotId) : m_shotId(shotId) {}

// An entry takes 32 bytes: magic and version of 4 each, then position, length and shot id of 8
// each.
SWI_Shot_Gather_Info::SWI_Shot_Gather_Info(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    if (!swi_recordHead(*buffer, Magic, Version, Source))
        return;
    m_position = buffer->getInt64();
    m_length = buffer->getInt64();
    m_shotId = buffer->getInt64();
}

void SWI_Shot_Gather_Info::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt64(m_position);
    buffer->putInt64(m_length);
    buffer->putInt64(m_shotId);
}

} // namespace Velmora
