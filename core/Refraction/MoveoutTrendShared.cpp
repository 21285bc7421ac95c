/*
 * Reads the head shared by moveout-trend records and turns trend times into trace shifts. The two
 * reading functions advance one buffer cursor, so the head is opened first and the location count
 * read straight after it. The two shifting functions take the trend as callbacks and so depend on
 * no trend class. Both bring offset and azimuth up to date, look up their header slots once, then
 * loop over the traces and shift each by minus its trend time.
 */
#include "Refraction/MoveoutTrendShared.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/RecordCheck.h"

#include <utility>
#include <vector>

namespace Velmora {

// The version is handed back as soon as eight bytes could be read, so it may be set although the
// result is false. A null buffer or a short record leaves it untouched.
bool moveoutTrend_openRecord(const std::shared_ptr<Buffer>& buffer, int32_t magic, int32_t firstVersion,
                             int32_t lastVersion, int32_t& version, const char* source)
{
    if (!buffer)
        return false;
    // Fewer bytes than a head: a record cut short, unlike another magic, which is no trend at all.
    if (record_bytesLeft(*buffer) < 8) {
        Errors::handle("record ends early", __LINE__, source);
        return false;
    }
    // Both numbers are read before either is judged, so a refused head still leaves the cursor
    // eight bytes further on.
    const int32_t readMagic = buffer->getInt32();
    version = buffer->getInt32();
    if (readMagic != magic)
        return false;
    if (version < firstVersion || version > lastVersion) {
        Errors::handle("Bad version", __LINE__, source);
        return false;
    }
    return true;
}

// Needs a buffer that is not null, which a successful moveoutTrend_openRecord has already
// established.
bool moveoutTrend_readLocationCount(const std::shared_ptr<Buffer>& buffer, uint64_t minBytes, int32_t& count,
                                    const char* source)
{
    if (record_bytesLeft(*buffer) < 4) {
        Errors::handle("record ends early", __LINE__, source);
        return false;
    }
    count = buffer->getInt32();
    // Checked before the caller loops, so a damaged count cannot drive the reading: with minBytes
    // 28, a count of 10 needs 280 bytes left.
    if (!record_fits(*buffer, count, minBytes)) {
        Errors::handle("bad count", __LINE__, source);
        return false;
    }
    return true;
}

void moveoutTrend_shiftTraces(const std::shared_ptr<Gather>& gather, const std::string& offsetKey,
                              const std::function<double(double offset, double azimuth)>& time)
{
    // Comes before the slot lookups because the loop reads offset and azimuth from the trace
    // headers.
    gather->computeOffsetAndAzimuth(false);
    auto& dictionary = *gather->m_dictionary;
    const int32_t offset = dictionary.index_if_exists(WG::Trace, offsetKey);
    if (offset < 0)
        return;
    const int32_t azimuth = dictionary.index(WG::Trace, WG::Azimuth, DataType::Float64);
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace)
            continue;
        const double t = time(trace->getHeader_Double(offset), trace->getHeader_Double(azimuth));
        // The minus sign moves the trend to time zero: a trend time of 120 ms gives a shift of
        // -120.
        trace->shiftTime0(static_cast<float>(-t));
    }
}

void moveoutTrend_applyShifts(
    const std::shared_ptr<Gather>& gather, const std::string& offsetKey, bool alsoVelocity, bool useCdp,
    bool useShot, bool useStation,
    const std::function<double(double x, double y, double offset, double azimuth)>& time,
    const std::function<double(double x, double y, double offset, double azimuth)>& velocity)
{
    gather->computeOffsetAndAzimuth(false);
    auto& dictionary = *gather->m_dictionary;
    // Tested before any slot is made, so a gather without the offset column does not gain empty
    // trend columns.
    if (dictionary.index_if_exists(WG::Trace, offsetKey) < 0)
        return;
    // The slots are made in this order: it fixes their place in the dictionary.
    const int32_t velocitySlot = alsoVelocity ? dictionary.index(WG::Trace, WG::Velocity, DataType::Float64) : -1;
    const int32_t trendVelocity = dictionary.index(WG::Trace, WG::Trend_Velocity, DataType::Float64);
    const int32_t trendTime = dictionary.index(WG::Trace, WG::Trend_Time, DataType::Float64);
    const int32_t offsetSlot = dictionary.index(WG::Trace, offsetKey, DataType::Float64);
    const int32_t azimuthSlot = dictionary.index(WG::Trace, WG::Azimuth, DataType::Float64);
    // Sources in the order midpoint, station, shot; each only when both its slots exist.
    std::vector<std::pair<int32_t, int32_t>> sources;
    // Looks the columns up without creating them; a position with only one coordinate would be
    // useless, so the pair is kept whole or not at all.
    auto source = [&](bool use, const std::string& table, const std::string& xColumn, const std::string& yColumn) {
        const int32_t sx = dictionary.index_if_exists(table, xColumn);
        const int32_t sy = dictionary.index_if_exists(table, yColumn);
        if (use && sx >= 0 && sy >= 0)
            sources.emplace_back(sx, sy);
    };
    source(useCdp, WG::Trace, WG::CdpX, WG::CdpY);
    source(useStation, WG::Station, WG::Easting, WG::Northing);
    source(useShot, WG::Shot, WG::Easting, WG::Northing);
    // Keeps the averages below from dividing by zero. The trend slots exist by now, but no trace
    // has been shifted or written.
    if (sources.empty())
        return;
    for (int i = 0; i < gather->traceCount(); ++i) {
        auto trace = gather->getTrace(i, false);
        if (!trace)
            continue;
        const double offset = trace->getHeader_Double(offsetSlot);
        const double azimuth = trace->getHeader_Double(azimuthSlot);
        double T = 0;
        double V = 0;
        // Station and shot coordinates are read through the trace too, by their slot numbers.
        for (const auto& [sx, sy] : sources) {
            const double px = trace->getHeader_Double(sx);
            const double py = trace->getHeader_Double(sy);
            T += time(px, py, offset, azimuth);
            V += velocity(px, py, offset, azimuth);
        }
        // A plain mean in which each source counts the same: 100 ms at the midpoint and 110 ms at
        // the shot give T = 105 and a shift of -105. V is the mean of the velocities, not a
        // velocity derived from the mean time.
        T /= static_cast<double>(sources.size());
        V /= static_cast<double>(sources.size());
        trace->shiftTime0(static_cast<float>(-T));
        if (alsoVelocity)
            trace->putHeader_Double(velocitySlot, V);
        trace->putHeader_Double(trendVelocity, V);
        trace->putHeader_Double(trendTime, T);
    }
}

} // namespace Velmora
