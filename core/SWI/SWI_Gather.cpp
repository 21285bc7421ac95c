/*
 * Wraps a general gather with the eight surface-wave headers, stores it as a record, and sorts its
 * traces into groups by shot position. Both constructors fill m_slots, which add_trace and the
 * grouping use to reach the headers, so prep_index must run again if m_gather is replaced. The
 * index entry at the end is a small record of its own with the same head check.
 */
#include "SWI/SWI_Gather.h"

#include "SWI/SWI_RecordHead.h"
#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"

#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
constexpr const char* Source = "SWI/swi_analysis";
} // namespace

SWI_Gather::SWI_Gather(int sampleCount, double sampleInterval) : m_gather(Gather::instance())
{
    m_gather->m_sampleCount = sampleCount;
    m_gather->m_sampleInterval = static_cast<float>(sampleInterval);
    prep_index();
}

SWI_Gather::SWI_Gather(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    if (!swi_recordHead(*buffer, Magic, Version, Source))
        return;
    m_gather = Gather::instance(buffer);
    m_value1 = buffer->getInt32();
    m_value2 = buffer->getInt32();
    // The slots are set up before the sort, so the offset header is in the dictionary when the
    // sort asks for it. Trace indices taken from the stored order need not hold after it.
    m_slots.prepStored(m_gather, Source);
    m_gather->sort_double("Trace", "Offset", true);
}

void SWI_Gather::add_trace(double shotE, double shotN, double shotZ, double stationE, double stationN,
                           double stationZ, double offset, double azimuth,
                           const std::shared_ptr<Array_Float_1D>& samples)
{
    // After a failed read there is no gather, and the trace is dropped without a report.
    if (!m_gather)
        return;
    m_slots.append(*m_gather, {shotE, shotN, shotZ, stationE, stationN, stationZ, offset, azimuth}, samples);
}

void SWI_Gather::prep_index()
{
    m_slots.prep(m_gather);
}

void SWI_Gather::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    // A null gather is written as a fresh one, so the two values that follow keep their place in
    // the record.
    buffer->putInt32(Version);
    (m_gather ? m_gather : Gather::instance())->serialize(buffer);
    buffer->putInt32(m_value1);
    buffer->putInt32(m_value2);
}

void SWI_Gather::generate_shot_collections()
{
    // The groups hold plain trace indices, so they are rebuilt from nothing; adding or sorting
    // traces later makes them stale.
    m_collections.clear();
    if (m_gather) {
        const auto& s = m_slots.m_slot;
        const int n = m_gather->traceCount();
        for (int i = 0; i < n; ++i) {
            auto trace = m_gather->getTrace(i, false);
            const double x = trace->getHeader_Double(s[SWI_HeaderSlots::ShotEasting]);
            const double y = trace->getHeader_Double(s[SWI_HeaderSlots::ShotNorthing]);
            bool matched = false;
            for (auto& c : m_collections) {
                // The first trace of a group fixes its position, which does not move as others
                // join. The search does not stop at a match: with groups at eastings 100.0 and
                // 101.5 and equal northings, a trace at 100.8 joins both. Group sizes can
                // therefore add up to more than the trace count. A distance of exactly 1.0 does
                // not match.
                if (std::fabs(c->m_shotEasting - x) < 1.0 && std::fabs(c->m_shotNorthing - y) < 1.0) {
                    c->m_traces.push_back(i);
                    matched = true;
                }
            }
            if (!matched) {
                m_collections.push_back(std::make_shared<SWI_Gather_Collection>(x, y));
                m_collections.back()->m_traces.push_back(i);
            }
        }
    }
    for (const auto& c : m_collections)
        std::cout << "SWI_Gather::generate_shot_collections() " << " " << c->m_shotEasting << " " << c->m_shotNorthing
                  << " " << c->m_traces.size() << std::endl;
}

// ---- index entry ------------------------------------------------------------------------------

SWI_Gather_Info::SWI_Gather_Info(int value1, int value2) : m_value1(value1), m_value2(value2) {}

SWI_Gather_Info::SWI_Gather_Info(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    if (!swi_recordHead(*buffer, Magic, Version, Source))
        return;
    m_value1 = buffer->getInt32();
    m_value2 = buffer->getInt32();
    m_long1 = buffer->getInt64();
    m_long2 = buffer->getInt64();
    m_long3 = buffer->getInt64();
}

// The reading constructor takes the fields in this same order, so a change here needs the same
// change there.
void SWI_Gather_Info::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_value1);
    buffer->putInt32(m_value2);
    buffer->putInt64(m_long1);
    buffer->putInt64(m_long2);
    buffer->putInt64(m_long3);
}

} // namespace Velmora
