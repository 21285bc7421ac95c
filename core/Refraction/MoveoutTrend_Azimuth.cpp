/*
 * Keeps a set of map positions, each with its own observations, and answers times and velocities
 * at points between them. A query first copies the kernel settings from the options into the
 * locations, then lets each location estimate a time and blends these by map distance. Shifting
 * and window cutting pass such queries as callbacks to the shared gather functions. The record
 * holds the locations first and the options last, and cloning goes through that same record.
 */
#include "Refraction/MoveoutTrend_Azimuth.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendShared.h"
#include "Refraction/MoveoutTrendWindow.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "Refraction/moveouttrend_azimuth";
// The size of a location without entries: head 8, two coordinates 16, entry count 4, together 28
// bytes.
constexpr uint64_t kMinLocationBytes = 8 + 16 + 4;
} // namespace

MoveoutTrend_Azimuth::MoveoutTrend_Azimuth() : m_options(DataStore::instance()) {}

// The option store is made before anything is read, so an early return still leaves a trend that
// can be queried and serialized.
MoveoutTrend_Azimuth::MoveoutTrend_Azimuth(const std::shared_ptr<Buffer>& buffer) : m_options(DataStore::instance())
{
    int32_t version = 0;
    if (!moveoutTrend_openRecord(buffer, Magic, Version, Version, version, kFile))
        return;
    int32_t count = 0;
    if (!moveoutTrend_readLocationCount(buffer, kMinLocationBytes, count, kFile))
        return;
    for (int32_t i = 0; i < count; ++i) {
        auto location = std::make_shared<MoveoutTrend_Azimuth_Location>(buffer);
        if (!location->m_readOk) {
            // Records carry no length: the rest, options included, cannot be found.
            m_locations.clear();
            return;
        }
        m_locations.push_back(location);
    }
    if (!m_locations.empty())
        m_current = m_locations.front();
    // The store reader ends the process on a foreign record: look first.
    if (!DataStore::record_isStore(buffer)) {
        // The locations already read stay, and the options remain the fresh store made at the
        // start.
        Errors::handle("Bad options", __LINE__, kFile);
        return;
    }
    m_options = DataStore::instance(buffer, true);
}

void MoveoutTrend_Azimuth::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (const auto& location : m_locations)
        location->serialize(buffer);
    m_options->serialize(buffer);
}

// The copy shares no location or entry with this trend. Its m_current is the first location, not
// the one current here, and its locations hold no kernel settings until prepLocationOptions runs,
// since those are not in the record.
std::shared_ptr<MoveoutTrend_Azimuth> MoveoutTrend_Azimuth::clone()
{
    auto buffer = Buffer::instance(2000);
    serialize(buffer);
    // Writing leaves the cursor at the end; the reader has to start at the head.
    buffer->m_position = 0;
    return std::make_shared<MoveoutTrend_Azimuth>(buffer);
}

// Must run after a change of m_options and before a getTime call with prepare false; otherwise the
// locations go on using the settings copied last.
void MoveoutTrend_Azimuth::prepLocationOptions()
{
    const double offsetScalar = m_options->value_getDouble_Range(MTA_Strings::OffsetScalar, 1000, 10, 100000);
    const double azimuthScalar = m_options->value_getDouble_Range(MTA_Strings::AzimuthScalar, 0.1, 0.0001, 2);
    const double offsetMinWeight =
        m_options->value_getDouble_Range(MTA_Strings::OffsetMinWeight, 1, 0.0001, 10000000000.0);
    const double azimuthMinWeight =
        m_options->value_getDouble_Range(MTA_Strings::AzimuthMinWeight, 1, 0.0001, 10000000000.0);
    const double cutoff = m_options->value_getDouble_Range(MTA_Strings::AzimuthOffsetCutoff, 2000, 10, 50000);
    for (const auto& location : m_locations) {
        location->m_offsetScalar = offsetScalar;
        location->m_azimuthScalar = azimuthScalar;
        location->m_offsetMinWeight = offsetMinWeight;
        location->m_azimuthMinWeight = azimuthMinWeight;
        location->m_azimuthOffsetCutoff = cutoff;
    }
}

std::shared_ptr<MoveoutTrend_Azimuth_Location> MoveoutTrend_Azimuth::get(int index)
{
    // An index out of range yields a new, empty location that is not in m_locations, so changes
    // made to it do not reach the trend.
    if (index < 0 || index >= static_cast<int>(m_locations.size()))
        return std::make_shared<MoveoutTrend_Azimuth_Location>();
    return m_locations[static_cast<size_t>(index)];
}

// Returns the nearest location closer than radius, or makes a new one at the point. Either way the
// result becomes m_current.
std::shared_ptr<MoveoutTrend_Azimuth_Location> MoveoutTrend_Azimuth::add(double x, double y, double radius)
{
    m_current = nullptr;
    for (const auto& location : m_locations) {
        // The small term keeps d at 0.001 or more. A radius of 0 therefore matches nothing and
        // adds a location even on top of an existing one.
        const double d = std::sqrt((x - location->m_x) * (x - location->m_x)
                                   + (y - location->m_y) * (y - location->m_y) + 0.000001);
        if (d < radius) {
            m_current = location;
            // Narrowing the radius leaves the nearest match at the end: with radius 100 and
            // locations at 60 and 30, both are taken in turn and 30 wins.
            radius = d;
        }
    }
    if (!m_current) {
        auto location = std::make_shared<MoveoutTrend_Azimuth_Location>();
        location->m_x = x;
        location->m_y = y;
        m_locations.push_back(location);
        // A new location starts with all settings at zero, so they are copied in at once.
        prepLocationOptions();
        m_current = location;
    }
    return m_current;
}

// Drops the location nearest by |dx| + |dy|, however far away it is; on a tie the earlier one
// goes. A single location is removed without looking at the point.
void MoveoutTrend_Azimuth::remove(double x, double y)
{
    if (m_locations.size() < 2) {
        m_locations.clear();
        m_current = nullptr;
        return;
    }
    size_t best = 0;
    double bestDistance = 0;
    for (size_t i = 0; i < m_locations.size(); ++i) {
        const double d = std::fabs(x - m_locations[i]->m_x) + std::fabs(y - m_locations[i]->m_y);
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    m_locations.erase(m_locations.begin() + static_cast<std::ptrdiff_t>(best));
    // At least two locations were there before the erase, so a first one exists.
    m_current = m_locations.front();
}

// The result is 0 without locations, but -9999 when there are locations and none has entries. Pass
// prepare as false only when the settings have been copied since they last changed.
double MoveoutTrend_Azimuth::getTime(double x, double y, double offset, double azimuth, bool prepare)
{
    if (m_locations.empty())
        return 0;
    if (prepare)
        prepLocationOptions();
    double sum = 0;
    double total = 1e-20;
    bool any = false;
    for (const auto& location : m_locations) {
        // An empty location would answer 0 and pull the average towards zero.
        if (location->m_entries.empty())
            continue;
        // The weight is 1 at the location and one half where the squared distance is 1000. A
        // location right here with 100 ms and one at squared distance 9000 (weight 0.1) with 210
        // ms give (100 + 21) / 1.1 = 110 ms.
        const double w = 1000 / ((x - location->m_x) * (x - location->m_x)
                                 + (y - location->m_y) * (y - location->m_y) + 1000);
        sum += w * location->getTime(offset, azimuth);
        total += w;
        any = true;
    }
    return any ? sum / total : -9999;
}

double MoveoutTrend_Azimuth::getVelocity(double x, double y, double offset, double azimuth)
{
    if (m_locations.empty())
        return 1000;
    // The slope over 500 distance units, with times in ms: a rise of 250 ms gives 500 * 1000 / 250
    // = 2000. If all locations are empty, both times are -9999, the difference is 0 and the result
    // is 1000.
    const double dt = getTime(x, y, offset + 500, azimuth, true) - getTime(x, y, offset, azimuth, true);
    // A time that does not rise has no velocity: the empty-case value, not an unbounded one.
    if (!(dt > 0))
        return 1000;
    return 500 * 1000 / dt;
}

void MoveoutTrend_Azimuth::applyShifts(const std::shared_ptr<Gather>& gather, bool useCdp, bool useShot,
                                       bool useStation)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_locations.empty() || !gather)
        return;
    // Done once here, so the time callback can skip it for each trace and source.
    prepLocationOptions();
    // The false keeps the "Velocity" header as it is; only the trend's own time and velocity
    // columns are written.
    moveoutTrend_applyShifts(
        gather, WG::Offset, false, useCdp, useShot, useStation,
        [this](double x, double y, double offset, double azimuth) { return getTime(x, y, offset, azimuth, false); },
        [this](double x, double y, double offset, double azimuth) { return getVelocity(x, y, offset, azimuth); });
}

void MoveoutTrend_Azimuth::createWindowedGather(const std::shared_ptr<Gather>& gather, double windowStart,
                                                double sampleInterval, int sampleCount, bool useCdp, bool useShot,
                                                bool useStation)
{
    if (!gather || m_locations.empty())
        return;
    moveoutTrend_windowGather(
        gather, windowStart, sampleInterval, sampleCount,
        [&](Gather_Iterator& it) {
            // Nothing has copied the settings before this point, hence the true in each getTime
            // call.
            double sum = 0;
            int chosen = 0;
            if (useCdp) {
                sum += getTime(it.m_midX, it.m_midY, it.m_distance, it.m_azimuth, true);
                ++chosen;
            }
            if (useShot) {
                sum += getTime(it.m_shotX, it.m_shotY, it.m_distance, it.m_azimuth, true);
                ++chosen;
            }
            if (useStation) {
                sum += getTime(it.m_stationX, it.m_stationY, it.m_distance, it.m_azimuth, true);
                ++chosen;
            }
            // The small term avoids a division by zero: with no position chosen the trend time is
            // 0 and the window is cut around time zero. Its effect is slight, 100 ms from one
            // position becoming about 99.999.
            return sum / (chosen + 0.00001);
        },
        kFile);
}

} // namespace Velmora
