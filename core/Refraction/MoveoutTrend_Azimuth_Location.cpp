/*
 * Estimates a first-break time at one map position from scattered observations, weighting each by
 * how close it is in distance and direction. Directions are treated as lines without a sense, so
 * an azimuth and its opposite are equal when adding, removing and querying. The velocity is the
 * slope of the estimated time, and the gather shift applies that time to each trace. The kernel
 * settings must be copied in from outside for the weights to follow the user's options.
 */
#include "Refraction/MoveoutTrend_Azimuth_Location.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendShared.h"
#include "Refraction/MoveoutTrend_Azimuth_Entry.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "Refraction/moveouttrend_azimuth";
constexpr double kPi = 3.141592653589793;
// Must match the record MoveoutTrend_Azimuth_Entry writes: head 8 and three numbers 24.
constexpr uint64_t kEntryBytes = 32;
} // namespace

MoveoutTrend_Azimuth_Location::MoveoutTrend_Azimuth_Location() = default;

MoveoutTrend_Azimuth_Location::MoveoutTrend_Azimuth_Location(const std::shared_ptr<Buffer>& buffer)
{
    m_readOk = false;
    int32_t version = 0;
    if (!moveoutTrend_openRecord(buffer, Magic, Version, Version, version, kFile))
        return;
    // Two coordinates of 8 bytes and a 4-byte count.
    if (record_bytesLeft(*buffer) < 20) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const double x = buffer->getDouble();
    const double y = buffer->getDouble();
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, kEntryBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    m_x = x;
    m_y = y;
    // Entries read before a bad one stay in m_entries, but m_readOk remains false, and the trend
    // reader then drops all its locations.
    for (int32_t i = 0; i < count; ++i) {
        auto entry = std::make_shared<MoveoutTrend_Azimuth_Entry>(buffer);
        if (!entry->m_readOk)
            return; // reported; the rest cannot be found
        m_entries.push_back(entry);
    }
    m_readOk = true;
}

void MoveoutTrend_Azimuth_Location::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_x);
    buffer->putDouble(m_y);
    buffer->putInt32(static_cast<int32_t>(m_entries.size()));
    for (const auto& entry : m_entries)
        entry->serialize(buffer);
}

void MoveoutTrend_Azimuth_Location::add(double offset, double azimuth, double time)
{
    // Written as negated comparisons so that an offset or time that is not a number is refused as
    // well.
    if (!(offset > 1) || !(time > 1) || !std::isfinite(azimuth))
        return;
    // A direction and its opposite are the same: fold into 0 .. pi.
    if (std::fabs(azimuth) > 1e6)
        azimuth = std::fmod(azimuth, kPi); // keeps the loops below short
    // An azimuth of 4 becomes about 0.858 and -0.5 becomes about 2.642. The second loop is needed
    // after fmod too, since fmod keeps the sign.
    while (azimuth > kPi)
        azimuth -= kPi;
    while (azimuth < 0)
        azimuth += kPi;
    auto entry = std::make_shared<MoveoutTrend_Azimuth_Entry>();
    entry->m_offset = offset;
    entry->m_time = time;
    entry->m_azimuth = azimuth;
    m_entries.push_back(entry);
}

// Removes the entries that are close in both distance and direction; closeness in one alone is not
// enough.
void MoveoutTrend_Azimuth_Location::remove(double offset, double azimuth, double offsetSpacing,
                                           double azimuthSpacing)
{
    // The larger the cosine, the smaller the angle. A spacing of 0.1 gives about 0.995, and a
    // spacing of 0 gives 1, which no entry can exceed, so nothing is removed.
    const double maxcos = std::cos(azimuthSpacing);
    // m_tempEntries keeps the full list from before the removal, sharing the entries themselves
    // with m_entries.
    m_tempEntries = std::move(m_entries);
    m_entries.clear();
    for (const auto& e : m_tempEntries) {
        const double dx = std::fabs(offset - e->m_offset);
        // The absolute value makes opposite directions match: azimuths 0.02 and 3.12 differ by
        // 3.1, yet c is about 0.999.
        const double c = std::fabs(std::cos(azimuth - e->m_azimuth));
        if (offsetSpacing > dx && c > maxcos) {
            Errors::printLine("MoveoutTrend_Azimuth_Location::remove  minOffSpacing "
                              + Tools_Strings::toStr(offsetSpacing, 6) + " minAzSpacing "
                              + Tools_Strings::toStr(azimuthSpacing, 6) + " maxcos " + Tools_Strings::toStr(maxcos, 6)
                              + " dx " + Tools_Strings::toStr(dx, 6) + " cos " + Tools_Strings::toStr(c, 6)
                              + " dead 1");
            continue;
        }
        m_entries.push_back(e);
    }
}

// Takes deep copies, so later changes to the entries do not show in the temporary list, unlike the
// list remove leaves there.
void MoveoutTrend_Azimuth_Location::prepTemp()
{
    m_tempEntries.clear();
    for (const auto& e : m_entries)
        m_tempEntries.push_back(e->clone());
}

double MoveoutTrend_Azimuth_Location::getTime(double offset, double azimuth)
{
    if (m_entries.empty())
        return 0;
    // The limits are written back to the fields. They also keep the divisions below from meeting
    // the zero of a location that was never prepared.
    m_azimuthScalar = m_azimuthScalar <= 0.001 ? 0.001 : std::min(m_azimuthScalar, 5.0);
    m_azimuthOffsetCutoff = m_azimuthOffsetCutoff <= 50 ? 50 : std::min(m_azimuthOffsetCutoff, 30000.0);
    // A location whose settings were never copied has a distance kernel of no length.
    const double offsetScalar = m_offsetScalar > 0 ? m_offsetScalar : 1000;
    double sum = 0;
    double total = 1e-20;
    for (const auto& e : m_entries) {
        // Each time is scaled from its own distance; a record can hold an entry without one.
        if (!(e->m_offset > 0))
            continue;
        // An entry 1000 away with an offsetScalar of 1000 weighs about 0.368. The added minimum
        // lets far entries keep a little weight, so that a query far from all of them still gets
        // an average.
        const double wo = std::exp(-std::fabs(offset - e->m_offset) / offsetScalar) + m_offsetMinWeight * 0.000001;
        // The sine is 0 for the same and the opposite direction and 1 at a right angle, where a
        // scalar of 0.1 leaves only about 0.000045 before the minimum.
        double wa = std::exp(-std::fabs(std::sin(azimuth - e->m_azimuth)) / m_azimuthScalar)
            + m_azimuthMinWeight * 0.000001;
        // Fades the direction out at short distances: at offset 0 each entry has azimuth weight 1,
        // from the cutoff on the full kernel holds. With offset 500, cutoff 2000 and wa = 0.2 the
        // result is 1 - 0.8 * 0.25 = 0.8.
        if (offset < m_azimuthOffsetCutoff)
            wa = 1 + (wa - 1) * offset / m_azimuthOffsetCutoff;
        const double w = wa * wo;
        // Moves the observation to the wanted distance along a straight line through the origin:
        // 400 ms at 1000 counts as 600 ms at 1500.
        sum += (offset / e->m_offset) * e->m_time * w;
        total += w;
    }
    // If no entry had a usable distance, sum is 0 and the tiny starting total turns that into 0
    // rather than a division by zero.
    return sum / total;
}

double MoveoutTrend_Azimuth_Location::getVelocity(double offset, double azimuth)
{
    if (m_entries.empty())
        return 10000;
    // The slope over 50 distance units, with times in ms: a rise of 25 ms gives 50 * 1000 / 25 =
    // 2000.
    const double dt = getTime(offset + 50, azimuth) - getTime(offset, azimuth);
    // A time that does not rise has no velocity: the empty-case value, not an unbounded one.
    if (!(dt > 0))
        return 10000;
    return 50 * 1000 / dt;
}

void MoveoutTrend_Azimuth_Location::applyShifts(const std::shared_ptr<Gather>& gather)
{
    if (m_entries.empty() || !gather)
        return;
    // This location's curve is used for each trace wherever the trace lies; m_x and m_y play no
    // part.
    moveoutTrend_shiftTraces(gather, WG::Offset,
                             [this](double offset, double azimuth) { return getTime(offset, azimuth); });
}

} // namespace Velmora
