/*
 * Keeps a list of picked locations, each with its own distance-time curve, and blends them into
 * one time for any map position. Loading, CSV import and add fill the list; getTime averages over
 * it, and the velocity, pick killing, shifting and windowing methods all work from that average.
 * Locations without points may stay in the list but carry no weight, so methods that need a real
 * time test numValid first. m_current is the location in use, and each method that adds, removes
 * or clears locations resets it, so it does not hold on to a removed one.
 */
#include "Refraction/MoveoutTrendData.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrendShared.h"
#include "Refraction/MoveoutTrendWindow.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <cmath>
#include <cstdio>

namespace Velmora {

namespace {

const char* const kFile = "Refraction/moveouttrenddata";

// The smallest location record (version 1000 without points).
constexpr uint64_t kMinLocationBytes = 8 + 16 + 4;

long rounded(double v)
{
    return static_cast<long>(v + 0.5);
}

bool number(const std::string& text, double& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    value = Tools_Strings::strtod_C(start, &end);
    return end != start;
}

} // namespace

MoveoutTrendData::MoveoutTrendData() = default;

MoveoutTrendData::MoveoutTrendData(const std::shared_ptr<Buffer>& buffer)
{
    int32_t version = 0;
    if (!moveoutTrend_openRecord(buffer, Magic, Version, Version, version, kFile))
        return;
    const uint64_t end = buffer->m_arrayLength;
    int32_t count = 0;
    // The minimum of 28 bytes per location is magic and version (8), x and y (16) and the point
    // count (4), which lets an impossible count be refused before the loop starts.
    if (!moveoutTrend_readLocationCount(buffer, kMinLocationBytes, count, kFile))
        return;
    for (int32_t i = 0; i < count; ++i) {
        auto location = std::make_shared<MoveoutTrendData_Location>(buffer);
        // The location is stored before its read flag is tested, so a failed one stays as the last
        // entry. It holds no points and therefore does not affect the averaged times.
        m_locations.push_back(location);
        // Records carry no length: after a bad one the rest cannot be found.
        if (!location->m_readOk)
            break;
    }
    if (!m_locations.empty())
        m_current = m_locations.front();
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kFile);
}

void MoveoutTrendData::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (const auto& location : m_locations)
        location->serialize(buffer);
}

std::shared_ptr<MoveoutTrendData> MoveoutTrendData::clone()
{
    // Copies by writing the trend out and reading it back, so the new locations share nothing with
    // the old ones. The position must go back to 0 because the constructor reads from where the
    // buffer stands. Values that serialize leaves out are not carried over, and m_current of the
    // copy is its first location, whatever was current here.
    auto buffer = Buffer::instance(2000);
    serialize(buffer);
    buffer->m_position = 0;
    return std::make_shared<MoveoutTrendData>(buffer);
}

void MoveoutTrendData::clear()
{
    m_locations.clear();
    m_current = nullptr;
}

int MoveoutTrendData::numValid()
{
    int n = 0;
    for (const auto& location : m_locations)
        if (!location->m_offsets.empty())
            ++n;
    return n;
}

double MoveoutTrendData::maxDistance()
{
    // The result is never below 2000, even for an empty trend. The last offset of a location is
    // its largest because the points are kept in ascending order.
    double largest = 2000;
    for (const auto& location : m_locations)
        if (!location->m_offsets.empty())
            largest = std::max(largest, location->m_offsets.back());
    return largest;
}

std::shared_ptr<MoveoutTrendData_Location> MoveoutTrendData::get(int index)
{
    // An index out of range yields a new empty location instead of null. It is not part of the
    // trend, so changes made to it are lost.
    if (index < 0 || index >= static_cast<int>(m_locations.size()))
        return std::make_shared<MoveoutTrendData_Location>();
    return m_locations[static_cast<size_t>(index)];
}

std::shared_ptr<MoveoutTrendData_Location> MoveoutTrendData::add(double x, double y, double radius)
{
    m_current = nullptr;
    double largest = 0;
    for (const auto& location : m_locations) {
        const double d = std::sqrt((x - location->m_x) * (x - location->m_x)
                                   + (y - location->m_y) * (y - location->m_y) + 0.000001);
        // Shrinking the radius to each match makes the nearest location within the original radius
        // win, not the first one found.
        if (d < radius) {
            m_current = location;
            radius = d;
        }
        for (const double offset : location->m_offsets)
            largest = std::max(largest, offset);
    }
    if (!m_current) {
        auto location = std::make_shared<MoveoutTrendData_Location>();
        location->m_x = x;
        location->m_y = y;
        // A new location starts with ten points sampled from the existing trend, so adding it
        // hardly disturbs the surface: with a largest offset of 3000 they lie at 300, 600 and so
        // on up to 3000. The sampling has to come before the push_back, while the average still
        // consists of the other locations alone.
        if (largest > 10)
            for (int i = 1; i <= 10; ++i) {
                const double offset = i * largest / 10;
                location->add(offset, getTime(x, y, offset, 0));
            }
        m_locations.push_back(location);
        m_current = location;
    }
    return m_current;
}

void MoveoutTrendData::remove(double x, double y)
{
    // With a single location left, it is removed however far away it is. Otherwise the nearest one
    // goes, again without a distance limit, so a caller wanting a limit must test it beforehand.
    if (m_locations.size() < 2) {
        clear();
        return;
    }
    m_current = nullptr;
    size_t best = 0;
    double bestDistance = 0;
    for (size_t i = 0; i < m_locations.size(); ++i) {
        // Distance here is the sum of the x and y differences, so a location 3 and 4 away counts
        // as 7. On a tie the earlier entry is removed.
        const double d = std::fabs(x - m_locations[i]->m_x) + std::fabs(y - m_locations[i]->m_y);
        if (i == 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    m_locations.erase(m_locations.begin() + static_cast<std::ptrdiff_t>(best));
    m_current = m_locations.front();
}

double MoveoutTrendData::getTime(double x, double y, double offset, double azimuth)
{
    double sum = 0;
    double total = 0;
    bool any = false;
    for (const auto& location : m_locations) {
        if (location->m_offsets.empty())
            continue;
        // The weight is 1 at the location itself and 0.5 where the squared distance is 1000; the
        // added 1000 also prevents division by zero. With 100 ms at distance 0 and 200 ms at
        // distance 100, the weights are 1 and 1/11, giving about 108.3 ms.
        const double w = 1000 / ((x - location->m_x) * (x - location->m_x)
                                 + (y - location->m_y) * (y - location->m_y) + 1000);
        sum += w * location->getTime(offset, azimuth);
        total += w;
        any = true;
    }
    if (!any || !(total > 0))
        return -9999;
    return sum / total;
}

double MoveoutTrendData::getVelocity(double x, double y, double offset, double azimuth)
{
    if (numValid() == 0)
        return 5000;
    // The slope is taken over a tenth of the largest distance, but at least 500, which applies
    // until offsets exceed 5000. Times are divided by 1000 to get seconds: 1000 ms and 1250 ms
    // over a step of 500 give 2000. A flat or falling curve returns 5000, which also avoids
    // dividing by zero.
    const double step = std::max(maxDistance() / 10, 500.0);
    const double t1 = getTime(x, y, offset, azimuth) / 1000;
    const double t2 = getTime(x, y, offset + step, azimuth) / 1000;
    if (t1 >= t2)
        return 5000;
    return step / (t2 - t1);
}

void MoveoutTrendData::applyShifts(const std::shared_ptr<Gather>& gather, bool useCdp, bool useShot,
                                   bool useStation)
{
    if (numValid() == 0 || !gather)
        return;
    moveoutTrend_applyShifts(
        gather, WG::Distance, true, useCdp, useShot, useStation,
        [this](double x, double y, double offset, double azimuth) { return getTime(x, y, offset, azimuth); },
        [this](double x, double y, double offset, double azimuth) { return getVelocity(x, y, offset, azimuth); });
}

int MoveoutTrendData::killPicks(const std::shared_ptr<Gather>& gather, const std::string& pickColumn,
                                double maxDifference)
{
    if (numValid() == 0 || !gather)
        return 0;
    // Runs before the header lookups because distance and azimuth are read from the traces below.
    gather->computeOffsetAndAzimuth(false);
    auto& dictionary = *gather->m_dictionary;
    const int32_t distance = dictionary.index_if_exists(WG::Trace, WG::Distance);
    const int32_t pick = dictionary.index_if_exists(WG::Trace, pickColumn);
    const int32_t cdpX = dictionary.index_if_exists(WG::Trace, WG::CdpX);
    const int32_t cdpY = dictionary.index_if_exists(WG::Trace, WG::CdpY);
    if (distance < 0 || pick < 0 || cdpX < 0 || cdpY < 0)
        return 0;
    const int32_t azimuth = dictionary.index(WG::Trace, WG::Azimuth, DataType::Float64);
    int removed = 0;
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace)
            continue;
        const double value = trace->getHeader_Double(pick);
        // Values under 0.25, including the -9999 marker, count as no pick. They are rewritten and
        // included in the returned number, so that number can exceed the count of real picks
        // dropped.
        bool kill = value < 0.25;
        if (!kill) {
            const double T = getTime(trace->getHeader_Double(cdpX), trace->getHeader_Double(cdpY),
                                     trace->getHeader_Double(distance), trace->getHeader_Double(azimuth));
            // A trend time below 1, as at distance 0, gives nothing to compare with, so the pick
            // is kept.
            kill = T >= 1 && std::fabs(value - T) > maxDifference;
        }
        if (kill) {
            trace->putHeader_Double(pick, -9999);
            trace->flag_put(WG::PickModified, true);
            ++removed;
        }
    }
    return removed;
}

void MoveoutTrendData::save_csv(const std::string& path)
{
    std::vector<std::string> lines;
    char text[128];
    for (const auto& location : m_locations) {
        if (location->m_offsets.empty())
            continue;
        // A location line has four fields and a point line two, and read_csv tells them apart by
        // that count alone. Coordinates, offsets and times are written as whole numbers, so
        // fractions do not survive a save and reload; the azimuth settings are not written either.
        std::snprintf(text, sizeof text, "Location,%ld,%ld,%lu", rounded(location->m_x), rounded(location->m_y),
                      static_cast<unsigned long>(location->m_offsets.size()));
        lines.emplace_back(text);
        for (size_t i = 0; i < location->m_offsets.size(); ++i) {
            std::snprintf(text, sizeof text, "%ld,%ld", rounded(location->m_offsets[i]), rounded(location->m_times[i]));
            lines.emplace_back(text);
        }
    }
    QuandorFileSystem::singleton().ascii_save(path, lines);
}

void MoveoutTrendData::read_csv(const std::string& path)
{
    clear();
    std::vector<std::string> lines;
    if (!QuandorFileSystem::singleton().ascii_read(path, lines, false))
        return;
    std::shared_ptr<MoveoutTrendData_Location> location;
    bool skipped = false;
    for (const auto& line : lines) {
        std::vector<std::string> fields;
        Tools_Strings::splitCSV(line, fields);
        if (fields.size() == 4) {
            double x = 0;
            double y = 0;
            if (!number(fields[1], x) || !number(fields[2], y)) {
                skipped = true;
                // Dropping the current location makes the point lines that follow a bad location
                // line be ignored, instead of being attached to the previous location.
                location = nullptr;
                continue;
            }
            // The clear is needed because add may return a location seeded with trend samples, or
            // one read earlier within 10 units. In the second case the later block replaces the
            // earlier points.
            location = add(x, y, 10);
            location->clear();
        } else if (fields.size() == 2 && location) {
            double offset = 0;
            double time = 0;
            if (!number(fields[0], offset) || !number(fields[1], time)) {
                skipped = true;
                continue;
            }
            location->add(offset, time);
            Errors::printLine("MoveoutTrendData::read_csv  x " + Tools_Strings::toStr(location->m_x, 6) + " y "
                              + Tools_Strings::toStr(location->m_y, 6) + " d " + Tools_Strings::toStr(offset, 6)
                              + " t " + Tools_Strings::toStr(time, 6));
        }
    }
    if (skipped)
        Errors::handle("lines without numbers skipped: " + path, __LINE__, kFile);
}

void MoveoutTrendData::createWindowedGather(const std::shared_ptr<Gather>& gather, double windowStart,
                                            double sampleInterval, int sampleCount)
{
    if (!gather || numValid() == 0)
        return;
    // The trend is evaluated at the midpoint of each trace as supplied by the iterator, not at a
    // CDP header position as in killPicks.
    moveoutTrend_windowGather(
        gather, windowStart, sampleInterval, sampleCount,
        [this](Gather_Iterator& it) { return getTime(it.m_midX, it.m_midY, it.m_distance, it.m_azimuth); }, kFile);
}

} // namespace Velmora
