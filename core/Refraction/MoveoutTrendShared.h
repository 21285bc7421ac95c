#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class Gather;

// The opening of a moveout-trend record: magic, then version. True when the magic is `magic` and
// the version lies in [firstVersion, lastVersion]; a foreign magic is passed over without a
// report, a version this reader does not know is reported as from `source`.
bool moveoutTrend_openRecord(const std::shared_ptr<Buffer>& buffer, int32_t magic, int32_t firstVersion,
                             int32_t lastVersion, int32_t& version, const char* source);

// The count of a trend's location records that follows its opening, each at least minBytes long:
// false, reported as from `source`, when the count is missing or more than the bytes left can hold.
bool moveoutTrend_readLocationCount(const std::shared_ptr<Buffer>& buffer, uint64_t minBytes, int32_t& count,
                                    const char* source);

// Shifts every trace of the gather by minus its trend time at the trace's offset (read from the
// "Trace" slot offsetKey; no shift at all without it) and azimuth.
void moveoutTrend_shiftTraces(const std::shared_ptr<Gather>& gather, const std::string& offsetKey,
                              const std::function<double(double offset, double azimuth)>& time);

// Shifts every trace of the gather by minus its trend time averaged over the chosen positions
// (midpoint, station, shot; each only where the gather holds both its coordinates) and keeps
// the averaged time and velocity in "Trend_Time" and "Trend_Velocity" (with alsoVelocity in
// "Velocity" as well). The offset is read from the "Trace" slot offsetKey; without it nothing moves.
void moveoutTrend_applyShifts(
    const std::shared_ptr<Gather>& gather, const std::string& offsetKey, bool alsoVelocity, bool useCdp,
    bool useShot, bool useStation,
    const std::function<double(double x, double y, double offset, double azimuth)>& time,
    const std::function<double(double x, double y, double offset, double azimuth)>& velocity);

} // namespace Velmora
